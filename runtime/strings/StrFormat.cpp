// Formatting, numbers, paths and the "UNICODE-HEX<" notation of CStr.
//
// The notation carries wide text through 8-bit text: "UNICODE-HEX<", then for each
// UTF-16 unit its two bytes in memory order (low byte first) as upper-case hex
// digits, then ">". U+0041 is written 4100, U+25B2 B225.

#include "runtime/strings/Str.h"

#include "platform/CLocale.h"
#include "runtime/strings/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr char kUnicodeMarker[] = "UNICODE-HEX<";
constexpr unsigned kUnicodeMarkerLength = sizeof kUnicodeMarker - 1;

unsigned TextLength(const char* text) { return text ? static_cast<unsigned>(std::strlen(text)) : 0; }

bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

// Walks a format with its arguments. The estimate is an upper bound of the text for
// the conversions the engine uses; strings that lie inside [lo, hi] are reported so
// that formatting never reads text it is about to overwrite.
unsigned EstimateArguments(const char* format, va_list args, const void* lo, const void* hi, bool* aliases)
{
    // A null lo turns the test off, as EstimateFormatLength wants, since it has no string whose
    // block could be overwritten. hi is the last byte of the text area and counts as inside.
    auto inside = [&](const void* p) {
        const auto a = reinterpret_cast<uintptr_t>(p);
        return lo && a >= reinterpret_cast<uintptr_t>(lo) && a <= reinterpret_cast<uintptr_t>(hi);
    };
    unsigned total = 0;
    // A directive adds the larger of its width and its expected length, a plain character adds
    // one. "HP: %3d" gives 4 + 32 = 36, "%40d" gives 40.
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            ++total;
            continue;
        }
        unsigned count = 0;
        unsigned width = 0;
        unsigned precision = 0;
        bool hasPrecision = false;
        bool inPrecision = false;
        int longs = 0;
        bool longDouble = false;
        bool done = false;
        auto limited = [&](unsigned n) { return hasPrecision && precision < n ? precision : n; };
        while (!done && *++p) {
            const char ch = *p;
            switch (ch) {
            case '#': count += 2; break;
            case ' ': case '+': case '-': case '0': case 'h': break;
            case 'l': ++longs; break;
            case 'z': case 'j': case 't': longs = 2; break;
            case 'L': longDouble = true; break;
            case '.': inPrecision = true; break;
            case '*': {
                const int n = va_arg(args, int);
                const unsigned v = n < 0 ? 0u : unsigned(n);
                if (inPrecision) { precision = v; hasPrecision = true; } else width = v;
                break;
            }
            case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
                unsigned v = 0;
                while (*p >= '0' && *p <= '9')
                    v = v * 10 + unsigned(*p++ - '0');
                --p;
                if (inPrecision) { precision = v; hasPrecision = true; } else width = v;
                break;
            }
            case '%': count += 1; done = true; break;
            case 'c': case 'C': (void)va_arg(args, int); count += 1; done = true; break;
            // An argument has to be taken with its own size, or those after it would be read from
            // the wrong place; h needs no case of its own because such values arrive promoted to
            // int. The 32 covers the 20 characters of a 64-bit decimal and the 22 digits of its
            // octal form.
            case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
                if (longs >= 2) (void)va_arg(args, long long);
                else if (longs == 1) (void)va_arg(args, long);
                else (void)va_arg(args, int);
                count += 32;
                done = true;
                break;
            case 'p': (void)va_arg(args, void*); count += 10; done = true; break;
            case 's': {
                // "(null)" for a null string.
                const char* s = va_arg(args, const char*);
                if (inside(s))
                    *aliases = true;
                count += limited(s ? TextLength(s) : 6);
                done = true;
                break;
            }
            case 'S': {
                const char16_t* s = va_arg(args, const char16_t*);
                count += limited(s ? WideLength(s) : 6);
                done = true;
                break;
            }
            case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
                if (longDouble) (void)va_arg(args, long double);
                else (void)va_arg(args, double);
                // Enough for ordinary values, but %f of 1e100 prints 108 characters. FormatV and
                // AppendFormat measure the result and repeat with more room in such a case.
                count += 64;
                done = true;
                break;
            case 'n': (void)va_arg(args, void*); done = true; break;
            default: done = true; break;
            }
        }
        // The format ended inside a directive. Leaving here keeps the outer ++p from stepping over
        // the terminator.
        if (!*p) {
            total += count < width ? width : count;
            break;
        }
        total += count < width ? width : count;
    }
    return total;
}

