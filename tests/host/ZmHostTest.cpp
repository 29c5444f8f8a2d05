// zm-host's menu sessions, run on the fake library: the script's messages reach the
// library before their frames, every buffer mode comes back as the right picture,
// padded rows included, and the live window turns real X input into messages.

#include "interface/ZelmorantMolvix.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/fake/FakePattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// What zm-host printed about a frame after its drawing time: "N rects L,T-R,B ...".
std::string RectsOfFrame(const std::string& output, int frame)
{
    const std::regex line("Frame " + std::to_string(frame) + ": [0-9.]+ ms, ([^\n]*)\n");
    std::smatch match;
    return std::regex_search(output, match, line) ? match[1].str() : "(no frame " + std::to_string(frame) + ")";
}

// The pixels of the picture that are not the fake's pattern, the marks given aside.
int CountWrongPixels(const CPicture& picture, int32_t width, int32_t height, const std::vector<ZMIntRect>& marks)
{
    int wrong = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t expected = FakePatternColour(x, y, width, height);
            for (const ZMIntRect& mark : marks) {
                if (x >= mark.Left && x < mark.Right && y >= mark.Top && y < mark.Bottom)
                    expected = FakeMarkColour(expected);
            }
            if (picture.At(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << picture.At(x, y) << ", not "
                              << expected;
        }
    }
    return wrong;
}

TEST(SampleHostSession, ScriptMessagesReachTheLibraryBeforeTheirFrames)
{
    CFakeInstall fake;
    const std::string script = fake.WriteFile("script.txt", "# keys, clicks and text\n"
                                                            "2 WM_MOUSEMOVE 0 0x00050003\n"
                                                            "2 click 10 -1   # y above the window\n"
                                                            "1 wm_keydown 0x25 0x014B0001\n"
                                                            "\n"
                                                            "3 type Hi\n"
                                                            "3 258 65\n"
                                                            "4 WM_CLOSE\n");
    const CProcessRun run = fake.RunHost({"--menu", "purchase", "--size", "64x48", "--script", script});
    EXPECT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{"Initialize 1001 Bubble Harbour",
                                                    "EnterMenuSession 0 64 48",
                                                    "Message 1 256 0x00000025 0x014b0001",
                                                    "Draw 1 256 4 1 0 0",
                                                    "Message 2 512 0x00000000 0x00050003",
                                                    "Message 2 512 0x00000000 0xffff000a",
                                                    "Message 2 513 0x00000001 0xffff000a",
                                                    "Message 2 514 0x00000000 0xffff000a",
                                                    "Draw 2 256 4 1 0 0",
                                                    "Message 3 258 0x00000048 0x00000001",
                                                    "Message 3 258 0x00000069 0x00000001",
                                                    "Message 3 258 0x00000041 0x00000000",
                                                    "Draw 3 256 4 1 0 0",
                                                    "Message 4 16 0x00000000 0x00000000",
                                                    "Complete",
                                                    "ShutDown"}));
    EXPECT_THAT(run.m_Output, HasSubstr("Menu session: purchase, 64x48, mode 4 (32-bit), pitch 256\n"
                                        "EnterMenuSession: 0\n"
                                        "  WM_KEYDOWN 0x00000025 0x014b0001: taken\n"));
    EXPECT_THAT(run.m_Output, HasSubstr("  WM_CLOSE 0x00000000 0x00000000: not taken\n"));
    EXPECT_THAT(run.m_Output, HasSubstr("Session complete after 4 frames.\nSystem update required: no\nShut down.\n"));
    EXPECT_EQ(RectsOfFrame(run.m_Output, 1), "1 rect 0,0-64,48");
    EXPECT_EQ(RectsOfFrame(run.m_Output, 2), "2 rects 3,5-5,7 10,0-12,1");
    EXPECT_EQ(RectsOfFrame(run.m_Output, 3), "0 rects");
    EXPECT_EQ(RectsOfFrame(run.m_Output, 4), "0 rects");
}

struct CModeCase
{
    const char* m_Name;
    int m_Mode;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Pitch;
};

class SampleHostBufferMode : public ::testing::TestWithParam<CModeCase>
{
};

