// Menu sessions as a game runs them: the probe loads the built library with dlopen,
// enters sessions over the sample install's archives and draws them into buffers of
// every mode, each case in a process of its own.
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/support/SignedRelease.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The rectangle count of an "allrects=" line.
int RectCount(const std::string& line) { return std::atoi(line.c_str() + std::string("allrects=").size()); }

unsigned Channel(unsigned rgb, int shift) { return (rgb >> shift) & 0xff; }

std::string Pitch(int value) { return std::to_string(value); }

// The loose layout of an empty full-screen page, which paints no frame: nothing but the
// pointer draws.
const char kEmptyLayout[] = "CForm\r\n{\r\n\tFields=Array\r\n\t{\r\n\t\tItem Count=1\r\n"
                            "\t\tField=CFormFrameControl\r\n\t\t{\r\n\t\t\tControl Name=Empty\r\n"
                            "\t\t\tFull Screen=1\r\n\t\t}\r\n\t}\r\n}\r\n";

class MenuSession : public ::testing::Test
{
protected:
    MenuSession() { m_Install.AddSampleData(); }

    CProcessRun Run(const std::vector<std::string>& commands) const
    {
        return m_Install.RunProbe(Concat({kSessionInit, commands, {"shutdown"}}));
    }

    CTestInstall m_Install;
};

// ---------------------------------------------------------------------------
// Frames in every buffer mode

struct CModeCase
{
    const char* m_Name;
    int m_Mode;
    int m_Width;
    int m_Height;
    int m_Pitch;
};

class SessionFrames : public MenuSession, public ::testing::WithParamInterface<CModeCase>
{
};

// Ten frames, a full one first, then minimal ones with the pointer coming in, a click
// and a key; every frame stays inside the buffer and reports rectangles inside it (the
// pointer's coming in at least; a frame that shows nothing new reports none); the close
// message ends the session, whose next frame reports nothing.
TEST_P(SessionFrames, StayInsideTheBufferAndEndOnClose)
{
    const CModeCase& c = GetParam();
    const std::string mode = std::to_string(c.m_Mode);
    std::vector<std::string> commands = {"palette-cube", "enter", "0", std::to_string(c.m_Width),
                                         std::to_string(c.m_Height), "buffer", std::to_string(c.m_Width),
                                         std::to_string(c.m_Height), Pitch(c.m_Pitch), "frame", mode, "0", "allrects"};
    const std::vector<std::vector<std::string>> messages = {
        {"message", "512", "0", "0x00c80190"}, {"message", "513", "1", "0x00c80190"},
        {"message", "514", "0", "0x00c80190"}, {"message", "256", "37", "0x014b0001"},
        {"message", "258", "65", "0x001e0001"}, {"message", "257", "37", "0xc14b0001"}};
    for (int frame = 1; frame < 10; ++frame) {
        if (frame <= int(messages.size()))
            commands.insert(commands.end(), messages[size_t(frame - 1)].begin(), messages[size_t(frame - 1)].end());
        commands.insert(commands.end(), {"frame", mode, "1", "allrects"});
    }
    commands.insert(commands.end(), {"complete", "message", "16", "0", "0", "frame", mode, "1", "allrects", "complete"});
    const CProcessRun run = Run(commands);
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_DebugOutput, "");
    EXPECT_NE(run.m_Output.find("enter=0\n"), std::string::npos) << run.m_Output;
    const std::vector<std::string> frames = LinesStartingWith(run.m_Output, "frame ");
    ASSERT_EQ(frames.size(), 11u) << run.m_Output;
    for (const std::string& line : frames)
        EXPECT_EQ(line, "frame guard=ok");
    const std::vector<std::string> rects = LinesStartingWith(run.m_Output, "allrects=");
    ASSERT_EQ(rects.size(), 11u);
    EXPECT_EQ(rects.front(), "allrects=1 inside=1 0,0," + std::to_string(c.m_Width) + "," + std::to_string(c.m_Height));
    EXPECT_GT(RectCount(rects[1]), 0) << "the pointer comes in: " << rects[1];
    for (size_t i = 1; i + 1 < rects.size(); ++i)
        EXPECT_NE(rects[i].find(" inside=1"), std::string::npos) << rects[i];
    EXPECT_EQ(rects.back(), "allrects=0 inside=1");
    EXPECT_EQ(LinesStartingWith(run.m_Output, "complete="), (std::vector<std::string>{"complete=0", "complete=1"}));
    EXPECT_NE(run.m_Output.find("message=0\nframe"), std::string::npos) << "WM_CLOSE is not taken in debug mode 0";
}

INSTANTIATE_TEST_SUITE_P(Table, SessionFrames,
                         ::testing::Values(CModeCase{"Palettised", 0, 1024, 768, 1024},
                                           CModeCase{"Rgb555", 1, 1024, 768, 2048},
                                           CModeCase{"Rgb565", 2, 1280, 720, 2560},
                                           CModeCase{"Rgb24", 3, 1024, 768, 3072},
                                           CModeCase{"Rgb24PaddedRows", 3, 1366, 768, 4100},
                                           CModeCase{"Rgb32", 4, 800, 600, 3200},
                                           CModeCase{"Rgb32WideRows", 4, 1920, 1080, 7696}),
                         [](const ::testing::TestParamInfo<CModeCase>& info) { return std::string(info.param.m_Name); });

// A pitch that is no whole number of pixels gives the same pixels as a tight one, and
// the bytes past the menu's width in each row stay the game's, also through a full
// draw's clear. The page is empty, so no animation makes two runs differ.
TEST_F(MenuSession, PaddedRowsHoldTheSamePixelsAsTightOnes)
{
    m_Install.WriteFile("game/Molvix/ZMPurchasingLayout.guiform.txt", kEmptyLayout);
    struct CPaddedCase
    {
        int m_Mode;
        int m_Padding;
    };
    for (const CPaddedCase c : {CPaddedCase{3, 4}, CPaddedCase{3, 1}, CPaddedCase{2, 1}, CPaddedCase{1, 3},
                                CPaddedCase{4, 2}, CPaddedCase{0, 5}}) {
        SCOPED_TRACE("mode " + std::to_string(c.m_Mode) + ", padding " + std::to_string(c.m_Padding));
        const int bytes = c.m_Mode == 0 ? 1 : c.m_Mode == 3 ? 3 : c.m_Mode == 4 ? 4 : 2;
        const std::string mode = std::to_string(c.m_Mode);
        const auto hashAt = [&](int pitch) {
            const CProcessRun run =
                Run({"palette-cube", "enter", "0", "1366", "768", "buffer", "1366", "768", Pitch(pitch), "frame", mode,
                     "0", "message", "512", "0", "0x01000200", "frame", mode, "1", "frame", mode, "1", "rects", "hash", mode,
                     "frame", mode, "0", "padding", mode});
            EXPECT_EQ(run.m_DebugOutput, "");
            EXPECT_EQ(LinesStartingWith(run.m_Output, "padding="), std::vector<std::string>{"padding=kept"});
            return LinesStartingWith(run.m_Output, "hash=");
        };
        const std::vector<std::string> tight = hashAt(1366 * bytes);
        ASSERT_EQ(tight.size(), 1u);
        EXPECT_EQ(hashAt(1366 * bytes + c.m_Padding), tight);
    }
}

