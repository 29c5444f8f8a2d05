// zm-preview on a copy of the sample install, headless: a loose picture changed while
// it runs shows in its next PNG file, a broken layout is reported and mended, and the
// game folder and the test's registry stay as they were. The pieces: the private copy
// (FolderMirror.h), the check's lines (ContentCheck.h) and the notice text's lines
// (BitmapText.h).

#include "host/BitmapText.h"
#include "host/ChildProcess.h"
#include "host/ContentCheck.h"
#include "host/FolderMirror.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/FifoReleaser.h"
#include "tests/support/PngWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using CClock = std::chrono::steady_clock;

constexpr auto kLongestWait = std::chrono::seconds(30);

std::string SampleLayout()
{
    return ZmReadFile(std::string(ZM_SOURCE_DIR) + "/sample/archives/Molvix/Resources/ZMPurchasingLayout.guiform.txt");
}

// The sample layout with one class name misspelt, as the studio's issue had it.
std::string LayoutWithClassTypo()
{
    std::string layout = SampleLayout();
    const size_t at = layout.find("CFormImageButtonControl");
    EXPECT_NE(at, std::string::npos);
    layout.replace(at, 23, "CFormImageButonControl");
    return layout;
}

// Writes a file as an editor saves it: a temporary file renamed over the old one.
void SaveAsAnEditorDoes(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".swp";
    std::ofstream(temporary, std::ios::binary) << text;
    ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0) << path;
}

void WriteSolidPng(const std::string& path, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 1024 * 768; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    ASSERT_TRUE(ZmWritePng(path, 1024, 768, rgba)) << path;
}

// The menu's background shows between the header and the title at (60, 120).
uint32_t BackgroundPixel(const std::string& png)
{
    const CPicture picture = ReadPng(png);
    return picture.m_Width == 1024 && picture.m_Height == 768 ? picture.At(60, 120) : 0xFFFFFFFF;
}

// The strongest channel of 0xRRGGBB: 0 red, 1 green, 2 blue (the menu draws through
// a dithered 16-bit back buffer, so colours are near, not equal).
int Strongest(uint32_t rgb)
{
    const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
    return r > g && r > b ? 0 : g > r && g > b ? 1 : 2;
}

// Keeps the picture the preview wrote for people to look at.
void KeepPicture(const std::string& png, const std::string& name)
{
    const std::string kept = ZmPicturePath("host/preview-" + name);
    std::error_code failed;
    fs::create_directories(fs::path(kept).parent_path(), failed);
    fs::copy_file(png, kept, fs::copy_options::overwrite_existing, failed);
}

// zm-preview running in the background; its standard output (with its errors) read
// line by line with a time limit.
class CPreviewRun
{
public:
    explicit CPreviewRun(const std::vector<std::string>& argv)
    {
        std::string error;
        EXPECT_TRUE(m_Process.Start(argv, {}, CChildProcess::EOutput::Captured, &error)) << error;
    }
    ~CPreviewRun() { Stop(); }

    // Asks it to end as Ctrl+C does; its wait status.
    int Stop()
    {
        if (m_Process.IsRunning())
            kill(m_Process.Pid(), SIGTERM);
        return m_Process.Stop(5000);
    }

    // The next line that starts with the prefix; the lines before it are kept in
    // Output(). Empty when none comes in time or the process ends.
    std::string NextLine(const std::string& prefix)
    {
        const auto deadline = CClock::now() + kLongestWait;
        for (;;) {
            for (size_t end; (end = m_Pending.find('\n')) != std::string::npos;) {
                const std::string line = m_Pending.substr(0, end);
                m_Pending.erase(0, end + 1);
                m_Output += line + "\n";
                if (line.rfind(prefix, 0) == 0)
                    return line;
            }
            const auto now = CClock::now();
            if (now >= deadline || m_Process.OutputFd() < 0)
                return std::string();
            pollfd output = {m_Process.OutputFd(), POLLIN, 0};
            poll(&output, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()));
            char chunk[4096];
            const ssize_t got = read(m_Process.OutputFd(), chunk, sizeof chunk);
            if (got > 0)
                m_Pending.append(chunk, size_t(got));
            else if (got == 0)
                return std::string();
        }
    }
    bool IsRunning()
    {
        int status = 0;
        return !m_Process.HasEnded(&status);
    }
    const std::string& Output() const { return m_Output; }

private:
    CChildProcess m_Process;
    std::string m_Pending;
    std::string m_Output;
};

