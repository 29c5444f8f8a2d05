#pragma once

#include "objects/lists/NamedList.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>
#include <utility>

class CClassDescriptor;
class CDynamicPropertyList;
class CObject;
class CPropertyDecl;
template <typename Owner>
class CPropertyDeclarer;

// Declares the descriptor accessors and the property table of a persistent class;
// the first line of the class body. The .cpp defines DeclareProperties and ends with
// GetStaticDescriptor (through DescribeClass) and the class's registrar.
#define ZM_DECLARE_CLASS(Class) public: static CClassDescriptor* GetStaticDescriptor(); CClassDescriptor* GetClassDescriptor() const override { return GetStaticDescriptor(); } static void DeclareProperties(CPropertyDeclarer<Class>& d)

enum class EClassKind : uint8_t
{
    Concrete,
    Abstract,
};

// How a class makes arrays of its objects held by value (the items of an object
// array): a count-prefixed heap block of default objects.
struct CObjectArrayFactory
{
    void* (*m_pConstruct)(uint32_t count);
    void (*m_pDestroy)(void* array);
    CObject* (*m_pItem)(void* array, uint32_t index);
};

// The description of one persistent class: name, mixed version, base, object size,
// factories and the ordered property declarations, the base's clones first. It is a
// named list of its declarations.
class CClassDescriptor : public CNamedList
{
public:
    using Factory = CObject* (*)();
    using DeclareCallback = void (*)(CClassDescriptor& descriptor);

    // Stands for "no base"; only CObject is built with it. A null base means CObject.
    static CClassDescriptor* const kNoBase;

    // The slot (the class's pointer to its descriptor) is set before the callback
    // runs, so a property table may ask for its own class's descriptor. The version
    // is the declared version + 7 x the class's own declarations, plus 3 x the base's
    // version when there is a base, in single precision; binary records and caches
    // compare it bit for bit.
    CClassDescriptor(CClassDescriptor** slot, const char* name, float declaredVersion, CClassDescriptor* base,
                     uint32_t objectSize, EClassKind kind, Factory factory, const CObjectArrayFactory* arrayFactory,
                     DeclareCallback declare);
    ~CClassDescriptor() override;
    CClassDescriptor(const CClassDescriptor&) = delete;
    CClassDescriptor& operator=(const CClassDescriptor&) = delete;

    // Appends a declaration and takes it over; returns the new count.
    uint32_t AddPropertyDecl(CPropertyDecl* decl);
    CPropertyDecl* GetLastPropertyDecl() const;
    void SetHelpText(const char* text) { m_HelpText = text; }
    const CStr& GetHelpText() const { return m_HelpText; }

    // List of declarations.
    const char* GetItemName(int32_t index) override { return std::as_const(*this).GetItemName(index); }
    const char* GetItemName(int32_t index) const;
    CStr GetItemNameString(int32_t index) override { return CStr(GetItemName(index)); }
    uint32_t GetCount() override { return m_Decls.GetCount(); }
    uint32_t GetCount() const { return m_Decls.GetCount(); }

    CPropertyDecl* GetDecl(uint32_t index) const { return index < m_Decls.GetCount() ? m_Decls[index] : nullptr; }
    uint32_t GetInheritedCount() const { return m_InheritedCount; }

    // A new object through the factory; null for an abstract class or when memory
    // runs out.
    CObject* Construct() const;
    // An array of count default objects; null for an abstract class.
    void* ConstructArray(uint32_t count) const;
    void DestroyArray(void* array) const;
    CObject* GetArrayItem(void* array, uint32_t index) const;

    const char* GetName() const { return m_Name; }
    float GetVersion() const { return m_Version; }
    CClassDescriptor* GetBase() const { return m_pBase; }
    bool IsAbstract() const { return m_Kind == EClassKind::Abstract; }
    uint32_t GetObjectSize() const { return m_ObjectSize; }
    CDynamicPropertyList* GetDynamicList() const { return m_pDynamicList; }
    const CGrowArray<CClassDescriptor*>& GetDerived() const { return m_Derived; }
    // Levels from CObject (0) down to this class.
    uint32_t GetDepth() const;

    // True when other is this class or one of its bases, and for null.
    bool IsDerivedFrom(const CClassDescriptor* other) const;
    // The declaration of that key or old name, found through a cursor shared by all
    // descriptors so that properties read in declaration order are found at once.
    CPropertyDecl* FindDecl(const CStr& name) const;
    CPropertyDecl* FindDecl(const char* name) const;
    // The name need not be terminated.
    CPropertyDecl* FindDecl(const char* name, unsigned length) const;
    CPropertyDecl* FindDeclByMatch(const CStr& name) const;
    // The class name without its leading 'C' before an upper-case letter, and without
    // the strip text (as a suffix, else its first occurrence).
    void GetDisplayName(CStr& out, const char* strip = nullptr) const;

private:
    const char* m_Name;
    float m_Version = 0.0f;
    CStr m_HelpText;
    CClassDescriptor* m_pBase = nullptr;
    CGrowArray<CClassDescriptor*> m_Derived;
    CDynamicPropertyList* m_pDynamicList = nullptr;
    CGrowArray<CPropertyDecl*> m_Decls;
    uint32_t m_InheritedCount = 0;
    EClassKind m_Kind;
    uint32_t m_ObjectSize;
    Factory m_Factory;
    const CObjectArrayFactory* m_pArrayFactory;
};
