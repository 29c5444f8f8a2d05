// zm-pack's refusals, as a studio meets them: a bad command line names the bad
// argument with its command's usage only; a truncated, oversized or mismatched picture
// names the file and what is wrong, and a failed pack leaves nothing of its item; an
// archive takes no symbolic link. The size limit is the one the game keeps: the
// largest picture zm-pack takes loads again from its 16-bit cache.

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/StandAloneFrame.h"
#include "runtime/files/FileSystem.h"
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/support/FifoReleaser.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A PNG of one colour, or of random opaque colours: the worst case for run-length
// encoding.
std::string WritePng(const CTestInstall& install, const std::string& name, int width, int height, bool noise = false)
{
    // The empty file is written first only to get the full path under the install; ZmWritePng then
    // fills the file at that path.
    const std::string path = install.WriteFile(name, "");
    // Presetting every byte to 255 makes each pixel opaque, because the loop below writes the
    // three colour bytes and leaves the fourth alone.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 255);
    // The seed is fixed, so the noise, and with it every picture made from it, is the same in each
    // run.
    std::mt19937 random(7);
    // Without noise each pixel gets the colour bytes 40, 80 and 120. With noise each colour byte
    // is the low 8 bits of a new random number, so neighbouring pixels hardly ever match.
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = noise ? uint8_t(random()) : uint8_t(40 * (c + 1));
    // An EXPECT rather than an ASSERT, since a fatal assertion cannot be used in a function that
    // returns a value. A failed write is recorded and the path is returned all the same.
    EXPECT_TRUE(ZmWritePng(path, width, height, rgba)) << path;
    return path;
}

// A true-colour TGA header of 32-bit pixels, uncompressed, followed by `pixelBytes`.
std::string WriteTga(const CTestInstall& install, const std::string& name, int width, int height, size_t pixelBytes)
{
    // Fields that are not set below stay zero: no identification text, no colour map and an origin
    // at 0,0.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Width and height are stored low byte first. For a width of 2000 (0x07D0), byte 12 gets 0xD0
    // and byte 13 gets 0x07. A side above 65,535 would not fit in the two bytes.
    bytes[12] = char(width & 0xff);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xff);
    bytes[15] = char(height >> 8);
    bytes[16] = 32;
    bytes[17] = 8;
    // The number of pixel bytes is the caller's choice and is not checked against the size in the
    // header. That is how the cases below get a file that is cut short, or one that is a header
    // alone.
    return install.WriteFile(name, bytes + std::string(pixelBytes, '\x7f'));
}

// Every path below the folder, relative to it.
std::set<std::string> Listing(const std::string& folder)
{
    // Folders are listed as well as files, so an empty folder left behind by zm-pack shows up in a
    // comparison. Contents are not compared, only paths.
    std::set<std::string> paths;
    std::error_code error;
    // The error_code overloads keep the walk from throwing. A folder that cannot be opened gives
    // an empty set, and an error on the way ends the walk with what was found so far.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        paths.insert(it->path().lexically_relative(folder).generic_string());
    return paths;
}

// What a bad command line writes: the problem on one line (that starts with the one
// given), then at most the usage line of its own command.
::testing::AssertionResult IsCommandLineError(const std::string& errors, const std::string& problem,
                                              const std::string& command)
{
    // Only the start of the line is compared, so a case may give the beginning of a long message
    // and leave out its tail.
    const std::string first = "zm-pack: " + problem;
    const size_t end = errors.find('\n');
    if (errors.compare(0, first.size(), first) != 0 || end == std::string::npos)
        return ::testing::AssertionFailure() << "it says " << errors;
    const std::string rest = errors.substr(end + 1);
    // The first newline in the rest must also be its last character, which allows exactly one
    // complete line. The space after the command keeps a longer command name with the same
    // beginning from passing. An empty rest is accepted here; the caller checks whether usage had
    // to follow.
    if (!rest.empty() && (rest.rfind("usage: zm-pack " + command + " ", 0) != 0 || rest.find('\n') != rest.size() - 1))
        return ::testing::AssertionFailure() << "after the problem: " << rest;
    return ::testing::AssertionSuccess();
}