std::string FilesBelow(const std::string& folder)
{
    std::string listing;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        struct stat status = {};
        stat(entry.path().c_str(), &status);
        listing += entry.path().string() + " " + std::to_string(status.st_size) + " " +
                   std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + "\n";
    }
    return listing;
}

// The preview's private folders in the temporary folder.
std::vector<std::string> PrivateFolders()
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(std::getenv("TMPDIR"))) {
        if (entry.path().filename().string().rfind("zm-preview-", 0) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

TEST(Preview, ShowsEachChangeWithoutRestartingAndComesBackAfterABrokenLayout)
{
    CTestInstall install;
    install.AddSampleData();
    const std::string picture = install.Host() + "/menu.png";
    const std::string registry = std::getenv("ZELMORANTMOLVIX_REGISTRY_DIR");
    const std::string registryBefore = FilesBelow(registry);

    CPreviewRun preview({ZM_PREVIEW_PATH, install.Game(), "--menu", "purchase", "--png", picture, "--frames", "2",
                         "--watch"});
    ASSERT_EQ(preview.NextLine("Written:"), "Written: " + picture) << preview.Output();
    KeepPicture(picture, "sample");
    const uint32_t original = BackgroundPixel(picture);
    EXPECT_EQ(Strongest(original), 2) << std::hex << original << ": the sample's dark blue background";

    // A loose picture takes the archive's place, then another takes the loose one's.
    const std::string molvix = install.Game("Molvix");
    for (const int channel : {0, 1}) {
        const std::string image = install.Host() + "/background-" + std::to_string(channel) + ".png";
        WriteSolidPng(image, channel == 0 ? 220 : 20, channel == 1 ? 220 : 20, 20);
        ASSERT_EQ(install.Run({ZM_PACK_PATH, "picture", molvix, "Purchase_Background", image}).m_Status, 0);
        ASSERT_EQ(preview.NextLine("Written:"), "Written: " + picture) << preview.Output();
        KeepPicture(picture, channel == 0 ? "red" : "green");
        const uint32_t shown = BackgroundPixel(picture);
        EXPECT_EQ(Strongest(shown), channel) << std::hex << shown << " after the picture of channel " << channel;
        EXPECT_TRUE(preview.IsRunning());
    }

    // A class name misspelt in a loose layout: reported by the check, and the preview
    // waits.
    const std::string layout = molvix + "/ZMPurchasingLayout.guiform.txt";
    SaveAsAnEditorDoes(layout, LayoutWithClassTypo());
    ASSERT_EQ(preview.NextLine("Content error:"), "Content error: zm-pack check found 1 error") << preview.Output();
    const std::string report = preview.NextLine("  ");
    EXPECT_THAT(report, HasSubstr("error: unknown class \"CFormImageButonControl\""));
    EXPECT_THAT(report, HasSubstr(layout)) << "the report names the game folder's file";
    EXPECT_TRUE(preview.IsRunning());

    // Mended, the menu comes back with the loose picture.
    SaveAsAnEditorDoes(layout, SampleLayout());
    ASSERT_EQ(preview.NextLine("Written:"), "Written: " + picture) << preview.Output();
    KeepPicture(picture, "mended");
    EXPECT_EQ(Strongest(BackgroundPixel(picture)), 1);
    EXPECT_TRUE(preview.IsRunning());

    // The session wrote only into its private copy: the loose layout is as it was
    // saved (the library rewrites the files it reads), no cache and no proof of a
    // writable folder is in the game folder, and the test's registry is untouched.
    EXPECT_EQ(ZmReadFile(layout), SampleLayout());
    for (const auto& entry : fs::recursive_directory_iterator(install.Game())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".frm"), std::string::npos) << entry.path();
        EXPECT_NE(name, "TestDestinationReadibility.txt");
    }
    EXPECT_EQ(FilesBelow(registry), registryBefore);

    // Ended as Ctrl+C ends it, it leaves no private folder behind.
    const int status = preview.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeWaitStatus(status);
    EXPECT_EQ(PrivateFolders(), std::vector<std::string>{});
}

