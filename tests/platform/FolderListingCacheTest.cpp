#include "platform/FolderListingCache.h"

#include "platform/DiskFileHandle.h"
#include "platform/DiskFileInfo.h"
#include "platform/FileTimes.h"
#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace zmtest;

std::string Resolved(const std::string& path)
{
    CStr out;
    PlatformResolvePath(path.c_str(), out);
    return out.GetText();
}

// Makes a folder look old, so that its listing is trusted at once.
void AgeFolder(const std::string& folder)
{
    const uint64_t longAgo = kFileTimeOfUnixEpoch + uint64_t(1600000000) * 10000000;
    ASSERT_TRUE(PlatformSetFileTimes(folder.c_str(), &longAgo, &longAgo));
}

TEST(DiskResolve, EachComponentResolvesIgnoringCaseAndNewNamesKeepTheirCase)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Forms/Main.txt"), "form");
    struct Case { std::string asked; std::string disk; bool exists; };
    const Case cases[] = {
        {dir.Path("data/forms/main.TXT"), dir.Path("Data/Forms/Main.txt"), true},
        {dir.Path() + "\\DATA\\forms\\MAIN.txt", dir.Path("Data/Forms/Main.txt"), true},
        {dir.Path("DATA/FORMS/New.txt"), dir.Path("Data/Forms/New.txt"), false},
        {dir.Path("data/Missing/Sub/x.txt"), dir.Path("Data/Missing/Sub/x.txt"), false},
        {dir.Path("data/./forms/../Forms/main.txt"), dir.Path("Data/./Forms/../Forms/Main.txt"), true},
    };
    for (const Case& c : cases) {
        CStr out;
        EXPECT_EQ(PlatformResolvePath(c.asked.c_str(), out), c.exists) << c.asked;
        EXPECT_EQ(std::string(out.GetText()), c.disk) << c.asked;
    }

    CDiskHandle* file = PlatformOpenFile(dir.Path("DATA/forms/NewForm.TXT").c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "abc", 3), 3);
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(dir.Path("Data/Forms/NewForm.TXT")), "abc");
    // A file that exists in another case is replaced, not doubled.
    file = PlatformOpenFile(dir.Path("data/FORMS/main.txt").c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(dir.Path("Data/Forms/Main.txt")), "");
    EXPECT_FALSE(Exists(dir.Path("Data/Forms/main.txt")));
}

TEST(DiskResolve, RepeatedLookupsDoNotScanAgainUntilTheFolderChanges)
{
    CTempFolder dir;
    for (int i = 0; i < 50; ++i)
        WriteFile(dir.Path("Names/File" + std::to_string(i) + ".txt"), "x");
    AgeFolder(dir.Path("Names"));
    PlatformForgetFolderListings();
    const uint64_t before = PlatformGetFolderScanCount();
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(Resolved(dir.Path("Names/FILE" + std::to_string(i) + ".TXT")),
                      dir.Path("Names/File" + std::to_string(i) + ".txt"));
            EXPECT_EQ(Resolved(dir.Path("Names/missing" + std::to_string(i) + ".txt")),
                      dir.Path("Names/missing" + std::to_string(i) + ".txt"));
        }
    EXPECT_EQ(PlatformGetFolderScanCount() - before, 1u);

    // A file made by someone else shows once the folder's time moved on.
    WriteFile(dir.Path("Names/Late.txt"), "late");
    EXPECT_EQ(Resolved(dir.Path("Names/LATE.TXT")), dir.Path("Names/Late.txt"));
}

TEST(DiskResolve, AFolderThatKeepsChangingIsListedOnceAndFollowed)
{
    CTempFolder dir;
    for (int i = 0; i < 100; ++i)
        WriteFile(dir.Path("Names/File" + std::to_string(i) + ".txt"), "x");
    PlatformForgetFolderListings();
    const uint64_t before = PlatformGetFolderScanCount();
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        WriteFile(dir.Path("Names/New" + n + ".txt"), "new");
        EXPECT_EQ(Resolved(dir.Path("Names/NEW" + n + ".TXT")), dir.Path("Names/New" + n + ".txt"));
        std::filesystem::remove(dir.Path("Names/File" + n + ".txt"));
        EXPECT_EQ(Resolved(dir.Path("Names/FILE" + n + ".TXT")), dir.Path("Names/FILE" + n + ".TXT"));
        const std::string moved = std::to_string(50 + i);
        std::filesystem::rename(dir.Path("Names/File" + moved + ".txt"), dir.Path("Names/Moved" + moved + ".txt"));
        EXPECT_EQ(Resolved(dir.Path("Names/file" + moved + ".txt")), dir.Path("Names/file" + moved + ".txt"));
        EXPECT_EQ(Resolved(dir.Path("Names/MOVED" + moved + ".txt")), dir.Path("Names/Moved" + moved + ".txt"));
    }
    EXPECT_EQ(PlatformGetFolderScanCount() - before, 1u);

    // A child process leaves the changes it makes for its parent to see.
    const pid_t child = fork();
    if (child == 0) {
        WriteFile(dir.Path("Names/Child.txt"), "child");
        _exit(Resolved(dir.Path("Names/CHILD.TXT")) == dir.Path("Names/Child.txt") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Resolved(dir.Path("Names/child.TXT")), dir.Path("Names/Child.txt"));
}

} // namespace
