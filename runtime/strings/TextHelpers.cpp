/*
 * Edits, searches, compares and converts zero-terminated 8-bit and UTF-16 text, with a few numeric
 * helpers at the end. Nothing here keeps changing state: the functions share two constant
 * character tables and a lower-case table built at compile time. The in-place editors never
 * lengthen the text, while the encoders write into a buffer the caller has sized. The wide
 * searches and comparisons are instances of two templates, and the wide float reader narrows its
 * text and passes it to the 8-bit one.
 */
#include "runtime/strings/TextHelpers.h"

#include "platform/CLocale.h"
#include "runtime/strings/Str.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// The header's extern declarations give these two arrays external linkage; a const array at
// namespace scope would otherwise be private to this source.
const char g_WhitespaceChars[] = "\t \r\n";
const char g_HexDigits[] = "0123456789ABCDEF";

namespace {

// Folds a byte with one lookup instead of two range tests. Bytes from 0x80 up map to themselves,
// so indexes must be unsigned char values.
struct CLowerTable
{
    unsigned char m_Fold[256];
    constexpr CLowerTable() : m_Fold()
    {
        for (unsigned i = 0; i < 256; ++i)
            m_Fold[i] = static_cast<unsigned char>(FoldLower(i));
    }
};
constexpr CLowerTable kLower;

} // namespace

// Removes the prefix in place. An empty prefix counts as found and leaves the text alone, whereas
// StripSuffixNoCase returns false for an empty suffix.
bool StripPrefixNoCase(char* text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // Text shorter than the prefix fails at its own terminator, which differs from the nonzero
    // prefix byte, so nothing past it is read.
    for (size_t i = 0; i < n; ++i)
        if (FoldLower(static_cast<unsigned char>(text[i])) != FoldLower(static_cast<unsigned char>(prefix[i])))
            return false;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    if (n)
        std::memmove(text, text + n, std::strlen(text + n) + 1);
    return true;
}

bool StripSuffixNoCase(char* text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    const size_t len = std::strlen(text);
    // The length test must come before tail is formed, or the pointer would fall in front of the
    // text.
    if (n == 0 || n > len)
        return false;
    char* tail = text + len - n;
    for (size_t i = 0; i < n; ++i)
        if (FoldLower(static_cast<unsigned char>(tail[i])) != FoldLower(static_cast<unsigned char>(suffix[i])))
            return false;
    *tail = 0;
    return true;
}

bool IsBlank(const char* text) { return *SkipWhitespace(text) == 0; }

const char* SkipWhitespace(const char* text)
{
    while (IsWhitespaceChar(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// Compacts in place: out never gets ahead of text, so no unread character is overwritten. "a1b2"
// with the set "12" becomes "12".
void KeepOnlyChars(char* text, const char* set)
{
    char* out = text;
    for (; *text; ++text)
        if (std::strchr(set, *text))
            *out++ = *text;
    *out = 0;
}

// Null gives null, and so does a failed allocation, so a caller that passed real text must still
// test the result.
char* DuplicateText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Tries each start position in turn. An empty pattern matches at the start of nonempty text but
// gives null for empty text, because the loop body never runs; the wide searches return the text
// in that case.
const char* FindNoCase(const char* text, const char* pattern)
{
    const size_t n = std::strlen(pattern);
    for (; *text; ++text) {
        size_t i = 0;
        while (i < n && FoldLower(static_cast<unsigned char>(text[i])) == FoldLower(static_cast<unsigned char>(pattern[i])))
            ++i;
        if (i == n)
            return text;
    }
    return nullptr;
}

void ReplaceCharInText(char* text, char from, char to)
{
    for (; *text; ++text)
        if (*text == from)
            *text = to;
}

// Needs room for 2 x count characters and the terminator, and returns the terminator's position so
// that calls can be chained. The byte 0xAF becomes "AF".
char* HexEncode(char* out, const void* bytes, unsigned count)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (unsigned i = 0; i < count; ++i) {
        *out++ = g_HexDigits[p[i] >> 4];
        *out++ = g_HexDigits[p[i] & 15];
    }
    *out = 0;
    return out;
}

// With no kept marks, "a b&" becomes "a+b%26". Kept marks are tested before the blank, so a blank
// listed there stays a blank.
char* FormEscape(char* out, const void* bytes, unsigned count, const char* keptMarks)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char byte = p[i];
        // strchr also finds the terminator of keptMarks, so without the test for 0 a zero byte
        // would be copied raw and end the text early.
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            (byte != 0 && std::strchr(keptMarks, byte))) {
            *out++ = char(byte);
        } else if (byte == ' ') {
            *out++ = '+';
        } else {
            *out++ = '%';
            *out++ = g_HexDigits[byte >> 4];
            *out++ = g_HexDigits[byte & 15];
        }
    }
    *out = 0;
    return out;
}