// A loose layout of one or two full-screen pages; the first page's button opens the
// second.
std::string PagesLayout(bool second)
{
    const std::string page = "\t\tField=CFormFrameControl\n"
                             "\t\t{\n"
                             "\t\t\tControl Name=NAME\n"
                             "\t\t\tFull Screen=1\n"
                             "\t\t\tChild Controls=Array\n"
                             "\t\t\t{\n"
                             "\t\t\t\tItem Count=1\n"
                             "\t\t\t\tChild Control=CONTROL\n"
                             "\t\t\t\t{\n"
                             "\t\t\t\t\tPosition Method=Position Center\n"
                             "\t\t\t\t\tControl Position=512,384\n"
                             "PROPERTIES"
                             "\t\t\t\t}\n"
                             "\t\t\t}\n"
                             "\t\t}\n";
    const auto make = [&](const std::string& name, const std::string& control, const std::string& properties) {
        std::string text = page;
        text.replace(text.find("NAME"), 4, name);
        text.replace(text.find("CONTROL"), 7, control);
        text.replace(text.find("PROPERTIES"), 10, properties);
        return text;
    };
    std::string layout = std::string("CForm\n{\n\tFields=Array\n\t{\n\t\tItem Count=") + (second ? "2" : "1") + "\n";
    layout += make("First", "CFormButtonControl",
                   "\t\t\t\t\tButton Text=Next\n\t\t\t\t\tWidth=200\n"
                   "\t\t\t\t\tAction=CFormActionSwitchPage\n\t\t\t\t\t{\n"
                   "\t\t\t\t\t\tPage To Switch To=Second\n\t\t\t\t\t}\n");
    if (second)
        layout += make("Second", "CFormStaticControl", "\t\t\t\t\tText=The second page\n");
    return layout + "\t}\n}\n";
}

