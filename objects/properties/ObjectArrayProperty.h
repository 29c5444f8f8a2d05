#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/PropertyDecl.h"
#include "objects/properties/ArrayValue.h"

#include <cstdint>
#include <new>

template <typename T>
class TObjectArrayProperty;

// An array member of objects of one class held by value, in an array made by the
// item class's ConstructArray. Items past the count stay constructed until the array
// is destroyed; the capacity never shrinks.
template <typename T>
class CObjectArray : public TArrayValue<T>
{
public:
    CObjectArray() = default;
    ~CObjectArray() { Destroy(); }
    CObjectArray(const CObjectArray&) = delete;
    CObjectArray& operator=(const CObjectArray&) = delete;

    void Destroy()
    {
        if (this->m_pItems)
            T::GetStaticDescriptor()->DestroyArray(this->m_pItems);
        this->m_pItems = nullptr;
        this->m_Count = 0;
        this->m_Capacity = 0;
    }

private:
    friend class TObjectArrayProperty<T>;
};

// An object array: items of the item class, each written as an "Array Item" with
// its block.
//
//     <TAB…>Key=Array
//     <TAB…>{
//     <TAB…><TAB>Array Count=1
//     <TAB…><TAB>Array Item=CItemClass
//     <TAB…><TAB>{
//     <TAB…><TAB><TAB>Property=Value
//     <TAB…><TAB>}
//     <TAB…>}
//
// Binary form: the count (32-bit), then each item's record.
class CObjectArrayProperty : public CArrayPropertyDecl
{
public:
    CObjectArrayProperty(const char* name, CClassDescriptor* itemClass, bool listed);

    void ReleaseValue(void* target) const override;
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void EndLoadValue(void* target, bool referencesDisabled) const override;
    void NotifyValue(void* target) const override;
    void VisitValue(void* target, CObjectVisitor& visitor) const override;

    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool IsDefaultValue(const void* target) const override;
    void WriteValue(const void* target, CPropertyFile& file) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;

    CClassDescriptor* GetItemClass() const { return m_pItemClass; }

    // Resizes to n items; false when memory runs out or n exceeds kMaxCount.
    bool Resize(void* target, uint32_t n) const;
    CObject* ItemAt(const void* target, uint32_t index) const;

private:
    void DestroyItems(void* target) const;
    // A new array of n default items in place of the old one.
    bool Replace(void* target, uint32_t n) const;

    CClassDescriptor* m_pItemClass;
    uint32_t m_ItemSize;
};

template <typename T>
class TObjectArrayProperty : public CObjectArrayProperty
{
public:
    using ValueType = CObjectArray<T>;

    TObjectArrayProperty(const char* name, TMemberRef<CObjectArray<T>> member, bool listed = false)
        : CObjectArrayProperty(name, T::GetStaticDescriptor(), listed), m_Member(member)
    {
    }
    CPropertyDecl* Clone() const override { return new TObjectArrayProperty(*this); }
    uint32_t GetValueSize() const override { return sizeof(CObjectArray<T>); }

    void InitValue(void* target) const override
    {
        if (m_Member.IsStorage())
            new (target) CObjectArray<T>();
        else
            m_Member.Get(target).Destroy();
    }
    void ReleaseValue(void* target) const override
    {
        CObjectArrayProperty::ReleaseValue(target);
        if (m_Member.IsStorage())
            static_cast<CObjectArray<T>*>(target)->~CObjectArray<T>();
    }
    CArrayStorage& GetStorage(void* target) const override { return m_Member.Get(target).Storage(); }

private:
    TMemberRef<CObjectArray<T>> m_Member;
};
