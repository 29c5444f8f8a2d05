/*
 * Checks the edge behaviour of the narrow and UTF-16 text helpers: in-place editing, searching,
 * comparing, hex conversion, number parsing and rounding. The tests share no state, so they can
 * run in any order. Buffers that must stay partly untouched are filled beforehand with a marker
 * such as 0xEE or 9, and the marker is checked after the call. Number parsing and rounding run
 * through tables of input and expected result.
 */
#include "runtime/strings/TextHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The helpers edit path in place, so the order matters: "resources/a.txt" becomes "a.txt", then
// "a". A strip that returns false must leave the text as it was.
TEST(TextHelpers, StripPrefixAndSuffixIgnoreCase)
{
    char path[] = "resources/a.txt";
    EXPECT_TRUE(StripPrefixNoCase(path, "Resources/"));
    EXPECT_STREQ(path, "a.txt");
    EXPECT_TRUE(StripPrefixNoCase(path, ""));
    EXPECT_STREQ(path, "a.txt");
    EXPECT_FALSE(StripPrefixNoCase(path, "b"));
    EXPECT_FALSE(StripPrefixNoCase(path, "a.txt.longer"));

    EXPECT_TRUE(StripSuffixNoCase(path, ".TXT"));
    EXPECT_STREQ(path, "a");
    // Empty arguments differ by side: an empty prefix counts as stripped, an empty suffix reports
    // false.
    EXPECT_FALSE(StripSuffixNoCase(path, ""));
    EXPECT_FALSE(StripSuffixNoCase(path, "ba"));
    EXPECT_STREQ(path, "a");
}

TEST(TextHelpers, WhitespaceAndCharacterSets)
{
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(" \t\r\n"));
    EXPECT_FALSE(IsBlank(" x "));
    EXPECT_STREQ(SkipWhitespace("\t \r\nab"), "ab");
    EXPECT_STREQ(SkipWhitespace("  "), "");

    char digits[] = "a1b2-3";
    KeepOnlyChars(digits, "0123456789");
    EXPECT_STREQ(digits, "123");
    char slashes[] = "a\\b\\c";
    ReplaceCharInText(slashes, '\\', '/');
    EXPECT_STREQ(slashes, "a/b/c");

    // The caller owns the copy and releases it with std::free, so it has to come from the malloc
    // family.
    char* copy = DuplicateText("copy");
    EXPECT_STREQ(copy, "copy");
    std::free(copy);
    EXPECT_EQ(DuplicateText(nullptr), nullptr);
}

TEST(TextHelpers, FindNoCase)
{
    // Results point into the searched text itself, hence text + 4 after the four characters of
    // "The ". "games" matches up to the terminator and must fail there.
    const char* text = "The Game";
    EXPECT_EQ(FindNoCase(text, "gAme"), text + 4);
    EXPECT_EQ(FindNoCase(text, ""), text);
    EXPECT_EQ(FindNoCase(text, "games"), nullptr);
    EXPECT_EQ(FindNoCase("", "a"), nullptr);
}

TEST(TextHelpers, HexEncodeAndDecode)
{
    // Two bytes need five characters: four digits and the terminator. The returned pointer stands
    // on that terminator.
    char out[8];
    const unsigned char bytes[] = {0x41, 0x00};
    char* end = HexEncode(out, bytes, 2);
    EXPECT_STREQ(out, "4100");
    EXPECT_EQ(end, out + 4);

    // The last argument limits bytes written, not digits read. Here the text ends first, after two
    // bytes.
    unsigned char decoded[8] = {0xEE, 0xEE, 0xEE};
    HexDecode(decoded, "4100", 8);
    EXPECT_EQ(decoded[0], 0x41);
    EXPECT_EQ(decoded[1], 0x00);
    EXPECT_EQ(decoded[2], 0xEE);

    // Only whole pairs are written: "41" gives a byte, and the lone "0" is dropped.
    unsigned char odd[2] = {0xEE, 0xEE};
    HexDecode(odd, "410", 8);
    EXPECT_EQ(odd[0], 0x41);
    EXPECT_EQ(odd[1], 0xEE);

    unsigned char lower[1];
    HexDecode(lower, "ab", 1);
    EXPECT_EQ(lower[0], 0xAB);
    unsigned char limited[2] = {0xEE, 0xEE};
    HexDecode(limited, "0102", 1);
    EXPECT_EQ(limited[0], 0x01);
    EXPECT_EQ(limited[1], 0xEE);
}

