#pragma once

// objects/classes/: CClassDescriptor with ZM_DECLARE_CLASS (ClassDescriptor.h),
// CClassRegistry and CClassRegistrar, CObject (here), CPropertyDecl with
// TMemberRef/TSetter (PropertyDecl.h), dynamic properties (DynamicProperties.h) and
// CReferenceReceiver.

#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CClassDescriptor;
class CDynamicPropertyValues;
class CObject;
class CPropertyDecl;
class CPropertyFile;
class CReferenceReceiver;
template <typename Owner>
class CPropertyDeclarer;

// Receives the objects of a property tree one by one (VisitProperties).
class CObjectVisitor
{
public:
    virtual ~CObjectVisitor() = default;
    virtual void VisitObject(CObject* object) = 0;
};

// Root of every persistent class. An object knows its class descriptor, keeps its
// declared properties through the descriptor's declarations and may carry dynamic
// property values besides them.
//
// A persistent class declares itself with ZM_DECLARE_CLASS (ClassDescriptor.h),
// calls InitDeclaredProperties in each constructor (its own declarations get their
// defaults) and ReleaseDeclaredProperties in its destructor. Objects are not copied
// as C++ values; CopyPropertiesFrom and Clone copy their properties.
class CObject : public CEngineAllocated
{
public:
    CObject();
    virtual ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    static CClassDescriptor* GetStaticDescriptor();
    virtual CClassDescriptor* GetClassDescriptor() const;
    static void DeclareProperties(CPropertyDeclarer<CObject>& d);

    // Every declaration's NotifyValue, in order.
    virtual void NotifyProperties();
    // The visitor sees this object, then the objects its properties hold.
    virtual void VisitProperties(CObjectVisitor& visitor);

    // Custom text after the declared properties; nothing here.
    virtual void WriteCustomProperties(CPropertyFile& file) const;
    // False would save the object without indentation.
    virtual bool IndentSavedFile() const { return true; }
    // A line no declaration takes: a dynamic property, else skipped together with a
    // nested block that may follow it. False fails the read.
    virtual bool ReadCustomProperties(const CStr& name, const CStr& value, CPropertyFile& file);
    virtual void WriteCustomBinary(CPropertyFile& file) const;
    virtual bool ReadCustomBinary(CPropertyFile& file);
    // Around the reading of a property block.
    virtual void BeginLoad() {}
    virtual void EndLoad(CReferenceReceiver* receiver);

    // Every declaration's default, inherited ones too.
    virtual void ResetToDefaults();
    // Copies the declarations that the two classes share (by index, up to their
    // nearest common class) and resets the rest.
    virtual void CopyPropertiesFrom(const CObject& source);
    virtual uint32_t GetObjectSize() const;
    // The display name and the text of the first two listed properties, each
    // followed by a blank.
    virtual void Describe(CStr& out, const char* strip = nullptr) const;

    bool IsKindOf(const CClassDescriptor* descriptor) const;
    // A new default object of the same class, and one with this object's properties.
    CObject* CreateInstance() const;
    CObject* Clone() const;

    // Property text (PropertyText.cpp).
    void WritePropertyBlock(CPropertyFile& file, bool withBraces) const;
    bool SaveToFile(const char* name, uint32_t openFlags) const;
    bool ReadPropertyBlock(CPropertyFile& file, bool flat);
    bool ReadFromPropertyFile(CPropertyFile& file);
    bool LoadFromFile(const char* name, uint32_t openFlags);

    // Binary records (BinaryRecord.cpp).
    void WriteBinary(CPropertyFile& file) const;
    bool ReadBinary(CPropertyFile& file);

    // Dynamic values: storage of a declaration's value, or null.
    void* GetDynamicValue(const CPropertyDecl* decl) const;
    bool HasDynamicValue(const CPropertyDecl* decl) const { return GetDynamicValue(decl) != nullptr; }
    // Creates the store and the value (with its default) when missing; null when
    // memory runs out.
    void* GetOrAddDynamicValue(const CPropertyDecl* decl);
    void RemoveDynamicValue(const CPropertyDecl* decl);
    CDynamicPropertyValues* GetDynamicValues() const { return m_pDynamicValues; }
    CDynamicPropertyValues* GetOrCreateDynamicValues();
    void DeleteDynamicValues();

    // How many class levels ran InitDeclaredProperties (the registration check
    // compares it with the class's depth).
    uint32_t GetInitialisedLevels() const { return m_InitialisedLevels; }

protected:
    // The declarations of the class whose constructor or destructor is running.
    void InitDeclaredProperties();
    void ReleaseDeclaredProperties();

private:
    CDynamicPropertyValues* m_pDynamicValues = nullptr;
    uint8_t m_InitialisedLevels = 0;
};
