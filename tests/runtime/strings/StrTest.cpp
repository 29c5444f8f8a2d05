/*
 * Tests the reference-counted string, which stores its text as bytes or as 16-bit units and copies
 * a shared block before writing to it. Three observable facts carry most checks: the text pointer
 * tells whether a block was reused or shared, the reference count tells who holds it, and the
 * capacity tells how it was sized. Narrow text becomes wide when a character above one byte
 * arrives and turns back only on request or through replacement. The last part checks that long
 * strings report the right length after many kinds of edits.
 */
#include "runtime/strings/Str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Reads units through the index operator, so the same comparison works whatever the string's
// width.
std::u16string Units(const CStr& s)
{
    std::u16string out;
    for (unsigned i = 0; i < s.GetLength(); ++i)
        out += char16_t(s[i]);
    return out;
}

CStr Wide(const char16_t* text) { return CStr(text, unsigned(std::char_traits<char16_t>::length(text))); }

// Reduces a comparison result to -1, 0 or 1, for comparisons that promise a sign but no exact
// value.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Str, EmptyStringsShareOneRepresentation)
{
    CStr a;
    CStr b("");
    CStr c(nullptr);
    CStr d("abc", 0);
    // Equal pointers show that empty strings need no block of their own, however they were made.
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ(a.GetText(), c.GetText());
    EXPECT_EQ(a.GetText(), d.GetText());
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetAt(0), 0);
    CStr e("x");
    e.Empty();
    EXPECT_EQ(e.GetText(), a.GetText());
}

TEST(Str, CopiesShareUntilWritten)
{
    CStr x("x");
    CStr copy(x);
    // Copying only raises the count on the same block.
    EXPECT_EQ(x.GetRefCount(), 2);
    EXPECT_EQ(copy.GetText(), x.GetText());
    // The first write to a shared block must split off a private copy, or x would change too. Both
    // counts then fall to 1.
    copy.SetAt(0, 'y');
    EXPECT_STREQ(copy.GetText(), "y");
    EXPECT_STREQ(x.GetText(), "x");
    EXPECT_EQ(x.GetRefCount(), 1);
    EXPECT_EQ(copy.GetRefCount(), 1);
}