TEST(TextHelpers, NarrowComparisonFoldsToLowerCase)
{
    EXPECT_EQ(CompareTextNoCase("ABC", "abc"), 0);
    // Folding to upper case would reverse this result, as 'A' (0x41) sorts before '_' (0x5F).
    EXPECT_EQ(CompareTextNoCase("a_b", "AAB"), -1); // '_' sorts before 'a'
    EXPECT_EQ(CompareTextNoCase("b", "A"), 1);
    EXPECT_EQ(CompareTextNoCase("", "a"), -1);
    EXPECT_EQ(CompareTextNoCaseN("abcX", "ABCy", 3), 0);
    // A limit beyond both texts is harmless: the shorter one's terminator decides.
    EXPECT_EQ(CompareTextNoCaseN("ab", "abc", 5), -1);
}

TEST(TextHelpers, WideCopyAndLength)
{
    char16_t dst[6] = {9, 9, 9, 9, 9, 9};
    WideCopy(dst, u"ab");
    EXPECT_EQ(WideLength(dst), 2u);
    EXPECT_EQ(dst[3], 9);
    char16_t padded[5] = {9, 9, 9, 9, 9};
    // The rest of the count is filled with zeros, as strncpy does.
    WideCopyN(padded, u"ab", 4);
    EXPECT_EQ(padded[0], u'a');
    EXPECT_EQ(padded[2], 0);
    EXPECT_EQ(padded[3], 0);
    EXPECT_EQ(padded[4], 9);
    char16_t cut[3] = {9, 9, 9};
    // A source that fills the count leaves no terminator, so cut must not be passed to WideLength.
    WideCopyN(cut, u"abcdef", 2);
    EXPECT_EQ(cut[1], u'b');
    EXPECT_EQ(cut[2], 9);
}

TEST(TextHelpers, WideSearch)
{
    const char16_t* text = u"The Game\u25B2";
    EXPECT_EQ(WideFind(text, u"Game"), text + 4);
    EXPECT_EQ(WideFind(text, u""), text);
    EXPECT_EQ(WideFind(text, u"game"), nullptr);
    EXPECT_EQ(WideFind(text, u"\u25B2"), text + 8);
    EXPECT_EQ(WideFindNarrow(text, "Game"), text + 4);
    EXPECT_EQ(WideFindNarrow(text, "Games"), nullptr);
    EXPECT_EQ(WideFindNoCase(text, u"gAME"), text + 4);
    EXPECT_EQ(WideFindNarrowNoCase(text, "THE"), text);
    // A byte above 127 stands for the unit of the same value.
    const char16_t* accented = u"x\u00E9";
    // Where char is signed, plain widening would turn 0xE9 into 0xFFE9 and find nothing.
    EXPECT_EQ(WideFindNarrow(accented, "\xE9"), accented + 1);
}

TEST(TextHelpers, WideComparisonGivesTheUnitDifference)
{
    EXPECT_EQ(WideCompare(u"abc", u"abc"), 0);
    EXPECT_EQ(WideCompare(u"abd", u"abc"), 1);
    // The terminator takes part as 0, so the result is 0 - 'c'.
    EXPECT_EQ(WideCompare(u"ab", u"abc"), -'c');
    EXPECT_EQ(WideCompare(u"\u25B2", u"a"), 0x25B2 - 'a');
    EXPECT_EQ(WideCompareNarrow(u"abc", "abc"), 0);
    EXPECT_EQ(WideCompareNarrow(u"\u00E9", "\xE9"), 0);
    EXPECT_EQ(WideCompareNoCase(u"ABC", u"abc"), 0);
    EXPECT_GT(WideCompareNoCase(u"a_b", u"AAB"), 0); // wide folding raises letters
    EXPECT_EQ(WideCompareNarrowNoCase(u"Hello", "hELLO"), 0);
}

