#pragma once

#include "runtime/strings/Str.h"

#include <cstdint>
#include <cstring>

// 8-bit text built piece by piece. A string grows to exactly its new text on every
// append, so building long text that way costs the square of its length; here the
// block at least doubles whenever it is outgrown, and the finished text is copied
// once into a string of exactly its length. A wide piece enters in its narrow form
// (ToNarrowText).
class CStrBuilder
{
public:
    CStrBuilder() = default;
    ~CStrBuilder();
    CStrBuilder(const CStrBuilder&) = delete;
    CStrBuilder& operator=(const CStrBuilder&) = delete;

    void Append(const char* bytes, unsigned len)
    {
        if (!bytes || len == 0 || !Grow(len))
            return;
        std::memcpy(m_pText + m_Length, bytes, len);
        m_Length += len;
        m_pText[m_Length] = 0;
    }
    void Append(const CStr& text);
    void AppendInt(int32_t value);
    CStrBuilder& operator+=(const CStr& text)
    {
        Append(text);
        return *this;
    }
    // Null appends nothing.
    CStrBuilder& operator+=(const char* text);
    CStrBuilder& operator+=(char byte)
    {
        Append(&byte, 1);
        return *this;
    }

    unsigned GetLength() const { return m_Length; }
    bool IsEmpty() const { return m_Length == 0; }
    // The text so far, terminated; valid until the next append.
    const char* GetText() const { return m_pText ? m_pText : ""; }
    // The text in a string of exactly its length (up to a zero byte appended).
    CStr ToStr() const;

private:
    // Room for more bytes after the text; false when memory runs out.
    bool Grow(unsigned more) { return more <= m_Capacity - m_Length || Enlarge(more); }
    bool Enlarge(unsigned more);

    char* m_pText = nullptr;
    unsigned m_Length = 0;
    unsigned m_Capacity = 0; // bytes before the terminator's
};