CStr FormEscaped(const void* bytes, unsigned count, const char* keptMarks)
{
    CStr escaped;
    // The limit is 1431655764 bytes, which keeps 3 x count plus a terminator within 32 unsigned
    // bits.
    if (!bytes || count == 0 || count > (~0u - 1) / 3)
        return escaped;
    // Reserves the worst case, every byte escaped; ReleaseBuffer then receives the length really
    // written.
    char* out = escaped.GetEmptyBuffer(3 * count);
    escaped.ReleaseBuffer(int(FormEscape(out, bytes, count, keptMarks) - out));
    return escaped;
}

// Expects a hexadecimal digit of either case: '7' is 55 - 48 = 7, 'B' is 66 - 55 = 11, 'b' is 98 -
// 87 = 11. Other characters are not rejected; 'g' gives 16.
int HexDigitValue(unsigned ch)
{
    if (ch > 96)
        return int(ch) - 87;
    if (ch <= 64)
        return int(ch) - 48;
    return int(ch) - 55;
}

// Writes at most max bytes and no terminator. An odd last digit is ignored: "7F3" yields the
// single byte 0x7F.
void HexDecode(void* out, const char* digits, unsigned max)
{
    auto* p = static_cast<unsigned char*>(out);
    const size_t pairs = std::strlen(digits) / 2;
    const size_t n = pairs < max ? pairs : max;
    for (size_t i = 0; i < n; ++i) {
        const int hi = HexDigitValue(static_cast<unsigned char>(digits[2 * i]));
        const int lo = HexDigitValue(static_cast<unsigned char>(digits[2 * i + 1]));
        p[i] = static_cast<unsigned char>((hi << 4) | (lo & 15));
    }
}


int CompareTextNoCase(const char* a, const char* b)
{
    // Reduces the result to its sign, so callers may compare with -1 and 1.
    const int r = CLocaleCompareNoCase(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {

// The first byte of [p, end) that is one of `bytes`, else end: sixteen bytes a step
// where SSE2 is there, then single bytes.
template <size_t N>
const char* FindFirstOf(const char* p, const char* end, const std::array<char, N>& bytes)
{
#if defined(__SSE2__)
    __m128i wanted[N];
    for (size_t i = 0; i < N; ++i)
        wanted[i] = _mm_set1_epi8(bytes[i]);
    // Runs only while sixteen bytes remain, so the load stays inside the range; it needs no
    // alignment.
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_cmpeq_epi8(v, wanted[0]);
        for (size_t i = 1; i < N; ++i)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[i]));
        // Bit i of the mask stands for byte i, so the lowest set bit is the earliest match. Hits
        // at bytes 5 and 6 give mask 0x60 and offset 5.
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p < end; ++p)
        for (const char b : bytes)
            if (*p == b)
                return p;
    return p;
}

} // namespace

