#pragma once

#include "objects/lists/NameIndex.h"
#include "objects/lists/NamedList.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"

#include <cstdint>
#include <utility>

class CClassDescriptor;
class CObject;

// Every registered class by name, in order of registration. Registered at load time
// by the classes' registrars and never destroyed, so objects that outlive static
// destruction still reach their descriptors.
class CClassRegistry : public CNamedList
{
public:
    static CClassRegistry& GetInstance();

    // Refused (false) when a class of that name is registered with an equal or
    // greater version; a greater version replaces the registered one.
    bool Register(CClassDescriptor* descriptor);
    // Ignoring case; a name without a leading 'C' is retried with one.
    CClassDescriptor* Find(const char* name, int32_t* outIndex = nullptr) const;
    CClassDescriptor* Find(const CStr& name, int32_t* outIndex = nullptr) const
    {
        return Find(name.GetText(), outIndex);
    }
    // A new object of that class. An unknown or abstract class ends the process with
    // the "FATAL ERROR!" report.
    CObject* CreateObject(const char* name) const;
    // As CreateObject, but null where CreateObject would end the process.
    CObject* CreateObjectOrNull(const char* name) const;
    CObject* CreateByIndex(int32_t index) const;
    // Drops the entry; the descriptor is not deleted.
    void RemoveAt(int32_t index) override;

    // The list of registered classes; its lookups answer as Find does.
    const char* GetItemName(int32_t index) override { return std::as_const(*this).GetItemName(index); }
    const char* GetItemName(int32_t index) const;
    CStr GetItemNameString(int32_t index) override { return CStr(GetItemName(index)); }
    int32_t FindNameString(const CStr& name, int32_t hint) override;
    int32_t Find(const char* name, int32_t hint) override;
    uint32_t GetCount() override { return m_Classes.GetCount(); }
    uint32_t GetCount() const { return m_Classes.GetCount(); }
    CClassDescriptor* GetDescriptor(uint32_t index) const { return m_Classes[index]; }

    [[noreturn]] static void ReportCorruptData();

private:
    CClassRegistry() = default;
    CClassRegistry(const CClassRegistry&) = delete;
    CClassRegistry& operator=(const CClassRegistry&) = delete;

    int32_t FindExact(const char* name, size_t length) const;
    void RebuildIndex();

    CGrowArray<CClassDescriptor*> m_Classes;
    // The classes by name; when it cannot hold them all, lookups compare every name.
    CNameIndex m_Index;
    // The last class found: files name the same class again and again.
    mutable int32_t m_LastFound = -1;
};

// A static object per class whose construction registers the class's descriptor.
class CClassRegistrar
{
public:
    explicit CClassRegistrar(CClassDescriptor* descriptor);
};
