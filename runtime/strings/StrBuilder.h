#pragma once

#include "runtime/strings/Str.h"

#include <cstdint>

// Text built piece by piece. A string grows to exactly its new text on every
// append, so building long text that way costs the square of its length; here the
// block at least doubles whenever it is outgrown, and the finished text is copied
// once into a string of exactly its length. Narrow until a wide piece or a
// character above 255 arrives, as a string is.
class CStrBuilder
{
public:
    CStrBuilder() = default;
    explicit CStrBuilder(unsigned expectedLength) { Grow(expectedLength); }

    void Append(const char* bytes, unsigned len);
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

    unsigned GetLength() const { return m_Text.GetLength(); }
    bool IsEmpty() const { return m_Text.IsEmpty(); }
    // The text so far, valid until the next append.
    const char* GetText() const { return m_Text.GetText(); }
    // The text in a representation of exactly its length.
    CStr ToStr() const { return m_Text.Mid(0, m_Text.GetLength()); }

private:
    // Room for more characters after the text.
    void Grow(unsigned more);

    CStr m_Text;
};
