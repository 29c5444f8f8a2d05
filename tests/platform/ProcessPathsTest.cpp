/*
 * Checks where the platform code says the program, its library, the current folder and the user's
 * own temporary folder are. Paths are mostly compared with fs::equivalent, which asks whether two
 * names reach the same file, so links or a different spelling do not matter. The temporary-folder
 * tests point TMPDIR at a fresh base folder first, and then check who may enter the folder made
 * there and which paths count as lying inside it.
 */
#include "platform/ProcessPaths.h"

#include "runtime/strings/Str.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Text(const CStr& s) { return s.GetText(); }

TEST(ProcessPaths, ExecutableAndLibraryAreAbsolutePathsOfThisProgram)
{
    CStr executable, library;
    ASSERT_TRUE(PlatformGetExecutablePath(&executable));
    ASSERT_TRUE(PlatformGetLibraryPath(&library));
    EXPECT_EQ(Text(executable).front(), '/');
    // Tied to the name of the test binary, so renaming that target means changing this line.
    EXPECT_EQ(fs::path(Text(executable)).filename(), "zm_tests_platform");
    // The engine is linked into the test program, so the program holds its code.
    EXPECT_TRUE(fs::equivalent(Text(library), Text(executable)));
    EXPECT_EQ(Text(library).front(), '/');
}

TEST(ProcessPaths, CurrentFolderChangesAndReadsBack)
{
    // The current folder belongs to the whole process. It is put back at the end, before the
    // temporary folder goes out of scope, so later tests do not start in a deleted folder.
    CStr original;
    ASSERT_TRUE(PlatformGetCurrentFolder(&original));
    CTestTempFolder folder;
    ASSERT_TRUE(PlatformSetCurrentFolder(folder.Path().c_str()));
    CStr now;
    ASSERT_TRUE(PlatformGetCurrentFolder(&now));
    EXPECT_TRUE(fs::equivalent(Text(now), folder.Path()));
    // A missing folder, an empty path and null must each fail without moving the process; the
    // check below confirms that it is still in the temporary folder.
    EXPECT_FALSE(PlatformSetCurrentFolder(folder.File("missing").c_str()));
    EXPECT_FALSE(PlatformSetCurrentFolder(""));
    EXPECT_FALSE(PlatformSetCurrentFolder(nullptr));
    ASSERT_TRUE(PlatformGetCurrentFolder(&now));
    EXPECT_TRUE(fs::equivalent(Text(now), folder.Path())) << "a failed change leaves the folder";
    ASSERT_TRUE(PlatformSetCurrentFolder(original.GetText()));
}

class OwnTempFolder : public ::testing::Test
{
protected:
    // Uses EXPECT_TRUE because ASSERT_TRUE works only in functions that return void.
    std::string Folder()
    {
        CStr folder;
        EXPECT_TRUE(PlatformGetOwnTempFolder(&folder));
        return folder.GetText();
    }

    // Declared before m_Tmp, whose initializer needs its path, and so also destroyed after it.
    CTestTempFolder m_Base;
    // A trailing '/' in TMPDIR does not double the separator.
    CTestEnvironmentVariable m_Tmp{"TMPDIR", (m_Base.Path() + "/").c_str()};
};

TEST_F(OwnTempFolder, IsAPrivateFolderOfTheUserInTmpdir)
{
    const std::string folder = Folder();
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(m_Base.Path()));
    const std::string name = fs::path(folder).filename().string();
    ASSERT_EQ(name.rfind("ZelmorantMolvix-", 0), 0u) << name;
    // The prefix "ZelmorantMolvix-" is 16 characters long, so the search for anything but a digit
    // starts right behind it.
    EXPECT_EQ(name.find_first_not_of("0123456789", 16), std::string::npos) << "named after the user id: " << name;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(Folder(), folder) << "the same folder every time";
}

TEST_F(OwnTempFolder, AnOpenFolderIsClosedAndALinkRefused)
{
    const std::string folder = Folder();
    // Opens the folder to everyone. The next call must keep using it, but cut it back to the owner
    // alone, from 0777 to 0700.
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(Folder(), folder);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // Someone else's link in its place must not lead our files elsewhere.
    CTestTempFolder elsewhere;
    fs::remove(folder);
    fs::create_directory_symlink(elsewhere.Path(), folder);
    CStr none("unchanged");
    EXPECT_FALSE(PlatformGetOwnTempFolder(&none));
    // A refused call leaves the output string as it was.
    EXPECT_STREQ(none.GetText(), "unchanged");
    // Removes only the link; the folder it points to stays.
    fs::remove(folder);
}

TEST_F(OwnTempFolder, OnlyRegularFilesInsideResolve)
{
    const std::string folder = Folder();
    CTestTempFolder outside;
    const std::string foreign = outside.WriteFile("foreign.txt", "x");
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // resolved.
    std::ofstream(folder + "/order.txt") << "x";
    fs::create_directory(folder + "/sub");
    std::ofstream(folder + "/sub/deep.txt") << "x";
    fs::create_symlink(foreign, folder + "/link.txt");
    std::ofstream(m_Base.Path() + "/beside.txt") << "x";

    struct Case
    {
        std::string path;
        bool inside;
    };
    // A path counts by where it leads, not by how it is spelled. "sub/../order.txt" comes back
    // inside and resolves, while "link.txt" lies inside but leads to the foreign file and is
    // refused. The file beside.txt exists, so only its place rules it out, and the folders fail
    // because they are not regular files.
    const Case cases[] = {
        {folder + "/order.txt", true},
        {folder + "/sub/deep.txt", true},
        {folder + "/sub/../order.txt", true},
        {folder + "/sub", false},
        {folder, false},
        {folder + "/missing.txt", false},
        {folder + "/link.txt", false},
        {folder + "/../" + fs::path(folder).filename().string() + "x/order.txt", false},
        {folder + "/../beside.txt", false},
        {foreign, false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Preset anew for each row, so a refused path that still wrote a result would be noticed.
        CStr resolved("unchanged");
        EXPECT_EQ(PlatformResolveOwnTempFile(c.path.c_str(), &resolved), c.inside) << c.path;
        if (c.inside)
            EXPECT_TRUE(fs::equivalent(resolved.GetText(), c.path)) << c.path;
        else
            EXPECT_STREQ(resolved.GetText(), "unchanged") << c.path;
    }
    CStr resolved;
    EXPECT_FALSE(PlatformResolveOwnTempFile(nullptr, &resolved));
    fs::remove_all(folder);
}

} // namespace
