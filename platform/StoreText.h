#pragma once

#include "runtime/strings/TextHelpers.h"

#include <cstddef>
#include <new>
#include <string_view>

// What the text stores of the platform layer (the registry hives, the settings files)
// share in reading and writing their lines.

constexpr bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Calls visit with each line of the text, without its LF (a CR before the LF stays),
// while it answers true.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit)
{
    for (size_t p = 0; p < text.size();) {
        size_t end = text.find('\n', p);
        if (end == std::string_view::npos)
            end = text.size();
        if (!visit(text.substr(p, end - p)))
            return;
        p = end + 1;
    }
}

// The line without the CR at its end, which is no part of what it says.
inline std::string_view WithoutCr(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Equal ignoring case ('A'-'Z' folded), any byte included.
inline bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldLower(static_cast<unsigned char>(a[i])) != FoldLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The standard containers report a failed allocation by throwing; the stores report
// it as a failed call.
template <typename Call>
bool WithoutThrowing(Call call)
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return false;
    }
}
