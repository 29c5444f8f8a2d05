#pragma once

#include <cstdint>

class CStr;

// Helpers over plain strings (zero-terminated 8-bit text) and zero-terminated
// UTF-16 text. Narrow case folding lowers 'A'-'Z'; wide folding raises 'a'-'z'.
// A narrow byte compared with UTF-16 text stands for the unit of the same value.

extern const char g_WhitespaceChars[]; // "\t \r\n"
extern const char g_HexDigits[];       // "0123456789ABCDEF"

constexpr bool IsWhitespaceChar(unsigned ch) { return ch == '\t' || ch == ' ' || ch == '\r' || ch == '\n'; }
constexpr unsigned FoldLower(unsigned ch) { return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch; }
constexpr unsigned FoldUpper(unsigned ch) { return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch; }
// Eight bytes at once with 'A'-'Z' folded to lower case.
constexpr uint64_t FoldWordLower(uint64_t word)
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    const uint64_t low = word & ~kHighs;
    const uint64_t fromA = low + kOnes * (0x80 - 'A');
    const uint64_t pastZ = low + kOnes * (0x80 - 'Z' - 1);
    // A byte below 0x80 from 'A' to 'Z' gains 0x20.
    const uint64_t letters = fromA & ~pastZ & ~word & kHighs;
    return word | (letters >> 2);
}

// Plain strings.
bool StripPrefixNoCase(char* text, const char* prefix);
bool StripSuffixNoCase(char* text, const char* suffix);
bool IsBlank(const char* text);
const char* SkipWhitespace(const char* text);
void KeepOnlyChars(char* text, const char* set);
char* DuplicateText(const char* text); // free() the result
const char* FindNoCase(const char* text, const char* pattern);
void ReplaceCharInText(char* text, char from, char to);
char* HexEncode(char* out, const void* bytes, unsigned count);
// Form escaping ("application/x-www-form-urlencoded"): ASCII letters and digits and
// the kept marks stay, a blank becomes '+', every other byte '%' and two upper-case
// hexadecimal digits. Writes at most 3 x count characters and a terminator; returns
// the end (at the terminator).
char* FormEscape(char* out, const void* bytes, unsigned count, const char* keptMarks);
// The same into a string of its own; empty without bytes and for more than a string
// holds escaped.
CStr FormEscaped(const void* bytes, unsigned count, const char* keptMarks);
void HexDecode(void* out, const char* digits, unsigned max);
int HexDigitValue(unsigned ch);
// Case-insensitive order of plain strings ('A'-'Z' folded to lower case): -1, 0 or 1.
int CompareTextNoCase(const char* a, const char* b);
int CompareTextNoCaseN(const char* a, const char* b, unsigned count);
// Whether the count bytes at a and at b are equal with 'A'-'Z' folded; both must
// hold count bytes.
bool EqualBytesNoCase(const char* a, const char* b, unsigned count);

// Byte runs (not terminated).
// The first CR or LF in [text, end), or end.
const char* FindLineEnd(const char* text, const char* end);
// The first CR, LF or zero byte in [text, end), or end.
const char* FindLineEndOrZero(const char* text, const char* end);

// UTF-16 texts.
void WideCopy(char16_t* dst, const char16_t* src);
void WideCopyN(char16_t* dst, const char16_t* src, unsigned n);
unsigned WideLength(const char16_t* text);
const char16_t* WideFind(const char16_t* text, const char16_t* pattern);
const char16_t* WideFindNarrow(const char16_t* text, const char* pattern);
const char16_t* WideFindNoCase(const char16_t* text, const char16_t* pattern);
const char16_t* WideFindNarrowNoCase(const char16_t* text, const char* pattern);
int WideCompare(const char16_t* a, const char16_t* b);
int WideCompareNarrow(const char16_t* a, const char* b);
int WideCompareNoCase(const char16_t* a, const char16_t* b);
int WideCompareNarrowNoCase(const char16_t* a, const char* b);
int32_t WideToLong(const char16_t* text, const char16_t** end, int radix);
int32_t WideToInt(const char16_t* text);
double WideToFloat(const char16_t* text);

// Locale-independent number parsing shared by the string class and the readers.
// Integers are read in 64 bits and keep their low 32 ("4294967295" gives -1).
int32_t ParseIntText(const char* text);
double ParseFloatText(const char* text);

// Numbers.
int32_t FloorToInt(float x);
float CeilFloat(float x);
uint32_t BitLength(uint32_t v);