// One bad command line and the complaint it must cause. The name becomes part of the test's name,
// so it has to be unique in the table and made of letters, digits or underscores.
struct CCommandLineCase
{
    const char* m_Name;
    std::vector<std::string> m_Args; // IMAGE stands for a small PNG, ROOT for the data root
    std::string m_Problem;
    // Use an empty string for no usage, never a null pointer: the test reads the first character.
    const char* m_UsageOf; // the command whose usage follows, or empty
};

class ZmPackCommandLine : public ::testing::TestWithParam<CCommandLineCase>
{
};

// Replaces the placeholders, runs zm-pack and expects status 1, the status for a bad command line,
// as opposed to 2 for input that is refused.
TEST_P(ZmPackCommandLine, NamesTheBadArgument)
{
    CTestInstall install;
    const std::string image = WritePng(install, "art/Logo.png", 8, 8);
    // The .keep file makes the data root exist and is the one entry that may be in it after the
    // run.
    const std::string root = install.WriteFile("root/.keep", "");
    std::vector<std::string> argv = {ZM_PACK_PATH};
    // A placeholder is replaced only where it is the whole argument; a longer argument that
    // contains ROOT or IMAGE is passed as it stands.
    for (const std::string& arg : GetParam().m_Args)
        argv.push_back(arg == "IMAGE" ? image : arg == "ROOT" ? fs::path(root).parent_path().string() : arg);
    const CProcessRun run = install.Run(argv);
    EXPECT_EQ(run.m_Status, 1);
    EXPECT_TRUE(IsCommandLineError(run.m_Errors, GetParam().m_Problem, GetParam().m_UsageOf));
    // Both sides ask whether usage is absent, so the usage line must appear exactly when the case
    // names a command. IsCommandLineError alone would let a missing usage line pass.
    EXPECT_EQ(run.m_Errors.find("usage:") == std::string::npos, *GetParam().m_UsageOf == '\0') << run.m_Errors;
    EXPECT_EQ(Listing(fs::path(root).parent_path().string()), std::set<std::string>{".keep"});
}

// Apart from the argument at fault the rows use a valid image and root, so the message can only
// come from the command line. The last row stops inside the list of commands, which works because
// the problem is matched as a prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, ZmPackCommandLine,
    ::testing::Values(
        CCommandLineCase{"HotSpotOfOneNumber",
                         {"picture", "ROOT", "Pictures/Logo", "IMAGE", "--hot-spot", "8"},
                         "--hot-spot takes X,Y (two whole numbers from -32768 to 32767), not \"8\"",
                         "picture"},
        CCommandLineCase{"LossyQualityOutOfRange",
                         {"picture", "ROOT", "Pictures/Logo", "IMAGE", "--lossy", "500"},
                         "--lossy takes a quality from 1 to 100, not \"500\"",
                         "picture"},
        CCommandLineCase{"SetWithoutAValue",
                         {"animation", "ROOT", "Anim/Spin", "IMAGE", "--set", "BlitType"},
                         "--set takes KEY=VALUE, not \"BlitType\"",
                         "animation"},
        CCommandLineCase{"OptionWithoutItsValue",
                         {"picture", "ROOT", "Pictures/Logo", "IMAGE", "--lossy"},
                         "--lossy needs a value",
                         "picture"},
        CCommandLineCase{"MisspeltOption",
                         {"picture", "ROOT", "Pictures/Logo", "IMAGE", "--loosy", "50"},
                         "unknown option --loosy",
                         "picture"},
        CCommandLineCase{"TooFewArguments",
                         {"picture", "ROOT", "IMAGE"},
                         "picture takes ROOT, ITEM and IMAGE, not 2 arguments",
                         "picture"},
        CCommandLineCase{"ArchiveOfOneArgument", {"archive", "ROOT"}, "archive takes FOLDER and ARCHIVE, not 1 argument",
                         "archive"},
        CCommandLineCase{"MisspeltCommand",
                         {"pictur", "ROOT", "Pictures/Logo", "IMAGE"},
                         "unknown command \"pictur\" (the commands are picture, animation, archive",
                         ""}),
    [](const ::testing::TestParamInfo<CCommandLineCase>& info) { return std::string(info.param.m_Name); });

