#include "platform/WatchedFiles.h"

#include "platform/FileReplacement.h"
#include "platform/RegularFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Writes the text in place of the file through a replacement, as the stores write.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    CFileReplacement replacement;
    if (!replacement.Begin(CStr(path.c_str()), CFileReplacement::kNewFileMode))
        return false;
    if (write(replacement.GetDescriptor(), text.data(), text.size()) != ssize_t(text.size())) {
        replacement.Abandon();
        return false;
    }
    return replacement.Commit();
}

// The work's own replacements of what it read are no change, nor is the folder that
// changed with them; a replacement after the work, and a new name in the folder of a
// file it missed, are.
TEST(WatchedFiles, WhatTheWorkWroteItselfIsNoChange)
{
    CTestTempFolder folder;
    const std::string store = folder.WriteFile("store.txt", "one");
    const std::string missing = folder.File("missing.txt");
    CWatchedFiles files;
    files.StartWatching();
    std::string text;
    ASSERT_EQ(ReadRegularFile(store.c_str(), 100, &text), EFileRead::Read);
    ASSERT_EQ(ReadRegularFile(missing.c_str(), 100, &text), EFileRead::Missing);
    ASSERT_TRUE(ReplaceFile(store, "two"));
    files.StopWatching();
    EXPECT_EQ(files.GetCount(), 3u) << "the file read, the file missed and its folder";
    EXPECT_TRUE(files.AreUnchanged());

    ASSERT_TRUE(ReplaceFile(store, "three"));
    EXPECT_FALSE(files.AreUnchanged());

    files.StartWatching();
    ASSERT_EQ(ReadRegularFile(store.c_str(), 100, &text), EFileRead::Read);
    ASSERT_EQ(ReadRegularFile(missing.c_str(), 100, &text), EFileRead::Missing);
    files.StopWatching();
    EXPECT_TRUE(files.AreUnchanged());
    // Written while nobody watches: a change of the folder.
    ASSERT_TRUE(ReplaceFile(folder.File("other.txt"), "new"));
    EXPECT_FALSE(files.AreUnchanged());
}

} // namespace