// Collects the pieces of a path and writes them into a string in one block.
class CPathBuilder
{
public:
    // Keeps only the pointer, so the caller's text has to live until AssignTo. Empty text adds no
    // piece and leaves m_Last alone, so Path still tests the last character that will be written.
    void Raw(const char* text, unsigned len)
    {
        if (len) {
            m_Pieces[m_Count++] = {text, len};
            m_Length += len;
            m_Last = text[len - 1];
        }
    }
    void Raw(const char* text) { Raw(text, TextLength(text)); }
    // A '/' first when there is text that does not already end in '/'.
    void Path(const char* text, unsigned len)
    {
        if (m_Length && m_Last != '/')
            Raw("/", 1);
        Raw(text, len);
    }
    void Path(const char* text) { Path(text, TextLength(text)); }

    void AssignTo(CStr& target) const
    {
        if (!m_Length) {
            target.Empty();
            return;
        }
        // A piece may be the target's own text, which the block reuse would overwrite.
        const auto lo = reinterpret_cast<uintptr_t>(target.GetText());
        const auto hi = lo + target.GetBlockSize();
        for (unsigned i = 0; i < m_Count; ++i) {
            const auto p = reinterpret_cast<uintptr_t>(m_Pieces[i].text);
            if (p >= lo && p < hi) {
                // The text is built in a block of its own while the target's stays as it is; then
                // the target takes the new block over by sharing.
                CStr fresh;
                AssignTo(fresh);
                target = fresh;
                return;
            }
        }
        // Emptying comes after the search for the target's own pieces, since it may give up the
        // block they point into. The pieces are bytes, while a wide target counts its buffer in
        // UTF-16 units.
        if (target.IsWide())
            target.Empty();
        char* out = target.GetEmptyBuffer(m_Length);
        for (unsigned i = 0; i < m_Count; ++i) {
            std::memcpy(out, m_Pieces[i].text, m_Pieces[i].len);
            out += m_Pieces[i].len;
        }
        target.ReleaseBuffer(int(m_Length));
    }

private:
    struct Piece { const char* text; unsigned len; };
    // BuildItemPath adds the most pieces here, nine: six texts and three '/'. Raw does not check
    // the count, so a caller that adds more than twelve needs a larger array.
    Piece m_Pieces[12];
    unsigned m_Count = 0;
    unsigned m_Length = 0;
    char m_Last = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Formatting

unsigned CStr::EstimateFormatLength(const char* format, va_list args)
{
    // The walk uses up a va_list, so it runs on a copy and the caller can still format with args.
    va_list copy;
    va_copy(copy, args);
    bool aliases = false;
    const unsigned n = EstimateArguments(format, copy, nullptr, nullptr, &aliases);
    va_end(copy);
    return n;
}

void CStr::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

unsigned CStr::EstimateForThis(const char* format, va_list args, bool* aliases) const
{
    va_list copy;
    va_copy(copy, args);
    *aliases = Contains(format);
    const unsigned estimate =
        EstimateArguments(format, copy, TextOf(m_pRep), TextOf(m_pRep) + m_pRep->m_Capacity, aliases);
    va_end(copy);
    return estimate;
}

void CStr::FormatV(const char* format, va_list args)
{
    const CNumberLocaleScope numbers;
    va_list copy;
    bool aliases = false;
    const unsigned estimate = EstimateForThis(format, args, &aliases);
    if (!*format) {
        Empty();
        return;
    }
    // The estimate decides the block; formatting is bounded by the block, and when
    // the measured text is longer than the estimate it is formatted again into a
    // block of the measured size.
    CStrRep* keep = nullptr;
    // The present block is written only if no other string shares it, it is large enough and no
    // input lies in it. Otherwise the old representation is kept until the end, because the
    // arguments may still point into it.
    if (IsShared() || m_pRep->m_Capacity < estimate || aliases) {
        keep = m_pRep;
        m_pRep = NewRep(estimate, false);
    }
    // A wide block can be reused for bytes as it is, because m_Capacity counts bytes in both
    // forms.
    m_pRep->m_Wide = 0;
    va_copy(copy, args);
    const int written = std::vsnprintf(TextOf(m_pRep), size_t(m_pRep->m_Capacity) + 1, format, copy);
    va_end(copy);
    // vsnprintf returns the full length even when it cuts the text. With keep already set, the
    // block just tried holds nothing needed and goes at once; otherwise it is the string's former
    // block and is released at the end.
    if (written > 0 && unsigned(written) > m_pRep->m_Capacity) {
        if (keep)
            Release(m_pRep);
        else
            keep = m_pRep;
        m_pRep = NewRep(unsigned(written), false);
        va_copy(copy, args);
        std::vsnprintf(TextOf(m_pRep), size_t(written) + 1, format, copy);
        va_end(copy);
    } else if (written < 0) {
        TextOf(m_pRep)[0] = 0;
    }
    // The length is counted, not taken from written: a %c of zero ends the text early.
    RecountFrom(0);
    if (keep)
        Release(keep);
}

void CStr::AppendFormat(const char* format, ...)
{
    const CNumberLocaleScope numbers;
    va_list args;
    va_start(args, format);
    va_list copy;
    bool aliases = false;
    const unsigned estimate = EstimateForThis(format, args, &aliases);
    // The loop below writes bytes right after the present text. That suits neither a wide string
    // nor arguments inside this block, which may move when it grows, so the text is made apart and
    // then appended.
    if (aliases || IsWide()) {
        CStr text;
        text.FormatV(format, args);
        va_end(args);
        Append(text);
        return;
    }
    const unsigned length = GetLength();
    // At most two passes: a cut result gives its measured length as the next room, and that fits.
    // Each pass leaves the text terminated and its length set, so MakeWritableAs finds a regular
    // string when it grows the block again.
    for (unsigned room = estimate;;) {
        MakeWritableAs(length + room, false, length);
        va_copy(copy, args);
        const int written = std::vsnprintf(TextOf(m_pRep) + length, size_t(m_pRep->m_Capacity - length) + 1, format, copy);
        va_end(copy);
        if (written < 0)
            TextOf(m_pRep)[length] = 0;
        RecountFrom(length);
        if (written < 0 || unsigned(written) <= m_pRep->m_Capacity - length)
            break;
        room = unsigned(written);
    }
    va_end(args);
}

bool CStr::FormatIntPlaceholder(int32_t value)
{
    ReplaceFirst("%%", "%", 0);
    CStr digits;
    digits.Format("%d", value);
    // %d is looked for in the whole text before %u, and %u before %i; the chain stops at the first
    // replacement. One call fills one placeholder, so "%d of %d" takes two calls. False means that
    // none of the three was there.
    return ReplaceFirst("%d", digits, 0) || ReplaceFirst("%u", digits, 0) || ReplaceFirst("%i", digits, 0);
}

void CStr::AppendInt(int32_t value)
{
    // Appending never reads the text: a '%' already in it stays as it is.
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Append(digits, unsigned(end - digits));
}

bool CStr::FormatFloatPlaceholder(float value)
{
    ReplaceFirst("%%", "%", 0);
    CStr digits;
    digits.Format("%g", double(value));
    return ReplaceFirst("%f", digits, 0) || ReplaceFirst("%g", digits, 0);
}

// ---------------------------------------------------------------------------
// Numbers

int32_t CStr::ToInt() const
{
    if (!IsWide())
        return ParseIntText(GetText());
    // Units above 255 end the number like any other non-digit.
    std::string narrow;
    for (unsigned i = 0; CharAt(i); ++i)
        narrow += CharAt(i) > 255 ? '\x01' : char(CharAt(i));
    return ParseIntText(narrow.c_str());
}

double CStr::ToFloat() const
{
    if (!IsWide())
        return ParseFloatText(GetText());
    char narrow[256];
    unsigned i = 0;
    for (; i < 255 && CharAt(i); ++i)
        narrow[i] = static_cast<char>(CharAt(i) & 0xFF);
    narrow[i] = 0;
    return ParseFloatText(narrow);
}

void CStr::SetInt(int32_t value, int radix)
{
    if (radix < 2 || radix > 36)
        radix = 10;
    char digits[40];
    char* end = digits + sizeof digits;
    char* p = end;
    // Radix 10 is signed; other radixes write the 32 bits unsigned.
    const bool negative = radix == 10 && value < 0;
    // Negating in unsigned arithmetic also works for -2147483648, whose magnitude no int32_t
    // holds. With radix 16, -1 is written ffffffff.
    uint32_t v = negative ? 0u - uint32_t(value) : uint32_t(value);
    do {
        *--p = "0123456789abcdefghijklmnopqrstuvwxyz"[v % unsigned(radix)];
        v /= unsigned(radix);
    } while (v);
    if (negative)
        *--p = '-';
    const unsigned len = unsigned(end - p);
    if (IsWide()) {
        Assign(CStr(p, len));
        return;
    }
    // Asking for at least the present capacity keeps the block from being made smaller. The 11 is
    // the length of "-2147483648", so a later number in radix 10 fits as well.
    unsigned room = GetCapacity() > 11 ? GetCapacity() : 11;
    if (room < len)
        room = len;
    MakeWritable(room);
    std::memcpy(TextOf(m_pRep), p, len);
    SetLength(len);
}

// ---------------------------------------------------------------------------
// Paths

void CStr::AppendPath(const char* name) { AppendPath(name, TextLength(name)); }

void CStr::AppendPath(const char* name, unsigned len)
{
    if (!name)
        len = 0;
    const bool separator = IsNotEmpty() && CharAt(GetLength() - 1) != '/';
    if (!separator && len == 0)
        return;
    // Reserve may move the text to another block, and a name inside the old one would then dangle.
    // The second call gets a copy outside this string, so it goes no deeper than one level.
    if (Contains(name)) {
        const CStr copy(name, len);
        AppendPath(copy.GetText(), copy.GetLength());
        return;
    }
    Reserve(GetLength() + (separator ? 1 : 0) + len);
    if (separator)
        *this += '/';
    Append(name, len);
}

void CStr::SetPath(const char* folder, const char* name)
{
    CPathBuilder path;
    path.Raw(folder);
    path.Path(name);
    path.AssignTo(*this);
}

void CStr::SetPath(const char* folder, const char* name, const char* suffix)
{
    CPathBuilder path;
    path.Raw(folder);
    path.Path(name);
    path.Raw(suffix);
    path.AssignTo(*this);
}

namespace {

void BuildItemPath(CStr& target, const char* folder, const char* itemName, const char* fileName, const char* suffix)
{
    // The item's own name follows its last separator; the part before is its folder.
    const char* own = itemName;
    for (const char* p = itemName; *p; ++p)
        if (IsSeparator(*p))
            own = p + 1;
    // For "armor/steel/helm" own is "helm" and folderPart is 11, which leaves out the separator.
    // With folder "data", fileName "icon" and suffix ".png" the result is
    // "data/armor/steel/-helm/icon.png".
    const unsigned folderPart = own > itemName ? unsigned(own - itemName - 1) : 0;
    CPathBuilder path;
    path.Raw(folder);
    // With no folder part this adds only the '/' after folder, and the next call sees it and adds
    // none: "data/-helm".
    path.Path(itemName, folderPart);
    path.Path("-");
    path.Raw(own);
    // Null and empty differ: null leaves the suffix on the item's own name, as in
    // "data/-helm.png", while empty text still puts a '/' before it.
    if (fileName)
        path.Path(fileName);
    path.Raw(suffix);
    path.AssignTo(target);
}

} // namespace

void CStr::SetItemPath(const char* folder, const char* itemName, const char* fileName, const char* suffix)
{
    BuildItemPath(*this, folder, itemName, fileName ? fileName : "", suffix);
}

void CStr::SetItemFileName(const char* folder, const char* itemName, const char* suffix)
{
    BuildItemPath(*this, folder, itemName, nullptr, suffix);
}

void CStr::SplitPath(const CStr& path, CStr* folder, CStr* name)
{
    CStr narrow(path);
    narrow.MakeNarrow();
    SplitPath(narrow.GetText(), folder, name);
}

void CStr::SplitPath(const char* path, CStr* folder, CStr* name)
{
    if (!path)
        path = "";
    // The outs may alias the path's text.
    const CStr whole(path);
    const char* text = whole.GetText();
    int last = -1;
    for (int i = 0; text[i]; ++i)
        if (IsSeparator(text[i]))
            last = i;
    if (name)
        name->Assign(last < 0 ? whole : whole.Mid(unsigned(last + 1)));
    if (folder) {
        // A separator at index 0 gives no folder: "/c" leaves folder empty and makes name "c".
        if (last > 0)
            folder->Assign(text, unsigned(last));
        else
            folder->Empty();
    }
}

bool CStr::StripPrefixNoCase(const CStr& prefix)
{
    const unsigned n = prefix.GetLength();
    if (n == 0 || n > GetLength() || CompareNoCase(prefix, n) != 0)
        return false;
    Assign(Mid(n));
    return true;
}

bool CStr::StripSuffixNoCase(const CStr& suffix)
{
    const unsigned n = suffix.GetLength();
    const unsigned length = GetLength();
    // The length test has to come before Mid, because length - n would wrap. "notes.TXT" with
    // ".txt" is compared from position 5 and keeps "notes".
    if (n == 0 || n > length || Mid(length - n).CompareNoCase(suffix, n) != 0)
        return false;
    MakeWritable(GetCapacity());
    SetLength(length - n);
    return true;
}

bool CStr::StripSuffixNoCase(const char* suffix) { return StripSuffixNoCase(CStr(suffix)); }

// ---------------------------------------------------------------------------
// Wide-text notation

CStr CStr::ToNarrowText() const
{
    if (!IsWide())
        return *this;
    const unsigned length = GetLength();
    bool above = false;
    for (unsigned i = 0; i < length && !above; ++i)
        above = CharAt(i) > 255;
    if (!above) {
        CStr narrow(*this);
        narrow.MakeNarrow();
        return narrow;
    }
    // Marker, four digits a unit and '>': the units 0041 and 25B2 need 12 + 8 + 1 = 21 characters,
    // UNICODE-HEX<4100B225>.
    const unsigned total = kUnicodeMarkerLength + 4 * length + 1;
    CStr result;
    char* out = result.GetEmptyBuffer(total);
    std::memcpy(out, kUnicodeMarker, kUnicodeMarkerLength);
    char* p = HexEncode(out + kUnicodeMarkerLength, TextOf(m_pRep), 2 * length);
    *p++ = '>';
    *p = 0;
    result.ReleaseBuffer(int(total));
    return result;
}

void CStr::DecodeNarrowText()
{
    if (IsWide())
        return;
    const char* text = GetText();
    const unsigned length = GetLength();
    if (!std::strstr(text, kUnicodeMarker))
        return;
    // One pass over the text with the meaning of "replace the first run, then search
    // again from the start": the units before a replaced run hold no run of their own,
    // so only their last eleven can begin one, together with the decoded units, which
    // are therefore read again. Units still to read wait in pending, the next last.
    std::vector<char16_t> out;
    // A run takes its marker, its '>' and d digits out and puts back at most d / 4 units. So the
    // result cannot outgrow the text, and decoding comes to an end even when decoded units form
    // new runs.
    out.reserve(length);
    std::vector<char16_t> pending;
    unsigned next = 0;
    bool decoded = false;
    auto endsWithMarker = [&] {
        const size_t n = out.size();
        if (n < kUnicodeMarkerLength || out[n - 1] != '<')
            return false;
        for (unsigned i = 0; i < kUnicodeMarkerLength; ++i)
            if (out[n - kUnicodeMarkerLength + i] != char16_t(uint8_t(kUnicodeMarker[i])))
                return false;
        return true;
    };
    while (!pending.empty() || next < length) {
        if (pending.empty()) {
            out.push_back(char16_t(uint8_t(text[next++])));
        } else {
            out.push_back(pending.back());
            pending.pop_back();
        }
        if (!endsWithMarker())
            continue;
        // The run ends at the next '>'; without one the rest stays as it is.
        const auto found = std::find(pending.rbegin(), pending.rend(), u'>');
        // Reverse iteration follows reading order, since the next unit is last. What waits in
        // pending comes before the unread text, so a '>' found there is the nearer one.
        const bool inPending = found != pending.rend();
        const char* close =
            inPending ? nullptr : static_cast<const char*>(std::memchr(text + next, '>', length - next));
        if (!inPending && !close)
            break;
        std::string digits;
        if (inPending) {
            const size_t at = size_t(pending.rend() - found) - 1;
            // A unit above 255 cannot be a digit; '*' holds its place so that the groups of four
            // after it do not shift.
            for (size_t i = pending.size(); i-- > at + 1;)
                digits += pending[i] > 255 ? '*' : char(pending[i]);
            pending.resize(at);
        } else {
            // The run starts in pending and ends in the text, so pending is used up whole and next
            // moves past the '>'.
            for (size_t i = pending.size(); i-- > 0;)
                digits += pending[i] > 255 ? '*' : char(pending[i]);
            pending.clear();
            digits.append(text + next, size_t(close - (text + next)));
            next = unsigned(close - text) + 1;
        }
        out.resize(out.size() - kUnicodeMarkerLength);
        // Four digits a unit, low byte first; a decoded zero unit ends nothing and is
        // dropped.
        const size_t units = digits.size() / 4;
        const size_t first = pending.size();
        for (size_t u = 0; u < units; ++u) {
            const char* d = digits.data() + 4 * u;
            auto byte = [](const char* pair) {
                return uint8_t((HexDigitValue(uint8_t(pair[0])) << 4) | (HexDigitValue(uint8_t(pair[1])) & 15));
            };
            // "B225" gives the bytes B2 and 25, hence U+25B2.
            const char16_t unit = char16_t(byte(d) | byte(d + 2) << 8);
            if (unit)
                pending.push_back(unit);
        }
        // The new units were pushed in reading order but are taken from the back, so they are
        // turned round; the units below first are read after them.
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
        decoded = true;
    }
    if (!decoded)
        return;
    out.insert(out.end(), pending.rbegin(), pending.rend());
    for (; next < length; ++next)
        out.push_back(char16_t(uint8_t(text[next])));
    // The result is wide even if no decoded unit is above 255. The old block has to stay until
    // Adopt, because text points into it.
    CStrRep* rep = NewRep(unsigned(out.size()), true);
    for (size_t i = 0; i < out.size(); ++i)
        SetUnit(rep, unsigned(i), out[i]);
    Adopt(rep);
    StoreLength(m_pRep, unsigned(out.size()));
}