// A refusal whose message holds paths that exist only once the test has its install. For that
// reason the row carries a function, run inside the test, instead of finished arguments and text.
struct CRefusalCase
{
    const char* m_Name;
    // Writes the pictures into the install and gives the arguments after "zm-pack"
    // with ROOT for the data root, and the message expected.
    std::function<std::vector<std::string>(const CTestInstall&, std::string& message)> m_Setup;
};

class ZmPackRefusal : public ::testing::TestWithParam<CRefusalCase>
{
};

// A picture that cannot be taken is named with what is wrong, and nothing is written.
TEST_P(ZmPackRefusal, NamesTheFileAndWritesNothing)
{
    CTestInstall install;
    const std::string root = fs::path(install.WriteFile("root/.keep", "")).parent_path().string();
    std::string message;
    std::vector<std::string> argv = {ZM_PACK_PATH};
    // The setup is called once, before the first pass of the loop; it writes the pictures and
    // fills in the message that is compared after the run.
    for (const std::string& arg : GetParam().m_Setup(install, message))
        argv.push_back(arg == "ROOT" ? root : arg);
    const CProcessRun run = install.Run(argv);
    EXPECT_EQ(run.m_Status, 2);
    // The whole of standard error must match, so a usage line or a second message after the
    // refusal would fail the test.
    EXPECT_EQ(run.m_Errors, "zm-pack: " + message + "\n");
    EXPECT_EQ(Listing(root), std::set<std::string>{".keep"});
}

// What zm-pack says of a picture over its limit.
std::string OverTheLimit(const std::string& path, const char* size)
{
    return path + " is " + size + " pixels: a picture has 1 to 2,000,000 pixels and no side longer than 65,535 (the "
                                  "game keeps it at 16 bits in at most 4 MiB)";
}