// The live window under Xvfb: a restarted session shows the page the last one showed
// while its form has it, through a broken layout too; the window shows the report of
// a broken layout; closing the window ends the preview.
TEST(PreviewWindow, KeepsThePageAcrossRestartsAndShowsTheReport)
{
    if (!ZM_WINDOW_TEST_READY)
        GTEST_SKIP() << "zm-preview was built without SDL2 or the X11 headers are missing";
    if (!HasProgram("xvfb-run") || !HasProgram("xdotool") || !HasProgram("import"))
        GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick is missing (scripts/common.sh installs them)";
    CTestInstall install;
    install.AddSampleData();
    const std::string layout = install.WriteFile("game/Molvix/ZMPurchasingLayout.guiform.txt", PagesLayout(true));
    install.WriteFile("steps/two-pages.txt", PagesLayout(true));
    install.WriteFile("steps/one-page.txt", PagesLayout(false));
    const std::string broken = std::regex_replace(PagesLayout(true), std::regex("CFormStaticControl"),
                                                  "CFormStaticKontrol");
    install.WriteFile("steps/broken.txt", broken);
    const std::string output = install.Host() + "/preview.txt";
    const std::string picture = ZmPicturePath("host/preview-window-broken-layout");
    fs::create_directories(fs::path(picture).parent_path());
    fs::remove(picture);
    const CProcessRun run = install.Run({"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "bash",
                                         ZM_PREVIEW_WINDOW_SCRIPT, ZM_X11_CLOSE_PATH, layout,
                                         fs::path(install.Host()).parent_path() / "steps", output, picture,
                                         ZM_PREVIEW_PATH, install.Game(), "--menu", "purchase"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors << ZmReadFile(output);
    const std::vector<std::string> shown = LinesStartingWith(ZmReadFile(output), "Shown:");
    ASSERT_EQ(shown.size(), 4u) << ZmReadFile(output);
    EXPECT_EQ(shown[0], "Shown: purchase menu, page \"First\"");
    EXPECT_THAT(shown[1], ::testing::StartsWith("Shown: purchase menu, page \"Second\", "));
    EXPECT_THAT(shown[1], ::testing::EndsWith(" s after the change"));
    EXPECT_THAT(shown[2], ::testing::StartsWith("Shown: purchase menu, page \"Second\", ")) << "kept through the error";
    EXPECT_THAT(shown[3], ::testing::StartsWith("Shown: purchase menu, page \"First\", ")) << "the page is gone";
    EXPECT_THAT(ZmReadFile(output), HasSubstr("Content error: zm-pack check found 1 error\n"));

    // The notice: its dark ground, the heading in red at its top left.
    const CPicture notice = ReadPng(picture);
    ASSERT_EQ(notice.m_Width, 1024) << picture;
    EXPECT_EQ(notice.At(2, 2), 0x1C1C24u);
    int red = 0;
    for (int32_t y = 20; y < 45; ++y)
        for (int32_t x = 20; x < 300; ++x)
            red += notice.At(x, y) == 0xFF7A70u ? 1 : 0;
    EXPECT_GT(red, 200) << "the heading \"zm-pack check found 1 error\"";
}

// The display going away ends the preview through the X library's exit(); its private
// folder goes all the same.
TEST(PreviewWindow, LeavesNoPrivateFolderWhenTheDisplayGoes)
{
    if (!ZM_WINDOW_TEST_READY)
        GTEST_SKIP() << "zm-preview was built without SDL2 or the X11 headers are missing";
    if (!HasProgram("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is missing (scripts/common.sh installs it)";
    CTestInstall install;
    install.AddSampleData();
    const std::string output = install.Host() + "/preview.txt";
    // The preview runs on when the script ends, and xvfb-run ends the display then.
    const std::string script = "SDL_RENDER_DRIVER=software \"$0\" \"$1\" --menu purchase > \"$2\" 2>&1 &\n"
                               "for _ in $(seq 300); do grep -q '^Shown:' \"$2\" && exit 0; sleep 0.1; done\n"
                               "exit 1\n";
    const CProcessRun run = install.Run({"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "bash", "-c",
                                         script, ZM_PREVIEW_PATH, install.Game(), output});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors << ZmReadFile(output);
    const auto deadline = CClock::now() + kLongestWait;
    while (!PrivateFolders().empty() && CClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(PrivateFolders(), std::vector<std::string>{}) << ZmReadFile(output);
}

// A check stopped while it runs is killed: what it left in the scratch folder goes with
// it, and nothing else there.
TEST(PreviewContentCheck, AStoppedCheckLeavesNoCopyInTheScratchFolder)
{
    CTestInstall install;
    const std::string scratch = install.Host() + "/scratch";
    fs::create_directories(scratch + "/session-file");
    const std::string checker =
        install.WriteFile("tools/zm-pack", "#!/bin/sh\nd=$(mktemp -d '" + scratch +
                                                "/zm-check-XXXXXX')\ntouch \"$d/copy\"\necho started\nexec sleep 30\n");
    fs::permissions(checker, fs::perms::owner_all);
    CContentCheck check;
    check.SetScratchFolder(scratch);
    ASSERT_TRUE(check.Start(checker, install.Game()));
    const auto deadline = CClock::now() + kLongestWait;
    while (check.ReportLines().empty() && CClock::now() < deadline) {
        check.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(check.ReportLines(), std::vector<std::string>{"started"});
    check.Stop();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"session-file"});
}

// A copy of zm-preview beside a zm-pack that answers its check as the case says.
struct CCheckCase
{
    const char* m_Name;
    const char* m_Checker; // the fake zm-pack's shell script body
    bool m_BrokenLayout;
    int m_Status;
    std::vector<std::string> m_Lines; // what follows "Content error:", in order
};

class PreviewContentError : public ::testing::TestWithParam<CCheckCase>
{
};

TEST_P(PreviewContentError, IsReportedOnStandardOutputAndEndsARunWithoutWatch)
{
    const CCheckCase& c = GetParam();
    CTestInstall install;
    install.AddSampleData();
    const std::string preview = install.Game() + "/../tools/zm-preview";
    fs::create_directories(fs::path(preview).parent_path());
    fs::copy_file(ZM_PREVIEW_PATH, preview);
    const std::string checker = install.WriteFile("tools/zm-pack", std::string("#!/bin/sh\n") + c.m_Checker);
    fs::permissions(checker, fs::perms::owner_all);
    if (c.m_BrokenLayout)
        install.WriteFile("game/Molvix/ZMPurchasingLayout.guiform.txt", LayoutWithClassTypo());
    const std::string picture = install.Host() + "/menu.png";

    const CProcessRun run = install.Run({preview, install.Game(), "--menu", "purchase", "--png", picture, "--frames",
                                         "1"});
    EXPECT_EQ(run.m_Status, c.m_Status) << run.m_Output << run.m_Errors;
    EXPECT_EQ(fs::exists(picture), c.m_Status == 0);
    std::vector<std::string> lines = Lines(run.m_Output);
    const auto error = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.rfind("Content error:", 0) == 0; });
    lines.erase(lines.begin(), error);
    lines.resize(std::min(lines.size(), c.m_Lines.size()));
    EXPECT_EQ(lines, c.m_Lines) << run.m_Output;
    EXPECT_EQ(PrivateFolders(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewContentError,
    ::testing::Values(
        CCheckCase{"CheckErrorsComeFirst",
                   "echo 'Molvix/ZMPurchasingLayout.guiform.txt:3: warning: unknown property \"Default Imag Name\"'\n"
                   "echo 'Molvix/ZMPurchasingLayout.guiform.txt:9: error: no picture \"Pictures/Bakc\"'\n"
                   "exit 2\n",
                   false, 2,
                   {"Content error: zm-pack check found 1 error",
                    "  Molvix/ZMPurchasingLayout.guiform.txt:9: error: no picture \"Pictures/Bakc\"",
                    "  Molvix/ZMPurchasingLayout.guiform.txt:3: warning: unknown property \"Default Imag Name\""}},
        CCheckCase{"CheckWarningsOnlyShowTheMenu", "echo 'Molvix/A.guiform.txt:1: warning: duplicated key'\nexit 0\n",
                   false, 0, {}},
        CCheckCase{"NoCheckerShowsTheMenu", "echo 'usage: zm-pack ...' >&2\nexit 1\n", false, 0, {}},
        CCheckCase{"NoCheckerAndABrokenLayout", "exit 1\n", true, 2, {"Content error: Invalid class type"}},
        CCheckCase{"TheCheckWinsOverTheSessionsReport",
                   "sleep 1\necho 'Molvix/ZMPurchasingLayout.guiform.txt:348: error: unknown class "
                   "\"CFormImageButonControl\"'\nexit 2\n",
                   true, 2,
                   {"Content error: zm-pack check found 1 error",
                    "  Molvix/ZMPurchasingLayout.guiform.txt:348: error: unknown class \"CFormImageButonControl\""}}),
    [](const ::testing::TestParamInfo<CCheckCase>& info) { return std::string(info.param.m_Name); });

struct CCommandLineCase
{
    const char* m_Name;
    std::vector<std::string> m_Arguments; // "GAME" stands for the game folder
    const char* m_Error;
};

class PreviewCommandLine : public ::testing::TestWithParam<CCommandLineCase>
{
};

TEST_P(PreviewCommandLine, IsRefusedWithWhatIsWrong)
{
    CTestInstall install;
    std::vector<std::string> argv = {ZM_PREVIEW_PATH};
    for (const std::string& argument : GetParam().m_Arguments)
        argv.push_back(argument == "GAME" ? install.Game() : argument == "GAME/out.png" ? install.Game("out.png")
                                                                                          : argument);
    const CProcessRun run = install.Run(argv);
    EXPECT_EQ(run.m_Status, 1);
    EXPECT_THAT(run.m_Errors, HasSubstr(GetParam().m_Error));
    EXPECT_THAT(run.m_Errors, HasSubstr("usage: zm-preview GAME_FOLDER --menu purchase|referral"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewCommandLine,
    ::testing::Values(
        CCommandLineCase{"NoGameFolder", {"--menu", "purchase"}, "zm-preview: no game folder given"},
        CCommandLineCase{"NoMenu", {"GAME"}, "--menu purchase or --menu referral is needed"},
        CCommandLineCase{"UnknownMenu", {"GAME", "--menu", "options"}, "bad value for --menu: options"},
        CCommandLineCase{"BadSize", {"GAME", "--menu", "purchase", "--size", "1024"}, "bad value for --size: 1024"},
        CCommandLineCase{"BadPrice", {"GAME", "--menu", "purchase", "--price", "cheap"}, "bad value for --price"},
        CCommandLineCase{"PngWithoutFrames", {"GAME", "--menu", "purchase", "--png", "out.png"},
                         "--png and --frames go together"},
        CCommandLineCase{"WatchWithoutPng", {"GAME", "--menu", "purchase", "--watch"}, "--watch is for --png"},
        CCommandLineCase{"PngInsideTheGameFolder",
                         {"GAME", "--menu", "purchase", "--png", "GAME/out.png", "--frames", "1"},
                         "must not lie below the game folder"},
        CCommandLineCase{"UnknownOption", {"GAME", "--menu", "purchase", "--script", "x"}, "unknown option --script"},
        CCommandLineCase{"TwoGameFolders", {"GAME", "other", "--menu", "purchase"}, "one game folder only: other"}),
    [](const ::testing::TestParamInfo<CCommandLineCase>& info) { return std::string(info.param.m_Name); });

TEST(Preview, SaysWhenTheGameFolderIsNoFolder)
{
    CTestInstall install;
    const CProcessRun run = install.Run({ZM_PREVIEW_PATH, install.Game("missing"), "--menu", "purchase", "--png",
                                         install.Host() + "/menu.png", "--frames", "1"});
    EXPECT_EQ(run.m_Status, 3);
    EXPECT_THAT(run.m_Errors, HasSubstr(install.Game("missing") + " is not a folder"));
}

// The private copy: new and changed files are copied with their times, the copies
// of removed files go, and what the session wrote itself stays until the source's file
// changes. A FIFO or a link to a folder is not followed.
TEST(PreviewFolderMirror, KeepsTheCopyUpToDateAndTheSessionsOwnFiles)
{
    CTestTempFolder source;
    CTestTempFolder copy;
    source.WriteFile("Molvix/Resources/A.txt", "a");
    source.WriteFile("Molvix/Resources/Gone/B.txt", "b");
    ASSERT_EQ(mkfifo(source.File("Molvix/pipe").c_str(), 0600), 0);
    fs::create_directory_symlink("/", source.File("root-link"));
    CFifoReleaser releaser(source.File("Molvix/pipe"), std::chrono::milliseconds(2000));
    CFolderMirror mirror(source.Path(), copy.Path());

    const auto update = [&]() {
        CFolderMirror::CPlan plan;
        std::string error;
        EXPECT_TRUE(mirror.Plan(&plan, &error)) << error;
        mirror.Apply(plan);
        return plan.m_Copies.size() + plan.m_Removals.size();
    };
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(ZmReadFile(copy.File("Molvix/Resources/A.txt")), "a");
    EXPECT_FALSE(fs::exists(copy.File("Molvix/pipe")));
    EXPECT_FALSE(fs::exists(copy.File("root-link")));
    struct stat from = {}, to = {};
    stat(source.File("Molvix/Resources/A.txt").c_str(), &from);
    stat(copy.File("Molvix/Resources/A.txt").c_str(), &to);
    EXPECT_EQ(from.st_mtim.tv_sec, to.st_mtim.tv_sec);
    EXPECT_EQ(from.st_mtim.tv_nsec, to.st_mtim.tv_nsec) << "caches compare the time exactly";
    EXPECT_EQ(update(), 0u) << "nothing changed";

    // The session rewrites a file it read and writes a cache of its own.
    copy.WriteFile("Molvix/Resources/A.txt", "a, rewritten");
    copy.WriteFile("Molvix/Cache/A.frm16", "cache");
    fs::remove_all(source.File("Molvix/Resources/Gone"));
    EXPECT_EQ(update(), 1u);
    EXPECT_FALSE(fs::exists(copy.File("Molvix/Resources/Gone"))) << "the emptied folder goes too";
    EXPECT_EQ(ZmReadFile(copy.File("Molvix/Resources/A.txt")), "a, rewritten");
    EXPECT_EQ(ZmReadFile(copy.File("Molvix/Cache/A.frm16")), "cache");

    source.WriteFile("Molvix/Resources/A.txt", "a again");
    EXPECT_EQ(update(), 1u);
    EXPECT_EQ(ZmReadFile(copy.File("Molvix/Resources/A.txt")), "a again");
    EXPECT_EQ(ZmReadFile(copy.File("Molvix/Cache/A.frm16")), "cache");
    EXPECT_FALSE(releaser.Finish()) << "the FIFO was never opened";
}

struct CWrapCase
{
    const char* m_Name;
    const char* m_Text;
    size_t m_Columns;
    std::vector<std::string> m_Lines;
};

class PreviewNoticeText : public ::testing::TestWithParam<CWrapCase>
{
};

TEST_P(PreviewNoticeText, WrapsAtBlanksAndKeepsLineBreaks)
{
    EXPECT_EQ(WrapText(GetParam().m_Text, GetParam().m_Columns), GetParam().m_Lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewNoticeText,
    ::testing::Values(CWrapCase{"Fits", "Invalid class type", 20, {"Invalid class type"}},
                      CWrapCase{"AtTheLastBlank", "Last file opened = x", 12, {"Last file ", "opened = x"}},
                      CWrapCase{"LongWordIsCut", "/a/very/long/path", 6, {"/a/ver", "y/long", "/path"}},
                      CWrapCase{"LineBreaksAndCrLf", "one\r\ntwo\n\nthree", 10, {"one", "two", "", "three"}},
                      CWrapCase{"TabsAreBlanks", "a\tb", 10, {"a b"}},
                      CWrapCase{"Empty", "", 10, {""}}),
    [](const ::testing::TestParamInfo<CWrapCase>& info) { return std::string(info.param.m_Name); });

} // namespace
