/*
 * Checks, on real files in a temporary folder, how a file is replaced through a hidden temporary
 * beside it and how temporaries left behind are swept away. The tests act on that folder and then
 * compare the sorted names in it, the target's text or its permission bits with what should be
 * there. A replacement goes through Begin, writes to its descriptor and then Commit or Abandon,
 * and one object may take that path again. Durability is judged by the difference in a running
 * count of syncs, so the count is read right before the step it measures.
 */
#include "platform/FileReplacement.h"

#include "platform/DiskSync.h"
#include "tests/platform/StoreFileTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileReplacement : public testing::Test
{
protected:
    // A sweep that waited on the FIFO below ends the program instead of hanging it.
    void SetUp() override { alarm(30); }
    void TearDown() override { alarm(0); }

    std::string Write(const std::string& name, const std::string& text) const { return m_Folder.WriteFile(name, text); }
    CStr Folder() const { return CStr(m_Folder.Path().c_str()); }

    CTestTempFolder m_Folder;
};

TEST_F(FileReplacement, ASweepRemovesOnlyUnheldRegularFilesOfExactlyTheTemporaryPattern)
{
    // The pattern is a dot, some text, ".zm" and eight upper-case hexadecimal digits. The text may
    // be empty: "..zm0123ABCD" still has the leading dot and then ".zm", while ".zm0123ABCD" below
    // has a single dot for both and stays.
    const std::vector<std::string> removed = {".a.txt.zm0123ABCD", "..zm0123ABCD", ".b.zmFFFFFFFF"};
    const std::vector<std::string> kept = {
        ".a.txt.zm0123abcd",     // lower-case digits
        ".a.txt.zm0123ABC",      // too few digits
        ".a.txt.zm0123ABCDE",    // too many
        ".a.txt.zm0123ABGD",     // not a digit
        ".zm0123ABCD",           // no name part
        "a.txt.zm0123ABCD",      // not hidden
        ".a.txt.zm0123ABCD.tmp", // something after the digits
        "a.txt.Ab12Cd.tmp",      // older temporaries' names, which a user's file may share
        "a.txt.Ab12Cd",
        "a.txt.backup",
    };
    for (const std::string& name : removed)
        Write(name, "left over");
    for (const std::string& name : kept)
        Write(name, "a user's");
    // Only regular files go, and none that a writer holds.
    const CHeldTemporary held(m_Folder.File(".held.zm0123ABCD"));
    ASSERT_TRUE(held.IsHeld());
    fs::create_directory(m_Folder.File(".folder.zm0123ABCD"));
    // Opening a FIFO for reading blocks until a writer comes, unless it is opened non-blocking, so
    // a sweep has to tell the kind of file without such a wait.
    ASSERT_EQ(mkfifo(m_Folder.File(".fifo.zm0123ABCD").c_str(), 0600), 0);
    Write("linked", "a user's");
    // The link's target is relative and so is looked up in this same folder; both the link and the
    // file it names have to survive.
    fs::create_symlink("linked", m_Folder.File(".link.zm0123ABCD"));

    RemoveLeftoverTemporaries(Folder());

    std::vector<std::string> expected = kept;
    for (const char* name : {".held.zm0123ABCD", ".folder.zm0123ABCD", ".fifo.zm0123ABCD", "linked", ".link.zm0123ABCD"})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedNames(m_Folder.Path()), expected);
    EXPECT_EQ(ZmReadFile(m_Folder.File("linked")), "a user's");
}

TEST_F(FileReplacement, ASweepOnceSweepsAFolderOnlyTheFirstTime)
{
    Write(".first.zm00000001", "left over");
    RemoveLeftoverTemporariesOnce(Folder());
    EXPECT_EQ(SortedNames(m_Folder.Path()), std::vector<std::string>{});
    Write(".second.zm00000002", "left over");
    RemoveLeftoverTemporariesOnce(Folder());
    EXPECT_EQ(SortedNames(m_Folder.Path()), std::vector<std::string>{".second.zm00000002"});
    // The plain sweep takes the second file, which shows that it was left because of the folder's
    // earlier sweep and not because of its name.
    RemoveLeftoverTemporaries(Folder());
    EXPECT_EQ(SortedNames(m_Folder.Path()), std::vector<std::string>{});
}

