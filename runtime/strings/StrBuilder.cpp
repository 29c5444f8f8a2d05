#include "runtime/strings/StrBuilder.h"

#include <cstring>

namespace {

// A first block beyond the pool's largest, so the text's length is kept, not counted.
constexpr unsigned kFirstCapacity = 512;

} // namespace

void CStrBuilder::Grow(unsigned more)
{
    const unsigned length = m_Text.GetLength();
    const unsigned capacity = m_Text.GetCapacity();
    if (more <= capacity - length)
        return;
    const unsigned need = length + more;
    unsigned room = capacity < 0x80000000u ? 2 * capacity : need;
    if (room < kFirstCapacity)
        room = kFirstCapacity;
    m_Text.Reserve(room > need ? room : need);
}

void CStrBuilder::Append(const char* bytes, unsigned len)
{
    if (!bytes || len == 0)
        return;
    Grow(len);
    m_Text.Append(bytes, len);
}

void CStrBuilder::Append(const CStr& text)
{
    const unsigned len = text.GetLength();
    if (len == 0)
        return;
    Grow(len);
    // Bytes go into the reserved block even while it is empty.
    if (text.IsWide())
        m_Text.Append(text, len);
    else
        m_Text.Append(text.GetText(), len);
}

CStrBuilder& CStrBuilder::operator+=(const char* text)
{
    if (text)
        Append(text, unsigned(std::strlen(text)));
    return *this;
}

void CStrBuilder::AppendInt(int32_t value)
{
    Grow(11);
    m_Text.AppendInt(value);
}