TEST(TextHelpers, WideToLong)
{
    // The end field is the expected number of units consumed, including leading blanks, sign and
    // radix prefix.
    struct Case { const char16_t* text; int radix; int32_t value; int end; };
    // Radix 0 reads the base from the prefix, so "017" is octal: 1 * 8 + 7 = 15. Overflow clamps
    // the value but still consumes all the digits, and text without digits consumes nothing.
    const Case cases[] = {
        {u"  -12x", 10, -12, 5},
        {u"0x1F", 0, 31, 4},
        {u"0x1F", 16, 31, 4},
        {u"1F", 16, 31, 2},
        {u"017", 0, 15, 3},
        {u"+42", 10, 42, 3},
        {u"2147483648", 10, 2147483647, 10},
        {u"99999999999999999999", 10, 2147483647, 20},
        {u"-2147483649", 10, -2147483647 - 1, 11},
        {u"", 10, 0, 0},
        {u"abc", 10, 0, 0},
        {u"z", 36, 35, 1},
    };
    for (const Case& c : cases) {
        const char16_t* end = nullptr;
        EXPECT_EQ(WideToLong(c.text, &end, c.radix), c.value);
        EXPECT_EQ(end - c.text, c.end);
    }
    EXPECT_EQ(WideToInt(u" 77 "), 77);
}

TEST(TextHelpers, WideToFloatReadsAtMost255Units)
{
    EXPECT_DOUBLE_EQ(WideToFloat(u"2.5"), 2.5);
    // 255 ones make about 1.11e254; reading all 300 would make about 1.11e299 and miss the
    // expected ratio.
    std::u16string digits(300, u'1');
    const double value = WideToFloat(digits.c_str());
    EXPECT_NEAR(value / 1e254, 1.1111111111111111, 1e-12);
}

TEST(TextHelpers, IntegersParseIn64BitsAndKeepTheLow32)
{
    struct Case { const char* text; int32_t value; };
    // 4294967295 has all low 32 bits set and so reads as -1. Beyond 64 bits the value saturates
    // first: the largest int64 also ends in 32 ones, giving -1, and the smallest ends in 32 zeros,
    // giving 0.
    const Case cases[] = {
        {"0", 0}, {"  17", 17}, {"-5", -5}, {"+8", 8}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {"4294967295", -1}, {"4294967296", 0}, {"2147483648", -2147483647 - 1},
        {"99999999999999999999", -1}, {"-99999999999999999999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIntText(c.text), c.value) << c.text;
}

TEST(TextHelpers, FloatsParseWithoutTheLocale)
{
    struct Case { const char* text; double value; };
    // Parsing stops at the first character that cannot continue the number, so "1.5E-2x" is 0.015.
    // A second sign leaves no number at all and gives 0.
    const Case cases[] = {
        {"2.5", 2.5}, {" -0.125", -0.125}, {"+3", 3.0}, {"1e3", 1000.0}, {"1.5E-2x", 0.015},
        {"abc", 0.0}, {"", 0.0}, {"--1", 0.0}, {"1e-5000", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseFloatText(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(ParseFloatText("1e5000")));
}

TEST(TextHelpers, RoundingHelpers)
{
    struct FloorCase { float x; int32_t value; };
    // Negative fractions tell flooring from truncation, which would turn -0.5 into 0. Values
    // outside the int32 range clamp to its ends.
    const FloorCase floors[] = {{-0.5f, -1}, {2.0f, 2}, {2.5f, 2}, {-2.5f, -3}, {0.0f, 0}, {3e9f, 2147483647}, {-3e9f, -2147483647 - 1}};
    for (const FloorCase& c : floors)
        EXPECT_EQ(FloorToInt(c.x), c.value) << c.x;
    struct CeilCase { float x; float value; };
    const CeilCase ceils[] = {{2.1f, 3.0f}, {-2.1f, -2.0f}, {2.0f, 2.0f}, {2.5f, 3.0f}, {-0.5f, -0.0f}};
    for (const CeilCase& c : ceils)
        EXPECT_EQ(CeilFloat(c.x), c.value) << c.x;
    struct BitCase { uint32_t v; uint32_t bits; };
    // The expected value is the position of the highest set bit plus one, so 255 needs 8 bits and
    // 256 needs 9.
    const BitCase bits[] = {{0, 0}, {1, 1}, {255, 8}, {256, 9}, {0x80000000u, 32}};
    for (const BitCase& c : bits)
        EXPECT_EQ(BitLength(c.v), c.bits) << c.v;
}

} // namespace
