/*
 * Feeds small script texts to CMessageScript and checks which messages come out for which frame,
 * or which error a bad line gives. The accepted scripts are read back frame by frame through
 * AllMessages, so the expected lists are in sending order, not in line order. The refused ones are
 * parsed into an object that already holds a script, to see that nothing of it survives. The last
 * tests cover counting the messages still to come and loading the sample scripts from disk.
 */
#include "host/MessageScript.h"

#include "host/WindowsMessages.h"

#include <gtest/gtest.h>

#include <filesystem>

// Found by the test framework next to the type.
void PrintTo(const CScriptMessage& m, std::ostream* out)
{
    *out << "{" << m.m_Frame << ", " << m.m_Message.m_Message << ", " << m.m_Message.m_WParam << ", 0x" << std::hex
         << m.m_Message.m_LParam << std::dec << "}";
}

namespace {

struct CScriptCase
{
    const char* m_Name;
    const char* m_Text;
    std::vector<CScriptMessage> m_Messages; // all frames, in sending order
};

// Frames count from 1 and lastFrame is included. Messages of later frames are left out without
// notice, so a table row must stay within the limit its test passes.
std::vector<CScriptMessage> AllMessages(const CMessageScript& script, int32_t lastFrame)
{
    std::vector<CScriptMessage> all;
    for (int32_t frame = 1; frame <= lastFrame; ++frame) {
        for (const CScriptMessage& message : script.MessagesOfFrame(frame))
            all.push_back(message);
    }
    return all;
}

class MessageScriptReads : public ::testing::TestWithParam<CScriptCase>
{
};

TEST_P(MessageScriptReads, TheMessagesOfEachFrame)
{
    const CScriptCase& c = GetParam();
    CMessageScript script;
    std::string error;
    // A refused script ends the test here, with the parser's error as the explanation, before its
    // frames are compared.
    ASSERT_TRUE(script.Parse(c.m_Text, &error)) << error;
    EXPECT_EQ(AllMessages(script, 20), c.m_Messages);
}

// Negative numbers wrap to 32 bits, so -1 is 0xFFFFFFFF. A click becomes a move, a press and a
// release at one position, with x in the low word and y in the high word: 512 is 0x0200 and -2 is
// 0xFFFE, giving 0xFFFE0200. A hash starts a comment except in typed text, where it is a character
// like the others. Lines for the same frame keep their order even when other frames stand between
// them.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageScriptReads,
    ::testing::Values(
        CScriptCase{"NamesAndNumbers", "3 WM_KEYDOWN 37 0x014B0001\n3 0x0102 -1 7\n",
                    {{3, {WM_KEYDOWN, 37, 0x014B0001}}, {3, {WM_CHAR, 0xFFFFFFFF, 7}}}},
        CScriptCase{"MissingParametersAreZero", "1 WM_CLOSE\n2 wm_lbuttondown 1\n",
                    {{1, {WM_CLOSE, 0, 0}}, {2, {WM_LBUTTONDOWN, 1, 0}}}},
        CScriptCase{"CommentsAndBlankLines", "# a script\n\n  \t\n4 WM_CLOSE # done\r\n",
                    {{4, {WM_CLOSE, 0, 0}}}},
        CScriptCase{"ClickAtAPositionAboveTheWindow", "5 click 512 -2\n",
                    {{5, {WM_MOUSEMOVE, 0, 0xFFFE0200}},
                     {5, {WM_LBUTTONDOWN, win::MK_LBUTTON, 0xFFFE0200}},
                     {5, {WM_LBUTTONUP, 0, 0xFFFE0200}}}},
        CScriptCase{"TypedTextKeepsBlanksAndHashes", "6 type a #1\r\n",
                    {{6, {WM_CHAR, 'a', 1}}, {6, {WM_CHAR, ' ', 1}}, {6, {WM_CHAR, '#', 1}},
                     {6, {WM_CHAR, '1', 1}}}},
        CScriptCase{"FramesInAnyOrderKeepTheirLineOrder", "9 WM_CLOSE\n2 WM_KEYUP 1\n9 WM_CHAR 2\n2 WM_KEYUP 3\n",
                    {{2, {WM_KEYUP, 1, 0}}, {2, {WM_KEYUP, 3, 0}}, {9, {WM_CLOSE, 0, 0}},
                     {9, {WM_CHAR, 2, 0}}}}),
    [](const ::testing::TestParamInfo<CScriptCase>& info) { return std::string(info.param.m_Name); });

