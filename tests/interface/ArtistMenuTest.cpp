// The worked example of docs/content.md, followed as a newcomer would, from an empty
// folder: its files and its commands are taken from the guide's own blocks, the
// artist's PNG pictures are drawn, a shell runs the guide's commands with the built
// tools (the studio's key, the game folder, the pictures and the signed archive), and a
// purchase session of that game folder through the exports, where the guide looks at
// it in the previewer, shows the page, its button, its hover picture and the new
// pointer, and is left by the button and by Escape. The guide's class reference is the
// one zm-pack writes today.
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/support/PngWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kGuide[] = ZM_SOURCE_DIR "/docs/content.md";
// The guide's blocks of commands, run in the studio's folder.
const char kCommands[] = "studio.sh";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CGuideBlock
{
    std::string m_Path;
    std::string m_Text;
};

// The guide's files and commands, in the guide's order: each fenced block whose opening
// line names a path after its language ("```text menu/pack.txt") is that file, or
// commands when the path is kCommands.
std::vector<CGuideBlock> GuideBlocks()
{
    std::vector<CGuideBlock> blocks;
    std::istringstream guide(ReadText(kGuide));
    std::string line, path, body;
    bool inBlock = false;
    while (std::getline(guide, line)) {
        if (line.compare(0, 3, "```") != 0) {
            if (inBlock && !path.empty())
                body += line + "\n";
            continue;
        }
        if (inBlock) {
            if (!path.empty())
                blocks.push_back({path, body});
            inBlock = false;
            continue;
        }
        inBlock = true;
        body.clear();
        const size_t blank = line.find(' ');
        path = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    }
    return blocks;
}

struct CRgb
{
    uint8_t r, g, b;
};

// The colours of the artist's pictures, far apart from each other.
constexpr CRgb kSky = {40, 96, 168};
constexpr CRgb kSand = {216, 176, 96};
constexpr CRgb kButton = {32, 160, 80};
constexpr CRgb kButtonHover = {248, 224, 64};
constexpr CRgb kPointer = {232, 40, 40};

// A picture of one colour; the corners of a rounded button are transparent.
void WriteArtistPng(const std::string& path, int width, int height, CRgb top, CRgb bottom, int corner)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const CRgb c = y < height / 2 ? top : bottom;
            const bool cut = (x < corner || x >= width - corner) && (y < corner || y >= height - corner);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, uint8_t(cut ? 0 : 255)});
        }
    ASSERT_TRUE(ZmWritePng(path, width, height, rgba)) << path;
}

// The colour of an "rgb=RRGGBB" line, within the dither of the library's 16-bit frames
// (two steps of five bits).
::testing::AssertionResult IsColour(const std::string& line, CRgb expected)
{
    const unsigned rgb = unsigned(std::strtoul(line.c_str() + 4, nullptr, 16));
    const int got[3] = {int(rgb >> 16), int((rgb >> 8) & 0xff), int(rgb & 0xff)};
    const int want[3] = {expected.r, expected.g, expected.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 16)
            return ::testing::AssertionFailure()
                   << line << " is not " << int(expected.r) << "," << int(expected.g) << "," << int(expected.b);
    return ::testing::AssertionSuccess();
}

class ArtistMenu : public ::testing::Test
{
protected:
    // The studio's empty folder is the install's host folder, where every run starts.
    void SetUp() override
    {
        const std::string studio = m_Install.Host();
        ASSERT_TRUE(fs::is_empty(studio));
        const std::string art = studio + "/art";
        fs::create_directories(art);
        WriteArtistPng(art + "/Background.png", 1024, 768, kSky, kSand, 0);
        WriteArtistPng(art + "/Back.png", 200, 60, kButton, kButton, 6);
        WriteArtistPng(art + "/BackHover.png", 200, 60, kButtonHover, kButtonHover, 6);
        WriteArtistPng(art + "/Pointer.png", 16, 16, kPointer, kPointer, 0);

        // The guide's commands as a shell runs them, with the built tools on the path.
        const std::string tools = fs::path(ZM_PACK_PATH).parent_path().string();
        m_Path.emplace("PATH", (tools + ":" + std::getenv("PATH")).c_str());
        bool previewed = false;
        for (const CGuideBlock& block : GuideBlocks()) {
            if (block.m_Path != kCommands) {
                m_Install.WriteFile("host/" + block.m_Path, block.m_Text);
                continue;
            }
            std::istringstream lines(block.m_Text);
            for (std::string line; std::getline(lines, line);) {
                // The preview's look at the menu, without a window: one picture, after the
                // check of the game folder found no error.
                if (line.compare(0, 11, "zm-preview ") == 0) {
                    previewed = true;
                    const std::string picture = ZmPicturePath("content/artist-menu-preview");
                    fs::create_directories(fs::path(picture).parent_path());
                    const CProcessRun run =
                        m_Install.Run({"/bin/sh", "-c", line + " --png '" + picture + "' --frames 3"});
                    ASSERT_EQ(run.m_Status, 0) << line << "\n" << run.m_Errors << run.m_Output;
                    EXPECT_THAT(run.m_Output, ::testing::HasSubstr("Written: " + picture));
                    EXPECT_GT(fs::file_size(picture), 0u);
                    continue;
                }
                const CProcessRun run = m_Install.Run({"/bin/sh", "-c", line});
                ASSERT_EQ(run.m_Status, 0) << line << "\n" << run.m_Errors << run.m_Output;
            }
        }
        ASSERT_TRUE(previewed) << "docs/content.md ends without looking at the menu in zm-preview";
    }