// The file cut to its first `size` bytes.
std::string CutShort(const std::string& path, uintmax_t size)
{
    // This overload of resize_file throws on failure. Returning the path lets a call wrap WritePng
    // directly, as the header case does.
    fs::resize_file(path, size);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZmPackRefusal,
    ::testing::Values(
        CRefusalCase{"TruncatedPng",
                     [](const CTestInstall& install, std::string& message) {
                         // Noise keeps the pixel data from compressing to almost nothing, so that
                         // half of the file ends within the pixels and not in the header.
                         const std::string png = WritePng(install, "art/Logo.png", 64, 48, true);
                         CutShort(png, fs::file_size(png) / 2);
                         message = png + ": the PNG file is cut short";
                         return std::vector<std::string>{"picture", "ROOT", "Pictures/Logo", png};
                     }},
        CRefusalCase{"PngCutInsideItsHeader",
                     [](const CTestInstall& install, std::string& message) {
                         // 20 bytes hold the 8-byte signature, the 8 bytes of length and type of
                         // the first chunk, and the 4-byte width. The cut falls just before the
                         // height, so the size of the picture cannot be known.
                         const std::string png = CutShort(WritePng(install, "art/Logo.png", 64, 48), 20);
                         message = png + ": the PNG file is cut short";
                         return std::vector<std::string>{"picture", "ROOT", "Pictures/Logo", png};
                     }},
        CRefusalCase{"TruncatedTga",
                     [](const CTestInstall& install, std::string& message) {
                         // 4 x 4 pixels of 4 bytes need 64 bytes, and only 10 follow the header.
                         const std::string tga = WriteTga(install, "art/Logo.tga", 4, 4, 10);
                         message = tga + ": the TGA file is cut short";
                         return std::vector<std::string>{"picture", "ROOT", "Pictures/Logo", tga};
                     }},
        CRefusalCase{"PictureOverTheLimit",
                     [](const CTestInstall& install, std::string& message) {
                         // One column too many: 2001 x 1000 is 2,001,000 pixels, while both sides
                         // are far below 65,535. Only the pixel count can cause this refusal.
                         const std::string png = WritePng(install, "art/Big.png", 2001, 1000);
                         message = OverTheLimit(png, "2001 x 1000");
                         return std::vector<std::string>{"picture", "ROOT", "Pictures/Big", png};
                     }},
        // Only the header is there: the limit is checked before anything is read.
        CRefusalCase{"TgaHeaderOverTheLimit",
                     [](const CTestInstall& install, std::string& message) {
                         const std::string tga = WriteTga(install, "art/Big.tga", 8192, 8192, 0);
                         message = OverTheLimit(tga, "8192 x 8192");
                         return std::vector<std::string>{"picture", "ROOT", "Pictures/Big", tga};
                     }},
        CRefusalCase{"AnimationFramesOfDifferentSizes",
                     [](const CTestInstall& install, std::string& message) {
                         // The folder itself is passed as the image, and the expected message
                         // needs 1.png to be taken as the first frame and 2.png to be measured
                         // against it.
                         const std::string first = WritePng(install, "art/spin/1.png", 30, 20);
                         const std::string second = WritePng(install, "art/spin/2.png", 32, 20);
                         message = second + " is 32 x 20 pixels, but the first frame " + first +
                                   " is 30 x 20: every frame of an animation has the same size";
                         return std::vector<std::string>{"animation", "ROOT", "Anim/Spin",
                                                         fs::path(first).parent_path().string()};
                     }},
        CRefusalCase{"AnimationFrameOverTheLimit",
                     [](const CTestInstall& install, std::string& message) {
                         const std::string frame = WriteTga(install, "art/spin/1.tga", 4096, 4096, 0);
                         message = OverTheLimit(frame, "4096 x 4096");
                         return std::vector<std::string>{"animation", "ROOT", "Anim/Spin", frame};
                     }},
        CRefusalCase{"AnimationStripTooWide",
                     [](const CTestInstall& install, std::string& message) {
                         // Each frame is within the limit for one picture, with 40,000 pixels and
                         // a side under 65,535. Two of them side by side make 80,000 columns,
                         // which breaks the column limit while the pixel limit is far off.
                         const std::string frame = WritePng(install, "art/Line.png", 40000, 1);
                         message = "the animation Anim/Line has 2 frames of 40000 x 1 pixels, a strip of 80000 x 1: the "
                                   "frames of an animation are kept side by side in one picture of at most 16,777,216 "
                                   "pixels and 65,535 columns";
                         return std::vector<std::string>{"animation", "ROOT", "Anim/Line", frame, frame};
                     }},
        CRefusalCase{"AnimationStripTooLarge",
                     [](const CTestInstall& install, std::string& message) {
                         // Each frame has exactly the 2,000,000 pixels allowed. Eight would make
                         // 16,000,000 and fit; the ninth brings the strip to 18,000,000, over
                         // 16,777,216, at only 18,000 columns. The file has no pixel data, so the
                         // strip must be refused before the frames are read, or the message would
                         // be that of a short file.
                         const std::string frame = WriteTga(install, "art/Page.tga", 2000, 1000, 0);
                         message = "the animation Anim/Pages has 9 frames of 2000 x 1000 pixels, a strip of 18000 x "
                                   "1000: the frames of an animation are kept side by side in one picture of at most "
                                   "16,777,216 pixels and 65,535 columns";
                         return std::vector<std::string>{"animation", "ROOT", "Anim/Pages", frame, frame, frame,
                                                         frame,       frame,  frame,       frame, frame, frame};
                     }}),
    [](const ::testing::TestParamInfo<CRefusalCase>& info) { return std::string(info.param.m_Name); });

// An item that can be packed except for one file whose place is taken. The message names the item
// and the root, not the blocked file, so two rows share the same text.
struct CBlockedWriteCase
{
    const char* m_Name;
    const char* m_Command;
    const char* m_Item;
    const char* m_Blocked; // a file of the item, made a folder so that it cannot be written
    const char* m_Message;
};

class ZmPackBlockedWrite : public ::testing::TestWithParam<CBlockedWriteCase>
{
};