struct CBadScriptCase
{
    const char* m_Name;
    const char* m_Text;
    // Compared as a whole, so a change to the parser's wording has to be made here too.
    const char* m_Error;
};

class MessageScriptRefuses : public ::testing::TestWithParam<CBadScriptCase>
{
};

TEST_P(MessageScriptRefuses, ABadLineByItsNumber)
{
    const CBadScriptCase& c = GetParam();
    CMessageScript script;
    std::string error;
    // A good script goes in first; without it the object would be empty anyway and the last check
    // would prove nothing.
    ASSERT_TRUE(script.Parse("1 WM_CLOSE\n", &error));
    EXPECT_FALSE(script.Parse(c.m_Text, &error));
    EXPECT_EQ(error, c.m_Error);
    EXPECT_TRUE(script.IsEmpty()) << "a refused script leaves nothing behind";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageScriptRefuses,
    ::testing::Values(
        CBadScriptCase{"FrameZero", "0 WM_CLOSE\n", "line 1: the frame number \"0\" is not a number from 1 to 10000000"},
        CBadScriptCase{"FrameNotANumber", "# x\nnext WM_CLOSE\n",
                       "line 2: the frame number \"next\" is not a number from 1 to 10000000"},
        CBadScriptCase{"NoMessage", "3\n", "line 1: a message is missing after the frame number"},
        CBadScriptCase{"UnknownName", "1 WM_PAINT\n", "line 1: unknown message \"WM_PAINT\""},
        CBadScriptCase{"ParameterTooLarge", "1 WM_CHAR 0x100000000\n", "line 1: \"0x100000000\" is not a 32-bit number"},
        CBadScriptCase{"ParameterNotANumber", "1 WM_CHAR 12ab\n", "line 1: \"12ab\" is not a 32-bit number"},
        CBadScriptCase{"TooManyParameters", "1 WM_CHAR 1 2 3\n",
                       "line 1: more than a wParam and an lParam after the message"},
        CBadScriptCase{"ClickWithoutY", "1 click 10\n", "line 1: \"click\" needs a position X Y of 16-bit numbers"},
        CBadScriptCase{"ClickOutOfRange", "1 click 70000 1\n",
                       "line 1: \"click\" needs a position X Y of 16-bit numbers"},
        CBadScriptCase{"TypeWithoutText", "1 type\n", "line 1: \"type\" needs the text to type"}),
    [](const ::testing::TestParamInfo<CBadScriptCase>& info) { return std::string(info.param.m_Name); });

TEST(MessageScript, CountsTheMessagesAfterAFrame)
{
    CMessageScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("1 WM_CLOSE\n5 click 1 1\n7 WM_CLOSE\n", &error));
    // The click counts as three messages, so the script holds 1 + 3 + 1 = 5. The given frame
    // itself is not counted: after frame 4 the click and the last close remain, after frame 5 only
    // the close.
    EXPECT_EQ(script.CountAfterFrame(0), 5u);
    EXPECT_EQ(script.CountAfterFrame(4), 4u);
    EXPECT_EQ(script.CountAfterFrame(5), 1u);
    EXPECT_EQ(script.CountAfterFrame(7), 0u);
    EXPECT_TRUE(script.MessagesOfFrame(6).empty());
}

TEST(MessageScript, TheSampleScriptsRead)
{
    int read = 0;
    // Whatever lies in this folder has to load as a script with at least one message, so a file of
    // another kind there fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(ZM_SOURCE_DIR "/sample/scripts")) {
        CMessageScript script;
        std::string error;
        EXPECT_TRUE(script.Load(entry.path().string(), &error)) << error;
        EXPECT_FALSE(script.IsEmpty()) << entry.path();
        ++read;
    }
    // Without a minimum, an empty folder would pass with nothing read.
    EXPECT_GE(read, 2);
}

} // namespace