bool EqualBytesNoCase(const char* a, const char* b, unsigned count)
{
    // Whole words, the last one overlapping the one before; short runs in two
    // overlapping halves.
    auto equalAt = [&](unsigned at, unsigned size) {
        // Both words start at zero so that a four-byte load leaves equal upper halves. The raw
        // comparison comes first and spares the folding when the bytes match exactly.
        uint64_t wa = 0;
        uint64_t wb = 0;
        std::memcpy(&wa, a + at, size);
        std::memcpy(&wb, b + at, size);
        return wa == wb || FoldWordLower(wa) == FoldWordLower(wb);
    };
    if (count >= 8) {
        // For count 20 the loop checks offsets 0 and 8 and the return checks 12 to 19. The strict
        // comparison leaves the last word to the return, so count 16 checks offsets 0 and 8 once
        // each.
        for (unsigned i = 0; i + 8 < count; i += 8)
            if (!equalAt(i, 8))
                return false;
        return equalAt(count - 8, 8);
    }
    // Count 6 checks bytes 0 to 3 and 2 to 5.
    if (count >= 4)
        return equalAt(0, 4) && equalAt(count - 4, 4);
    for (unsigned i = 0; i < count; ++i)
        if (kLower.m_Fold[static_cast<unsigned char>(a[i])] != kLower.m_Fold[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

const char* FindLineEnd(const char* text, const char* end)
{
    return FindFirstOf(text, end, std::array<char, 2>{'\r', '\n'});
}

const char* FindLineEndOrZero(const char* text, const char* end)
{
    return FindFirstOf(text, end, std::array<char, 3>{'\r', '\n', '\0'});
}

// Bytes compare as unsigned, so those from 0x80 up sort after ASCII. A shorter text sorts first
// because its terminator is the lower value, and a count of 0 gives 0.
int CompareTextNoCaseN(const char* a, const char* b, unsigned count)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned ca = kLower.m_Fold[pa[i]];
        const unsigned cb = kLower.m_Fold[pb[i]];
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both texts end here; going on would read past their terminators.
        if (!ca)
            return 0;
    }
    return 0;
}

// Copies the terminator too, so dst needs WideLength(src) + 1 units.
void WideCopy(char16_t* dst, const char16_t* src)
{
    while ((*dst++ = *src++) != 0) {
    }
}

// Always writes n units, padding with zeros. When src has n or more units, no terminator is
// written and the caller must add one.
void WideCopyN(char16_t* dst, const char16_t* src, unsigned n)
{
    unsigned i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = src[i];
    for (; i < n; ++i)
        dst[i] = 0;
}

// Counts UTF-16 units, not characters: a surrogate pair counts as 2.
unsigned WideLength(const char16_t* text)
{
    unsigned n = 0;
    while (text[n])
        ++n;
    return n;
}

namespace {

// Shared search over UTF-16 text for a pattern of units or of bytes.
template <typename P, bool NoCase>
const char16_t* FindUnits(const char16_t* text, const P* pattern)
{
    auto unit = [](unsigned ch) { return NoCase ? FoldUpper(ch) : ch; };
    using U = std::make_unsigned_t<P>;
    if (!*pattern)
        return text;
    for (; *text; ++text) {
        size_t i = 0;
        // The pattern goes through its unsigned type first; where char is signed, byte 0xE9 would
        // otherwise widen to 0xFFFFFFE9 and never equal the unit 0x00E9.
        while (pattern[i] && text[i] && unit(text[i]) == unit(static_cast<U>(pattern[i])))
            ++i;
        if (!pattern[i])
            return text;
    }
    return nullptr;
}

template <typename P, bool NoCase>
int CompareUnits(const char16_t* a, const P* b)
{
    // Folding upward affects order: '_' (95) sorts after 'a' folded to 65, but before it in
    // CompareTextNoCaseN, which folds to 97.
    auto unit = [](unsigned ch) { return NoCase ? FoldUpper(ch) : ch; };
    using U = std::make_unsigned_t<P>;
    for (;; ++a, ++b) {
        const unsigned ca = unit(*a);
        const unsigned cb = unit(static_cast<U>(*b));
        // Returns the difference of the first unequal units, not just -1 or 1, so callers should
        // test only the sign.
        if (ca != cb || !ca)
            return int(ca) - int(cb);
    }
}

} // namespace

const char16_t* WideFind(const char16_t* text, const char16_t* pattern) { return FindUnits<char16_t, false>(text, pattern); }
const char16_t* WideFindNarrow(const char16_t* text, const char* pattern) { return FindUnits<char, false>(text, pattern); }
const char16_t* WideFindNoCase(const char16_t* text, const char16_t* pattern) { return FindUnits<char16_t, true>(text, pattern); }
const char16_t* WideFindNarrowNoCase(const char16_t* text, const char* pattern) { return FindUnits<char, true>(text, pattern); }
int WideCompare(const char16_t* a, const char16_t* b) { return CompareUnits<char16_t, false>(a, b); }
int WideCompareNarrow(const char16_t* a, const char* b) { return CompareUnits<char, false>(a, b); }
int WideCompareNoCase(const char16_t* a, const char16_t* b) { return CompareUnits<char16_t, true>(a, b); }
int WideCompareNarrowNoCase(const char16_t* a, const char* b) { return CompareUnits<char, true>(a, b); }

namespace {

// White space of the runtime library's number readers in the C locale.
bool IsNumberSpace(unsigned ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

int DigitValue(unsigned ch)
{
    if (ch >= '0' && ch <= '9')
        return int(ch - '0');
    if (ch >= 'a' && ch <= 'z')
        return int(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'Z')
        return int(ch - 'A' + 10);
    // 99 exceeds any radix up to 36, so a character that is no digit ends the digit loop.
    return 99;
}

} // namespace

// Reads an optional sign and digits and clamps to the 32-bit range: "4294967295" gives 2147483647
// here, whereas ParseIntText gives -1.
int32_t WideToLong(const char16_t* text, const char16_t** end, int radix)
{
    const char16_t* p = text;
    while (IsNumberSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The prefix counts only when a hexadecimal digit follows. "0xg" therefore reads as 0 with the
    // end at 'x'.
    if ((radix == 0 || radix == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        p += 2;
        radix = 16;
    } else if (radix == 0) {
        // With radix 0, "010" is octal and gives 8.
        radix = p[0] == '0' ? 8 : 10;
    }
    const char16_t* digits = p;
    int64_t value = 0;
    bool overflow = false;
    for (int d; (d = DigitValue(*p)) < radix; ++p) {
        value = value * radix + d;
        // Capping at 2^32 keeps the next multiplication within 64 bits. The loop still consumes
        // the remaining digits so that end lands behind the whole number.
        if (value > int64_t(1) << 32) {
            overflow = true;
            value = int64_t(1) << 32;
        }
    }
    // Without digits the end is the very start, before any white space or sign that was skipped.
    if (end)
        *end = p == digits ? text : p;
    if (negative)
        value = -value;
    if (overflow || value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t WideToInt(const char16_t* text) { return WideToLong(text, nullptr, 10); }

double WideToFloat(const char16_t* text)
{
    // Only the first 255 units are looked at; the last place is kept for the terminator.
    char narrow[256];
    unsigned i = 0;
    for (; i < 255 && text[i]; ++i)
        narrow[i] = static_cast<char>(text[i] & 0xFF);
    narrow[i] = 0;
    return ParseFloatText(narrow);
}

// Decimal only; reading stops at the first other character, and text without digits gives 0.
int32_t ParseIntText(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (IsNumberSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Saturate in 64 bits as the runtime library's 64-bit reader does, then keep
    // the low 32 bits.
    uint64_t value = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned d = *p - '0';
        if (value > (uint64_t(std::numeric_limits<int64_t>::max()) - d) / 10 + (negative ? 1 : 0))
            overflow = true;
        else
            value = value * 10 + d;
    }
    int64_t signedValue;
    if (overflow)
        signedValue = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    else if (negative)
        signedValue = value == uint64_t(1) << 63 ? std::numeric_limits<int64_t>::min() : -int64_t(value);
    else
        signedValue = value > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                            : int64_t(value);
    // Going through unsigned types keeps the low 32 bits: 3000000000 becomes -1294967296.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(signedValue)));
}

double ParseFloatText(const char* text)
{
    const char* p = text;
    while (IsNumberSpace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p++ == '-';
        // from_chars accepts a minus sign itself, so without this test "--1" would be read as 1.
        if (*p == '+' || *p == '-')
            return 0.0;
    }
    double value = 0.0;
    const char* last = p + std::strlen(p);
    // Needs no full match: "1.5abc" gives 1.5. from_chars ignores the locale, so the decimal mark
    // is a point.
    const auto result = std::from_chars(p, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small underflows to zero, too large overflows to infinity.
        const char* e = p;
        while (e < result.ptr && *e != 'e' && *e != 'E')
            ++e;
        const bool tiny = e + 1 < result.ptr && e[1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

int32_t FloorToInt(float x)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // returns here. Both range tests must precede the cast, which is undefined for values outside
    // int32_t.
    if (!(x > -2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    if (x >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    const float r = std::nearbyint(x);
    const int32_t i = static_cast<int32_t>(r);
    // Rounding may have gone up, so one is taken off: 2.7 rounds to 3 and gives 2, while 2.2
    // rounds to 2 and stays.
    return r > x ? i - 1 : i;
}

float CeilFloat(float x)
{
    const float r = std::nearbyint(x);
    // Mirrors FloorToInt: 2.3 rounds to 2, which is below it, and gives 3. NaN passes through
    // unchanged.
    return r < x ? r + 1.0f : r;
}

// The position of the highest set bit, counted from 1: 0 gives 0, 8 gives 4, 255 gives 8 and 256
// gives 9.
uint32_t BitLength(uint32_t v)
{
    uint32_t n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}