// The master is written first; when a later file of the item cannot be written, the
// master goes again with the folders made for it.
TEST_P(ZmPackBlockedWrite, LeavesNothingOfTheItem)
{
    const CBlockedWriteCase& c = GetParam();
    CTestInstall install;
    const std::string image = WritePng(install, "art/Logo.png", 16, 12);
    const std::string root = fs::path(install.WriteFile("root/.keep", "")).parent_path().string();
    // Writing a file below the blocked path turns that path into a folder, for example
    // Resources/Pictures/Logo.TGA/in-the-way, and a folder cannot be opened for writing as a file.
    install.WriteFile(std::string("root/") + c.m_Blocked + "/in-the-way", "");
    // Taken after the obstacle is in place, so the folders made for it belong to the expected
    // state. The cleanup must remove what zm-pack added and keep folders that were there before.
    const std::set<std::string> before = Listing(root);
    const CProcessRun run = install.Run({ZM_PACK_PATH, c.m_Command, root, c.m_Item, image});
    EXPECT_EQ(run.m_Status, 2);
    EXPECT_EQ(run.m_Errors, "zm-pack: " + std::string(c.m_Message) + " " + root + "\n");
    EXPECT_EQ(Listing(root), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZmPackBlockedWrite,
    ::testing::Values(CBlockedWriteCase{"PictureImage", "picture", "Pictures/Logo", "Resources/Pictures/Logo.TGA",
                                        "cannot write the picture Pictures/Logo below"},
                      CBlockedWriteCase{"PictureProperties", "picture", "Pictures/Logo", "Resources/Pictures/Logo.txt",
                                        "cannot write the picture Pictures/Logo below"},
                      CBlockedWriteCase{"AnimationProperties", "animation", "Anim/Spin",
                                        "Resources/Anim/-Spin/Properties.txt",
                                        "cannot write the animation Anim/Spin below"}),
    [](const ::testing::TestParamInfo<CBlockedWriteCase>& info) { return std::string(info.param.m_Name); });

// One kind of entry that an archive must refuse. The setup adds it to a folder that could
// otherwise be packed.
struct CArchiveCase
{
    const char* m_Name;
    // Puts the entry in the folder; the message expected, with FOLDER for the folder.
    std::function<void(const CTestInstall&, const std::string& folder)> m_Setup;
    // The text must contain FOLDER: the test replaces its first occurrence, and
    // std::string::replace would throw if it were not found.
    const char* m_Message;
};

class ZmPackArchive : public ::testing::TestWithParam<CArchiveCase>
{
};

// The archive would carry whatever a link leads to; an existing archive stays as it was.
TEST_P(ZmPackArchive, RefusesAnythingButFilesAndFolders)
{
    CTestInstall install;
    // Three levels are written and two are taken off after the file name, so the folder to pack is
    // menu, with Resources inside it.
    const std::string folder = fs::path(install.WriteFile("menu/Resources/Layout.guiform.txt", "x")).parent_path()
                                   .parent_path()
                                   .string();
    // The old archive lies outside the folder being packed. Its text is no real archive, so any
    // write to it would show in the last check.
    const std::string archive = install.WriteFile("Application.dat", "the archive before");
    GetParam().m_Setup(install, folder);
    std::string message = GetParam().m_Message;
    message.replace(message.find("FOLDER"), 6, folder);
    // Opening a FIFO to read blocks until something opens the other end, so a zm-pack that opened
    // the pipe could hang the test. This is created after the setup, when the pipe exists in the
    // Fifo case; the other cases have nothing at that path.
    CFifoReleaser releaser(folder + "/Resources/pipe", std::chrono::milliseconds(2000));
    const CProcessRun run = install.Run({ZM_PACK_PATH, "archive", folder, archive});
    EXPECT_FALSE(releaser.Finish()) << "zm-pack waited on the FIFO";
    EXPECT_EQ(run.m_Status, 2);
    EXPECT_EQ(run.m_Errors, "zm-pack: " + message + "\n");
    EXPECT_EQ(ZmReadFile(archive), "the archive before");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZmPackArchive,
    ::testing::Values(
        CArchiveCase{"LinkToAFileOutside",
                     [](const CTestInstall& install, const std::string& folder) {
                         // The link sits inside the folder while its target is outside, so
                         // following it would bring in a file the studio never put there.
                         fs::create_symlink(install.WriteFile("secret.txt", "not for the archive"),
                                            folder + "/Resources/notes.txt");
                     },
                     "FOLDER/Resources/notes.txt is a symbolic link: an archive holds only files and folders "
                     "themselves (copy the file in its place)"},
        CArchiveCase{"LinkToAFolder",
                     [](const CTestInstall& install, const std::string& folder) {
                         fs::create_directory_symlink(fs::path(install.WriteFile("elsewhere/a.txt", "a")).parent_path(),
                                                      folder + "/Resources/Pictures");
                     },
                     "FOLDER/Resources/Pictures is a symbolic link: an archive holds only files and folders "
                     "themselves (copy the file in its place)"},
        CArchiveCase{"Fifo",
                     [](const CTestInstall&, const std::string& folder) {
                         // Mode 0600 lets the owner read the pipe, so the refusal has to come from
                         // the kind of file and not from its permissions.
                         ASSERT_EQ(mkfifo((folder + "/Resources/pipe").c_str(), 0600), 0);
                     },
                     "FOLDER/Resources/pipe is a FIFO, not a regular file"}),
    [](const ::testing::TestParamInfo<CArchiveCase>& info) { return std::string(info.param.m_Name); });

class ZmPackLimit : public ::testing::TestWithParam<std::pair<int, int>>
{
};

// The largest pictures zm-pack takes, of the colours that encode worst, load again from
// the caches the game writes at 16 bits (a plane over 4 MiB would end the process).
TEST_P(ZmPackLimit, TheLargestPictureLoadsAgainFromItsCache)
{
    const auto [width, height] = GetParam();
    CTestInstall install;
    // With random colours there are next to no runs, so run-length encoding saves nothing and adds
    // its own overhead.
    const std::string image = WritePng(install, "art/Large.png", width, height, true);
    const std::string root = install.Game("Molvix");
    const CProcessRun run = install.Run({ZM_PACK_PATH, "picture", root, "Pictures/Large", image});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;

    // The game's display depth, and the data root, while the test runs.
    struct CGameScope
    {
        // Display depth and data root are global to the process, so they are set for this test
        // alone and put back by the destructor, even when the ASSERT_TRUE in the loop leaves the
        // test early.
        explicit CGameScope(const std::string& root)
        {
            CFileSystem::Reset();
            CFileSystem::SetDataRoot(root.c_str());
            SetDisplayDepth(16);
        }
        ~CGameScope()
        {
            SetDisplayDepth(m_Depth);
            CFileSystem::Reset();
        }
        // The initializer runs before the constructor's body, so this holds the depth from before
        // SetDisplayDepth(16). Reading it inside the body after that call would save 16 instead.
        uint32_t m_Depth = GetDisplayDepth();
    } game(root);
    // Two loads into fresh frames: the first leaves the 16-bit cache file behind, and the second
    // runs with that file already there. Checking the size each time catches a cache that loads
    // with the wrong dimensions.
    for (int load = 0; load < 2; ++load) {
        CStandAloneFrame frame;
        frame.ResetToDefaults();
        ASSERT_TRUE(frame.Load("Resources/Pictures", "Large", nullptr, true, 0)) << "load " << load;
        EXPECT_EQ(frame.GetWidth(), width);
        EXPECT_EQ(frame.GetHeight(), height);
        EXPECT_TRUE(fs::exists(root + "/Cache/Resources/Pictures/-Large.frm16"));
    }
}

// Both shapes have exactly 2,000,000 pixels, or 4,000,000 bytes at 16 bits, which leaves 194,304
// bytes below 4 MiB for the encoding's overhead. The narrow shape spreads that over 62,500 rows,
// about 3 bytes for each, so it is the harder test of any cost per row.
INSTANTIATE_TEST_SUITE_P(Shapes, ZmPackLimit, ::testing::Values(std::pair{2000, 1000}, std::pair{32, 62500}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