// Each mode's picture has the pattern everywhere, and the marks of a later frame copied
// in through their update rectangles; the last pixel of the last row shows that every
// row was read at the pitch.
TEST_P(SampleHostBufferMode, PicturesShowThePatternAndTheUpdatedAreas)
{
    const CModeCase& c = GetParam();
    CFakeInstall fake;
    const int32_t w = c.m_Width;
    const int32_t h = c.m_Height;
    const std::string script = fake.WriteFile(
        "script.txt", "2 click 5 7\n2 WM_MOUSEMOVE 0 " + std::to_string(((h - 1) << 16) | (w - 1)) + "\n");
    const CProcessRun run = fake.RunHost({"--menu", "referral", "--size", std::to_string(w) + "x" + std::to_string(h),
                                          "--mode", std::to_string(c.m_Mode), "--script", script, "--frames", "3",
                                          "--png-frames", "1,3", "--png-dir", fake.PngFolder()});
    ASSERT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    EXPECT_THAT(run.m_Output, HasSubstr("pitch " + std::to_string(c.m_Pitch) + "\n"));
    const std::string draw = " " + std::to_string(c.m_Pitch) + " " + std::to_string(c.m_Mode) + " 1 0 0";
    const std::vector<std::string> log = fake.Log();
    EXPECT_TRUE(ContainsInOrder(log, {"Draw 1" + draw, "Draw 2" + draw, "Draw 3" + draw}));
    const bool palette = std::find(log.begin(), log.end(), "SetPalette") < std::find(log.begin(), log.end(),
                                                                                     "EnterMenuSession 1 " +
                                                                                         std::to_string(w) + " " +
                                                                                         std::to_string(h));
    EXPECT_EQ(palette, c.m_Mode == ZM_BUFFER_MODE_8_BIT_PALETTIZED) << "the palette comes before the session";

    const std::string lastMark = std::to_string(w - 1) + "," + std::to_string(h - 1) + "-" + std::to_string(w) +
                                 "," + std::to_string(h);
    EXPECT_EQ(RectsOfFrame(run.m_Output, 2), "2 rects 5,7-7,9 " + lastMark);
    EXPECT_EQ(RectsOfFrame(run.m_Output, 3), "0 rects");

    const CPicture first = ReadPng(fake.PngFolder() + "/referral-frame-0001.png");
    ASSERT_EQ(first.m_Width, w);
    ASSERT_EQ(first.m_Height, h);
    EXPECT_EQ(CountWrongPixels(first, w, h, {}), 0);
    const CPicture third = ReadPng(fake.PngFolder() + "/referral-frame-0003.png");
    ASSERT_EQ(third.m_Width, w);
    EXPECT_EQ(CountWrongPixels(third, w, h, {{5, 7, 7, 9}, {w - 1, h - 1, w, h}}), 0);
    EXPECT_THAT(run.m_Output, HasSubstr("Frame 3 written to " + fake.PngFolder() + "/referral-frame-0003.png\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleHostBufferMode,
    ::testing::Values(CModeCase{"Palettised", ZM_BUFFER_MODE_8_BIT_PALETTIZED, 101, 37, 104},
                      CModeCase{"Rgb555", ZM_BUFFER_MODE_16_BIT_555, 101, 37, 204},
                      CModeCase{"Rgb565", ZM_BUFFER_MODE_16_BIT_565, 101, 37, 204},
                      CModeCase{"Rgb24", ZM_BUFFER_MODE_24_BIT, 101, 37, 320},
                      CModeCase{"Rgb24EvenWidth", ZM_BUFFER_MODE_24_BIT, 64, 48, 208},
                      CModeCase{"Rgb32", ZM_BUFFER_MODE_32_BIT, 101, 37, 404}),
    [](const ::testing::TestParamInfo<CModeCase>& info) { return std::string(info.param.m_Name); });

TEST(SampleHostSession, SaysWhatItDidNotGetTo)
{
    CFakeInstall fake;
    const std::string script = fake.WriteFile("script.txt", "2 WM_MOUSEMOVE\n9 WM_CLOSE\n");
    const CProcessRun run = fake.RunHost({"--menu", "purchase", "--size", "40x30", "--script", script, "--frames", "4",
                                          "--png-frames", "2,6", "--png-dir", fake.PngFolder()});
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_THAT(run.m_Output, HasSubstr("Session still running after 4 frames.\n"
                                        "Script messages not sent: 1 after frame 4.\n"
                                        "Frame 6 was not drawn.\n"));
    EXPECT_TRUE(fs::exists(fake.PngFolder() + "/purchase-frame-0002.png"));
    EXPECT_FALSE(fs::exists(fake.PngFolder() + "/purchase-frame-0006.png"));
    EXPECT_THAT(fake.Log(), Not(::testing::Contains("Complete")));
}

TEST(SampleHostSession, TellsOnlyTheFirstFrameThatTheLastUpdateFailed)
{
    CFakeInstall fake;
    fake.WriteFile("game/Update/Molvix.staged", "not a record");
    const CProcessRun run = fake.RunHost({"--menu", "purchase", "--size", "40x30", "--frames", "2"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_THAT(run.m_Output, HasSubstr("Update not applied: Molvix"));
    EXPECT_TRUE(ContainsInOrder(fake.Log(), {"Draw 1 160 4 1 0 1", "Draw 2 160 4 1 0 0"}));
}

TEST(SampleHostSession, SaysSessionsAreNotAvailableWhenTheLibraryRefusesOne)
{
    CFakeInstall fake;
    const CTestEnvironmentVariable refuse("ZM_FAKE_LIBRARY_REFUSE_SESSIONS", "1");
    const CProcessRun run = fake.RunHost({"--menu", "purchase", "--png-frames", "1", "--png-dir", fake.PngFolder()});
    EXPECT_EQ(run.m_Status, 3) << run.m_Errors;
    EXPECT_THAT(run.m_Output, HasSubstr("Menu session: purchase, 1024x768, mode 4 (32-bit), pitch 4096\n"
                                        "EnterMenuSession: 5\n"
                                        "Menu sessions are not available (last error: No error.)\n"
                                        "System update required: no\n"
                                        "Shut down.\n"));
    EXPECT_THAT(run.m_Output, Not(HasSubstr("Frame ")));
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{"Initialize 1001 Bubble Harbour", "EnterMenuSession 0 1024 768",
                                                    "ShutDown"}));
    EXPECT_FALSE(fs::exists(fake.PngFolder()));
}

struct CCommandLineCase
{
    const char* m_Name;
    std::vector<std::string> m_Options;
    const char* m_Script; // written to script.txt and named by --script when set
    const char* m_Error;
};

class SampleHostCommandLine : public ::testing::TestWithParam<CCommandLineCase>
{
};

TEST_P(SampleHostCommandLine, RefusesBadSessionOptions)
{
    const CCommandLineCase& c = GetParam();
    CFakeInstall fake;
    std::vector<std::string> options = c.m_Options;
    if (c.m_Script) {
        options.push_back("--script");
        options.push_back(fake.WriteFile("script.txt", c.m_Script));
    }
    const CProcessRun run = fake.RunHost(options);
    EXPECT_EQ(run.m_Status, 1);
    EXPECT_THAT(run.m_Errors, HasSubstr(c.m_Error));
    EXPECT_EQ(fake.Log(), std::vector<std::string>{}) << "the library is not loaded";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleHostCommandLine,
    ::testing::Values(
        CCommandLineCase{"UnknownMenu", {"--menu", "options"}, nullptr, "bad value for --menu: options"},
        CCommandLineCase{"ModeOutOfRange", {"--menu", "purchase", "--mode", "5"}, nullptr, "bad value for --mode: 5"},
        CCommandLineCase{"SizeWithoutHeight", {"--menu", "purchase", "--size", "640"}, nullptr, "bad value for --size"},
        CCommandLineCase{"EmptySize", {"--menu", "purchase", "--size", "0x480"}, nullptr, "bad value for --size"},
        CCommandLineCase{"NoFrames", {"--menu", "purchase", "--frames", "0"}, nullptr, "bad value for --frames"},
        CCommandLineCase{"EmptyFrameInList", {"--menu", "purchase", "--png-frames", "1,,3"}, nullptr,
                         "bad value for --png-frames"},
        CCommandLineCase{"SessionOptionWithoutMenu", {"--size", "640x480"}, nullptr, "the session options need --menu"},
        CCommandLineCase{"ScriptOfAnUnknownMessage", {"--menu", "purchase"}, "1 WM_PAINT\n",
                         "script.txt, line 1: unknown message \"WM_PAINT\""},
        CCommandLineCase{"MissingScript", {"--menu", "purchase", "--script", "/nonexistent/script.txt"}, nullptr,
                         "cannot read the script /nonexistent/script.txt"}),
    [](const ::testing::TestParamInfo<CCommandLineCase>& info) { return std::string(info.param.m_Name); });

// Real X input under Xvfb: a pointer move and a click, typed text and a key, then the
// window closed as a window manager closes it. With a slow session start all of it is
// queued before the first frame, the click together with the window's focus event; the
// click's release is handed to the next frame.
class SampleHostWindowInput : public ::testing::TestWithParam<const char*>
{
};

TEST_P(SampleHostWindowInput, TurnsWindowEventsIntoMessagesAndEndsTheSessionOnClose)
{
    if (!ZM_WINDOW_TEST_READY)
        GTEST_SKIP() << "zm-host was built without SDL2 or the X11 headers are missing";
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is missing (scripts/common.sh installs them)";
    CFakeInstall fake;
    const CTestEnvironmentVariable delay("ZM_FAKE_LIBRARY_ENTER_DELAY_MS", GetParam());
    const CProcessRun run =
        fake.Run({"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 800x600x24", "bash", ZM_WINDOW_SESSION_SCRIPT,
                  ZM_X11_CLOSE_PATH, ZM_HOST_PATH, "--install", fake.Install().Game(), "--id", "1001", "--name",
                  "Bubble Harbour", "--menu", "purchase", "--size", "320x240", "--mode", "2", "--window",
                  "--frames", "3000"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    const std::vector<std::string> log = fake.Log();
    std::vector<std::string> messages;
    for (const std::string& line : log) {
        if (line.rfind("Message ", 0) == 0)
            messages.push_back(line.substr(line.find(' ', 8) + 1));
    }
    // (40, 30) is 0x001e0028; H is scan code 0x23 and i 0x17; Left is extended 0x4b.
    EXPECT_TRUE(ContainsInOrder(messages, {"32 0x00000000 0x02000001", "512 0x00000000 0x001e0028",
                                           "513 0x00000001 0x001e0028", "514 0x00000000 0x001e0028",
                                           "256 0x00000048 0x00230001", "258 0x00000048 0x00000001",
                                           "257 0x00000048 0xc0230001", "256 0x00000049 0x00170001",
                                           "258 0x00000069 0x00000001", "256 0x00000025 0x014b0001",
                                           "257 0x00000025 0xc14b0001", "16 0x00000000 0x00000000"}))
        << ::testing::PrintToString(messages);
    // The click's release waits for the frame after its press, so the menu sees the press.
    int pressFrame = 0;
    int releaseFrame = 0;
    for (const std::string& line : log) {
        int frame = 0;
        unsigned id = 0;
        if (std::sscanf(line.c_str(), "Message %d %u", &frame, &id) == 2 && (id == 513 || id == 514))
            (id == 513 ? pressFrame : releaseFrame) = frame;
    }
    EXPECT_GT(releaseFrame, pressFrame) << ::testing::PrintToString(log);
    EXPECT_GT(pressFrame, 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "16 0x00000000 0x00000000") << "closing is the last thing";
    EXPECT_TRUE(ContainsInOrder(log, {"Complete", "ShutDown"}));
    EXPECT_THAT(run.m_Output, ::testing::ContainsRegex("Session complete after [0-9]+ frames\\."));
}

INSTANTIATE_TEST_SUITE_P(SessionStart, SampleHostWindowInput, ::testing::Values("0", "1500"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "0" ? std::string("Quick") : std::string("Slow");
                         });

// The same under Xvfb with the real library over the sample data: the menu takes the
// window's events and the close ends the session. The session may start while the text
// is typed, so the text needs no Shift that a late start would lend the click.
TEST(SampleHostWindow, RunsARealPurchaseSessionToItsClose)
{
    if (!ZM_WINDOW_TEST_READY)
        GTEST_SKIP() << "zm-host was built without SDL2 or the X11 headers are missing";
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is missing (scripts/common.sh installs them)";
    CTestInstall install;
    install.AddSampleData();
    const CProcessRun run =
        install.Run({"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 800x600x24", "bash", ZM_WINDOW_SESSION_SCRIPT,
                     "--text", "hi", ZM_X11_CLOSE_PATH, ZM_HOST_PATH, "--install", install.Game(), "--id", "1001",
                     "--name", "Bubble Harbour", "--menu", "purchase", "--size", "640x480", "--mode", "4", "--window",
                     "--verbose",
                     "--frames", "3000"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    EXPECT_THAT(run.m_Output, ::testing::HasSubstr("EnterMenuSession: 0\n"));
    EXPECT_THAT(run.m_Output, ::testing::HasSubstr("  WM_LBUTTONDOWN 0x00000001 0x001e0028: taken\n"));
    EXPECT_THAT(run.m_Output, ::testing::HasSubstr("  WM_CLOSE 0x00000000 0x00000000: not taken\n"));
    EXPECT_THAT(run.m_Output, ::testing::ContainsRegex("Session complete after [0-9]+ frames\\."));
    EXPECT_EQ(run.m_DebugOutput, "");
}

} // namespace