    // A purchase session of the guide's game folder at the menu's design size, as the
    // game the guide makes, with the commands between its first frame and its end.
    CProcessRun Session(const std::vector<std::string>& commands) const
    {
        std::vector<std::string> all = {ZM_PROBE_PATH, m_Install.Host() + "/game/libZelmorantMolvix.so.1",
                                        "init", "1001", "Bubble Harbour", "7", "19.95", "0", "6",
                                        "enter", "0", "1024", "768", "buffer", "1024", "768", "4096",
                                        "frame", "4", "1"};
        all.insert(all.end(), commands.begin(), commands.end());
        all.insert(all.end(), {"complete", "shutdown"});
        return m_Install.Run(all);
    }

    CTestInstall m_Install;
    std::optional<CTestEnvironmentVariable> m_Path;
};

std::vector<std::string> Message(int id, int wParam, int x, int y)
{
    return {"message", std::to_string(id), std::to_string(wParam), std::to_string((y << 16) | x)};
}

// The button stands centred on 512,600: 412..611 x 570..629.
TEST_F(ArtistMenu, ShowsTheArtistsPicturesAndItsPointer)
{
    const std::string picture = ZmPicturePath("content/artist-menu");
    fs::create_directories(fs::path(picture).parent_path());
    const std::string raw = m_Install.WriteFile("frame.rgb", "");
    const CProcessRun run = Session(Concat({
        {"rgb", "4", "100", "100", "rgb", "4", "100", "700", "rgb", "4", "512", "600", "rgb", "4", "413", "571"},
        Message(0x200, 0, 300, 300), {"frame", "4", "1", "rgb", "4", "293", "293", "rgb", "4", "309", "309"},
        Message(0x200, 0, 430, 580), {"frame", "4", "1", "rgb", "4", "560", "615", "pixels", "4", raw},
        {"string", "Game Title", "(none)"},
    }));
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors << run.m_DebugOutput;
    EXPECT_EQ(LinesStartingWith(run.m_Output, "string="), std::vector<std::string>{"string=[Bubble Harbour]"})
        << "the game's values kept in its new archive";
    const std::vector<std::string> rgb = LinesStartingWith(run.m_Output, "rgb=");
    ASSERT_EQ(rgb.size(), 7u) << run.m_Output;
    EXPECT_TRUE(IsColour(rgb[0], kSky)) << "the background's top half";
    EXPECT_TRUE(IsColour(rgb[1], kSand)) << "the background's bottom half";
    EXPECT_TRUE(IsColour(rgb[2], kButton)) << "the button";
    EXPECT_TRUE(IsColour(rgb[3], kSand)) << "the button's transparent corner";
    EXPECT_TRUE(IsColour(rgb[4], kPointer)) << "the pointer around its hot spot, its middle";
    EXPECT_TRUE(IsColour(rgb[5], kSky)) << "beyond the pointer's far corner";
    EXPECT_TRUE(IsColour(rgb[6], kButtonHover)) << "the button under the pointer";

    // The last frame as a PNG, to look at.
    const std::string bytes = ReadText(raw);
    ASSERT_EQ(bytes.size(), size_t(1024) * 768 * 3);
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < bytes.size(); i += 3)
        rgba.insert(rgba.end(), {uint8_t(bytes[i]), uint8_t(bytes[i + 1]), uint8_t(bytes[i + 2]), 255});
    EXPECT_TRUE(ZmWritePng(picture, 1024, 768, rgba));
}

struct CLeaveCase
{
    const char* m_Name;
    std::vector<std::string> m_Commands;
    const char* m_Complete;
};

std::vector<std::string> ClickAt(int x, int y)
{
    return Concat({Message(0x200, 0, x, y), {"frame", "4", "1"}, Message(0x201, 1, x, y), {"frame", "4", "1"},
                   Message(0x202, 0, x, y), {"frame", "4", "1"}});
}

class ArtistMenuLeaving : public ArtistMenu, public ::testing::WithParamInterface<CLeaveCase>
{
};

// The button and Escape end the session; a click beside the button does not.
TEST_P(ArtistMenuLeaving, EndsTheSessionByTheButtonOrEscape)
{
    const CProcessRun run = Session(GetParam().m_Commands);
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors << run.m_DebugOutput;
    EXPECT_EQ(LinesStartingWith(run.m_Output, "complete="), std::vector<std::string>{GetParam().m_Complete})
        << run.m_Output;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ArtistMenuLeaving,
    ::testing::Values(CLeaveCase{"ByTheButton", ClickAt(512, 600), "complete=1"},
                      CLeaveCase{"ByEscape", {"message", "258", "27", "1", "frame", "4", "1"}, "complete=1"},
                      CLeaveCase{"NotByAClickBesideTheButton", ClickAt(300, 600), "complete=0"}),
    [](const ::testing::TestParamInfo<CLeaveCase>& info) { return std::string(info.param.m_Name); });

// The guide's class reference is what zm-pack writes from the class registry now: a
// property added, renamed or given another default shows here.
TEST(ContentGuide, ClassReferenceIsCurrent)
{
    CTestInstall install;
    const std::string copy = install.WriteFile("content.md", ReadText(kGuide));
    const CProcessRun run = install.Run({ZM_PACK_PATH, "classes", copy});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_TRUE(ReadText(copy) == ReadText(kGuide))
        << "docs/content.md's class reference is out of date: run zm-pack classes docs/content.md";
}

} // namespace
