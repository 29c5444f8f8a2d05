/*
 * Checks the wildcard rules and the folder search, both of which ignore case, on names and folders
 * with known entries. The matching rules are tried on plain strings first; the searches then run
 * on disk, where order, the dot entries, entry kinds and sizes are compared. Path resolution is
 * checked beside the search, since names that differ in case alone need one fixed order in both.
 */
#include "platform/FileSearch.h"

#include "platform/DiskNames.h"
#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using namespace zmtest;

// Run's result is dropped, so a search that fails and one that finds nothing both give an empty
// list.
std::vector<std::string> Search(const std::string& pattern)
{
    CDiskSearch search;
    search.Run(pattern.c_str());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < search.GetCount(); ++i)
        names.push_back(search.GetEntry(i).m_Name.GetText());
    return names;
}

std::string Resolved(const std::string& path)
{
    CStr out;
    PlatformResolvePath(path.c_str(), out);
    return out.GetText();
}

TEST(DiskPattern, WindowsWildcardMeaning)
{
    struct Case { const char* name; const char* pattern; bool match; };
    // "*.*" matches names without a dot too, "*." matches just those without one, and a dot that
    // ends a pattern may match nothing, so "abc." finds "abc" but "ab." does not find "ab.c".
    const Case cases[] = {
        {"a.txt", "*.*", true},       {"readme", "*.*", true},      {"a.b.c", "*.*", true},
        {"readme", "*.", true},       {"a.txt", "*.", false},       {"a.TXT", "*.txt", true},
        {"a.txt", "*.TXT", true},     {"a.txtx", "*.txt", false},   {"a.txt", "*", true},
        {"abc", "a?c", true},         {"abbc", "a?c", false},       {"abc", "abc.*", true},
        {"abc.d", "abc.*", true},     {"abc", "ABC", true},         {"x.zip", "*.zip", true},
        {"-old", "-*.*", true},       {"Patch.zld", "*.ZLD", true}, {"a.txt", "b*.*", false},
        {"abc", "a*.*", true},        {"abc", "abc.", true},        {"ab.c", "ab.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformMatchPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(DiskSearch, ResultsAreSortedIgnoringCaseAndIncludeTheDotEntries)
{
    CTempFolder dir;
    for (const char* name : {"b.txt", "A.txt", "c.TXT", "d.dat", "noext"})
        WriteFile(dir.Path(name), "x");
    std::filesystem::create_directory(dir.Path("Sub"));
    std::filesystem::create_directory(dir.Path("sub.d"));

    EXPECT_EQ(Search(dir.Path("*.txt")), (std::vector<std::string>{"A.txt", "b.txt", "c.TXT"}));
    EXPECT_EQ(Search(dir.Path("*.*")),
              (std::vector<std::string>{".", "..", "A.txt", "b.txt", "c.TXT", "d.dat", "noext", "Sub", "sub.d"}));
    // "sub.d" is left out for its dot, while "." and ".." are listed although they consist of
    // dots.
    EXPECT_EQ(Search(dir.Path("*.")), (std::vector<std::string>{".", "..", "noext", "Sub"}));
    // A name without wildcards finds the entry as the disk spells it.
    EXPECT_EQ(Search(dir.Path("B.TXT")), (std::vector<std::string>{"b.txt"}));
    EXPECT_TRUE(Search(dir.Path("missing.txt")).empty());
    EXPECT_TRUE(Search(dir.Path("nofolder/*.*")).empty());
    EXPECT_TRUE(Search(dir.Path("Sub/")).empty());

    CDiskSearch search;
    ASSERT_TRUE(search.Run(dir.Path("SUB").c_str()));
    EXPECT_TRUE(search.GetEntry(0).m_IsFolder);
    ASSERT_TRUE(search.Run((dir.Path() + "\\A.TXT").c_str()));
    EXPECT_EQ(search.GetEntry(0).m_Size, 1u);
    EXPECT_FALSE(search.GetEntry(0).m_IsFolder);
}

TEST(DiskSearch, FindsOnlyFilesAndFolders)
{
    CTempFolder dir;
    WriteFile(dir.Path("a.txt"), "x");
    ASSERT_EQ(mkfifo(dir.Path("pipe.txt").c_str(), 0644), 0);
    // The link leads to a device and so stands for neither a file nor a folder. Both names are
    // asked for again below without wildcards, which must not let them in.
    std::filesystem::create_symlink("/dev/null", dir.Path("device.txt"));
    EXPECT_EQ(Search(dir.Path("*.txt")), (std::vector<std::string>{"a.txt"}));
    EXPECT_TRUE(Search(dir.Path("PIPE.txt")).empty());
    EXPECT_TRUE(Search(dir.Path("device.txt")).empty());
}

TEST(DiskSearch, NamesDifferingOnlyInCaseKeepOneOrder)
{
    CTempFolder dir;
    WriteFile(dir.Path("file.txt"), "lower");
    // Both files can exist side by side just on a case-sensitive file system. F is 70 and f is 102
    // in ASCII, so FILE.txt sorts first, and File.txt, which matches neither exactly, resolves to
    // it.
    WriteFile(dir.Path("FILE.txt"), "upper");
    EXPECT_EQ(Search(dir.Path("*.txt")), (std::vector<std::string>{"FILE.txt", "file.txt"}));
    // An exact spelling wins; another spelling takes the first in byte order.
    EXPECT_EQ(Resolved(dir.Path("file.txt")), dir.Path("file.txt"));
    EXPECT_EQ(Resolved(dir.Path("File.txt")), dir.Path("FILE.txt"));
}

} // namespace