// ---------------------------------------------------------------------------
// Geometry

struct CGeometryCase
{
    const char* m_Name;
    int m_Width;
    int m_Height;
    // The menu's area in the buffer.
    int m_Left;
    int m_Top;
    int m_Right;
    int m_Bottom;
};

class Geometry : public MenuSession, public ::testing::WithParamInterface<CGeometryCase>
{
};

// The scaled menu starts at the offsets and the first frame clears everything around it
// (the buffer starts filled with 0xAB bytes).
TEST_P(Geometry, PlacesTheScaledMenuAndClearsTheLetterbox)
{
    const CGeometryCase& c = GetParam();
    const int midX = (c.m_Left + c.m_Right) / 2;
    const int midY = (c.m_Top + c.m_Bottom) / 2;
    struct CPoint
    {
        int x, y;
        bool inMenu;
    };
    std::vector<CPoint> points = {{c.m_Left, midY, true},      {c.m_Right - 1, midY, true},
                                  {midX, c.m_Top, true},       {midX, c.m_Bottom - 1, true}};
    if (c.m_Left > 0)
        points.insert(points.end(), {{c.m_Left - 1, midY, false}, {c.m_Right, midY, false}, {0, 0, false}});
    if (c.m_Top > 0)
        points.insert(points.end(), {{midX, c.m_Top - 1, false}, {midX, c.m_Bottom, false}, {0, 0, false}});
    std::vector<std::string> commands = {"enter", "0", std::to_string(c.m_Width), std::to_string(c.m_Height),
                                         "buffer", std::to_string(c.m_Width), std::to_string(c.m_Height),
                                         Pitch(c.m_Width * 4), "frame", "4", "1"};
    for (const CPoint& p : points)
        commands.insert(commands.end(), {"rgb", "4", std::to_string(p.x), std::to_string(p.y)});
    const CProcessRun run = Run(commands);
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    const std::vector<std::string> pixels = LinesStartingWith(run.m_Output, "rgb=");
    ASSERT_EQ(pixels.size(), points.size()) << run.m_Output;
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("pixel " + std::to_string(points[i].x) + ", " + std::to_string(points[i].y));
        if (points[i].inMenu)
            EXPECT_NE(pixels[i], "rgb=000000") << "the menu's background";
        else
            EXPECT_EQ(pixels[i], "rgb=000000") << "the letterbox";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Geometry,
                         ::testing::Values(
                             // 4:3 lies just below the float nearest 4/3: the width decides.
                             CGeometryCase{"At800x600TheWidthDecides", 800, 600, 0, 0, 800, 600},
                             CGeometryCase{"At1280x720TheHeightDecides", 1280, 720, 160, 0, 1120, 720},
                             CGeometryCase{"At1024x1024TheMenuIsCentredDown", 1024, 1024, 0, 128, 1024, 896},
                             CGeometryCase{"At1920x1080TheMenuIsCentredAcross", 1920, 1080, 240, 0, 1680, 1080},
                             CGeometryCase{"At640x480TheMenuFillsTheBuffer", 640, 480, 0, 0, 640, 480}),
                         [](const ::testing::TestParamInfo<CGeometryCase>& info) {
                             return std::string(info.param.m_Name);
                         });

// A full frame writes every pixel of the game's menu area whatever the buffer held (the
// menu's pixels where the menu lies, zero in the letterbox) and no byte of a row's
// padding: the same frame drawn full over three other pictures comes out the same,
// black in the corners. The clock stands still and the pointer is away, so that
// nothing moves between the frames.
struct CFullFrameCase
{
    int m_Mode;
    int m_Width;
    int m_Height;
    int m_Padding;
};

class FullFrames : public MenuSession, public ::testing::WithParamInterface<CFullFrameCase>
{
};

TEST_P(FullFrames, WriteEveryPixelOfTheMenuAreaAndNoPadding)
{
    const CFullFrameCase& c = GetParam();
    const int bytes = c.m_Mode == 0 ? 1 : c.m_Mode == 3 ? 3 : c.m_Mode == 4 ? 4 : 2;
    const std::string mode = std::to_string(c.m_Mode);
    const std::string width = std::to_string(c.m_Width);
    const std::string height = std::to_string(c.m_Height);
    for (const char* menu : {"0", "1"}) {
        SCOPED_TRACE(std::string("menu ") + menu);
        std::vector<std::string> commands = {"clock-step", "0", "palette-cube", "enter", menu, width, height,
                                             "message", "512", "0", "0xf8300064", "buffer", width, height,
                                             Pitch(c.m_Width * bytes + c.m_Padding), "frame", mode, "0"};
        for (const char* byte : {"0", "90", "255"})
            commands.insert(commands.end(), {"fill", mode, byte, "frame", mode, "0", "hash", mode});
        // A minimal frame and its rectangles last, as the library asks of a game.
        commands.insert(commands.end(), {"padding", mode, "rgb", mode, "0", "0", "rgb", mode,
                                         std::to_string(c.m_Width - 1), std::to_string(c.m_Height - 1), "frame",
                                         mode, "1", "rects"});
        const CProcessRun run = Run(commands);
        ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
        EXPECT_EQ(run.m_DebugOutput, "");
        const std::vector<std::string> hashes = LinesStartingWith(run.m_Output, "hash=");
        ASSERT_EQ(hashes.size(), 3u) << run.m_Output;
        EXPECT_EQ(hashes[1], hashes[0]);
        EXPECT_EQ(hashes[2], hashes[0]);
        EXPECT_EQ(LinesStartingWith(run.m_Output, "padding="), std::vector<std::string>{"padding=kept"});
        if (c.m_Width * 3 != c.m_Height * 4) {
            EXPECT_EQ(LinesStartingWith(run.m_Output, "rgb="), (std::vector<std::string>{"rgb=000000", "rgb=000000"}))
                << "the letterbox";
        }
    }
}

std::vector<CFullFrameCase> FullFrameCases()
{
    std::vector<CFullFrameCase> cases;
    for (int mode = 0; mode <= 4; ++mode)
        for (const CFullFrameCase size : {CFullFrameCase{0, 1280, 720, 0}, CFullFrameCase{0, 1024, 1024, 3},
                                          CFullFrameCase{0, 800, 600, 0}, CFullFrameCase{0, 1366, 768, 5}})
            cases.push_back({mode, size.m_Width, size.m_Height, size.m_Padding});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, FullFrames, ::testing::ValuesIn(FullFrameCases()),
                         [](const ::testing::TestParamInfo<CFullFrameCase>& info) {
                             const CFullFrameCase& c = info.param;
                             return "Mode" + std::to_string(c.m_Mode) + "At" + std::to_string(c.m_Width) + "x" +
                                    std::to_string(c.m_Height) + "Padded" + std::to_string(c.m_Padding);
                         });

