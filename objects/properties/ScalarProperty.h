#pragma once

#include "objects/classes/PropertyDecl.h"

#include <concepts>
#include <cstdint>
#include <new>
#include <type_traits>

// A property whose value is one plain value of type T: the default, copies, the
// comparison with the default and the binary form are the same for every such type,
// so a type only adds its text form (ValueToString, ReadValue) and Clone. The codec,
// held by the declaration, gives the binary form:
//
//     void Write(CPropertyFile& file, const T& value) const;
//     bool Read(CPropertyFile& file, T& value) const;   // value holds the current one
//     static constexpr bool kStoreThroughSetter;
//
// Text reads go through the setter; with kStoreThroughSetter, copies and binary reads
// do too. A type without == never counts as holding its default.
template <typename T, typename Codec>
class TScalarProperty : public CPropertyDecl
{
public:
    using ValueType = T;
    using SetterType = TSetter<std::conditional_t<std::is_scalar_v<T>, T, const T&>>;

    TScalarProperty(const char* name, TMemberRef<T> member, const T& defaultValue, bool listed, Codec codec = {})
        : CPropertyDecl(name, nullptr, listed), m_Member(member), m_Default(defaultValue), m_Codec(codec)
    {
    }
    uint32_t GetValueSize() const override { return sizeof(T); }

    void InitValue(void* target) const override
    {
        if (m_Member.IsStorage())
            new (target) T(m_Default);
        else
            m_Member.Get(target) = m_Default;
    }
    void ReleaseValue(void*) const override {}
    void ResetValue(void* target) const override { m_Member.Get(target) = m_Default; }
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override
    {
        const auto* from = dynamic_cast<const TScalarProperty*>(&sourceDecl);
        const T value = from ? from->GetValue(source) : m_Default;
        if constexpr (Codec::kStoreThroughSetter)
            Store(target, value);
        else
            m_Member.Get(target) = value;
    }
    bool IsDefaultValue(const void* target) const override
    {
        if constexpr (std::equality_comparable<T>)
            return m_Member.Get(target) == m_Default;
        else
            return false;
    }
    void WriteBinary(const void* target, CPropertyFile& file) const override
    {
        m_Codec.Write(file, m_Member.Get(target));
    }
    bool ReadBinary(void* target, CPropertyFile& file) const override
    {
        T value = m_Member.Get(target);
        if (!m_Codec.Read(file, value))
            return false;
        if constexpr (Codec::kStoreThroughSetter)
            Store(target, value);
        else
            m_Member.Get(target) = value;
        return true;
    }

    void SetSetter(SetterType setter) { m_Setter = setter; }
    const T& GetValue(const void* target) const { return m_Member.Get(target); }
    const T& GetDefault() const { return m_Default; }

protected:
    // Through the setter when the class gave one, else into the member.
    void Store(void* target, const T& value) const
    {
        if (m_Setter && !m_Member.IsStorage())
            m_Setter.Call(target, value);
        else
            m_Member.Get(target) = value;
    }

    TMemberRef<T> m_Member;
    T m_Default;
    SetterType m_Setter;
    [[no_unique_address]] Codec m_Codec;
};

// The binary form of a plain number, as the property file writes it (uint8_t,
// int32_t, uint32_t, float).
template <typename T>
struct TNumberCodec
{
    static constexpr bool kStoreThroughSetter = false;
    void Write(CPropertyFile& file, T value) const;
    bool Read(CPropertyFile& file, T& value) const;
};