TEST(Str, ConstructorsSizeTheirRepresentation)
{
    CStr partial("ab\0cd", 5);
    // The capacity follows the count passed in, while the text still ends at the first zero: 5
    // slots, length 2.
    EXPECT_EQ(partial.GetCapacity(), 5u);
    EXPECT_STREQ(partial.GetText(), "ab");
    CStr prefix("abcdef", 3);
    EXPECT_STREQ(prefix.GetText(), "abc");
    CStr wide(u"ab\u25B2", 5);
    EXPECT_TRUE(wide.IsWide());
    EXPECT_EQ(wide.GetCapacity(), 5u);
    // Wide text takes two bytes a unit, and its terminator two as well.
    EXPECT_EQ(wide.GetBlockSize(), CStr::kHeaderSize + 2 * 5 + 2);
    EXPECT_EQ(Units(wide), u"ab\u25B2");
    CStr repeated(u'z', 3);
    // The character type of the argument does not decide the width; z fits a byte, so the string
    // is narrow.
    EXPECT_FALSE(repeated.IsWide());
    EXPECT_STREQ(repeated.GetText(), "zzz");
    CStr none(u'z', 0);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(Str, TriangleIsWideAndNarrowsToAStar)
{
    CStr s(u'\u25B2', 1);
    // 0x25B2 does not fit one byte, which forces wide storage; the narrow text appended next is
    // widened to match.
    EXPECT_TRUE(s.IsWide());
    s.Append("ab", 2);
    EXPECT_TRUE(s.IsWide());
    EXPECT_EQ(s.GetLength(), 3u);
    s.MakeNarrow();
    EXPECT_FALSE(s.IsWide());
    // A unit without a narrow form is replaced by a star, so the length stays the same but the
    // character is lost.
    EXPECT_STREQ(s.GetText(), "*ab");
    EXPECT_EQ(s.GetCapacity(), 3u);
}

TEST(Str, AppendingGrowsToExactlyTheText)
{
    CStr s;
    s.Append("abc", 3);
    EXPECT_EQ(s.GetCapacity(), 3u);
    s.Append("d", 1);
    // Appending leaves no slack, so each append to a full string reallocates. Callers that build
    // text in steps should reserve first, as below.
    EXPECT_EQ(s.GetCapacity(), 4u);
    EXPECT_STREQ(s.GetText(), "abcd");

    CStr r;
    r.Reserve(10);
    const char* block = r.GetText();
    r.Append("abc", 3);
    r.Append("d", 1);
    EXPECT_EQ(r.GetCapacity(), 10u);
    EXPECT_EQ(r.GetText(), block);
    EXPECT_STREQ(r.GetText(), "abcd");
}

TEST(Str, AssignReusesAnUnsharedBlockOnly)
{
    CStr s;
    s.Reserve(10);
    s = "abc";
    EXPECT_EQ(s.GetCapacity(), 10u);
    CStr shared(s);
    // The block now has two owners, so it cannot be overwritten. The string takes a new one sized
    // for 3 characters and the other owner keeps the 10.
    s = "abc";
    EXPECT_EQ(s.GetCapacity(), 3u);
    EXPECT_EQ(shared.GetCapacity(), 10u);
    s = nullptr;
    EXPECT_TRUE(s.IsEmpty());
    CStr bytes("zzzz");
    bytes.Assign("abcdef", 2);
    EXPECT_STREQ(bytes.GetText(), "ab");
    // An unshared block stays although the new text is shorter, so the capacity does not drop to
    // 2.
    EXPECT_EQ(bytes.GetCapacity(), 4u);
}

TEST(Str, AssignmentFromOwnTextIsSafe)
{
    CStr s("abcdef");
    // Source and target overlap in one block: the four characters must move down correctly and the
    // terminator come last.
    s.Assign(s.GetText() + 2);
    EXPECT_STREQ(s.GetText(), "cdef");
    s.Append(s.GetText(), 2);
    EXPECT_STREQ(s.GetText(), "cdefcd");
    // The length to append has to be fixed before the block changes, since the source grows
    // together with the target.
    s.Append(s);
    EXPECT_STREQ(s.GetText(), "cdefcdcdefcd");
    const CStr& same = s;
    // Assigning a string to itself must not release its only reference before taking the new one.
    s = same;
    EXPECT_STREQ(s.GetText(), "cdefcdcdefcd");
}

TEST(Str, WideAppendWidensNarrowText)
{
    CStr s("abc");
    // The existing bytes are converted to units first, since a block holds one width throughout.
    s.Append(Wide(u"\u25BC"));
    EXPECT_TRUE(s.IsWide());
    EXPECT_EQ(Units(s), u"abc\u25BC");
    s += "de";
    EXPECT_EQ(Units(s), u"abc\u25BCde");
    s.AppendChar('!', 2);
    EXPECT_EQ(Units(s), u"abc\u25BCde!!");

    CStr n("x");
    n.AppendChar(0x25B2);
    EXPECT_TRUE(n.IsWide());
    EXPECT_EQ(Units(n), u"x\u25B2");
    CStr e;
    // The count limits the wide source to its first unit, so q is left out.
    e.Append(Wide(u"\u25B2q"), 1);
    EXPECT_TRUE(e.IsWide());
    EXPECT_EQ(Units(e), u"\u25B2");
}

TEST(Str, ReleaseAndClear)
{
    CStr s("hello");
    const char* block = s.GetText();
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    // Clear keeps an unshared block for later use. With a second owner it lets go of the block
    // instead, and Reset gives it up in any case.
    EXPECT_EQ(s.GetText(), block);
    EXPECT_EQ(s.GetCapacity(), 5u);
    CStr t("hello");
    CStr u(t);
    t.Clear();
    EXPECT_EQ(t.GetText(), CStr().GetText());
    EXPECT_STREQ(u.GetText(), "hello");
    u.Reset();
    EXPECT_EQ(u.GetText(), CStr().GetText());
}

TEST(Str, BuffersKeepOrDropTheText)
{
    CStr s("abc");
    char* b = s.GetBuffer(6);
    EXPECT_STREQ(b, "abc");
    // This overwrites the old terminator, so a new one has to follow before ReleaseBuffer without
    // a length can find the end.
    b[3] = 'd';
    b[4] = 0;
    s.ReleaseBuffer();
    EXPECT_STREQ(s.GetText(), "abcd");
    EXPECT_EQ(s.GetCapacity(), 6u);

    CStr shared(s);
    // The block is shared, so the string moves to a new one before handing out a writable pointer;
    // the other owner's text stays intact.
    char* e = s.GetEmptyBuffer(4);
    EXPECT_EQ(s.GetCapacity(), 6u); // raised to the capacity
    EXPECT_NE(e, shared.GetText());
    std::memcpy(e, "wxyz", 4);
    // No terminator was copied, so the length must be given here and the end is set from it.
    s.ReleaseBuffer(4);
    EXPECT_STREQ(s.GetText(), "wxyz");
    EXPECT_STREQ(shared.GetText(), "abcd");

    CStr empty;
    // A request for nothing allocates nothing and returns the shared empty text, which must not be
    // written to.
    EXPECT_EQ(empty.GetEmptyBuffer(0), CStr().GetText());
    char* fresh = empty.GetEmptyBuffer(3);
    std::memcpy(fresh, "xyz", 3);
    empty.ReleaseBuffer(3);
    EXPECT_STREQ(empty.GetText(), "xyz");
    EXPECT_EQ(empty.GetCapacity(), 3u);
}

TEST(Str, SetAtStaysInsideTheBlock)
{
    CStr s("abc");
    s.SetAt(3, 'd'); // the last slot only takes a terminator
    EXPECT_STREQ(s.GetText(), "abc");
    // Writing zero shortens the text to that position.
    s.SetAt(2, 0);
    EXPECT_STREQ(s.GetText(), "ab");
    // The position held the last character, b; the whole text is widened to store the triangle.
    s.SetAt(1, 0x25B2);
    EXPECT_TRUE(s.IsWide());
    EXPECT_EQ(Units(s), u"a\u25B2");
    CStr e;
    // With a capacity of 0 the first slot is already the terminator's, so the write leaves the
    // shared empty text alone.
    e.SetAt(0, 'x');
    EXPECT_TRUE(e.IsEmpty());
}

TEST(Str, DeleteAndMid)
{
    CStr s("abcdef");
    s.Delete(1, 2);
    EXPECT_STREQ(s.GetText(), "adef");
    s.Delete(0, 0);
    EXPECT_STREQ(s.GetText(), "adef");

    struct Case { const char* text; unsigned start; unsigned count; const char* result; };
    // A count past the end is cut to what is there: from 2, ten characters of "abcd" give "cd". A
    // start at or beyond the end gives an empty string.
    const Case cases[] = {
        {"abcd", 2, 10, "cd"}, {"abcd", 5, 1, ""}, {"abcd", 4, 1, ""}, {"abcd", 1, 0, ""}, {"abcd", 0, 4, "abcd"},
    };
    for (const Case& c : cases) {
        const CStr m = CStr(c.text).Mid(c.start, c.count);
        EXPECT_STREQ(m.GetText(), c.result) << c.text << " " << c.start << " " << c.count;
        // The result is sized for its own text and does not carry over the source's spare room.
        EXPECT_EQ(m.GetCapacity(), m.GetLength());
    }
    EXPECT_STREQ(CStr("abcd").Mid(4).GetText(), "");
    EXPECT_STREQ(CStr("abcd").Mid(1).GetText(), "bcd");
    EXPECT_TRUE(Wide(u"a\u25B2c").Mid(1, 1).IsWide());
    CStr left;
    left.AssignLeft(CStr("abcd"), 2);
    EXPECT_STREQ(left.GetText(), "ab");
}

TEST(Str, Trimming)
{
    struct Case { const char* text; const char* left; const char* right; };
    // Spaces, tabs, returns and line feeds are trimmed. Blanks inside the text stay, and a text of
    // blanks alone must end up empty without running off either end.
    const Case cases[] = {
        {"a \t\r\n", "a \t\r\n", "a"},
        {" \tb", "b", " \tb"},
        {" \t\r\n", "", ""},
        {"", "", ""},
        {" a b ", "a b ", " a b"},
    };
    for (const Case& c : cases) {
        CStr l(c.text);
        l.TrimLeft();
        EXPECT_STREQ(l.GetText(), c.left) << '"' << c.text << '"';
        CStr r(c.text);
        r.TrimRight();
        EXPECT_STREQ(r.GetText(), c.right) << '"' << c.text << '"';
    }
    CStr w = Wide(u"\u25B2  ");
    w.TrimRight();
    EXPECT_EQ(Units(w), u"\u25B2");
}

TEST(Str, CharacterSets)
{
    CStr s("a1-b2");
    CStr keep(s);
    // Filtering rewrites the text, so the block shared with the copy must be split off first.
    s.KeepOnly("0123456789");
    EXPECT_STREQ(s.GetText(), "12");
    EXPECT_STREQ(keep.GetText(), "a1-b2");
    CStr p("a\\b\\c");
    p.ReplaceChar('\\', '/');
    EXPECT_STREQ(p.GetText(), "a/b/c");
}

TEST(Str, FindAndFindChar)
{
    const CStr abcd("abcd");
    // An empty or null needle matches at the start position itself, but not in an empty text,
    // where the result is -1.
    EXPECT_EQ(abcd.Find("", 2), 2);
    EXPECT_EQ(abcd.Find(nullptr, 1), 1);
    EXPECT_EQ(abcd.Find("cd", 4), -1);
    EXPECT_EQ(abcd.Find("cd", 0), 2);
    EXPECT_EQ(abcd.Find("cde", 0), -1);
    EXPECT_EQ(abcd.Find(CStr("bc")), 1);
    EXPECT_EQ(abcd.Find("BC"), -1);
    EXPECT_EQ(abcd.FindNoCase(CStr("BC")), 1);
    EXPECT_EQ(CStr().Find(""), -1);

    EXPECT_EQ(CStr("abca").FindChar('a', 3, false), 3);
    // With false the search runs backwards from the start position: from 3 it passes b, c and b
    // and finds a at 0. With true it runs forwards.
    EXPECT_EQ(CStr("abcb").FindChar('a', 3, false), 0);
    EXPECT_EQ(CStr("abcb").FindChar('b', 2, true), 3);
    EXPECT_EQ(CStr("abcb").FindChar('z'), -1);
    EXPECT_EQ(CStr("abcb").FindChar('a', 4), -1);
    // 0xE9 is negative where char is signed, so bytes have to be compared as unsigned values.
    EXPECT_EQ(CStr("\xE9t\xE9").FindChar(0xE9, 1), 2);

    const CStr wide = Wide(u"x\u25B2yab");
    EXPECT_EQ(wide.FindChar(0x25B2), 1);
    EXPECT_EQ(wide.Find("ab"), 3);
    EXPECT_EQ(wide.Find(Wide(u"\u25B2y")), 1);
    // A wide needle can match narrow text, because characters are compared by value and not by
    // storage.
    EXPECT_EQ(CStr("xab").Find(Wide(u"ab")), 1);
    EXPECT_EQ(wide.FindNoCase(CStr("AB")), 3);
}

TEST(Str, CountLines)
{
    // The result is one more than the line feeds, so a text ending in a line feed counts the empty
    // line after it.
    EXPECT_EQ(CStr("a\nb\n").CountLines(0), 3u);
    EXPECT_EQ(CStr("").CountLines(0), 1u);
    EXPECT_EQ(CStr("a\nb\n").CountLines(2), 2u);
}

TEST(Str, Replacing)
{
    CStr s("aXa");
    // The search goes on behind the inserted text; otherwise replacing a by aa would never finish.
    EXPECT_EQ(s.ReplaceAll("a", CStr("aa")), 2u);
    EXPECT_STREQ(s.GetText(), "aaXaa");
    EXPECT_EQ(s.ReplaceAll("", CStr("zz")), 0u);
    EXPECT_STREQ(s.GetText(), "aaXaa");
    // The search starts at offset 3 of "aaXaa", so the two leading characters survive and the last
    // two go.
    EXPECT_EQ(s.ReplaceAll(CStr("a"), CStr(), 3), 2u);
    EXPECT_STREQ(s.GetText(), "aaX");

    CStr f("one two two");
    EXPECT_TRUE(f.ReplaceFirst("two", "2"));
    EXPECT_STREQ(f.GetText(), "one 2 two");
    // Offsets count in the current text: from 4 in "one 2 two" the match lies at 6.
    EXPECT_TRUE(f.ReplaceFirst("two", CStr("3"), 4));
    EXPECT_STREQ(f.GetText(), "one 2 3");
    EXPECT_FALSE(f.ReplaceFirst(CStr("four"), CStr("4")));
    EXPECT_STREQ(f.GetText(), "one 2 3");
    EXPECT_TRUE(f.ReplaceFirst("one", ""));
    EXPECT_STREQ(f.GetText(), " 2 3");

    CStr w("a-b");
    EXPECT_EQ(w.ReplaceAll("-", Wide(u"\u25B2")), 1u);
    // A wide replacement turns the whole text wide.
    EXPECT_EQ(Units(w), u"a\u25B2b");
}

TEST(Str, CompareOrdersNarrowAndWide)
{
    struct Case { CStr a; CStr b; int sign; };
    const Case cases[] = {
        {CStr(""), CStr(""), 0},
        {CStr(""), CStr("a"), -1},
        {CStr("a"), CStr(""), 1},
        {CStr("abc"), CStr("abd"), -1},
        {CStr("\xE9"), CStr("z"), 1}, // bytes compare unsigned
        {CStr("b"), Wide(u"a"), 1},
        {CStr("a"), Wide(u"b"), -1},
        {Wide(u"abc"), CStr("abc"), 0},
        {Wide(u"\u25B2"), CStr("z"), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(c.a.Compare(c.b)), c.sign) << c.a.GetText() << " " << c.b.GetText();
        // Two narrow strings give exactly -1, 0 or 1; once a wide one takes part, the sign alone
        // is checked.
        if (!c.a.IsWide() && !c.b.IsWide()) {
            EXPECT_EQ(c.a.Compare(c.b), c.sign);
        }
    }
    EXPECT_EQ(CStr("abc").Compare("abc"), 0);
    EXPECT_EQ(CStr("abc").Compare(nullptr), 1);
    EXPECT_EQ(Sign(Wide(u"b").Compare("a")), 1);
    EXPECT_TRUE(CStr("x") == "x");
    EXPECT_TRUE(CStr("x") != CStr("y"));
}

TEST(Str, CompareNoCaseFoldsDifferentlyForWideText)
{
    // The underscore, 95, lies between the two letter ranges, so the direction of folding decides.
    // Narrow text folds to lower case, where a is 97 and the underscore comes first. With wide
    // text on either side A is 65 and the underscore comes last.
    EXPECT_EQ(CStr("a_b").CompareNoCase(CStr("AAB")), -1);
    EXPECT_GT(Wide(u"a_b").CompareNoCase(Wide(u"AAB")), 0);
    EXPECT_GT(CStr("a_b").CompareNoCase(Wide(u"AAB")), 0);
    EXPECT_EQ(CStr("Hello").CompareNoCase("hELLO"), 0);
    EXPECT_EQ(CStr("").CompareNoCase(""), 0);
    EXPECT_EQ(CStr("").CompareNoCase(nullptr), 0);
    EXPECT_EQ(CStr("a").CompareNoCase(""), 1);
    EXPECT_EQ(Wide(u"HELLO").CompareNoCase("hello"), 0);

    EXPECT_EQ(CStr("abcX").CompareNoCase(CStr("ABCy"), 3), 0);
    EXPECT_EQ(CStr("abc").CompareNoCase(CStr("xyz"), 0), 0);
    EXPECT_EQ(CStr("ab").CompareNoCase(CStr("AB"), 10), 0);
    EXPECT_LT(CStr("ab").CompareNoCase(CStr("ABC"), 10), 0);
    // The counted form folds to upper case even for narrow text and returns the difference, 95 -
    // 65 = 30.
    EXPECT_EQ(CStr("a_").CompareNoCase(CStr("aa"), 2), '_' - 'A');
}

TEST(Str, AppendWithSeparator)
{
    CStr s("a");
    s.AppendWithSeparator(", ", CStr("b"));
    EXPECT_STREQ(s.GetText(), "a, b");
    // One for the old text, two for the separator, one for the addition. The separator is added
    // only if both sides have text.
    EXPECT_EQ(s.GetCapacity(), 4u);
    CStr e;
    e.AppendWithSeparator(", ", CStr("b"));
    EXPECT_STREQ(e.GetText(), "b");
    s.AppendWithSeparator(", ", CStr());
    EXPECT_STREQ(s.GetText(), "a, b");
}

TEST(Str, ByteAccessAndUnits)
{
    CStr w = Wide(u"A\u25B2");
    // Bytes of a wide string come low byte first: 41 00 for A, then B2 25 for the triangle.
    EXPECT_EQ(w.GetByteAt(0), 0x41);
    EXPECT_EQ(w.GetByteAt(1), 0x00);
    EXPECT_EQ(w.GetByteAt(2), 0xB2);
    EXPECT_EQ(w.GetByteAt(3), 0x25);
    char16_t out[4];
    EXPECT_EQ(w.CopyUnits(out, 4), 2u);
    EXPECT_EQ(out[1], 0x25B2);
    EXPECT_EQ(out[2], 0);
    // The size includes the terminator, so a buffer of two units receives one character and a
    // zero.
    EXPECT_EQ(w.CopyUnits(out, 2), 1u);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(w.GetFreeCapacity(), 0u);
}

TEST(Str, MovingLeavesTheEmptyString)
{
    CStr a("moved");
    CStr b(std::move(a));
    EXPECT_STREQ(b.GetText(), "moved");
    EXPECT_TRUE(a.IsEmpty()); // NOLINT(bugprone-use-after-move)
    a = std::move(b);
    EXPECT_STREQ(a.GetText(), "moved");
}

// Characters before the first zero, counted in the text itself.
unsigned CountedLength(const CStr& s)
{
    unsigned n = 0;
    if (!s.IsWide()) {
        while (s.GetByteAt(n))
            ++n;
        return n;
    }
    // A unit ends the text only if both bytes are zero; plain letters have a zero high byte.
    while (s.GetByteAt(2 * n) || s.GetByteAt(2 * n + 1))
        ++n;
    return n;
}

// Strings beyond the pool's largest block know their length; every way of writing
// the text keeps it right.
TEST(Str, LongTextKeepsItsLength)
{
    const std::string thousand(1000, 'x');
    struct Case
    {
        const char* m_What;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*m_Edit)(CStr& s);
        unsigned m_Length;
    };
    // The edits include those that move the end indirectly: a zero written inside, a zero byte in
    // the source, and raw writes through a buffer pointer. For a handed-out buffer that is never
    // released, the length must still be found from the text, here 10.
    const Case cases[] = {
        {"append with a zero byte", [](CStr& s) { s.Append("ab\0cd", 5); }, 1002},
        {"append a zero character", [](CStr& s) { s.AppendChar(0, 3); }, 1000},
        {"append characters", [](CStr& s) { s.AppendChar('z', 3); }, 1003},
        {"append a wide string", [](CStr& s) { s.Append(CStr(u'\u25B2', 2)); }, 1002},
        {"zero in the middle", [](CStr& s) { s.SetAt(500, 0); }, 500},
        {"zero, then the terminator's slot filled",
         [](CStr& s) {
             // Cuts the text to 500, but the old characters remain behind the zero. Filling that
             // slot joins them again, so the length goes back to 1000.
             s.SetAt(500, 0);
             s.SetAt(500, 'y');
         },
         1000},
        {"buffer written and released", [](CStr& s) { std::memcpy(s.GetBuffer(2000) + 1000, "tail", 5); s.ReleaseBuffer(); }, 1004},
        {"buffer written, not released", [](CStr& s) { s.GetBuffer(2000)[10] = 0; }, 10},
        {"empty buffer", [](CStr& s) { std::memcpy(s.GetEmptyBuffer(1000), "abc", 4); }, 3},
        {"keep only", [](CStr& s) { s.SetAt(3, 'k'); s.KeepOnly("k"); }, 1},
        {"replace by zero", [](CStr& s) { s.SetAt(700, 'r'); s.ReplaceChar('r', 0); }, 700},
        {"trim", [](CStr& s) { s.SetAt(990, ' '); s.SetAt(991, '\t'); s.SetAt(992, 0); s.TrimRight(); }, 990},
        {"delete", [](CStr& s) { s.Delete(10, 400); }, 600},
        {"mid", [](CStr& s) { s = s.Mid(1, 800); }, 800},
        {"widen", [](CStr& s) { s.MakeWide(); }, 1000},
        {"widen and narrow", [](CStr& s) { s.MakeWide(); s.MakeNarrow(); }, 1000},
        {"clear", [](CStr& s) { s.Clear(); }, 0},
        {"number in place", [](CStr& s) { s.SetInt(-42); }, 3},
        {"assign with a zero byte in place", [](CStr& s) { s.Assign("ab\0cd", 5); }, 2},
        {"format", [](CStr& s) { s.Format("%s%c%s", std::string(600, 'f').c_str(), 0, "after"); }, 600},
        {"append a format", [](CStr& s) { s.AppendFormat("%d", 12345); }, 1005},
        {"strip a suffix", [](CStr& s) { s.StripSuffixNoCase("XXX"); }, 997},
        {"replace all", [](CStr& s) { s.ReplaceAll("xx", CStr("y")); }, 500},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no edit starts from the result of another.
        CStr s(thousand.c_str());
        c.m_Edit(s);
        EXPECT_EQ(s.GetLength(), c.m_Length) << c.m_What;
        EXPECT_EQ(CountedLength(s), c.m_Length) << c.m_What;
        // Free space is derived from the length, so a stale length would let later appends write
        // at the wrong place or past the block.
        EXPECT_EQ(s.GetFreeCapacity(), s.GetCapacity() - c.m_Length) << c.m_What;
    }
}

TEST(Str, AppendsAfterReserveStayInTheReservedBlock)
{
    CStr s;
    s.Reserve(32768);
    const char* block = s.GetText();
    // 32768 appends fill the reserve exactly without changing the block.
    for (unsigned i = 0; i < 32768; ++i)
        s += char('a' + i % 26);
    EXPECT_EQ(s.GetText(), block);
    EXPECT_EQ(s.GetCapacity(), 32768u);
    EXPECT_EQ(s.GetBlockSize(), CStr::kHeaderSize + 32768 + 1);
    ASSERT_EQ(s.GetLength(), 32768u);
    EXPECT_EQ(s.GetAt(32767), 'a' + 32767 % 26);
    // The first character beyond the reserve grows the block by just that one.
    s += 'x';
    EXPECT_EQ(s.GetCapacity(), 32769u);
    EXPECT_EQ(s.GetLength(), 32769u);
}

} // namespace
