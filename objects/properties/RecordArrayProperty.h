#pragma once

#include "objects/classes/PropertyDecl.h"
#include "objects/properties/ArrayValue.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Elements of record arrays are moved byte for byte when the array grows: plain
// values, and the engine's one-pointer handles (CStr, CObjectPtr).
template <typename E>
struct TIsRelocatable : std::is_trivially_copyable<E>
{
};
template <>
struct TIsRelocatable<CStr> : std::true_type
{
};
template <typename T>
struct TIsRelocatable<CObjectPtr<T>> : std::true_type
{
};

template <typename E>
class TRecordArrayProperty;

// A growable array member whose elements a record-array declaration reads and
// writes (owned objects as CObjectPtr<T>, or plain values), in one small-block-pool
// block. The array owns its elements: destroying it destroys them.
template <typename E>
class CRecordArray : public TArrayValue<E>
{
    static_assert(TIsRelocatable<E>::value, "record array elements move byte for byte");

public:
    CRecordArray() = default;
    ~CRecordArray() { Clear(); }
    CRecordArray(const CRecordArray&) = delete;
    CRecordArray& operator=(const CRecordArray&) = delete;

    // Appends an element; false (and the value dropped) when memory runs out. Growth
    // doubles the count, as the declaration's reads do.
    bool Add(E&& value)
    {
        uint32_t& count = this->m_Count;
        uint32_t& capacity = this->m_Capacity;
        if (count == capacity) {
            const uint64_t wanted = 2 * (uint64_t(count) + 1);
            if (wanted > UINT32_MAX / sizeof(E))
                return false;
            E* data = static_cast<E*>(EngineNew(size_t(wanted) * sizeof(E)));
            if (!data)
                return false;
            if (count)
                std::memcpy(static_cast<void*>(data), this->m_pItems, size_t(count) * sizeof(E));
            EngineDelete(this->m_pItems, size_t(capacity) * sizeof(E));
            this->m_pItems = data;
            capacity = uint32_t(wanted);
        }
        new (this->Items() + count) E(std::move(value));
        ++count;
        return true;
    }

    // Destroys every element and frees the block.
    void Clear()
    {
        for (uint32_t i = this->m_Count; i-- > 0;)
            this->Items()[i].~E();
        if (this->m_pItems)
            EngineDelete(this->m_pItems, size_t(this->m_Capacity) * sizeof(E));
        this->m_pItems = nullptr;
        this->m_Count = 0;
        this->m_Capacity = 0;
    }

private:
    friend class TRecordArrayProperty<E>;
};

// A record array: a variable number of values of one element declaration (a storage
// declaration whose key names the element lines).
//
//     <TAB…>Key=Array
//     <TAB…>{
//     <TAB…><TAB>Item Count=2
//     <TAB…><TAB>Element Key=Value
//     <TAB…><TAB>Element Key=Value
//     <TAB…>}
//
// Element lines may also stand directly in the owner's block, one per element.
// Binary form: the count (32-bit), then each element's binary form.
class CRecordArrayProperty : public CArrayPropertyDecl
{
public:
    // Takes the element declaration over.
    CRecordArrayProperty(const char* name, CPropertyDecl* element, bool listed);
    CRecordArrayProperty(const CRecordArrayProperty& other);
    ~CRecordArrayProperty() override;

    void ReleaseValue(void* target) const override;
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void EndLoadValue(void* target, bool referencesDisabled) const override;
    void NotifyValue(void* target) const override;
    void VisitValue(void* target, CObjectVisitor& visitor) const override;

    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool ReadProperty(void* target, const CStr& key, const CStr& text, CPropertyFile* file,
                      int32_t lineStart) const override;
    bool ShouldSave(const void* target) const override;
    bool IsDefaultValue(const void* target) const override;
    void WriteValue(const void* target, CPropertyFile& file) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;
    bool MatchesName(const CStr& key) const override;

    const CPropertyDecl* GetElementDecl() const { return m_pElement; }

    // Resizes to n elements (exactly n capacity when asked); false when memory runs
    // out or n exceeds kMaxCount, the array unchanged.
    bool Resize(void* target, uint32_t n, bool exact) const;
    void* ElementAt(void* target, uint32_t index) const;

private:
    bool ReadBlock(void* target, CPropertyFile& file) const;

    CPropertyDecl* m_pElement;
    uint32_t m_ElementSize;
};

template <typename E>
class TRecordArrayProperty : public CRecordArrayProperty
{
public:
    using ValueType = CRecordArray<E>;

    TRecordArrayProperty(const char* name, TMemberRef<CRecordArray<E>> member, CPropertyDecl* element,
                         bool listed = false)
        : CRecordArrayProperty(name, element, listed), m_Member(member)
    {
    }
    CPropertyDecl* Clone() const override { return new TRecordArrayProperty(*this); }
    uint32_t GetValueSize() const override { return sizeof(CRecordArray<E>); }

    void InitValue(void* target) const override
    {
        if (m_Member.IsStorage())
            new (target) CRecordArray<E>();
        else
            m_Member.Get(target).Clear();
    }
    void ReleaseValue(void* target) const override
    {
        CRecordArrayProperty::ReleaseValue(target);
        if (m_Member.IsStorage())
            static_cast<CRecordArray<E>*>(target)->~CRecordArray<E>();
    }
    CArrayStorage& GetStorage(void* target) const override { return m_Member.Get(target).Storage(); }

private:
    TMemberRef<CRecordArray<E>> m_Member;
};
