/*
 * Compares the window messages made from key events and typed text with exact expected lists. Each
 * table row becomes a test that passes one key event to AppendKeyMessages; a separate test feeds
 * UTF-8 text to AppendTextMessages. Lists are compared whole and in order, so a surplus or missing
 * WM_CHAR fails just as a wrong lParam bit does.
 */
#include "host/KeyMessages.h"

#include "host/WindowsMessages.h"

#include <gtest/gtest.h>

// Found by the test framework next to the type.
void PrintTo(const CHostMessage& m, std::ostream* out)
{
    *out << "{" << m.m_Message << ", " << m.m_WParam << ", 0x" << std::hex << m.m_LParam << std::dec << "}";
}

namespace {

// USB HID usage ids of the keys the cases press.
constexpr int kC = 6;
constexpr int kF = 9;
constexpr int kFive = 34;
constexpr int kReturn = 40;
constexpr int kBackspace = 42;
constexpr int kTab = 43;
constexpr int kF10 = 67;
constexpr int kLeft = 80;
constexpr int kKeypadEnter = 88;
constexpr int kRightCtrl = 228;
constexpr int kUnknown = 200;

struct CKeyCase
{
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* m_Name;
    int m_Usage;
    bool m_Down;
    bool m_Repeat;
    // The first flag is Ctrl and the second Alt; both together stand for AltGr.
    CKeyModifiers m_Modifiers;
    std::vector<CHostMessage> m_Messages;
};

class KeyMessages : public ::testing::TestWithParam<CKeyCase>
{
};

TEST_P(KeyMessages, AsWindowsMakesThem)
{
    const CKeyCase& c = GetParam();
    std::vector<CHostMessage> messages;
    AppendKeyMessages(c.m_Usage, c.m_Down, c.m_Repeat, c.m_Modifiers, messages);
    EXPECT_EQ(messages, c.m_Messages);
}

// The low word of lParam is the repeat count, bits 16 to 23 the scan code, bit 24 the extended
// flag, bit 29 Alt, bit 30 "was down" and bit 31 "released". Releasing Left thus gives 0xC14B0001:
// bits 31, 30 and 24, scan code 0x4B, count 1. A WM_CHAR repeats the lParam of its key press.
// Alt+F sets bit 29 and turns into a system key, AltGr does neither, and F10 is a system key
// without bit 29.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyMessages,
    ::testing::Values(
        CKeyCase{"LeftIsExtended", kLeft, true, false, {}, {{WM_KEYDOWN, VK_LEFT, 0x014B0001}}},
        CKeyCase{"ReleaseSetsTheUpBits", kLeft, false, false, {}, {{WM_KEYUP, VK_LEFT, 0xC14B0001}}},
        CKeyCase{"RepeatSetsTheWasDownBit", kLeft, true, true, {}, {{WM_KEYDOWN, VK_LEFT, 0x414B0001}}},
        CKeyCase{"RightCtrlIsScanCode29Extended", kRightCtrl, true, false, {true, false},
                 {{WM_KEYDOWN, win::VK_CONTROL, 0x011D0001}}},
        CKeyCase{"DigitRowFive", kFive, true, false, {true, false}, {{WM_KEYDOWN, '5', 0x00060001}}},
        CKeyCase{"ReturnTypesCarriageReturn", kReturn, true, false, {},
                 {{WM_KEYDOWN, VK_RETURN, 0x001C0001}, {WM_CHAR, 13, 0x001C0001}}},
        CKeyCase{"KeypadEnterIsExtendedReturn", kKeypadEnter, true, false, {},
                 {{WM_KEYDOWN, VK_RETURN, 0x011C0001}, {WM_CHAR, 13, 0x011C0001}}},
        CKeyCase{"BackspaceTypesEight", kBackspace, true, false, {},
                 {{WM_KEYDOWN, VK_BACK, 0x000E0001}, {WM_CHAR, 8, 0x000E0001}}},
        CKeyCase{"TabTypesNineWithoutCtrl", kTab, true, false, {},
                 {{WM_KEYDOWN, VK_TAB, 0x000F0001}, {WM_CHAR, 9, 0x000F0001}}},
        CKeyCase{"CtrlTabTypesNothing", kTab, true, false, {true, false}, {{WM_KEYDOWN, VK_TAB, 0x000F0001}}},
        CKeyCase{"CtrlCTypesThree", kC, true, false, {true, false},
                 {{WM_KEYDOWN, 'C', 0x002E0001}, {WM_CHAR, 3, 0x002E0001}}},
        CKeyCase{"AltFIsASystemKey", kF, true, false, {false, true}, {{WM_SYSKEYDOWN, 'F', 0x20210001}}},
        CKeyCase{"AltGrIsNot", kF, true, false, {true, true}, {{WM_KEYDOWN, 'F', 0x00210001}}},
        CKeyCase{"F10IsASystemKey", kF10, false, false, {}, {{WM_SYSKEYUP, VK_F10, 0xC0440001}}},
        CKeyCase{"KeyWithoutAVirtualKey", kUnknown, true, false, {}, {}}),
    [](const ::testing::TestParamInfo<CKeyCase>& info) { return std::string(info.param.m_Name); });

TEST(TextMessages, OneCharacterPerLatin1CodePoint)
{
    // The bytes C3 A9 join to (3 << 6) | 0x29 = 0xE9, which fits one byte and is kept. The euro
    // sign and the control character leave no message at all, not even a replacement character. An
    // lParam of 1 is a repeat count with no scan code.
    std::vector<CHostMessage> messages;
    // "H", "é" (two bytes), the euro sign (three, no one-byte form), a C1 control, "!".
    AppendTextMessages("H\xC3\xA9\xE2\x82\xAC\xC2\x85!", {}, messages);
    EXPECT_EQ(messages, (std::vector<CHostMessage>{{WM_CHAR, 'H', 1}, {WM_CHAR, 0xE9, 1},
                                                    {WM_CHAR, '!', 1}}));
    // The list is emptied so that the second comparison sees just the Alt case, where the same
    // kind of text arrives as WM_SYSCHAR.
    messages.clear();
    AppendTextMessages("a", {false, true}, messages);
    EXPECT_EQ(messages, (std::vector<CHostMessage>{{WM_SYSCHAR, 'a', 1}}));
}

} // namespace
