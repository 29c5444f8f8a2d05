#pragma once

#include "objects/classes/PropertyDecl.h"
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

// The storage of a record array: elements in one small-block-pool block.
struct CRecordArrayStorage
{
    void* m_pData = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
};

template <typename E>
class TRecordArrayProperty;

// A growable array member whose elements a record-array declaration reads and
// writes (owned objects as CObjectPtr<T>, or plain values). The array owns its
// elements: destroying it destroys them.
template <typename E>
class CRecordArray : private CRecordArrayStorage
{
    static_assert(TIsRelocatable<E>::value, "record array elements move byte for byte");

public:
    CRecordArray() = default;
    ~CRecordArray() { Clear(); }
    CRecordArray(const CRecordArray&) = delete;
    CRecordArray& operator=(const CRecordArray&) = delete;

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetCapacity() const { return m_Capacity; }
    E& operator[](uint32_t i) { return Data()[i]; }
    const E& operator[](uint32_t i) const { return Data()[i]; }
    E* begin() { return Data(); }
    E* end() { return Data() + m_Count; }
    const E* begin() const { return Data(); }
    const E* end() const { return Data() + m_Count; }

    // Appends an element; false (and the value dropped) when memory runs out. Growth
    // doubles the count, as the declaration's reads do.
    bool Add(E&& value)
    {
        if (m_Count == m_Capacity) {
            const uint64_t wanted = 2 * (uint64_t(m_Count) + 1);
            if (wanted > UINT32_MAX / sizeof(E))
                return false;
            E* data = static_cast<E*>(EngineNew(size_t(wanted) * sizeof(E)));
            if (!data)
                return false;
            if (m_Count)
                std::memcpy(static_cast<void*>(data), m_pData, size_t(m_Count) * sizeof(E));
            EngineDelete(m_pData, size_t(m_Capacity) * sizeof(E));
            m_pData = data;
            m_Capacity = uint32_t(wanted);
        }
        new (Data() + m_Count) E(std::move(value));
        ++m_Count;
        return true;
    }

    // Destroys every element and frees the block.
    void Clear()
    {
        for (uint32_t i = m_Count; i-- > 0;)
            Data()[i].~E();
        if (m_pData)
            EngineDelete(m_pData, size_t(m_Capacity) * sizeof(E));
        m_pData = nullptr;
        m_Count = 0;
        m_Capacity = 0;
    }

private:
    friend class TRecordArrayProperty<E>;
    E* Data() const { return static_cast<E*>(m_pData); }
    CRecordArrayStorage& Storage() { return *this; }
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
class CRecordArrayProperty : public CPropertyDecl
{
public:
    // More elements than this fail the read.
    static constexpr uint32_t kMaxCount = 65536;

    // Takes the element declaration over.
    CRecordArrayProperty(const char* name, CPropertyDecl* element, bool listed);
    CRecordArrayProperty(const CRecordArrayProperty& other);
    ~CRecordArrayProperty() override;
    bool IsSingleValue() const override { return false; }

    virtual CRecordArrayStorage& GetStorage(void* target) const = 0;
    const CRecordArrayStorage& GetStorage(const void* target) const
    {
        return GetStorage(const_cast<void*>(target));
    }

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
    void SetMemberName(const char* name) { m_MemberName = name; }

    // Resizes to n elements (exactly n capacity when asked); false when memory runs
    // out or n exceeds kMaxCount, the array unchanged.
    bool Resize(void* target, uint32_t n, bool exact) const;
    void* ElementAt(void* target, uint32_t index) const;

private:
    bool ReadBlock(void* target, CPropertyFile& file) const;

    CPropertyDecl* m_pElement;
    uint32_t m_ElementSize;
    CStr m_MemberName;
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
    CRecordArrayStorage& GetStorage(void* target) const override { return m_Member.Get(target).Storage(); }

private:
    TMemberRef<CRecordArray<E>> m_Member;
};
