#pragma once

#include "objects/classes/PropertyDecl.h"

#include <cstdint>

class CListInterface;

// A rule that an item read for a choice must pass (the frames chosen for skin
// textures, say). Not owned by the declarations that use it: it must outlive them.
class CChoiceValueCheck
{
public:
    virtual ~CChoiceValueCheck() = default;
    // True when the item at index (inside the list) may be chosen.
    virtual bool Accepts(CListInterface& list, int32_t index) const = 0;
};

// A member that selects one item of a named list: the object keeps the item's index
// (signed 32-bit), the file keeps the item's name. A blank text selects item 0; a
// name the list does not hold ends the process with the list's "not found" report
// (from an untrusted source it fails the read). An index outside the list writes as
// the empty text. With a value check, an item read from text or a record that the
// check refuses leaves the choice at item 0, which readers of choices take for "not
// set".
class CChoiceProperty : public CPropertyDecl
{
public:
    using ValueType = int32_t;
    using SetterType = TSetter<int32_t>;

    // Names in binary records; item names of this system are short.
    static constexpr uint32_t kMaxBinaryNameLength = 255;
    // g_CurrentFileName while a built-in default name is looked up.
    static constexpr const char* kDefaultReferrer = "the program's built-in default value";

    // The default name is not copied: it must live as long as the declaration.
    CChoiceProperty(const char* name, TMemberRef<int32_t> member, const char* defaultName, bool listed = false);
    uint32_t GetValueSize() const override { return sizeof(int32_t); }

    // The list to use for that object; null counts as an empty list.
    virtual CListInterface* GetList(const void* target) const = 0;

    void InitValue(void* target) const override;
    void ReleaseValue(void*) const override {}
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void NotifyValue(void* target) const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool ShouldSave(const void* target) const override;
    bool IsDefaultValue(const void* target) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;

    void SetSetter(SetterType setter) { m_Setter = setter; }
    int32_t GetIndex(const void* target) const { return m_Member.Get(target); }
    const char* GetDefaultName() const { return m_pDefaultName; }
    void SetValueCheck(const CChoiceValueCheck* check) { m_pValueCheck = check; }
    const CChoiceValueCheck* GetValueCheck() const { return m_pValueCheck; }
    // Whether the item at index may be chosen for that object: inside the list and,
    // with a value check, accepted by it.
    bool Accepts(const void* target, int32_t index) const;

private:
    // The index of the name; -1 (for an untrusted file) where the lookup would end
    // the process. The report names the referrer (or the current file) with the key.
    int32_t Lookup(const void* target, const CStr& text, CPropertyFile* file, const char* referrer) const;
    void Store(void* target, int32_t index) const;
    const char* NameAt(const void* target, int32_t index) const;

    TMemberRef<int32_t> m_Member;
    const char* m_pDefaultName;
    SetterType m_Setter;
    const CChoiceValueCheck* m_pValueCheck = nullptr;
};

// A choice over a given list that the declaration does not own; the list must
// outlive it.
class CListChoiceProperty : public CChoiceProperty
{
public:
    CListChoiceProperty(const char* name, TMemberRef<int32_t> member, CListInterface* list, const char* defaultName,
                        bool listed = false);
    CPropertyDecl* Clone() const override;
    CListInterface* GetList(const void*) const override { return m_pList; }

private:
    CListInterface* m_pList;
};
