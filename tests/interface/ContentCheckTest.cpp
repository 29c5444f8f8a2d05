// zm-pack check on a copy of the sample install: each broken layout, picture, font,
// skin, archive or catalogue record is reported once, at its file and line, as an error
// (what ends a session) or a warning (what a session passes over without a word); the
// check never ends itself early, never writes the game folder, and the sample checks
// clean. zm-pack archive runs the same check on what it packs unless told not to.
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/graphics/text/SessionFonts.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kLayout[] = "ZMPurchasingLayout.guiform.txt";
const char kSampleResources[] = ZM_SOURCE_DIR "/sample/archives/Molvix/Resources/";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using CLines = std::vector<std::string>;

// The file's lines without their line ends.
CLines ReadLines(const std::string& path)
{
    CLines lines;
    std::istringstream in(ReadText(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string JoinLines(const CLines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::string Trim(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? "" : line.substr(first);
}

// The index of the first line from `from` on that is the text after its indentation.
size_t FindLine(const CLines& lines, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (Trim(lines[i]) == text)
            return i;
    ADD_FAILURE() << "the sample layout has no line \"" << text << "\"";
    return 0;
}

// The line with its text after the indentation replaced; returns its number (from 1).
size_t ReplaceLine(CLines& lines, const std::string& text, const std::string& replacement, size_t from = 0)
{
    const size_t i = FindLine(lines, text, from);
    lines[i] = lines[i].substr(0, lines[i].size() - Trim(lines[i]).size()) + replacement;
    return i + 1;
}

// The lines "LOCATION: error|warning: ..." of the check's output.
std::vector<std::string> ProblemLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find(": error: ") != std::string::npos || line.find(": warning: ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

std::string Listed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text.empty() ? " (none)" : text;
}

// Whether a line reports the severity at the location (a line of 0: the file, any
// line or none) with the fragment in its message.
bool Reports(const std::vector<std::string>& lines, const std::string& file, size_t line, const std::string& severity,
             const std::string& fragment)
{
    for (const std::string& reported : lines) {
        const std::string marker = ": " + severity + ": ";
        const size_t at = reported.find(marker);
        if (at == std::string::npos || reported.find(fragment, at) == std::string::npos)
            continue;
        const std::string location = reported.substr(0, at);
        if (line == 0 ? location.rfind(file, 0) == 0 : location == file + ":" + std::to_string(line))
            return true;
    }
    return false;
}

class ContentCheck : public ::testing::Test
{
protected:
    // The sample install's game folder: its archives and its loose files.
    void SetUp() override
    {
        const fs::path sample = fs::path(ZM_SAMPLE_INSTALL) / "game";
        std::error_code error;
        fs::copy(sample / "Molvix", m_Install.Game("Molvix"), fs::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        m_Install.AddSampleData();
    }

    CProcessRun Check() const { return m_Install.Run({ZM_PACK_PATH, "check", m_Install.Game()}); }

    // Packs the files (names below the archive's top) into the game's Application.dat
    // without a check.
    void PackApplication(const std::map<std::string, std::string>& files) const
    {
        for (const auto& [name, text] : files)
            m_Install.WriteFile("application/" + name, text);
        const std::string folder = fs::path(m_Install.WriteFile("application/.keep", "")).parent_path().string();
        const CProcessRun packed =
            m_Install.Run({ZM_PACK_PATH, "archive", folder, m_Install.Game("Application.dat"), "--no-check"});
        ASSERT_EQ(packed.m_Status, 0) << packed.m_Errors;
    }

    CTestInstall m_Install;
};

// A broken copy of the sample purchase layout, loose beside the library, and what the
// check must say of it.
struct CLayoutCase
{
    const char* m_Name;
    // Breaks the lines; returns the line (from 1) that must be reported, 0 for any.
    std::function<size_t(CLines&)> m_Break;
    const char* m_Severity;
    const char* m_Fragment;
    // A block broken open lets later lines go astray, which may report errors of
    // their own: the status is then not the case's.
    bool m_StrayLines = false;
};

void PrintTo(const CLayoutCase& broken, std::ostream* out) { *out << broken.m_Name; }

class BrokenLayout : public ContentCheck, public ::testing::WithParamInterface<CLayoutCase>
{
};

TEST_P(BrokenLayout, IsReportedAtItsLine)
{
    const CLayoutCase& broken = GetParam();
    CLines lines = ReadLines(std::string(kSampleResources) + kLayout);
    ASSERT_FALSE(lines.empty());
    const size_t line = broken.m_Break(lines);
    m_Install.WriteFile(std::string("game/Molvix/") + kLayout, JoinLines(lines));

    const CProcessRun run = Check();
    const std::vector<std::string> problems = ProblemLines(run.m_Output);
    EXPECT_TRUE(Reports(problems, m_Install.Game(std::string("Molvix/") + kLayout), line, broken.m_Severity,
                        broken.m_Fragment))
        << "expected a " << broken.m_Severity << " at line " << line << " with \"" << broken.m_Fragment
        << "\"; the check said:" << Listed(problems) << "\n" << run.m_Errors;
    const bool error = std::string(broken.m_Severity) == "error";
    if (error || !broken.m_StrayLines) {
        EXPECT_EQ(run.m_Status, error ? 2 : 0) << run.m_Errors;
    }
}

// The line of the button that the sample's purchase page is bought with.
size_t BuyButton(const CLines& lines) { return FindLine(lines, "Control Name=BuyNow"); }

INSTANTIATE_TEST_SUITE_P(
    ContentCheck, BrokenLayout,
    ::testing::Values(
        // What studios met first: each ended the session or passed without a word.
        CLayoutCase{"ClassNameTypo",
                    [](CLines& l) {
                        return ReplaceLine(l, "Child Control=CFormImageButtonControl",
                                           "Child Control=CFormImageButonControl");
                    },
                    "error", "unknown class \"CFormImageButonControl\""},
        CLayoutCase{"MissingPicture",
                    [](CLines& l) {
                        return ReplaceLine(l, "Default Image Name=Pictures/Buy Button",
                                           "Default Image Name=Pictures/Bakc");
                    },
                    "error", "\"Pictures/Bakc\" is not in the \"Frames\" list"},
        CLayoutCase{"NotAChoice",
                    [](CLines& l) {
                        return ReplaceLine(l, "Position Method=Position Center", "Position Method=Position Centre",
                                           BuyButton(l) - 2);
                    },
                    "error", "\"Position Centre\" is not one of the choices of \"Position Method\""},
        CLayoutCase{"PropertyNameTypo",
                    [](CLines& l) {
                        return ReplaceLine(l, "Default Image Name=Pictures/Buy Button",
                                           "Default Imag Name=Pictures/Buy Button");
                    },
                    "warning", "unknown property \"Default Imag Name\""},
        CLayoutCase{"ClosingBraceRemoved",
                    [](CLines& l) {
                        // The button's caption loses its "}": the lines after it are
                        // read as the caption's, then as lines of the button's array.
                        const size_t brace = FindLine(l, "Wrap Width=170", BuyButton(l)) + 2;
                        l.erase(l.begin() + long(brace));
                        return brace + 1;
                    },
                    "warning", "closes the block opened at line", true},
        CLayoutCase{"ItemCountTooLarge",
                    [](CLines& l) { return ReplaceLine(l, "Item Count=1", "Item Count=3", BuyButton(l)); },
                    "warning", "the count says 3 items, but 1 follows"},

        // One case of each error.
        CLayoutCase{"UnknownClassOfTheFile", [](CLines& l) { return ReplaceLine(l, "CForm", "CFrom"); }, "error",
                    "unknown class \"CFrom\""},
        CLayoutCase{"ClassOfAnotherKind",
                    [](CLines& l) {
                        return ReplaceLine(l, "Child Control=CFormImageButtonControl",
                                           "Child Control=CFormActionReturnToGame");
                    },
                    "error", "cannot be a CFormActionReturnToGame: it takes a CFormControl"},
        CLayoutCase{"AbstractClass",
                    [](CLines& l) {
                        return ReplaceLine(l, "Child Control=CFormImageButtonControl", "Child Control=CFormControl");
                    },
                    "error", "no object can be made of an abstract class"},
        CLayoutCase{"MissingEmbeddedForm",
                    [](CLines& l) {
                        return ReplaceLine(l, "Embedded Form File Name=PurchaseHeader",
                                           "Embedded Form File Name=PurchaseHeadr");
                    },
                    "error", "\"PurchaseHeadr\" is not in the \"GUI Forms\" list"},
        CLayoutCase{"MissingFormToLoad",
                    [](CLines& l) {
                        const size_t action = ReplaceLine(l, "Action=CFormActionSwitchPage",
                                                          "Action=CFormActionLoadNewForm");
                        return ReplaceLine(l, "Page To Switch To=ValidationError", "Form To Load=NoSuchForm", action);
                    },
                    "error", "no form \"NoSuchForm\": loading it ends the session"},
        CLayoutCase{"StrayOpeningBrace",
                    [](CLines& l) {
                        const size_t at = FindLine(l, "Default Image Name=Pictures/Buy Button");
                        l.insert(l.begin() + long(at) + 1, "\t\t\t\t\t{");
                        return at + 2;
                    },
                    "error", "unexpected \"{\"", true},
        CLayoutCase{"CutShort",
                    [](CLines& l) {
                        l.resize(l.size() / 2);
                        return size_t(0);
                    },
                    "error", "cut short", true},

        // One case of each warning.
        CLayoutCase{"PropertyGivenTwice",
                    [](CLines& l) {
                        const size_t at = FindLine(l, "Default Image Name=Pictures/Buy Button");
                        l.insert(l.begin() + long(at) + 1, l[at]);
                        return at + 2;
                    },
                    "warning", "\"Default Image Name\" is given again (line"},
        CLayoutCase{"BlockClosedEarly",
                    [](CLines& l) {
                        // A "}" too many inside the caption closes it before its last
                        // lines.
                        const size_t at = FindLine(l, "Text=Buy now", BuyButton(l));
                        l.insert(l.begin() + long(at) + 1, "\t\t\t\t\t\t}");
                        return at + 3;
                    },
                    "warning", "are not items of the array", true},
        CLayoutCase{"TextAfterTheObject",
                    [](CLines& l) {
                        l.push_back("}");
                        return l.size();
                    },
                    "warning", "text after the object's closing \"}\""},
        CLayoutCase{"MissingPage",
                    [](CLines& l) {
                        return ReplaceLine(l, "Page To Switch To=ValidationError", "Page To Switch To=ValidationEror");
                    },
                    "warning", "no page \"ValidationEror\" in this form"},
        CLayoutCase{"MissingControl",
                    [](CLines& l) {
                        return ReplaceLine(l, "Name Of Form Static Control=ValidationText",
                                           "Name Of Form Static Control=ValidationTxt");
                    },
                    "warning", "no control \"ValidationTxt\" in this form"},
        CLayoutCase{"MissingSkin",
                    [](CLines& l) {
                        return ReplaceLine(l, "Theme To Use=", "Theme To Use=Plian", FindLine(l, "Control Name=Title"));
                    },
                    "warning", "no skin is named \"Plian\""}),
    [](const ::testing::TestParamInfo<CLayoutCase>& info) { return std::string(info.param.m_Name); });

TEST_F(ContentCheck, TheSampleInstallChecksClean)
{
    const CProcessRun run = Check();
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_TRUE(ProblemLines(run.m_Output).empty()) << Listed(ProblemLines(run.m_Output));
}

TEST(ContentCheckOfAFolder, WithoutTheProductIsNotAGameFolder)
{
    CTestTempFolder folder;
    const std::string empty = folder.File("empty");
    fs::create_directories(empty);
    const CProcessRun run = CTestInstall().Run({ZM_PACK_PATH, "check", empty});
    EXPECT_EQ(run.m_Status, 2);
    EXPECT_TRUE(Reports(ProblemLines(run.m_Output), empty, 0, "error", "this is not a game folder")) << run.m_Output;
}

// The copy is made below $TMPDIR: a folder the caller cleans up (zm-preview's own) takes
// what a check stopped midway leaves.
TEST_F(ContentCheck, MakesItsCopyBelowTmpdir)
{
    const std::string missing = m_Install.Host() + "/no-such-folder";
    const CProcessRun run = m_Install.Run({"/usr/bin/env", "TMPDIR=" + missing, ZM_PACK_PATH, "check", m_Install.Game()});
    EXPECT_NE(run.m_Status, 0);
    EXPECT_NE((run.m_Errors + run.m_Output).find("cannot make a temporary folder in " + missing), std::string::npos)
        << run.m_Errors << run.m_Output;
}

// The library rewrites a loose form it reads in its own writer's form and writes
// picture caches: the check runs on a copy.
TEST_F(ContentCheck, WritesNothingInTheGameFolder)
{
    CLines lines = ReadLines(std::string(kSampleResources) + kLayout);
    m_Install.WriteFile(std::string("game/Molvix/") + kLayout, JoinLines(lines).substr(0, JoinLines(lines).size() - 2));
    auto snapshot = [&] {
        std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_Install.Game()))
            files[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
        return files;
    };
    const auto before = snapshot();
    const CProcessRun run = Check();
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors << Listed(ProblemLines(run.m_Output));
    EXPECT_EQ(snapshot(), before);
}

// A file inside an archive is named by the archive and the member.
TEST_F(ContentCheck, NamesTheArchiveAndTheMember)
{
    CLines lines = ReadLines(std::string(kSampleResources) + kLayout);
    const size_t line =
        ReplaceLine(lines, "Child Control=CFormImageButtonControl", "Child Control=CFormImageButonControl");
    PackApplication({{std::string("Resources/") + kLayout, JoinLines(lines)}});
    const CProcessRun run = Check();
    const std::vector<std::string> problems = ProblemLines(run.m_Output);
    EXPECT_TRUE(Reports(problems, m_Install.Game("Application.dat:Resources/") + kLayout, line, "error",
                        "unknown class \"CFormImageButonControl\""))
        << Listed(problems);
    EXPECT_EQ(run.m_Status, 2);
}

// Damaged data that ends a session is an error of its file, and the check reads on.
TEST_F(ContentCheck, ReportsDamagedPicturesFontsSkinsAndArchives)
{
    // A loose picture whose master is cut short.
    const std::string png = m_Install.WriteFile("art/Test.png", "");
    ASSERT_TRUE(ZmWritePng(png, 8, 8, std::vector<uint8_t>(8 * 8 * 4, 200)));
    ASSERT_EQ(m_Install.Run({ZM_PACK_PATH, "picture", m_Install.Game("Molvix"), "Pictures/Test", png}).m_Status, 0);
    const std::string master = m_Install.Game("Molvix/Cache/Resources/Pictures/Test.Frame");
    ASSERT_TRUE(fs::exists(master));
    fs::resize_file(master, 20);

    // A font whose TrueType file is not one, and a skin whose texture is missing.
    std::string font = ReadText(std::string(kSampleResources) + "Fonts/Plain Text.FONT.TXT");
    font.replace(font.find("!default.ttf"), 12, "Broken.ttf");
    std::string skin = ReadText(std::string(kSampleResources) + "Plain.JWindowSkin");
    skin.replace(skin.find("Background Texture=Skins/Plain/Background"), 41, "Background Texture=Skins/Plain/Backgrond");
    const size_t skinLine = size_t(std::count(skin.begin(), skin.begin() + long(skin.find("Backgrond")), '\n')) + 1;
    PackApplication({{"Resources/Fonts/Plain Heading.FONT.TXT", font},
                     {"Resources/Fonts/Broken.ttf", "not a font at all"},
                     {"Resources/Plain.JWindowSkin", skin}});

    const CProcessRun run = Check();
    const std::vector<std::string> problems = ProblemLines(run.m_Output);
    EXPECT_TRUE(Reports(problems, master, 0, "error", "this picture cannot be read")) << Listed(problems);
    EXPECT_TRUE(Reports(problems, m_Install.Game("Application.dat:Resources/Fonts/Broken.ttf"), 0, "error",
                        "this font cannot be read"))
        << Listed(problems);
    EXPECT_TRUE(Reports(problems, m_Install.Game("Application.dat:Resources/Plain.JWindowSkin"), skinLine, "error",
                        "\"Skins/Plain/Backgrond\" is not in the \"Frames\" list"))
        << Listed(problems);
    EXPECT_EQ(run.m_Status, 2);

    // An archive cut short is left out by the library.
    const std::string application = m_Install.Game("Application.dat");
    fs::resize_file(application, fs::file_size(application) / 2);
    const CProcessRun cut = Check();
    EXPECT_TRUE(Reports(ProblemLines(cut.m_Output), application, 0, "error", "this archive cannot be read"))
        << Listed(ProblemLines(cut.m_Output));
    EXPECT_EQ(cut.m_Status, 2);
}

// The check's own reads of the game's archives come between the library's calls,
// from another current folder: a face of the game's own archive is read all the same.
TEST_F(ContentCheck, ReadsAFontOfTheGamesOwnArchive)
{
    std::string font = ReadText(std::string(kSampleResources) + "Fonts/Plain Heading.FONT.TXT");
    const size_t family = font.find("Font Family=");
    ASSERT_NE(family, std::string::npos);
    font.replace(family, font.find('\n', family) - family, "Font Family=Game Face.ttf");
    PackApplication({{"Resources/Fonts/Plain Heading.FONT.TXT", font},
                     {"Resources/Fonts/Game Face.ttf", ReadText(std::string(kDejaVuFolder) + "DejaVuSans.ttf")}});
    const CProcessRun run = Check();
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_TRUE(ProblemLines(run.m_Output).empty()) << Listed(ProblemLines(run.m_Output));
}

// The referral menu shows a game the list names without a record, or a record's missing
// picture, without a word.
TEST_F(ContentCheck, ReportsTheCataloguesMissingRecordsAndPictures)
{
    const std::string record = m_Install.Game("Molvix/Resources/StarfishSolitaire.gameinfo.txt");
    CLines lines = ReadLines(std::string(ZM_SOURCE_DIR "/sample/loose/Molvix/Resources/StarfishSolitaire.gameinfo.txt"));
    const size_t picture = ReplaceLine(lines, "Bitmap Name=1004L", "Bitmap Name=1004X");
    m_Install.WriteFile("game/Molvix/Resources/StarfishSolitaire.gameinfo.txt", JoinLines(lines));
    const CProcessRun run = Check();
    EXPECT_TRUE(Reports(ProblemLines(run.m_Output), record, picture, "warning", "no picture \"1004X\""))
        << Listed(ProblemLines(run.m_Output));

    ReplaceLine(lines, "ApplicationID=1004", "ApplicationID=1104");
    m_Install.WriteFile("game/Molvix/Resources/StarfishSolitaire.gameinfo.txt", JoinLines(lines));
    const CProcessRun unlisted = Check();
    EXPECT_TRUE(Reports(ProblemLines(unlisted.m_Output), m_Install.Game("Molvix.dat:Resources/Main.applicationlist.txt"),
                        0, "warning", "no game information record has ApplicationID 1004"))
        << Listed(ProblemLines(unlisted.m_Output));
}

// An array's line without its block reads as one empty element, and the line is passed
// over: the check says so at the line.
TEST_F(ContentCheck, ReportsAnArrayLineWithoutItsBlock)
{
    CLines lines = ReadLines(std::string(ZM_SOURCE_DIR "/sample/archives/Molvix/Resources/Main.applicationlist.txt"));
    ASSERT_GT(lines.size(), 2u);
    lines.insert(lines.begin() + 2, "\tApplication Subset List=Match Three");
    m_Install.WriteFile("game/Molvix/Resources/Main.applicationlist.txt", JoinLines(lines));
    const CProcessRun run = Check();
    EXPECT_TRUE(Reports(ProblemLines(run.m_Output), m_Install.Game("Molvix/Resources/Main.applicationlist.txt"), 3,
                        "warning", "\"Application Subset List\" takes nothing from this line"))
        << Listed(ProblemLines(run.m_Output));
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
}

// zm-pack archive checks the game folder it writes into; --no-check turns it off, for
// a script's archives too.
TEST_F(ContentCheck, ArchiveAndScriptRunTheCheck)
{
    CLines lines = ReadLines(std::string(kSampleResources) + kLayout);
    ReplaceLine(lines, "Child Control=CFormImageButtonControl", "Child Control=CFormImageButonControl");
    const std::string folder =
        fs::path(m_Install.WriteFile(std::string("application/Resources/") + kLayout, JoinLines(lines)))
            .parent_path()
            .parent_path()
            .string();
    const std::string archive = m_Install.Game("Application.dat");

    const CProcessRun checked = m_Install.Run({ZM_PACK_PATH, "archive", folder, archive});
    EXPECT_EQ(checked.m_Status, 2);
    EXPECT_TRUE(Reports(ProblemLines(checked.m_Output), archive + ":Resources/" + kLayout, 0, "error",
                        "unknown class \"CFormImageButonControl\""))
        << checked.m_Output << checked.m_Errors;

    const CProcessRun unchecked = m_Install.Run({ZM_PACK_PATH, "archive", folder, archive, "--no-check"});
    EXPECT_EQ(unchecked.m_Status, 0) << unchecked.m_Errors;
    EXPECT_TRUE(ProblemLines(unchecked.m_Output).empty()) << unchecked.m_Output;

    const std::string script =
        m_Install.WriteFile("pack.txt", "archive application \"" + archive + "\"\n");
    EXPECT_EQ(m_Install.Run({ZM_PACK_PATH, "script", script}).m_Status, 2);
    EXPECT_EQ(m_Install.Run({ZM_PACK_PATH, "script", script, "--no-check"}).m_Status, 0);
}

} // namespace
