#pragma once

#include "objects/classes/PropertyDecl.h"
#include "objects/lists/NamedList.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"

#include <cstdint>

class CClassDescriptor;
class CObject;

// Declarations attached to a class at run time, each with a data word. Every class
// descriptor has a list that does not own its declarations; one global list owns
// every dynamic declaration ever registered.
class CDynamicPropertyList : public CNamedList
{
public:
    struct CEntry
    {
        CPropertyDecl* m_pDecl;
        intptr_t m_Data;
    };

    explicit CDynamicPropertyList(bool ownsDecls);
    ~CDynamicPropertyList() override;
    CDynamicPropertyList(const CDynamicPropertyList&) = delete;
    CDynamicPropertyList& operator=(const CDynamicPropertyList&) = delete;

    // The list that owns every dynamic declaration; never destroyed, so descriptors
    // and objects that outlive static destruction still find their declarations.
    static CDynamicPropertyList& GetGlobal();

    // Appends the pair; a declaration new to the global list is added there too.
    void Add(CPropertyDecl* decl, intptr_t data);
    bool Contains(const CPropertyDecl* decl) const;
    // By name, then by the name's file-name part, then by old name; null when none.
    CPropertyDecl* FindDynamicDecl(const char* name) const;
    CPropertyDecl* FindDynamicDecl(const CStr& name) const { return FindDynamicDecl(name.GetText()); }

    const char* GetItemName(int32_t index) override;
    CStr GetItemNameString(int32_t index) override { return CStr(GetItemName(index)); }
    uint32_t GetCount() override { return m_Entries.GetCount(); }
    uint32_t GetCount() const { return m_Entries.GetCount(); }
    CPropertyDecl* GetDecl(uint32_t index) const { return m_Entries[index].m_pDecl; }
    intptr_t GetData(uint32_t index) const { return m_Entries[index].m_Data; }

private:
    CGrowArray<CEntry> m_Entries;
    bool m_OwnsDecls;
};

// The dynamic values of one object: (declaration, value storage) pairs. Each storage
// block is allocated, constructed, released and freed by its declaration.
class CDynamicPropertyValues : public CEngineAllocated
{
public:
    struct CEntry
    {
        const CPropertyDecl* m_pDecl;
        void* m_pStorage;
    };

    CDynamicPropertyValues() = default;
    ~CDynamicPropertyValues() { Clear(); }
    CDynamicPropertyValues(const CDynamicPropertyValues&) = delete;
    CDynamicPropertyValues& operator=(const CDynamicPropertyValues&) = delete;

    void* Get(const CPropertyDecl* decl) const;
    // The existing storage, else a new one with the declaration's default; null when
    // memory runs out.
    void* GetOrAdd(const CPropertyDecl* decl);
    void Remove(const CPropertyDecl* decl);
    void Clear();
    void CopyFrom(const CDynamicPropertyValues& other);

    void NotifyValues();
    void VisitValues(CObjectVisitor& visitor);
    void EndLoadValues(bool referencesDisabled);

    uint32_t GetCount() const { return m_Entries.GetCount(); }
    const CEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }

private:
    CGrowArray<CEntry> m_Entries;
};

// Registers a dynamic property at load time: the declaration goes to the class's
// list and to those of every class derived from it so far (later ones inherit it
// from their base). The global list takes the declaration over.
class CDynamicPropertyRegistrar
{
public:
    CDynamicPropertyRegistrar(CPropertyDecl* decl, CClassDescriptor* descriptor, intptr_t data = 0,
                              const char* helpText = nullptr);
};

// "Dynamic Properties": every class's first declaration, whose value is the
// object's dynamic values. Text form: the count, then "{", one "name=value" line
// per value one level deeper, and "}". Binary form: the count (32-bit), then per
// value its name (32-bit length and bytes) and the declaration's binary form.
class CDynamicPropertiesProperty : public CPropertyDecl
{
public:
    // Dynamic names in binary records; the longest name any class declares is short.
    static constexpr uint32_t kMaxBinaryNameLength = 255;

    CDynamicPropertiesProperty(const char* name, bool listed);
    CPropertyDecl* Clone() const override;
    bool IsSingleValue() const override { return false; }
    uint32_t GetValueSize() const override { return sizeof(void*); }

    void InitValue(void* target) const override;
    void ReleaseValue(void* target) const override;
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void EndLoadValue(void* target, bool referencesDisabled) const override;
    void NotifyValue(void* target) const override;
    void VisitValue(void* target, CObjectVisitor& visitor) const override;

    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool ShouldSave(const void* target) const override;
    void WriteValue(const void* target, CPropertyFile& file) const override;

    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;
};
