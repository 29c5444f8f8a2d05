#include "platform/WatchedFiles.h"

#include "platform/FileReplacement.h"
#include "platform/RegularFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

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
    ASSERT_TRUE(ReplaceFileContents(store.c_str(), "two", 3, CFileReplacement::kNewFileMode));
    files.StopWatching();
    EXPECT_EQ(files.GetCount(), 3u) << "the file read, the file missed and its folder";
    EXPECT_TRUE(files.AreUnchanged());

    ASSERT_TRUE(ReplaceFileContents(store.c_str(), "three", 5, CFileReplacement::kNewFileMode));
    EXPECT_FALSE(files.AreUnchanged());

    files.StartWatching();
    ASSERT_EQ(ReadRegularFile(store.c_str(), 100, &text), EFileRead::Read);
    ASSERT_EQ(ReadRegularFile(missing.c_str(), 100, &text), EFileRead::Missing);
    files.StopWatching();
    EXPECT_TRUE(files.AreUnchanged());
    // Written while nobody watches: a change of the folder.
    ASSERT_TRUE(ReplaceFileContents(folder.File("other.txt").c_str(), "new", 3, CFileReplacement::kNewFileMode));
    EXPECT_FALSE(files.AreUnchanged());
}

} // namespace
