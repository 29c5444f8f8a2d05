#pragma once

#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

#include <cstdint>

class CObject;
class CObjectVisitor;
class CPropertyFile;

// Where a declaration finds its value. A member declaration holds a pointer to a
// member of some class derived from CObject (converted to a member of CObject, which
// is valid for every object of that class), and its operations receive the object as
// a CObject*. A storage declaration (a dynamic property, the element of a record
// array) holds no member, and its operations receive the address of the value.
template <typename T>
class TMemberRef
{
public:
    TMemberRef() = default;
    template <typename Owner>
    TMemberRef(T Owner::*member) : m_Member(static_cast<T CObject::*>(member))
    {
    }

    bool IsStorage() const { return m_Member == nullptr; }
    T& Get(void* target) const
    {
        return m_Member ? static_cast<CObject*>(target)->*m_Member : *static_cast<T*>(target);
    }
    const T& Get(const void* target) const
    {
        return m_Member ? static_cast<const CObject*>(target)->*m_Member : *static_cast<const T*>(target);
    }

private:
    T CObject::*m_Member = nullptr;
};

// An optional operation of the owning class that receives a new value.
template <typename V>
class TSetter
{
public:
    TSetter() = default;
    template <typename Owner>
    TSetter(void (Owner::*setter)(V)) : m_Setter(static_cast<void (CObject::*)(V)>(setter))
    {
    }

    explicit operator bool() const { return m_Setter != nullptr; }
    void Call(void* object, V value) const { (static_cast<CObject*>(object)->*m_Setter)(value); }

private:
    void (CObject::*m_Setter)(V) = nullptr;
};

// One persistent member of a class: its key in property files and every operation
// the object model needs on its value. Declarations are created by a class's
// property table, owned by its descriptor and never changed once registered.
//
// "target" is a CObject* for a member declaration and the value's own address for a
// storage declaration (see TMemberRef). Reads return false only when the read must
// fail (an untrusted source met something that would otherwise end the process, or
// a binary value that is damaged).
class CPropertyDecl : public CEngineAllocated
{
public:
    // The declared name may carry a group: "Image/Frames Per Second" has the group
    // "Image" and is written and read as "Frames Per Second".
    CPropertyDecl(const char* declaredName, const char* secondName, bool listed);
    CPropertyDecl(const CPropertyDecl& other);
    CPropertyDecl& operator=(const CPropertyDecl&) = delete;
    virtual ~CPropertyDecl();

    virtual CPropertyDecl* Clone() const = 0;
    // False for arrays and the dynamic-property block.
    virtual bool IsSingleValue() const { return true; }
    // Bytes of one value; a storage declaration's value block has this size.
    virtual uint32_t GetValueSize() const = 0;

    // Lifetime of the value. A member is already constructed by its class, so only
    // its default is set; a storage value is constructed here and destroyed by
    // ReleaseValue.
    virtual void InitValue(void* target) const = 0;
    virtual void ReleaseValue(void* target) const = 0;
    virtual void ResetValue(void* target) const = 0;
    virtual void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const = 0;
    virtual void EndLoadValue(void* target, bool referencesDisabled) const;
    virtual void NotifyValue(void* target) const;
    virtual void VisitValue(void* target, CObjectVisitor& visitor) const;

    // Text form.
    virtual void ValueToString(const void* target, CStr& out) const = 0;
    virtual bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const = 0;
    // A property line: key as found in the file, its value text, and where the line
    // starts. Types that read further lines (objects, arrays) do it here.
    virtual bool ReadProperty(void* target, const CStr& key, const CStr& text, CPropertyFile* file,
                              int32_t lineStart) const;
    virtual bool ShouldSave(const void* target) const;
    virtual bool IsDefaultValue(const void* target) const;
    virtual void WriteName(const void* target, CPropertyFile& file) const;
    // Completes the line that WriteName began, with its line end.
    virtual void WriteValue(const void* target, CPropertyFile& file) const;

    // Binary form.
    virtual void WriteBinary(const void* target, CPropertyFile& file) const = 0;
    virtual bool ReadBinary(void* target, CPropertyFile& file) const = 0;

    virtual uint32_t GetFlagMask() const { return 0; }
    // Another key this declaration answers to (the first property of a flat object,
    // the element key of a record array).
    virtual bool MatchesName(const CStr& key) const;

    // A block of GetValueSize bytes for a storage value, from the small-block pool.
    void* AllocValueStorage() const;
    void FreeValueStorage(void* block) const;

    void SetHelpText(const char* text) { m_HelpText = text; }
    void SetOldName(const char* name) { m_OldName = name; }
    void SetListed(bool listed) { m_Listed = listed; }
    void SetSecondName(const char* name) { m_SecondName = name; }
    const char* GetName() const { return m_Name.GetText(); }
    const CStr& GetNameString() const { return m_Name; }
    const char* GetOldName() const { return m_OldName.GetText(); }
    const CStr& GetGroup() const { return m_Group; }
    const CStr& GetHelpText() const { return m_HelpText; }
    const CStr& GetSecondName() const { return m_SecondName; }
    bool IsListed() const { return m_Listed; }
    bool GetSaveFlag() const { return m_SaveFlag; }
    // The key or the old name, ignoring case.
    bool IsNamed(const char* key) const;
    bool IsNamed(const CStr& key) const { return IsNamed(key.GetText()); }
    // The key alone, ignoring case; the name need not be terminated.
    bool HasName(const char* name, unsigned length) const
    {
        return length == m_NameLength && EqualBytesNoCase(m_Name.GetText(), name, length);
    }
    bool HasOldName(const char* name, unsigned length) const;

    bool HasDynamicValue(const CObject* object) const;
    void RemoveDynamicValue(CObject* object) const;

private:
    bool m_SaveFlag = true;
    bool m_Listed;
    CStr m_Name;
    unsigned m_NameLength;
    CStr m_HelpText;
    CStr m_Group;
    CStr m_OldName;
    CStr m_SecondName;
};
