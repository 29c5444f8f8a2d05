// URL escaping: the form values and the unescaping the callers ask for.

#include "tests/platform/wininet/InternetTestSupport.h"

#include <ostream>

using namespace InternetTest;

namespace {

// Returns the escaped text, or "error " and the code, so a failing call shows its reason in the
// comparison.
std::string Canonicalize(const std::string& text, uint32_t flags)
{
    char buffer[512];
    uint32_t size = sizeof buffer;
    if (!Module().InternetCanonicalizeUrlA(text.c_str(), buffer, &size, flags))
        return "error " + std::to_string(Module().InternetGetLastError());
    // The returned size leaves out the terminator. Using it keeps zero bytes that decoding can
    // produce, as in the %00 case.
    return std::string(buffer, size);
}

} // namespace

struct CEscapeCase {
    const char* text;
    uint32_t flags;
    std::string expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CEscapeCase.
void PrintTo(const CEscapeCase& c, std::ostream* out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    *out << '"';
    for (const char* p = c.text; *p; ++p) {
        // Where char is signed, a byte such as 0xE9 would be negative and index kHex out of range.
        const auto u = static_cast<unsigned char>(*p);
        if (u < 0x20 || u >= 0x7F)
            *out << "\\x" << kHex[u >> 4] << kHex[u & 0xF];
        else
            *out << *p;
    }
    *out << "\" flags 0x" << std::hex << c.flags;
}

class CanonicalizeUrl : public ::testing::TestWithParam<CEscapeCase> {};

TEST_P(CanonicalizeUrl, EscapesAsTheFlagsAsk)
{
    EXPECT_EQ(Canonicalize(GetParam().text, GetParam().flags), GetParam().expected);
}

// An escape with two hex digits is kept while a stray percent sign is escaped, so "%41%zz%4"
// becomes "%41%25zz%254". ICU_ENCODE_PERCENT escapes valid ones too. ICU_DECODE alone decodes and
// then escapes again, which leaves "a%20b%3C" as it was.
INSTANTIATE_TEST_SUITE_P(
    Texts, CanonicalizeUrl,
    ::testing::Values(
        CEscapeCase{"John Smith", ICU_NO_META, "John%20Smith"},
        CEscapeCase{"caf\xE9", ICU_NO_META, "caf%E9"},
        CEscapeCase{"x\x01y\x1F\x7Fz", ICU_NO_META, "x%01y%1F%7Fz"},
        CEscapeCase{"<a>\"b\"{c|d}\\^`", ICU_NO_META, "%3Ca%3E%22b%22%7Bc%7Cd%7D%5C%5E%60"},
        CEscapeCase{"a/./b/../c", ICU_NO_META, "a/./b/../c"},
        CEscapeCase{"http://h/p?a=1&b=2+3#f", ICU_NO_META, "http://h/p?a=1&b=2+3#f"},
        CEscapeCase{"100% sure", ICU_NO_META, "100%25%20sure"},
        CEscapeCase{"%41%zz%4", ICU_NO_META, "%41%25zz%254"},
        CEscapeCase{"%41 b", ICU_ENCODE_PERCENT, "%2541%20b"},
        CEscapeCase{"a b%c<d>", ICU_ENCODE_SPACES_ONLY, "a%20b%c<d>"},
        CEscapeCase{"a%20b%41%e9+c", ICU_DECODE | ICU_NO_ENCODE, "a bA\xE9+c"},
        CEscapeCase{"a%20b%3C", ICU_DECODE, "a%20b%3C"},
        CEscapeCase{"%2", ICU_DECODE | ICU_NO_ENCODE, "%2"},
        CEscapeCase{"%4a%4A%Ff%7e", ICU_DECODE | ICU_NO_ENCODE, "JJ\xFF~"},
        CEscapeCase{"%%41%4g%zz%", ICU_DECODE | ICU_NO_ENCODE, "%A%4g%zz%"},
        CEscapeCase{"%00a%0D%0A%25%41", ICU_DECODE | ICU_NO_ENCODE, std::string("\0a\r\n%A", 6)},
        CEscapeCase{"a b", ICU_NO_ENCODE, "a b"},
        CEscapeCase{"", ICU_NO_META, ""}));

TEST(CanonicalizeUrlBuffer, ReportsTheRoomItNeeds)
{
    const CModule& m = Module();
    char buffer[8];
    // Going in, size is the room in the buffer with the terminator. Coming out, it is the room
    // needed after a failure, here 9 + 1 = 10, but the length without the terminator after a
    // success, here 9.
    uint32_t size = 7; // "a%20b%20c" needs 9 characters and a terminator
    EXPECT_FALSE(m.InternetCanonicalizeUrlA("a b c", buffer, &size, ICU_NO_META));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 10u);

    // A null buffer with size 0 is a valid way to ask for the room needed.
    size = 0;
    EXPECT_FALSE(m.InternetCanonicalizeUrlA("", nullptr, &size, ICU_NO_META));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 1u) << "even an empty text needs its terminator";

    char exact[10];
    size = sizeof exact;
    EXPECT_TRUE(m.InternetCanonicalizeUrlA("a b c", exact, &size, ICU_NO_META));
    EXPECT_EQ(size, 9u);
    EXPECT_STREQ(exact, "a%20b%20c");

    // A null buffer that claims to have room is a bad argument and not a question about size.
    size = 4;
    EXPECT_FALSE(m.InternetCanonicalizeUrlA("a", nullptr, &size, 0));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(m.InternetCanonicalizeUrlA(nullptr, buffer, &size, 0));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(m.InternetCanonicalizeUrlA("a", buffer, nullptr, 0));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INVALID_PARAMETER);
}