TEST_F(FileReplacement, TheTargetChangesOnlyOnCommitAfterItsBytesAndItsFolderAreSynced)
{
    const std::string target = Write("target.txt", "old");
    CFileReplacement replacement;
    ASSERT_TRUE(replacement.Begin(CStr(target.c_str()), 0640));
    ASSERT_EQ(write(replacement.GetDescriptor(), "new", 3), 3);
    const std::vector<std::string> whileWriting = SortedNames(m_Folder.Path());
    ASSERT_EQ(whileWriting.size(), 2u);
    // The dot sorts before the letter t, so the temporary comes first and the target second.
    EXPECT_EQ(whileWriting[0].rfind(".target.txt.zm", 0), 0u) << whileWriting[0];
    EXPECT_EQ(ZmReadFile(target), "old");
    // A sweep meanwhile leaves the live temporary.
    RemoveLeftoverTemporaries(Folder());
    EXPECT_EQ(SortedNames(m_Folder.Path()), whileWriting);

    const uint64_t before = PlatformGetSyncCount();
    EXPECT_TRUE(replacement.Commit());
    // One sync is for the temporary's bytes and one for the folder that records the rename.
    EXPECT_EQ(PlatformGetSyncCount() - before, 2u);
    EXPECT_EQ(ZmReadFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(SortedNames(m_Folder.Path()), std::vector<std::string>{"target.txt"});
    EXPECT_EQ(replacement.GetDescriptor(), -1);

    // Bytes the writer synced itself are not synced again; the folder still is.
    ASSERT_TRUE(replacement.Begin(CStr(target.c_str()), 0600));
    ASSERT_EQ(write(replacement.GetDescriptor(), "newer", 5), 5);
    ASSERT_TRUE(SyncDescriptor(replacement.GetDescriptor()));
    const uint64_t synced = PlatformGetSyncCount();
    EXPECT_TRUE(replacement.Commit(true));
    EXPECT_EQ(PlatformGetSyncCount() - synced, 1u);
    EXPECT_EQ(ZmReadFile(target), "newer");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));

    // A replacement that need not be durable is renamed in without any sync.
    ASSERT_TRUE(replacement.Begin(CStr(target.c_str()), 0600));
    replacement.SetDurable(false);
    ASSERT_EQ(write(replacement.GetDescriptor(), "cache", 5), 5);
    const uint64_t unsynced = PlatformGetSyncCount();
    EXPECT_TRUE(replacement.Commit());
    EXPECT_EQ(PlatformGetSyncCount() - unsynced, 0u);
    EXPECT_EQ(ZmReadFile(target), "cache");
    EXPECT_EQ(SortedNames(m_Folder.Path()), std::vector<std::string>{"target.txt"});
}

TEST_F(FileReplacement, AnAbandonedReplacementLeavesTheTargetAsItWas)
{
    const std::string target = Write("target.txt", "old");
    {
        // The second replacement is neither committed nor abandoned; leaving this scope destroys
        // it, and that has to remove its temporary.
        CFileReplacement replacement;
        ASSERT_TRUE(replacement.Begin(CStr(target.c_str()), 0600));
        ASSERT_EQ(write(replacement.GetDescriptor(), "lost", 4), 4);
        replacement.Abandon();
        EXPECT_FALSE(replacement.Commit());
        ASSERT_TRUE(replacement.Begin(CStr(target.c_str()), 0600));
        ASSERT_EQ(write(replacement.GetDescriptor(), "lost too", 8), 8);
    }
    EXPECT_EQ(ZmReadFile(target), "old");
    EXPECT_EQ(SortedNames(m_Folder.Path()), std::vector<std::string>{"target.txt"});
}

TEST_F(FileReplacement, ANewFileGetsTheBitsOfTheUmaskUnlessItIsGivenItsOwn)
{
    // The umask belongs to the whole process, so it is put back below. With 027 the usual 0666 of
    // a new file becomes 0640; the explicit 0604 is taken as it is, where the mask would have made
    // it 0600.
    const mode_t previous = umask(027);
    const std::string target = m_Folder.File("new.txt");
    EXPECT_TRUE(ReplaceFileContents(target.c_str(), "a", 1, CFileReplacement::kNewFileMode));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_TRUE(ReplaceFileContents(target.c_str(), "b", 1, 0604));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0604));
    umask(previous);
    EXPECT_EQ(ZmReadFile(target), "b");
    // A target in a folder that is not there is no file.
    EXPECT_FALSE(ReplaceFileContents(m_Folder.File("missing/new.txt").c_str(), "c", 1, 0600));
}

} // namespace