// ---------------------------------------------------------------------------
// Minimal drawing

// With the pointer outside the window nothing changes after the first frame; the
// pointer coming in reports only the cells of the pointer, moved by the menu's offset.
TEST_F(MenuSession, AnUnchangedFrameReportsNothingAndAChangeOnlyItsCells)
{
    m_Install.WriteFile("game/Molvix/ZMPurchasingLayout.guiform.txt", kEmptyLayout);
    const CProcessRun run =
        Run({"enter", "0", "1280", "720", "buffer", "1280", "720", "5120", "message", "512", "0", "0xffff0000",
             "frame", "4", "1", "allrects", "frame", "4", "1", "allrects", "frame", "4", "1", "allrects", "message",
             "512", "0", "0x012c0258", "frame", "4", "1", "allrects"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    const std::vector<std::string> rects = LinesStartingWith(run.m_Output, "allrects=");
    ASSERT_EQ(rects.size(), 4u) << run.m_Output;
    EXPECT_EQ(rects[0], "allrects=1 inside=1 0,0,1280,720") << "the first frame is full";
    EXPECT_EQ(rects[1], "allrects=0 inside=1") << "the second frame draws what the first did";
    EXPECT_EQ(rects[2], "allrects=0 inside=1");
    // The arrow is 20 x 26 pixels with its hot spot at (1, 1), drawn at the menu's scale
    // of 0.9375: 19 x 24 with its hot spot still at (1, 1). At (600, 300) it covers
    // 599..618 x 299..323, in cells of the menu that start at x = 160.
    EXPECT_EQ(rects[3], "allrects=2 inside=1 599,299,618,320 599,320,618,323");
}

// ---------------------------------------------------------------------------
// Pixel formats

// The menu's background at one point through each mode matches its 32-bit form: the
// 16-bit modes exactly in the bits they keep, the palette by its nearest entry. The
// page is empty, so nothing animated passes over the point.
TEST_F(MenuSession, AColourLandsAsTheSamePixelInEveryMode)
{
    m_Install.WriteFile("game/Molvix/ZMPurchasingLayout.guiform.txt", kEmptyLayout);
    std::vector<std::string> commands = {"palette-cube", "enter", "0", "1024", "768", "buffer", "1024", "768", "4096"};
    for (const char* mode : {"4", "3", "2", "1", "0"})
        commands.insert(commands.end(), {"frame", mode, "0", "rgb", mode, "512", "700"});
    const CProcessRun run = Run(commands);
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    const std::vector<std::string> pixels = LinesStartingWith(run.m_Output, "rgb=");
    ASSERT_EQ(pixels.size(), 5u) << run.m_Output;
    std::vector<unsigned> rgb;
    for (const std::string& line : pixels)
        rgb.push_back(unsigned(std::stoul(line.substr(4), nullptr, 16)));
    const unsigned full = rgb[0];
    ASSERT_NE(full, 0u);
    EXPECT_EQ(rgb[1], full) << "24-bit";
    EXPECT_EQ(rgb[2], full) << "5-6-5: the back buffer's own format";
    EXPECT_EQ(Channel(rgb[3], 16), Channel(full, 16)) << "5-5-5 red";
    EXPECT_EQ(Channel(rgb[3], 0), Channel(full, 0)) << "5-5-5 blue";
    EXPECT_EQ(Channel(rgb[3], 8) >> 3, Channel(full, 8) >> 3) << "5-5-5 green, one bit fewer";
    for (int shift : {16, 8, 0})
        EXPECT_LE(std::abs(int(Channel(rgb[4], shift)) - int(Channel(full, shift))), 26)
            << "palette entry within half a cube step, channel at bit " << shift;
}

// ---------------------------------------------------------------------------
// Usage errors of a session

struct CSessionUsageCase
{
    const char* m_Name;
    std::vector<std::string> m_Commands; // after initialisation, entering 640 x 480
    const char* m_Output;
    std::vector<std::string> m_UsageErrors;
};

class SessionUsageErrors : public MenuSession, public ::testing::WithParamInterface<CSessionUsageCase>
{
};

TEST_P(SessionUsageErrors, AreReportedAndNothingIsWrittenOutsideTheBuffer)
{
    const CSessionUsageCase& c = GetParam();
    const CProcessRun run = Run(Concat({{"enter", "0", "640", "480", "buffer", "640", "480", "2560"}, c.m_Commands}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "init=0\nenter=0\nbuffer\n" + std::string(c.m_Output) + "shutdown\n");
    std::string expected;
    for (const std::string& message : c.m_UsageErrors)
        expected += UsageLine(message);
    EXPECT_EQ(run.m_DebugOutput, expected);
    EXPECT_EQ(run.m_Errors, "");
}

const char kBadPitch[] = "ZM_DrawNextFrameIntoBuffer: Invalid 'DestinationPitchInBytes' parameter.";

INSTANTIATE_TEST_SUITE_P(
    Table, SessionUsageErrors,
    ::testing::Values(
        CSessionUsageCase{"EnteringWhileASessionRuns",
                          {"enter", "0", "640", "480", "frame", "4", "1", "allrects"},
                          "enter=5\nframe guard=ok\nallrects=1 inside=1 0,0,640,480\n",
                          {"ZM_EnterMenuSession: A menu session is already running. Call "
                           "ZM_IsTheMenuSessionComplete until it returns true before entering another."}},
        CSessionUsageCase{"APitchOfZero",
                          {"frame-pitch", "4", "1", "0", "allrects"},
                          "frame guard=ok\nallrects=0 inside=1\n",
                          {kBadPitch}},
        CSessionUsageCase{"ANegativePitch",
                          {"frame-pitch", "4", "1", "-2560", "rects"},
                          "frame guard=ok\nrects=0\n",
                          {kBadPitch}},
        CSessionUsageCase{"APitchNarrowerThanTheRows",
                          {"frame-pitch", "4", "1", "2559", "frame-pitch", "3", "1", "1919", "rects"},
                          "frame guard=ok\nframe guard=ok\nrects=0\n",
                          {kBadPitch, kBadPitch}},
        CSessionUsageCase{"APaletteModeWithoutAPalette",
                          {"frame", "0", "1", "allrects", "palette-cube", "frame", "0", "1", "allrects"},
                          "frame guard=ok\nallrects=0 inside=1\npalette\nframe guard=ok\nallrects=1 inside=1 "
                          "0,0,640,480\n",
                          {"ZM_DrawNextFrameIntoBuffer: Must call ZM_SetPalette before drawing into an 8-bit "
                           "buffer."}},
        CSessionUsageCase{"ANullBufferInASession",
                          {"draw-null", "4", "1", "rects"},
                          "draw\nrects=0\n",
                          // The probe's null buffer comes with a pitch of 256 bytes.
                          {"ZM_DrawNextFrameIntoBuffer: Invalid 'pDestinationBuffer' parameter.", kBadPitch}},
        CSessionUsageCase{"ARectangleIndexPastTheList",
                          {"frame", "4", "1", "rects", "rect", "1", "rect", "-1", "rect", "0"},
                          "frame guard=ok\nrects=1\nrect=0,0,0,0\nrect=0,0,0,0\nrect=0,0,640,480\n",
                          {"ZM_GetUpdateRect: Invalid 'Index' parameter.",
                           "ZM_GetUpdateRect: Invalid 'Index' parameter."}},
        CSessionUsageCase{"AnUnknownModeCopiesNothing",
                          {"frame-pitch", "7", "1", "2560", "rects"},
                          "frame guard=ok\nrects=1\n",
                          {"ZM_DrawNextFrameIntoBuffer: Invalid 'BufferMode' parameter."}}),
    [](const ::testing::TestParamInfo<CSessionUsageCase>& info) { return std::string(info.param.m_Name); });

// ---------------------------------------------------------------------------
// Layouts at their extremes

// A loose purchase layout of one full-screen page holding the controls (each the
// lines of its block).
std::string LayoutOf(const std::vector<std::vector<std::string>>& controls)
{
    std::string text = "CForm\r\n{\r\nFields=Array\r\n{\r\nItem Count=1\r\nField=CFormFrameControl\r\n{\r\n"
                       "Control Name=Page\r\nFull Screen=1\r\nChild Controls=Array\r\n{\r\nItem Count=";
    text += std::to_string(controls.size()) + "\r\n";
    for (const std::vector<std::string>& control : controls) {
        text += "Child Control=" + control.front() + "\r\n{\r\n";
        for (size_t i = 1; i < control.size(); ++i)
            text += control[i] + "\r\n";
        text += "}\r\n";
    }
    return text + "}\r\n}\r\n}\r\n}\r\n";
}

struct CExtremeLayoutCase
{
    const char* m_Name;
    std::vector<std::vector<std::string>> m_Controls;
    // A point of the menu and its colour there, or null.
    const char* m_Point;
    const char* m_Colour;
};

class ExtremeLayouts : public MenuSession, public ::testing::WithParamInterface<CExtremeLayoutCase>
{
};

// The session enters, draws full and minimal frames and ends at the close message; the
// sanitizer build runs the same through its library.
TEST_P(ExtremeLayouts, EnterDrawAndClose)
{
    const CExtremeLayoutCase& c = GetParam();
    m_Install.WriteFile("game/Molvix/ZMPurchasingLayout.guiform.txt", LayoutOf(c.m_Controls));
    std::vector<std::string> commands = {"enter", "0", "1024", "768", "buffer", "1024", "768", "4096", "frame", "4",
                                         "0", "allrects", "frame", "4", "1", "frame", "4", "0"};
    if (c.m_Point) {
        std::istringstream point(c.m_Point);
        std::string x, y;
        point >> x >> y;
        commands.insert(commands.end(), {"rgb", "4", x, y});
    }
    commands.insert(commands.end(), {"message", "16", "0", "0", "frame", "4", "1", "complete"});
    const CProcessRun run = Run(commands);
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_DebugOutput, "");
    EXPECT_EQ(LinesStartingWith(run.m_Output, "enter="), std::vector<std::string>{"enter=0"});
    EXPECT_EQ(LinesStartingWith(run.m_Output, "frame "), std::vector<std::string>(4, "frame guard=ok"));
    EXPECT_EQ(LinesStartingWith(run.m_Output, "allrects="), std::vector<std::string>{"allrects=1 inside=1 0,0,1024,768"});
    EXPECT_EQ(LinesStartingWith(run.m_Output, "complete="), std::vector<std::string>{"complete=1"});
    if (c.m_Colour) {
        EXPECT_EQ(LinesStartingWith(run.m_Output, "rgb="), std::vector<std::string>{std::string("rgb=") + c.m_Colour});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtremeLayouts,
    ::testing::Values(
        // No stretched copy of 60000 x 60000 pixels is made: the pictures show as they
        // are ("!None" is one black pixel).
        CExtremeLayoutCase{"HugeScaledPictures",
                           {{"CFormImageButtonControl", "Control Name=Buy", "Control Position=100,100",
                             "Default Image Name=Skins/Plain/Button", "Scaled Width=60000", "Scaled Height=60000"},
                            {"CFormPictureControl", "Control Name=Dot", "Control Position=300,100",
                             "Image File Name=!None", "Scaled Width=60000", "Scaled Height=60000"}},
                           "300 100",
                           "000000"},
        CExtremeLayoutCase{"ControlsAtTheEndsOfTheRange",
                           {{"CFormStaticControl", "Control Name=Left", "Control Position=-2147483648,-2147483648",
                             "Position Method=Position Center", "Text=Far left"},
                            {"CFormStaticControl", "Control Name=Right", "Control Position=2147483647,2147483647",
                             "Position Method=Position Top Right", "Text=Far right"},
                            {"CFormImageButtonControl", "Control Name=Nowhere", "Control Position=2147483647,-2147483648",
                             "Button Text=Nowhere"}},
                           nullptr,
                           nullptr},
        // A picture whose image and master are both gone shows "!None", stretched.
        CExtremeLayoutCase{"AMissingPictureShowsNone",
                           {{"CFormPictureControl", "Control Name=Gone", "Control Position=100,100",
                             "Image File Name=Pictures/Nothing Here", "Scaled Width=40", "Scaled Height=40"}},
                           "120 120",
                           "000000"}),
    [](const ::testing::TestParamInfo<CExtremeLayoutCase>& info) { return std::string(info.param.m_Name); });

// The pictures of an image button are the layout's own: one missing is the fatal
// not-found report, not the placeholder.
TEST_F(MenuSession, AnImageButtonsMissingPictureIsTheNotFoundReport)
{
    m_Install.WriteFile("game/Molvix/ZMPurchasingLayout.guiform.txt",
                        LayoutOf({{"CFormImageButtonControl", "Control Name=Buy", "Default Image Name=Pictures/Nothing Here"}}));
    const CProcessRun run = Run({"enter", "0", "1024", "768", "buffer", "1024", "768", "4096", "frame", "4", "0"});
    EXPECT_EQ(run.m_Status, 255);
    EXPECT_NE(run.m_Errors.find("[Fatal Not Found Error]\n"), std::string::npos) << run.m_Errors;
    EXPECT_NE(run.m_Errors.find("The item we are looking for is \"Pictures/Nothing Here\""), std::string::npos)
        << run.m_Errors;
}

// ---------------------------------------------------------------------------
// Lifetime

// A shut-down in the middle of a session ends it and closes its window; the next
// initialisation enters sessions again, of the same size and of another.
TEST_F(MenuSession, ShuttingDownEndsARunningSessionCleanly)
{
    const CProcessRun run = m_Install.RunProbe(
        Concat({kSessionInit,
                {"enter", "0", "640", "480", "buffer", "800", "600", "3200", "frame", "4", "1", "message", "512", "0",
                 "0x00640064", "frame", "4", "1", "rects", "shutdown"},
                kSessionInit,
                {"enter", "0", "640", "480", "frame", "4", "1", "rects", "message", "16", "0", "0", "complete", "enter",
                 "0", "800", "600", "frame", "4", "1", "rects", "shutdown", "complete"}}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    std::string output;
    for (const std::string& line : Lines(run.m_Output))
        output += (line.compare(0, 6, "rects=") == 0 && line != "rects=1" ? "rects=N" : line) + "\n";
    EXPECT_EQ(output, "init=0\nenter=0\nbuffer\nframe guard=ok\nmessage=1\nframe guard=ok\nrects=N\nshutdown\n"
                      "init=0\nenter=0\nframe guard=ok\nrects=1\nmessage=0\ncomplete=1\nenter=0\nframe guard=ok\n"
                      "rects=1\nshutdown\ncomplete=1\n");
    EXPECT_EQ(run.m_DebugOutput,
              UsageLine("ZM_IsTheMenuSessionComplete: Must call ZM_Initialize before calling this function."));
}

// ---------------------------------------------------------------------------
// The sample host on the sample install

class SampleHost : public MenuSession, public ::testing::WithParamInterface<int>
{
};

// The sending page's post control says once that the order goes to the local order
// server in the clear.
const char kInsecurePostWarning[] = "CFormWebPostFormControl \"OrderPoster\": \"Send Securely\" is 0, so the order "
                                    "form goes to \"127.0.0.1\" without encryption.";

// zm-host plays the purchase script in each mode, as the main job does in mode 4, and
// writes frames 1 and 60 under test-pictures/session/. Without its order server the
// order cannot be sent, and the session still runs to its close.
TEST_P(SampleHost, PlaysThePurchaseScriptToItsClose)
{
    const std::string mode = std::to_string(GetParam());
    const std::string pictures = std::string(ZM_BINARY_DIR) + "/test-pictures/session/mode-" + mode;
    std::error_code error;
    std::filesystem::create_directories(pictures, error);
    const CProcessRun run = m_Install.Run(
        {ZM_HOST_PATH, "--install", m_Install.Game(), "--id", "1001", "--name", "Bubble Harbour", "--channel", "7",
         "--price", "19.95", "--menu", "purchase", "--size", "1024x768", "--mode", mode, "--script",
         std::string(ZM_SOURCE_DIR) + "/sample/scripts/purchase.txt", "--frames", "95", "--png-frames", "1,60",
         "--png-dir", pictures});
    ASSERT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    EXPECT_NE(run.m_Output.find("EnterMenuSession: 0\n"), std::string::npos) << run.m_Output;
    EXPECT_NE(run.m_Output.find("Session complete after 90 frames."), std::string::npos) << run.m_Output;
    EXPECT_NE(run.m_Output.find("Frame 90: "), std::string::npos);
    const std::vector<std::string> last = LinesStartingWith(run.m_Output, "Frame 90: ");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_NE(last[0].find(" 0 rects"), std::string::npos) << last[0];
    EXPECT_EQ(run.m_DebugOutput, kInsecurePostWarning);
    EXPECT_TRUE(std::filesystem::exists(pictures + "/purchase-frame-0060.png"));
}

INSTANTIATE_TEST_SUITE_P(EveryMode, SampleHost, ::testing::Range(0, 5));

// Holds 127.0.0.1:port on the machine's own network while it lives, unless another
// program holds it already.
class CHeldPort
{
public:
    explicit CHeldPort(uint16_t port) : m_Socket(socket(AF_INET, SOCK_STREAM, 0)), m_Port(port)
    {
        const sockaddr_in address = Loopback(port);
        if (bind(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(m_Socket, 1) != 0) {
            close(m_Socket);
            m_Socket = -1;
        }
    }
    ~CHeldPort()
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }
    CHeldPort(const CHeldPort&) = delete;
    CHeldPort& operator=(const CHeldPort&) = delete;

    // Whether nothing more can listen on the port.
    bool Taken() const
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(m_Port);
        const bool taken = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
        close(probe);
        return taken;
    }

private:
    static sockaddr_in Loopback(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    int m_Socket;
    uint16_t m_Port;
};

const char kPrivateNetwork[] = ZM_SOURCE_DIR "/scripts/private-network.sh";

// The main job's purchase: zm-host with its order server on the port of the sample
// layout and the HTTP module beside the library plays the purchase script in a network
// of its own, as the main job runs it, while that port is taken on the machine's; the
// order reaches the server, which accepts it, and the session runs to its close. The
// sending page is frame 57, the thank-you page frame 70 (test-pictures/session/order/).
TEST_F(MenuSession, TheSampleHostsOrderServerReceivesThePurchaseScriptsOrder)
{
    const CHeldPort held(47120);
    ASSERT_TRUE(held.Taken());
    if (m_Install.Run({kPrivateNetwork, "true"}).m_Status == 125)
        GTEST_SKIP() << "this machine allows no private network namespace";
    const std::string pictures = std::string(ZM_BINARY_DIR) + "/test-pictures/session/order";
    std::error_code error;
    std::filesystem::create_directories(pictures, error);
    m_Install.AddHttpModule();
    CProcessRun run;
    {
        // Without the test locales: under LOCPATH the C library keeps a block once the
        // HTTP module is loaded, a leak of its own that the sanitizer reports.
        const CTestEnvironmentVariable noLocales("LOCPATH", nullptr);
        run = m_Install.Run(
            {kPrivateNetwork, ZM_HOST_PATH, "--install", m_Install.Game(), "--id", "1001", "--name", "Bubble Harbour",
             "--channel", "7", "--price", "19.95", "--order-server", "47120", "--menu", "purchase", "--size",
             "1024x768", "--mode", "4", "--script", std::string(ZM_SOURCE_DIR) + "/sample/scripts/purchase.txt",
             "--frames", "90", "--png-frames", "57,70", "--png-dir", pictures});
    }
    ASSERT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    EXPECT_NE(run.m_Output.find("Order server: http://127.0.0.1:47120/\n"), std::string::npos) << run.m_Output;
    EXPECT_NE(run.m_Output.find("Session complete after 90 frames."), std::string::npos) << run.m_Output;
    EXPECT_EQ(LinesStartingWith(run.m_Output, "Orders received: "), std::vector<std::string>{"Orders received: 1"});
    EXPECT_EQ(run.m_DebugOutput, kInsecurePostWarning);
    EXPECT_TRUE(std::filesystem::exists(pictures + "/purchase-frame-0057.png"));
    EXPECT_TRUE(std::filesystem::exists(pictures + "/purchase-frame-0070.png"));
}

// zm-host plays the referral script: the game list, a filter, the game page from the
// "More Info" button and from the picture of a row (each destroys the list page from
// inside the row's click), back to the list and the front page, and "Back to the
// Game", which ends the session. Frames 1, 30, 50 and 62 go to
// test-pictures/session/referral/.
TEST_F(MenuSession, TheSampleHostPlaysTheReferralScriptUntilItReturnsToTheGame)
{
    const std::string pictures = std::string(ZM_BINARY_DIR) + "/test-pictures/session/referral";
    std::error_code error;
    std::filesystem::create_directories(pictures, error);
    const CProcessRun run = m_Install.Run(
        {ZM_HOST_PATH, "--install", m_Install.Game(), "--id", "1001", "--name", "Bubble Harbour", "--channel", "7",
         "--price", "19.95", "--menu", "referral", "--size", "1024x768", "--mode", "4", "--script",
         std::string(ZM_SOURCE_DIR) + "/sample/scripts/referral.txt", "--frames", "95", "--png-frames", "1,30,50,62",
         "--png-dir", pictures});
    ASSERT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    EXPECT_NE(run.m_Output.find("EnterMenuSession: 0\n"), std::string::npos) << run.m_Output;
    // "Back to the Game" is pressed at frame 80 and released at 81.
    EXPECT_NE(run.m_Output.find("Session complete after 8"), std::string::npos) << run.m_Output;
    // A referral frame checks the shared folder for updates; this install has no key.
    EXPECT_EQ(run.m_DebugOutput,
              "ZelmorantMolvix: updates are off: no readable update key ZelmorantMolvix.pubkey beside the library.\n");
    for (const char* frame : {"0001", "0030", "0050", "0062"})
        EXPECT_TRUE(std::filesystem::exists(pictures + "/referral-frame-" + frame + ".png")) << frame;
}


// ---------------------------------------------------------------------------
// An update from the shared install folder

const char kApplicationKey[] = "SOFTWARE\\ZelmorantMolvix\\1001";
const std::vector<std::string> kProductFiles = {"Molvix.dat", "libZelmorantMolvix.so"};
const std::vector<std::string> kStagedProduct = {"Molvix.dat", "Molvix.manifest", "Molvix.manifest.sig", "Molvix.staged",
                                                 "libZelmorantMolvix.so"};
// The sample install has no channel archive.
const std::vector<std::string> kBackedUp = {"Application.dat", "Molvix.dat", "Molvix.manifest", "Molvix.manifest.sig",
                                            "libZelmorantMolvix.so"};

enum class ENotice
{
    None,
    Plain,
    FullScreen,
};

struct CSharedUpdateCase
{
    const char* m_Name;
    bool m_CheckedBefore; // the application's first shared-folder check is behind it
    bool m_Tampered;      // the shared archive changed after signing
    ENotice m_Notice;
};

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint32_t Read32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return value;
}

void Write32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// The stored archive with the one-digit "Version Number" of its product version record
// changed in place, and that entry's CRC-32 in both its headers with it.
std::string WithProductVersion(std::string zip, char digit)
{
    const std::string name = "Resources/Molvix.version.txt";
    uint32_t crc = 0;
    for (size_t at = 0; at + 30 <= zip.size() && Read32(zip, at) == 0x04034B50;) {
        const uint32_t size = Read32(zip, at + 18);
        const size_t nameLength = Read32(zip, at + 26) & 0xFFFF;
        const size_t data = at + 30 + nameLength + (Read32(zip, at + 28) & 0xFFFF);
        if (zip.compare(at + 30, nameLength, name) == 0) {
            const size_t number = zip.find("Version Number=", data) + 15;
            EXPECT_LT(number, data + size);
            zip[number] = digit;
            crc = StoredZipDetail::Crc32(zip.substr(data, size));
            Write32(zip, at + 14, crc);
        }
        at = data + size;
    }
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
        if (zip.compare(at + 46, (Read32(zip, at + 28) & 0xFFFF), name) == 0)
            Write32(zip, at + 16, crc);
    EXPECT_NE(crc, 0u);
    return zip;
}

// The sample install as signed release 4 of the product (the version its archive
// records), the test's key beside the library, and release 5 in the shared install
// folder: the same library and the sample archive recording version 5, signed with the
// same key.
class SharedFolderUpdate : public MenuSession, public ::testing::WithParamInterface<CSharedUpdateCase>
{
protected:
    SharedFolderUpdate()
    {
        WriteUpdateKey(m_Key, m_Install.Game());
        SignSet(m_Key, m_Install.Game(), "Molvix", 4, kProductFiles);
        std::error_code error;
        std::filesystem::create_directories(Shared(), error);
        for (const std::string& name : kProductFiles)
            std::filesystem::copy_file(m_Install.Game(name), Shared(name), error);
        WriteBytes(Shared("Molvix.dat"), WithProductVersion(ZmReadFile(Shared("Molvix.dat")), '5'));
        SignSet(m_Key, Shared(), "Molvix", 5, kProductFiles);
        if (GetParam().m_Tampered)
            WriteBytes(Shared("Molvix.dat"), ZmReadFile(Shared("Molvix.dat")) + "tampered");
        SetFirstAttemptFlag();
    }

    std::string Shared(const std::string& name = "") const
    {
        return m_Install.ProgramFiles() + "/ZelmorantMolvix/Molvix" + (name.empty() ? "" : "/" + name);
    }
    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_Install.Game(folder), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void SetFirstAttemptFlag() const
    {
        SetMachineDword(kApplicationKey, "DoneFirstSharedUpdateAttempt", GetParam().m_CheckedBefore ? 1 : 0);
    }
    // Forgets what a run staged, backed up and recorded, for another run of the case.
    void ForgetTheRun() const
    {
        std::error_code error;
        std::filesystem::remove_all(m_Install.Game("Update"), error);
        std::filesystem::remove_all(m_Install.Game("Backup"), error);
        SetFirstAttemptFlag();
    }
    // What a run must have left: the verified shared files staged with their manifest,
    // or nothing.
    void ExpectStaged(bool staged) const
    {
        if (!staged) {
            EXPECT_EQ(FilesIn("Update"), std::vector<std::string>{});
            return;
        }
        ASSERT_EQ(FilesIn("Update"), kStagedProduct);
        for (const char* name : {"Molvix.dat", "libZelmorantMolvix.so", "Molvix.manifest", "Molvix.manifest.sig"})
            EXPECT_TRUE(ZmReadFile(m_Install.Game(std::string("Update/") + name)) == ZmReadFile(Shared(name))) << name;
    }

    CTestSigningKey m_Key;
};

// Points of the 1024 x 768 menu: inside the plain notice's window, which is centred,
// and on the front page's "Back to the Game" button, outside that window.
const std::vector<std::string> kInsideTheNotice = {"rgb", "4", "300", "330"};
const std::vector<std::string> kOnTheReturnButton = {"rgb", "4", "900", "732"};

// The first referral frame through the exports runs the update check. A newer signed
// set is staged as it was verified, the frame shows the notice the check decides and
// the session is over; a tampered set stages nothing, is reported, and the front page
// goes on. zm-host writes the frame to test-pictures/session/update/.
TEST_P(SharedFolderUpdate, AReferralFrameStagesOnlyAVerifiedSetAndShowsItsNotice)
{
    const CSharedUpdateCase& c = GetParam();
    const bool staged = c.m_Notice != ENotice::None;
    const std::vector<std::string> start = {"enter", "1", "1024", "768", "buffer", "1024", "768", "4096"};
    const CProcessRun front = Run(Concat({start, {"frame", "4", "0", "rects"}, kInsideTheNotice, kOnTheReturnButton}));
    ASSERT_EQ(front.m_Status, 0) << front.m_Errors;
    ExpectStaged(false);
    const std::vector<std::string> frontPixels = LinesStartingWith(front.m_Output, "rgb=");
    ASSERT_EQ(frontPixels.size(), 2u) << front.m_Output;

    const CProcessRun run = Run(Concat({start, {"update", "frame-checked", "4", "0", "0", "rects"}, kInsideTheNotice,
                                        kOnTheReturnButton, {"update", "frame-checked", "4", "1", "0", "complete"}}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    const std::vector<std::string> pixels = LinesStartingWith(run.m_Output, "rgb=");
    ASSERT_EQ(pixels.size(), 2u) << run.m_Output;
    EXPECT_EQ(pixels[0] == frontPixels[0], !staged) << "inside the plain notice's window";
    EXPECT_EQ(pixels[1] == frontPixels[1], c.m_Notice != ENotice::FullScreen) << "the front page's return button";
    EXPECT_EQ(LinesStartingWith(run.m_Output, "update="),
              (std::vector<std::string>{"update=0", staged ? "update=1" : "update=0"}));
    EXPECT_EQ(LinesStartingWith(run.m_Output, "complete="),
              std::vector<std::string>{staged ? "complete=1" : "complete=0"});
    ExpectStaged(staged);
    EXPECT_EQ(FilesIn("Backup"), staged ? kBackedUp : std::vector<std::string>{});
    EXPECT_EQ(run.m_DebugOutput, c.m_Tampered ? "ZelmorantMolvix: the Molvix set in " + Shared() +
                                                    " has a file that is not the one its manifest signs; nothing of "
                                                    "it is used.\n"
                                              : "");

    // The same through the sample host, which shows the frame.
    ForgetTheRun();
    const std::string pictures = std::string(ZM_BINARY_DIR) + "/test-pictures/session/update/" + c.m_Name;
    std::error_code error;
    std::filesystem::create_directories(pictures, error);
    const CProcessRun host = m_Install.Run(
        {ZM_HOST_PATH, "--install", m_Install.Game(), "--id", "1001", "--name", "Bubble Harbour", "--channel", "3",
         "--price", "19.95", "--menu", "referral", "--size", "1024x768", "--mode", "4", "--frames", "3",
         "--png-frames", "1", "--png-dir", pictures});
    ASSERT_EQ(host.m_Status, 0) << host.m_Output << host.m_Errors;
    EXPECT_NE(host.m_Output.find(staged ? "Session complete after 1 frames.\n" : "Session still running after 3 frames.\n"),
              std::string::npos)
        << host.m_Output;
    EXPECT_NE(host.m_Output.find(staged ? "System update required: yes\n" : "System update required: no\n"),
              std::string::npos)
        << host.m_Output;
    ExpectStaged(staged);
    EXPECT_TRUE(std::filesystem::exists(pictures + "/referral-frame-0001.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedFolderUpdate,
    ::testing::Values(CSharedUpdateCase{"TheFirstCheckEverShowsTheFullScreenNotice", false, false, ENotice::FullScreen},
                      CSharedUpdateCase{"ALaterCheckShowsThePlainNotice", true, false, ENotice::Plain},
                      CSharedUpdateCase{"ATamperedSetIsNotStaged", false, true, ENotice::None}),
    [](const ::testing::TestParamInfo<CSharedUpdateCase>& info) { return std::string(info.param.m_Name); });

// A studio's loose catalogue record whose long description is longer than a text may
// be (the sample's StarfishSolitaire.gameinfo.txt, its description 200,000 characters)
// is read with its text cut, said once, and left on disk byte for byte by the session
// that read it, the list and "Browse All" included.
TEST_F(MenuSession, AReferralSessionLeavesALooseRecordWhoseTextIsCutAsItWas)
{
    const std::string name = "Molvix/Resources/StarfishSolitaire.gameinfo.txt";
    std::string record = ZmReadFile(std::string(ZM_SAMPLE_INSTALL) + "/game/" + name);
    const std::string key = "Application Description Long=";
    const size_t at = record.find(key);
    ASSERT_NE(at, std::string::npos) << record;
    const size_t end = record.find("\r\n", at);
    record.replace(at + key.size(), end - at - key.size(), std::string(200000, 'w'));
    const std::string path = m_Install.WriteFile("game/" + name, record);

    const CProcessRun run = Run(Concat({{"enter", "1", "1024", "768", "buffer", "1024", "768", "4096"},
                                        {"frame", "4", "0"}, PressAt(160, 726), {"frame", "4", "1"}, ReleaseAt(160, 726),
                                        {"frame", "4", "1", "frame", "4", "1", "complete"}}));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_NE(run.m_DebugOutput.find("the text of \"Application Description Long\" in "), std::string::npos)
        << run.m_DebugOutput;
    EXPECT_NE(run.m_DebugOutput.find(" is 200000 characters long; it is cut to 131072.\n"), std::string::npos)
        << run.m_DebugOutput;
    EXPECT_EQ(ZmReadFile(path), record);
}

// A game whose last update could not be applied says so at the first frame: the
// referral session opens on the sample layout's failure notice in place of the front
// page and goes on. zm-host writes the frame to test-pictures/session/update/.
TEST_F(MenuSession, AFailedUpdateOpensTheSessionOnTheFailureNotice)
{
    const std::vector<std::string> start = {"enter", "1", "1024", "768", "buffer", "1024", "768", "4096"};
    const auto pixelsAfter = [&](const char* previousUpdateFailed) {
        const CProcessRun run =
            Run(Concat({start, {"frame-checked", "4", "0", previousUpdateFailed, "rects"}, kInsideTheNotice,
                        kOnTheReturnButton, {"frame-checked", "4", "1", "0", "complete"}}));
        EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
        EXPECT_EQ(LinesStartingWith(run.m_Output, "complete="), std::vector<std::string>{"complete=0"});
        return LinesStartingWith(run.m_Output, "rgb=");
    };
    const std::vector<std::string> front = pixelsAfter("0");
    const std::vector<std::string> failed = pixelsAfter("1");
    ASSERT_EQ(front.size(), 2u);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_NE(failed[0], front[0]) << "the front page's featured game is not shown";
    EXPECT_EQ(failed[1], front[1]) << "the notice has a return button of its own in the same place";

    // zm-host tells the library that the last update failed when a staged set does not
    // check out at its start.
    m_Install.WriteFile("game/Update/Molvix.staged", "not a record");
    const std::string pictures = std::string(ZM_BINARY_DIR) + "/test-pictures/session/update/LastUpdateFailed";
    std::error_code error;
    std::filesystem::create_directories(pictures, error);
    const CProcessRun host = m_Install.Run(
        {ZM_HOST_PATH, "--install", m_Install.Game(), "--id", "1001", "--name", "Bubble Harbour", "--menu", "referral",
         "--size", "1024x768", "--mode", "4", "--frames", "2", "--png-frames", "1", "--png-dir", pictures});
    ASSERT_EQ(host.m_Status, 0) << host.m_Output << host.m_Errors;
    EXPECT_EQ(host.m_Output.rfind("Update not applied: ", 0), 0u) << host.m_Output;
    EXPECT_NE(host.m_Output.find("Session still running after 2 frames.\n"), std::string::npos) << host.m_Output;
    EXPECT_TRUE(std::filesystem::exists(pictures + "/referral-frame-0001.png"));
}

// ---------------------------------------------------------------------------
// Files a referral session opens

// The sample install as signed release 1 of the product with the test's key beside the
// library, the same release in the shared install folder and the first shared-folder
// check behind the application: each frame's check has nothing to do.
class ReferralFileOpens : public MenuSession
{
protected:
    ReferralFileOpens()
    {
        WriteUpdateKey(m_Key, m_Install.Game());
        SignSet(m_Key, m_Install.Game(), "Molvix", 1, kProductFiles);
        const std::string shared = m_Install.ProgramFiles() + "/ZelmorantMolvix/Molvix";
        std::error_code error;
        std::filesystem::create_directories(shared, error);
        for (const std::string& name : kProductFiles)
            std::filesystem::copy_file(m_Install.Game(name), shared + "/" + name, error);
        SignSet(m_Key, shared, "Molvix", 1, kProductFiles);
        SetMachineDword(kApplicationKey, "DoneFirstSharedUpdateAttempt", 1);
    }

    // The opens (their trace lines) between the mark and the next one of a traced run.
    static std::vector<std::string> OpensAfter(const std::vector<std::string>& trace, const std::string& mark)
    {
        std::vector<std::string> opens;
        bool inside = false;
        for (const std::string& line : trace) {
            if (line.find("\"mark=") != std::string::npos) {
                inside = line.find("\"mark=" + mark + "\\n") != std::string::npos;
                continue;
            }
            if (inside && line.find("open") != std::string::npos)
                opens.push_back(line);
        }
        return opens;
    }

    // The path an open's trace line names.
    static std::string OpenedPath(const std::string& line)
    {
        const size_t start = line.find('"');
        const size_t end = start == std::string::npos ? start : line.find('"', start + 1);
        return end == std::string::npos ? line : line.substr(start + 1, end - start - 1);
    }

    CTestSigningKey m_Key;
};

// A press and a release in frames of their own at a point of the 1024 x 768 menu; the
// frames run the update check.
std::vector<std::string> CheckedClick(int x, int y)
{
    return Concat({PressAt(x, y), {"frame-checked", "4", "1", "0"}, ReleaseAt(x, y), {"frame-checked", "4", "1", "0"}});
}

std::vector<std::string> CheckedFrames(int count)
{
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i)
        frames.insert(frames.end(), {"frame-checked", "4", "1", "0"});
    return frames;
}

// Idle frames open no file, and neither do switches back to pages shown before: what
// the update check read holds while its files stay as they were, and the pages'
// pictures are in memory.
TEST_F(ReferralFileOpens, IdleFramesAndPagesShownBeforeOpenNoFile)
{
    const std::vector<std::string> browseAll = CheckedClick(160, 726);
    const std::vector<std::string> frontPage = CheckedClick(110, 726);
    const std::vector<std::string> commands =
        Concat({kSessionInit,
                {"enter", "1", "1024", "768", "buffer", "1024", "768", "4096", "frame-checked", "4", "0", "0"},
                CheckedFrames(3), {"mark", "idle"}, CheckedFrames(30), {"mark", "first"}, browseAll, CheckedFrames(3),
                frontPage, CheckedFrames(3), {"mark", "again"}, browseAll, CheckedFrames(3), frontPage, CheckedFrames(3),
                browseAll, CheckedFrames(3), {"mark", "end", "update", "shutdown"}});
    CTestTempFolder logs;
    const std::vector<std::string> trace = TraceProbe(m_Install, commands, logs.File("trace.txt"), "openat,open,write");
    if (trace.empty())
        GTEST_SKIP() << "strace cannot trace the probe here";
    ASSERT_FALSE(OpensAfter(trace, "first").empty()) << "the list's first show reads its pictures";
    EXPECT_EQ(OpensAfter(trace, "idle"), std::vector<std::string>{});
    EXPECT_EQ(OpensAfter(trace, "again"), std::vector<std::string>{});
    bool notStaged = false;
    for (const std::string& line : trace)
        notStaged = notStaged || line.find("\"update=0\\n") != std::string::npos;
    EXPECT_TRUE(notStaged);
}

// Every page switch of a session, to pages shown before or not (the game page from a
// row's button and from its picture), opens only files the session has not opened yet:
// loose-form checks and cache look-ups are answered from what the session learnt, and
// the product archive stays open while the session runs. Cache files written for the
// first time (with the folder opened to make each in) are writes, not reads.
TEST_F(ReferralFileOpens, APageSwitchOpensNoFileTheSessionOpenedBefore)
{
    const std::vector<std::string> commands = Concat(
        {kSessionInit, {"mark", "entering", "enter", "1", "1024", "768", "buffer", "1024", "768", "4096"},
         {"frame-checked", "4", "0", "0"}, CheckedFrames(3), {"mark", "switches"}, CheckedClick(160, 726),
         CheckedFrames(3), CheckedClick(833, 153), CheckedFrames(3), CheckedClick(110, 726), CheckedFrames(3),
         CheckedClick(125, 323), CheckedFrames(3), CheckedClick(110, 726), CheckedFrames(3), CheckedClick(110, 726),
         CheckedFrames(3), CheckedClick(160, 726), CheckedFrames(3), CheckedClick(833, 153), CheckedFrames(3),
         {"mark", "end", "shutdown"}});
    CTestTempFolder logs;
    const std::vector<std::string> trace = TraceProbe(m_Install, commands, logs.File("trace.txt"), "openat,open,write");
    if (trace.empty())
        GTEST_SKIP() << "strace cannot trace the probe here";
    std::set<std::string> opened;
    for (const std::string& line : OpensAfter(trace, "entering"))
        opened.insert(OpenedPath(line));
    const std::vector<std::string> switches = OpensAfter(trace, "switches");
    ASSERT_FALSE(switches.empty()) << "the list's and the game page's first shows read their pictures";
    std::vector<std::string> again;
    for (size_t i = 0; i < switches.size(); ++i) {
        const bool creates = switches[i].find("O_CREAT") != std::string::npos;
        const bool folderOfCreate = switches[i].find("O_DIRECTORY") != std::string::npos && i + 1 < switches.size() &&
                                    switches[i + 1].find("O_CREAT") != std::string::npos;
        if (!creates && !folderOfCreate && !opened.insert(OpenedPath(switches[i])).second)
            again.push_back(switches[i]);
    }
    EXPECT_EQ(again, std::vector<std::string>{});
}

} // namespace
