/*
 * Covers the conversions between strings and formatted text, numbers, paths and the hex notation
 * that carries wide text in narrow strings. Formatting works in two steps, an estimate of the
 * length that sizes the block and then the writing itself, so the tests check the estimate alone,
 * the resulting capacity, and texts longer than estimated. Other tests pass a string its own text
 * as an argument, which must be read before the block is overwritten or replaced. Wide results are
 * compared unit by unit through a small helper, since a char pointer cannot show them.
 */
#include "runtime/strings/Str.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <string>

namespace {

// Turns a plain argument list into the va_list that the estimate takes. The usual promotions of
// variadic calls apply, so a float would arrive as a double.
unsigned Estimate(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const unsigned n = CStr::EstimateFormatLength(format, args);
    va_end(args);
    return n;
}

CStr Wide(const char16_t* text) { return CStr(text, unsigned(std::char_traits<char16_t>::length(text))); }

// Copies through the index operator, which works for narrow and wide strings alike, so one
// expected value can serve both.
std::u16string Units(const CStr& s)
{
    std::u16string out;
    for (unsigned i = 0; i < s.GetLength(); ++i)
        out += char16_t(s[i]);
    return out;
}

TEST(StrFormat, EstimateCountsEachConversion)
{
    EXPECT_EQ(Estimate("abc"), 3u);
    EXPECT_EQ(Estimate("%d", 5), 32u);
    // A float counts a flat 64, and the two literal characters around it make 66.
    EXPECT_EQ(Estimate("x%fy", 1.0), 66u);
    // A width matters only above the flat 32 of an integer: 8 changes nothing here, while 40 in
    // the next check wins.
    EXPECT_EQ(Estimate("%08d", 5), 32u);
    EXPECT_EQ(Estimate("%40d", 5), 40u);
    // A precision caps the string, so 3 of the 6 characters count.
    EXPECT_EQ(Estimate("%.3s", "abcdef"), 3u);
    EXPECT_EQ(Estimate("%s", "abcdef"), 6u);
    EXPECT_EQ(Estimate("%%"), 1u);
    EXPECT_EQ(Estimate("%c", 'x'), 1u);
    EXPECT_EQ(Estimate("%p", nullptr), 10u);
    // The # flag adds two to the 32, enough for a 0x prefix.
    EXPECT_EQ(Estimate("%#x", 5), 34u);
    // The star takes its width from the argument list, so the estimate must consume that int
    // before it reaches the value.
    EXPECT_EQ(Estimate("%*d", 50, 5), 50u);
    EXPECT_EQ(Estimate("%.*s", 2, "abcdef"), 2u);
    // Arguments are consumed by type, so later conversions read the right ones.
    EXPECT_EQ(Estimate("%ld %s", 5L, "abc"), 32u + 1 + 3);
    // If the double were skipped with the wrong size or type, the %s after it would read a bad
    // pointer.
    EXPECT_EQ(Estimate("%f %s", 2.5, "abcd"), 64u + 1 + 4);
    EXPECT_EQ(Estimate("%S", u"wide"), 4u);
}

TEST(StrFormat, FormatSizesFromTheEstimate)
{
    CStr s;
    s.Format("%s=%d", "name", 7);
    EXPECT_STREQ(s.GetText(), "name=7");
    EXPECT_EQ(s.GetLength(), 6u);
    // The capacity comes from the estimate, 4 + 1 + 32 = 37, and is not trimmed to the 6
    // characters written.
    EXPECT_EQ(s.GetCapacity(), 37u);
    EXPECT_FALSE(s.IsWide());
}

TEST(StrFormat, FormatNeverOverrunsAnUnderEstimate)
{
    // The estimate counts 10 for a pointer and 64 for any float; the text can be longer.
    CStr p;
    p.Format("%p", reinterpret_cast<void*>(uintptr_t(0x123456789abcdef0ull)));
    // 18 characters against an estimate of 10, so the writer has to notice the shortage and
    // enlarge the block.
    EXPECT_STREQ(p.GetText(), "0x123456789abcdef0");
    EXPECT_GE(p.GetCapacity(), p.GetLength());
    CStr f;
    f.Format("%.70f", 1.0);
    // One digit, the point and 70 decimals, beyond the 64 estimated.
    EXPECT_EQ(f.GetLength(), 72u);
    CStr big;
    big.Format("%f", 1e300);
    // 301 digits before the point, then the point and the six default decimals.
    EXPECT_EQ(big.GetLength(), 308u);
}

TEST(StrFormat, FormatReusesAnUnsharedBlockAndReadsItsOwnText)
{
    CStr s;
    s.Reserve(100);
    const char* block = s.GetText();
    s.Format("%d", 42);
    // An unshared block with enough room is written in place, so the pointer stays the same.
    EXPECT_EQ(s.GetText(), block);
    EXPECT_STREQ(s.GetText(), "42");
    // The argument points into the block being written. The result has to be complete before the
    // old text is lost, or %s would read its own output.
    s.Format("<%s>", s.GetText());
    EXPECT_STREQ(s.GetText(), "<42>");
    // Likewise for appending: the argument must still give the old text "<42>" although the block
    // may grow.
    s.AppendFormat("[%s]", s.GetText());
    EXPECT_STREQ(s.GetText(), "<42>[<42>]");
    CStr w = Wide(u"\u25B2");
    w.Format("%d", 1);
    // Format replaces the text and its width with it; nothing of the earlier wide representation
    // remains.
    EXPECT_FALSE(w.IsWide());
    EXPECT_STREQ(w.GetText(), "1");
}

TEST(StrFormat, AppendFormat)
{
    CStr s("a");
    s.AppendFormat("-%d-%s", 3, "x");
    EXPECT_STREQ(s.GetText(), "a-3-x");
    // The old text counts with its length of 1, then the estimate follows: dash 1, integer 32,
    // dash 1, "x" 1.
    EXPECT_EQ(s.GetCapacity(), 1u + 1 + 32 + 1 + 1);
}

TEST(StrFormat, NumbersIgnoreTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the text behind the returned pointer.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    CStr s;
    s.Format("%.2f", 2.5);
    CStr g("x=%f");
    g.FormatFloatPlaceholder(0.5f);
    const double parsed = CStr("2.5").ToFloat();
    // The locale belongs to the whole process, so it is put back before the checks; the results
    // were already taken under the decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(s.GetText(), "2.50");
    EXPECT_STREQ(g.GetText(), "x=0.5");
    EXPECT_DOUBLE_EQ(parsed, 2.5);
}

TEST(StrFormat, IntPlaceholders)
{
    struct Case { const char* text; int32_t value; bool replaced; const char* result; };
    // One call fills one placeholder, so later ones survive for further calls. A %d is preferred
    // even when a %u stands before it, as the last case shows.
    const Case cases[] = {
        {"Level %d of %d", 5, true, "Level 5 of %d"},
        {"100%% %u", 5, true, "100% 5"},
        {"%i items", -3, true, "-3 items"},
        {"no placeholder", 5, false, "no placeholder"},
        {"50%%d", 7, true, "507"}, // the doubled percent is reduced first
        {"%u and %d", 1, true, "%u and 1"},
    };
    for (const Case& c : cases) {
        CStr s(c.text);
        // The result tells whether a placeholder was found; without one the text stays unchanged.
        EXPECT_EQ(s.FormatIntPlaceholder(c.value), c.replaced) << c.text;
        EXPECT_STREQ(s.GetText(), c.result);
    }
}

TEST(StrFormat, AppendIntLeavesTheTextAsItIs)
{
    struct Case { const char* text; int32_t value; const char* result; };
    // Percent signs in the text have no meaning here, unlike in the placeholder functions, so a
    // folder name such as "100%done" survives.
    const Case cases[] = {
        {"Page", 12, "Page12"},
        {"", -2147483647 - 1, "-2147483648"},
        {"/srv/100%done/Channels/", 7, "/srv/100%done/Channels/7"},
        {"50%% %u %i ", 3, "50%% %u %i 3"},
        {"%d", -1, "%d-1"},
    };
    for (const Case& c : cases) {
        CStr s(c.text);
        s.AppendInt(c.value);
        EXPECT_STREQ(s.GetText(), c.result) << c.text;
    }
    CStr wide(u'\u25B2', 1);
    wide.AppendInt(40);
    EXPECT_TRUE(wide.IsWide());
    // The escape takes exactly four hex digits, so the literal is the triangle followed by the
    // characters 4 and 0.
    EXPECT_EQ(Units(wide), u"\u25B240");
}

TEST(StrFormat, FloatPlaceholders)
{
    struct Case { const char* text; float value; bool replaced; const char* result; };
    // The value is written without trailing zeros, so 1.0 becomes "1" and not "1.000000", even for
    // %f. Doubled percents are reduced as well: "%g%%" gives "12.25%".
    const Case cases[] = {
        {"x=%f", 0.5f, true, "x=0.5"},
        {"%g%%", 12.25f, true, "12.25%"},
        {"%f %g", 1.0f, true, "1 %g"},
        {"none", 1.0f, false, "none"},
    };
    for (const Case& c : cases) {
        CStr s(c.text);
        EXPECT_EQ(s.FormatFloatPlaceholder(c.value), c.replaced) << c.text;
        EXPECT_STREQ(s.GetText(), c.result);
    }
}

TEST(StrFormat, TextToNumbers)
{
    EXPECT_EQ(CStr("  -42abc").ToInt(), -42);
    // The value wraps to 32 bits: 4294967295 is all ones, which reads as -1 when signed.
    EXPECT_EQ(CStr("4294967295").ToInt(), -1);
    EXPECT_EQ(CStr("x").ToInt(), 0);
    // Parsing skips leading blanks and stops at the first character that is not part of the
    // number, wide or narrow.
    EXPECT_EQ(Wide(u" 7\u25B2").ToInt(), 7);
    EXPECT_DOUBLE_EQ(CStr("1.5e2").ToFloat(), 150.0);
    EXPECT_DOUBLE_EQ(Wide(u"2.5\u25B2").ToFloat(), 2.5);
}

TEST(StrFormat, SetInt)
{
    CStr s("ab");
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int literal.
    s.SetInt(-2147483647 - 1);
    EXPECT_STREQ(s.GetText(), "-2147483648");
    // The old block of two characters is too small; the new one fits the sign and ten digits
    // exactly.
    EXPECT_EQ(s.GetCapacity(), 11u);
    CStr big;
    big.Reserve(20);
    big.SetInt(7);
    EXPECT_STREQ(big.GetText(), "7");
    // A block that is large enough is kept, with its capacity.
    EXPECT_EQ(big.GetCapacity(), 20u);
    CStr w = Wide(u"\u25B2");
    w.SetInt(12);
    EXPECT_FALSE(w.IsWide());
    EXPECT_STREQ(w.GetText(), "12");
    CStr hex;
    hex.SetInt(255, 16);
    EXPECT_STREQ(hex.GetText(), "ff");
}

TEST(StrFormat, PathBuilders)
{
    struct Case { const char* folder; const char* name; const char* result; };
    // A slash goes between the parts unless the folder is empty or already ends in one. A
    // backslash does not count as an ending, so "a\" still gets a slash. An empty name leaves the
    // separator at the end.
    const Case cases[] = {
        {"a/", "b", "a/b"}, {"", "b", "b"}, {"a\\", "b", "a\\/b"}, {"a", "b", "a/b"}, {"a", "", "a/"},
    };
    for (const Case& c : cases) {
        CStr s;
        s.SetPath(c.folder, c.name);
        EXPECT_STREQ(s.GetText(), c.result) << c.folder << " + " << c.name;
        EXPECT_EQ(s.GetCapacity(), s.GetLength());
    }
    CStr suffixed;
    suffixed.SetPath("Cache", "x", ".frm");
    EXPECT_STREQ(suffixed.GetText(), "Cache/x.frm");

    CStr p("Resources");
    p.AppendPath("Skins");
    EXPECT_STREQ(p.GetText(), "Resources/Skins");
    // A null name adds just the separator. The next call finds it there and adds no second one.
    p.AppendPath(nullptr);
    EXPECT_STREQ(p.GetText(), "Resources/Skins/");
    // The second argument limits how many characters of the name are taken, here the "x" alone.
    p.AppendPath("x.txt", 1);
    EXPECT_STREQ(p.GetText(), "Resources/Skins/x");
    CStr e;
    e.AppendPath("x");
    EXPECT_STREQ(e.GetText(), "x");
}

TEST(StrFormat, PathBuildersMayReadTheirOwnText)
{
    CStr s("folder");
    // The folder argument lies in the string's own block, so it must be read before that block is
    // rewritten.
    s.SetPath(s.GetText(), "name");
    EXPECT_STREQ(s.GetText(), "folder/name");
    // The old text is both the start of the result and the appended part, even if growing replaces
    // the block in between.
    s.AppendPath(s.GetText());
    EXPECT_STREQ(s.GetText(), "folder/name/folder/name");
}

TEST(StrFormat, ItemPaths)
{
    struct Case { const char* folder; const char* item; const char* file; const char* suffix; const char* result; };
    // The last part of the item name gets a dash in front, while its leading folders stay plain. A
    // backslash in the item also separates, and comes out as a slash. A null suffix adds nothing.
    const Case cases[] = {
        {"Resources", "Skins/Blue", "Properties", ".txt", "Resources/Skins/-Blue/Properties.txt"},
        {"Resources", "Blue", "Properties", ".txt", "Resources/-Blue/Properties.txt"},
        {"", "Blue", "Properties", ".txt", "-Blue/Properties.txt"},
        {"Resources", "Skins\\Blue", "Properties", nullptr, "Resources/Skins/-Blue/Properties"},
    };
    for (const Case& c : cases) {
        CStr s;
        s.SetItemPath(c.folder, c.item, c.file, c.suffix);
        EXPECT_STREQ(s.GetText(), c.result) << c.item;
    }
    CStr cache;
    // Here the dashed item is the file itself, so the suffix follows it directly instead of a
    // further path level.
    cache.SetItemFileName("Cache", "Skins/Blue", ".frm16");
    EXPECT_STREQ(cache.GetText(), "Cache/Skins/-Blue.frm16");
    cache.SetItemFileName("Cache", "Blue");
    EXPECT_STREQ(cache.GetText(), "Cache/-Blue");
}

TEST(StrFormat, SplitPath)
{
    struct Case { const char* path; const char* folder; const char* name; };
    // The cut is at the last slash or backslash, and that separator goes to neither side. Without
    // one the whole path is the name and the folder is empty.
    const Case cases[] = {
        {"a/b/c.txt", "a/b", "c.txt"}, {"/c", "", "c"}, {"c", "", "c"}, {"a\\b", "a", "b"}, {"a/", "a", ""}, {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both start with old content, so an empty half shows that the output is really
        // overwritten and not left alone.
        CStr folder("old");
        CStr name("old");
        CStr::SplitPath(c.path, &folder, &name);
        EXPECT_STREQ(folder.GetText(), c.folder) << c.path;
        EXPECT_STREQ(name.GetText(), c.name) << c.path;
    }
    CStr same("x/y/z");
    // Source and output are the same object, and a null output is skipped.
    CStr::SplitPath(same, &same, nullptr);
    EXPECT_STREQ(same.GetText(), "x/y");
    CStr wideName;
    CStr::SplitPath(Wide(u"a/\u25B2"), nullptr, &wideName);
    // The split parts are narrow even for a wide path; a character without a narrow form becomes a
    // star.
    EXPECT_FALSE(wideName.IsWide());
    EXPECT_STREQ(wideName.GetText(), "*");
}

TEST(StrFormat, StripPrefixAndSuffix)
{
    CStr s("Resources/Frames/a.TGA");
    EXPECT_TRUE(s.StripPrefixNoCase(CStr("resources/")));
    EXPECT_STREQ(s.GetText(), "Frames/a.TGA");
    EXPECT_FALSE(s.StripPrefixNoCase(CStr("x")));
    // A prefix longer than the text cannot match and must not be compared past the text's end.
    EXPECT_FALSE(s.StripPrefixNoCase(CStr("Frames/a.TGA/longer")));
    EXPECT_TRUE(s.StripSuffixNoCase(".tga"));
    EXPECT_STREQ(s.GetText(), "Frames/a");
    // An empty suffix reports false, so true means that something was removed.
    EXPECT_FALSE(s.StripSuffixNoCase(""));
    EXPECT_FALSE(s.StripSuffixNoCase(CStr("longer than the text")));
}

TEST(StrFormat, UnicodeHexNotation)
{
    const CStr wide = Wide(u"A\u25B2");
    const CStr narrow = wide.ToNarrowText();
    EXPECT_FALSE(narrow.IsWide());
    // The digits are the bytes of each unit, low byte first: 0x0041 becomes 4100 and 0x25B2
    // becomes B225.
    EXPECT_STREQ(narrow.GetText(), "UNICODE-HEX<4100B225>");
    CStr decoded(narrow);
    decoded.DecodeNarrowText();
    EXPECT_TRUE(decoded.IsWide());
    EXPECT_EQ(Units(decoded), u"A\u25B2");

    // Text whose units all fit a byte is just narrowed, without the marker.
    EXPECT_STREQ(Wide(u"AB").ToNarrowText().GetText(), "AB");
    EXPECT_FALSE(Wide(u"AB").ToNarrowText().IsWide());
    const CStr plain("plain");
    // Equal pointers: an already narrow string is shared, not copied.
    EXPECT_EQ(plain.ToNarrowText().GetText(), plain.GetText());

    struct Case { const char* text; const char16_t* units; bool wide; };
    // A unit needs four digits. The odd digit in "41004" is dropped, and "41" alone yields nothing
    // though the run is removed and the string becomes wide. Without the closing '>' the text
    // stays as it is, narrow.
    const Case cases[] = {
        {"xUNICODE-HEX<4100>y", u"xAy", true},
        {"xUNICODE-HEX<4100", u"xUNICODE-HEX<4100", false},
        {"UNICODE-HEX<41004>", u"A", true},
        {"UNICODE-HEX<41>", u"", true},
        {"UNICODE-HEX<b225>+UNICODE-HEX<4200>", u"\u25B2+B", true},
        {"no marker", u"no marker", false},
    };
    for (const Case& c : cases) {
        CStr s(c.text);
        s.DecodeNarrowText();
        EXPECT_EQ(Units(s), c.units) << c.text;
        EXPECT_EQ(s.IsWide(), c.wide) << c.text;
    }
    // A decoded text that spells the marker is decoded in a later pass.
    CStr nested("UNICODE-HEX<5500>NICODE-HEX<4100>");
    nested.DecodeNarrowText();
    // The first run decodes to U, which completes the marker in front of <4100>; that run then
    // gives A.
    EXPECT_EQ(Units(nested), u"A");
}

TEST(StrFormat, DecodingSearchesAgainFromTheStart)
{
    struct Case { const char* text; const char16_t* units; };
    // These results need a new search over text already produced. In the second case the units
    // spell UNIC, the following text completes the marker, and its digits 3E00 decode to '>',
    // which leaves ">!".
    const Case cases[] = {
        // The text before a run and the run's units together spell a marker.
        {"UNICODE-HEUNICODE-HEX<58003C00>4100>", u"A"},
        // Decoded units and the text after them spell a marker and its digits.
        {"UNICODE-HEX<55004E0049004300>ODE-HEX<3E00>!", u">!"},
        {"UNICODE-HEX<55004E00490043004F00440045002D004800450058003C0034003100>00>z", u"Az"},
        {"UNICODE-HEX<550055004E0049004300>ODE-HEX<41003E00>!", u"UA>!"},
        // The run's own units close it.
        {"UNICODE-HEUNICODE-HEX<58003C0034003100300030003E00>", u"A"},
        // A decoded zero unit is dropped.
        {"aUNICODE-HEX<00004200>c", u"aBc"},
        // A run without its '>' after a decoded one stays as it is.
        {"UNICODE-HEX<4100>UNICODE-HEX<42", u"AUNICODE-HEX<42"},
    };
    for (const Case& c : cases) {
        CStr s(c.text);
        s.DecodeNarrowText();
        EXPECT_EQ(Units(s), c.units) << c.text;
        EXPECT_TRUE(s.IsWide()) << c.text;
    }
}

// 1.6 MB of notation, as one run and as many short ones.
TEST(StrFormat, DecodingLongTextTakesOnePass)
{
    std::string one = "UNICODE-HEX<";
    for (int i = 0; i < 400000; ++i)
        one += "B225";
    one += ">x";
    CStr s(one.c_str());
    s.DecodeNarrowText();
    // A fatal check, since the positions read below exist only if the length is right.
    ASSERT_EQ(s.GetLength(), 400001u);
    EXPECT_EQ(s.GetAt(0), 0x25B2);
    EXPECT_EQ(s.GetAt(399999), 0x25B2);
    EXPECT_EQ(s.GetAt(400000), 'x');

    std::string many;
    for (int i = 0; i < 60000; ++i)
        many += "w UNICODE-HEX<4100B225> ";
    CStr t(many.c_str());
    t.DecodeNarrowText();
    // Each piece decodes to five units: w, a space, A, the triangle and a space.
    ASSERT_EQ(t.GetLength(), 60000u * 5);
    const std::u16string units = Units(t);
    for (size_t i = 0; i < units.size(); i += 5)
        ASSERT_EQ(units.substr(i, 5), u"w A\u25B2 ") << i;
}

} // namespace
