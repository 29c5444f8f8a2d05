// What a game shows when it draws minimal frames and presents only the rectangles the
// library reports: the sample scripts played by the probe with a clock that moves
// 1/60 s a frame, so that every run sees the same frames, once drawn full every frame
// and twice drawn minimal (into one buffer, and into two used in turn); each frame's
// presented picture and each drawn buffer must equal the full frame byte for byte. An
// order page left alone reports nothing at all.
#include "tests/interface/InterfaceTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kFrameNanoseconds = "16666667";

struct CFrameHashes
{
    int m_Rects = 0;
    std::string m_Screen;
    std::string m_Drawn;
};

// The "play=" lines of a run, in order. The frame that ends the session is left out:
// it reports no rectangle, since the game shows its own picture from then on.
std::vector<CFrameHashes> PlayedFrames(const std::string& output, int lastFrame)
{
    std::vector<CFrameHashes> frames;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("play-end=", 0) == 0 && std::stoi(line.substr(9)) < lastFrame && !frames.empty())
            frames.pop_back();
        if (line.rfind("play=", 0) != 0)
            continue;
        CFrameHashes frame;
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            if (field.rfind("rects=", 0) == 0)
                frame.m_Rects = std::stoi(field.substr(6));
            else if (field.rfind("screen=", 0) == 0)
                frame.m_Screen = field.substr(7);
            else if (field.rfind("drawn=", 0) == 0)
                frame.m_Drawn = field.substr(6);
        }
        frames.push_back(frame);
    }
    return frames;
}

struct CPresentCase
{
    const char* m_Script;
    // The purchase script ends by sending the order, whose answer comes from a server
    // at a frame no two runs agree on: its frames stop before.
    int m_LastFrame;
    uint16_t m_MenuType;
    int m_Mode;
    int m_Width;
    int m_Height;
};

std::string CaseName(const ::testing::TestParamInfo<CPresentCase>& info)
{
    const CPresentCase& c = info.param;
    return std::string(c.m_MenuType == 0 ? "Purchase" : "Referral") + "Mode" + std::to_string(c.m_Mode) + "At" +
           std::to_string(c.m_Width) + "x" + std::to_string(c.m_Height);
}

class PresentedFrames : public ::testing::TestWithParam<CPresentCase>
{
protected:
    PresentedFrames() { m_Install.AddSampleData(); }

    std::vector<CFrameHashes> Play(int drawType, int buffers) const
    {
        const CPresentCase& c = GetParam();
        const std::string size[] = {std::to_string(c.m_Width), std::to_string(c.m_Height)};
        std::vector<std::string> commands = kSessionInit;
        commands.insert(commands.end(), {"clock-step", kFrameNanoseconds, "palette-cube", "enter",
                                         std::to_string(c.m_MenuType), size[0], size[1], "play",
                                         std::string(ZM_SOURCE_DIR) + "/sample/scripts/" + c.m_Script,
                                         std::to_string(c.m_LastFrame), std::to_string(c.m_Mode), size[0], size[1],
                                         std::to_string(drawType), std::to_string(buffers), "shutdown"});
        const CProcessRun run = m_Install.RunProbe(commands);
        EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
        EXPECT_NE(run.m_Output.find("enter=0\n"), std::string::npos) << run.m_Output;
        return PlayedFrames(run.m_Output, c.m_LastFrame);
    }

    CTestInstall m_Install;
};

TEST_P(PresentedFrames, EqualTheFramesDrawnFull)
{
    const std::vector<CFrameHashes> full = Play(0, 1);
    ASSERT_GT(full.size(), 40u);
    std::set<std::string> pictures;
    for (const CFrameHashes& frame : full)
        pictures.insert(frame.m_Drawn);
    EXPECT_GT(pictures.size(), 10u) << "the script changes what is shown";

    struct CRun
    {
        const char* m_Name;
        int m_Buffers;
    };
    for (const CRun run : {CRun{"one buffer", 1}, CRun{"two buffers in turn", 2}}) {
        SCOPED_TRACE(run.m_Name);
        const std::vector<CFrameHashes> minimal = Play(1, run.m_Buffers);
        ASSERT_EQ(minimal.size(), full.size());
        int quietFrames = 0;
        for (size_t i = 0; i < full.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            EXPECT_EQ(minimal[i].m_Screen, full[i].m_Drawn) << "what the game presents";
            EXPECT_EQ(minimal[i].m_Drawn, full[i].m_Drawn) << "the buffer drawn into";
            quietFrames += minimal[i].m_Rects == 0;
        }
        EXPECT_GT(quietFrames, 5) << "frames in which nothing changed report nothing";
    }
}

std::vector<CPresentCase> Cases()
{
    std::vector<CPresentCase> cases;
    const struct
    {
        int m_Width;
        int m_Height;
    } sizes[] = {{800, 600}, {1024, 768}, {1920, 1080}};
    for (const uint16_t menuType : {uint16_t(0), uint16_t(1)})
        for (const auto& size : sizes)
            for (int mode = 0; mode <= 4; ++mode)
                cases.push_back({menuType == 0 ? "purchase.txt" : "referral.txt", menuType == 0 ? 55 : 90, menuType,
                                 mode, size.m_Width, size.m_Height});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SampleScripts, PresentedFrames, ::testing::ValuesIn(Cases()), CaseName);

// The order page with nobody at it: the pointer comes in over it on the first frame
// and rests there for three seconds of minimal frames. Nothing on the page moves while
// no order is on its way, so after the first frames no frame reports a rectangle.
TEST(IdleOrderPage, ReportsNoRectangleAfterItsFirstFrames)
{
    CTestInstall install;
    install.AddSampleData();
    const std::string script = install.WriteFile("idle.txt", "1 WM_MOUSEMOVE 0 0x01900200\n");
    constexpr int kFrames = 180;
    for (const CPresentCase size : {CPresentCase{"", kFrames, 0, 4, 800, 600}, CPresentCase{"", kFrames, 0, 4, 1024, 768},
                                    CPresentCase{"", kFrames, 0, 2, 1920, 1080}}) {
        const std::string width = std::to_string(size.m_Width), height = std::to_string(size.m_Height);
        SCOPED_TRACE(width + "x" + height);
        const CProcessRun run = install.RunProbe(
            Concat({kSessionInit,
                    {"clock-step", kFrameNanoseconds, "enter", "0", width, height, "play", script,
                     std::to_string(kFrames), std::to_string(size.m_Mode), width, height, "1", "1", "shutdown"}}));
        ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
        const std::vector<CFrameHashes> frames = PlayedFrames(run.m_Output, kFrames);
        ASSERT_EQ(frames.size(), size_t(kFrames)) << run.m_Output;
        EXPECT_EQ(frames[0].m_Rects, 1) << "the first frame is drawn whole";
        for (size_t i = 2; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].m_Rects, 0) << "frame " << i + 1;
    }
}

} // namespace
