/*
 * Turns strings, C text and integers into bytes for the inline Append, which calls Enlarge when
 * the room left is too small; a failed Enlarge leaves block and text as they were, so that one
 * piece is dropped and the earlier ones stay.
 */
#include "runtime/strings/StrBuilder.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

CStrBuilder::~CStrBuilder() { std::free(m_pText); }

bool CStrBuilder::Enlarge(unsigned more)
{
    // The sum stays at or below 0xFFFFFFFE, so need cannot wrap.
    if (more > 0xFFFFFFFEu - m_Length)
        return false;
    const unsigned need = m_Length + more;
    // A capacity of 300 with a need of 350 becomes 600; with 1000 it becomes 1000.
    unsigned capacity = m_Capacity < 0x7FFFFFFFu ? 2 * m_Capacity : need;
    if (capacity < 256)
        capacity = 256;
    if (capacity < need)
        capacity = need;
    // Large blocks grow in place, as far as the heap can.
    auto* text = static_cast<char*>(std::realloc(m_pText, size_t(capacity) + 1));
    if (!text)
        return false;
    m_pText = text;
    m_Capacity = capacity;
    return true;
}

void CStrBuilder::Append(const CStr& text)
{
    if (text.IsWide()) {
        const CStr narrow = text.ToNarrowText();
        Append(narrow.GetText(), narrow.GetLength());
        return;
    }
    Append(text.GetText(), text.GetLength());
}

CStrBuilder& CStrBuilder::operator+=(const char* text)
{
    if (text)
        Append(text, unsigned(std::strlen(text)));
    return *this;
}

void CStrBuilder::AppendInt(int32_t value)
{
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Append(digits, unsigned(end - digits));
}

CStr CStrBuilder::ToStr() const
{
    CStr text;
    text.Assign(m_pText, m_Length);
    return text;
}
