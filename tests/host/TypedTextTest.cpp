// The example host's typed text: SDL's UTF-8 becomes the Windows-1252 codes a Windows
// game's WM_CHAR messages carry, and what 1252 lacks is dropped.

extern "C" {
#include "examples/sdl2-host/TypedText.h"
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The codes of the characters 1252 has, in order, as the example sends them.
std::vector<uint32_t> CodesOf(const std::string& utf8)
{
    std::vector<uint32_t> codes;
    for (const char* text = utf8.c_str(); *text;) {
        uint32_t code = 0;
        const char* next = NextWindows1252Code(text, &code);
        EXPECT_GT(next, text);
        EXPECT_LE(next, utf8.c_str() + utf8.size());
        text = next;
        if (code)
            codes.push_back(code);
    }
    return codes;
}

struct CTextCase
{
    const char* m_Name;
    std::string m_Utf8;
    std::vector<uint32_t> m_Codes;
};

class TypedText : public ::testing::TestWithParam<CTextCase>
{
};

TEST_P(TypedText, BecomesWindows1252Codes)
{
    EXPECT_EQ(CodesOf(GetParam().m_Utf8), GetParam().m_Codes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedText,
    ::testing::Values(
        CTextCase{"Ascii", "Hi 5!", {'H', 'i', ' ', '5', '!'}},
        CTextCase{"Latin1", "\xc3\xa9\xc2\xa0\xc3\xbf\xc2\xa3", {0xE9, 0xA0, 0xFF, 0xA3}},
        CTextCase{"Euro", "5\xe2\x82\xac", {'5', 0x80}},
        // The first, the last and some between of the 27 that 1252 keeps in 0x80-0x9F.
        CTextCase{"TheBlock80To9F",
                  "\xe2\x80\x9a\xc6\x92\xe2\x80\x9e\xe2\x80\xa6\xcb\x86\xc5\xa0\xc5\x92\xc5\xbd\xe2\x80\x98\xe2\x80\x99"
                  "\xe2\x80\x9c\xe2\x80\x9d\xe2\x80\xa2\xe2\x80\x93\xe2\x80\x94\xcb\x9c\xe2\x84\xa2\xc5\xa1\xe2\x80\xba"
                  "\xc5\x93\xc5\xbe\xc5\xb8",
                  {0x82, 0x83, 0x84, 0x85, 0x88, 0x8A, 0x8C, 0x8E, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98,
                   0x99, 0x9A, 0x9B, 0x9C, 0x9E, 0x9F}},
        CTextCase{"CharactersWithout1252Codes", "a\xe2\x86\x92" "b\xf0\x9f\x98\x80" "c\xd0\x96", {'a', 'b', 'c'}},
        // C1 controls are not the characters 1252 shows at those codes.
        CTextCase{"C1Controls", "\xc2\x80\xc2\x85\xc2\x9f" "d", {'d'}},
        CTextCase{"OverlongForms", "\xc0\xae\xe0\x82\xac\xf0\x82\x82\xac" "e", {'e'}},
        CTextCase{"LoneContinuationBytes", "\x80\xbf" "f", {'f'}},
        CTextCase{"ASequenceCutShort", "\xe2\x82" "g\xc3", {'g'}},
        CTextCase{"Surrogates", "\xed\xa0\x80" "h", {'h'}}),
    [](const ::testing::TestParamInfo<CTextCase>& info) { return std::string(info.param.m_Name); });

// A cut sequence ends where the next character starts, so that character is kept.
TEST(TypedTextSequence, ACutSequenceEndsBeforeTheNextCharacter)
{
    const char text[] = "\xe2\x82" "A";
    uint32_t code = 1;
    const char* next = NextWindows1252Code(text, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(next, text + 2);
}

} // namespace
