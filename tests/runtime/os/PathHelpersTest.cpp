/*
 * Checks the helpers that split, join and change paths, where both '/' and '\' count as
 * separators. Most tests run one table through the CStr form and the char buffer form, which must
 * agree. The forms part ways at the length limit: strings grow as needed, while a buffer that is
 * too small ends in a fatal report.
 */
#include "runtime/os/PathHelpers.h"

#include "runtime/strings/Str.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(PathHelpers, FileNamePartFollowsTheLastSeparator)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"a/b\\c.txt", "c.txt"}, {"a\\b/c", "c"}, {"c", "c"}, {"a/", ""}, {"", ""}, {"/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetFileNamePart(c.path), c.name) << c.path;
        // The name is the tail of the path, so its start is the path's length minus the name's:
        // for "a/b\c.txt" that is 9 - 5 = 4. No copy is made, so the result lives only as long as
        // the path.
        EXPECT_EQ(GetFileNamePart(c.path), c.path + std::strlen(c.path) - std::strlen(c.name)) << "points into the path";
    }
    // A null path gives a fixed text instead of null, so the result can still be printed.
    EXPECT_STREQ(GetFileNamePart(nullptr), "In Path Name Null!");
}

TEST(PathHelpers, CutToFolderKeepsTheSeparator)
{
    struct Case
    {
        const char* path;
        const char* folder;
    };
    // Whichever separator comes last decides the cut, and a path without one becomes empty.
    const Case cases[] = {
        {"a/b\\c", "a/b\\"}, {"a\\b/c", "a\\b/"}, {"a/b/", "a/b/"}, {"c", ""}, {"", ""}, {"/c", "/"},
    };
    for (const Case& c : cases) {
        char buffer[kPathBufferSize];
        std::strcpy(buffer, c.path);
        CutToFolder(buffer);
        EXPECT_STREQ(buffer, c.folder) << c.path;
        CStr path(c.path);
        CutToFolder(&path);
        EXPECT_STREQ(path.GetText(), c.folder) << c.path;
    }
    // The casts choose between the two overloads; both have to accept null.
    CutToFolder(static_cast<char*>(nullptr));
    CutToFolder(static_cast<CStr*>(nullptr));
}

TEST(PathHelpers, JoinAddsASlashOnlyWhereNoneIs)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // An empty or null folder adds no slash, so "b" stays relative. An empty or null name still
    // gets one, and "a" becomes "a/".
    const Case cases[] = {
        {"a\\", "b", "a\\b"}, {"a", "b", "a/b"},  {"", "b", "b"},     {"a/", "b", "a/b"},
        {nullptr, "b", "b"},  {"a", "", "a/"},    {"a", nullptr, "a/"}, {"Molvix", "Cache/x.frm", "Molvix/Cache/x.frm"},
    };
    for (const Case& c : cases) {
        // Starts with other text to show that joining replaces the old content.
        CStr out("old");
        JoinPath(&out, c.folder, c.name);
        EXPECT_STREQ(out.GetText(), c.joined);
        char buffer[kPathBufferSize] = "old";
        JoinPath(buffer, sizeof buffer, c.folder, c.name);
        EXPECT_STREQ(buffer, c.joined);
        CStr in(c.folder);
        AppendPathInPlace(&in, c.name);
        EXPECT_STREQ(in.GetText(), c.joined);
        // Zeroed, so a null folder leaves an empty string to append to.
        char place[kPathBufferSize] = {};
        if (c.folder)
            std::strcpy(place, c.folder);
        AppendPathInPlace(place, sizeof place, c.name);
        EXPECT_STREQ(place, c.joined);
    }
}

TEST(PathHelpers, JoinMayWriteOverItsInputs)
{
    CStr path("Resources");
    // The folder is the output's own text, so it must be read before the output is changed.
    JoinPath(&path, path.GetText(), "Forms");
    EXPECT_STREQ(path.GetText(), "Resources/Forms");
    char buffer[kPathBufferSize] = "Forms";
    // Here the name lies in the output buffer, where writing "Resources/" first would destroy it.
    JoinPath(buffer, sizeof buffer, "Resources", buffer);
    EXPECT_STREQ(buffer, "Resources/Forms");
}

TEST(PathHelpers, ReplaceExtensionWorksInTheFileNamePart)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* replaced;
    };
    // Only the last dot of the file name counts: the dot in "a.b/c" belongs to the folder, so the
    // extension is added. ".hidden" is all extension and is replaced whole. An empty or null
    // extension removes the old one.
    const Case cases[] = {
        {"a.b/c", ".txt", "a.b/c.txt"},   {"a/c.tmp", ".txt", "a/c.txt"}, {"c.tar.gz", ".zip", "c.tar.zip"},
        {"a.b\\c", ".x", "a.b\\c.x"},     {"", ".txt", ".txt"},           {"a/.hidden", ".txt", "a/.txt"},
        {"dir.d/", ".txt", "dir.d/.txt"}, {"c.tmp", "", "c"},             {"c.tmp", nullptr, "c"},
    };
    for (const Case& c : cases) {
        CStr path(c.path);
        ReplaceExtension(&path, c.extension);
        EXPECT_STREQ(path.GetText(), c.replaced) << c.path;
        char buffer[kPathBufferSize];
        std::strcpy(buffer, c.path);
        ReplaceExtension(buffer, sizeof buffer, c.extension);
        EXPECT_STREQ(buffer, c.replaced) << c.path;
    }
}

TEST(PathHelpers, StringFormsHaveNoLengthLimit)
{
    const std::string folder(300, 'f');
    CStr path;
    JoinPath(&path, folder.c_str(), "name.tmp");
    ReplaceExtension(&path, ".txt");
    EXPECT_EQ(std::string(path.GetText()), folder + "/name.txt");
}

TEST(PathHelpers, BufferFormsFillTheBufferExactlyAndNoFurther)
{
    std::vector<char> buffer(kPathBufferSize + 8, '#');
    const std::string folder(200, 'f');
    // 200 for the folder, 1 for the slash and 58 for the name make 259, which leaves one byte for
    // the terminator.
    const std::string name(kPathBufferSize - 1 - folder.size() - 1, 'n');
    JoinPath(buffer.data(), kPathBufferSize, folder.c_str(), name.c_str());
    EXPECT_EQ(std::strlen(buffer.data()), kPathBufferSize - 1);
    // The eight bytes behind the given size must still be '#'.
    EXPECT_EQ(std::string(buffer.begin() + kPathBufferSize, buffer.end()), std::string(8, '#'));
}

using PathHelpersDeathTest = ::testing::Test;

TEST(PathHelpersDeathTest, APathLongerThanItsBufferIsAnIllegalFileName)
{
    const std::string folder(200, 'f');
    const std::string name(kPathBufferSize - folder.size() - 1, 'n'); // one character too many
    const std::string joined = folder + "/" + name;
    // The report quotes the whole path, not a cut one, and the limit it names is the buffer size
    // less the terminator.
    const std::string text = "\"" + joined + "\" is an illegal file name because it is more than 259 characters long";
    ZM_EXPECT_FATAL_REPORT(
        {
            char buffer[kPathBufferSize];
            JoinPath(buffer, sizeof buffer, folder.c_str(), name.c_str());
        },
        "Illegal file name", text.c_str());
    ZM_EXPECT_FATAL_REPORT(
        {
            char buffer[kPathBufferSize];
            std::strcpy(buffer, folder.c_str());
            AppendPathInPlace(buffer, sizeof buffer, name.c_str());
        },
        "Illegal file name", text.c_str());

    // The stem has 256 characters. With ".t" it is 258 and fits, so the buffer is valid at the
    // start; ".txt" makes it 260, one too many.
    const std::string stem(kPathBufferSize - 4, 's');
    const std::string longer = "\"" + stem + ".txt\" is an illegal file name because it is more than 259 characters long";
    ZM_EXPECT_FATAL_REPORT(
        {
            char buffer[kPathBufferSize];
            std::strcpy(buffer, (stem + ".t").c_str());
            ReplaceExtension(buffer, sizeof buffer, ".txt");
        },
        "Illegal file name", longer.c_str());
    // "abc/defg" has 8 characters and the buffer takes 7, so the limit follows the size passed in
    // and not kPathBufferSize.
    ZM_EXPECT_FATAL_REPORT(
        {
            char small[8];
            JoinPath(small, sizeof small, "abc", "defg");
        },
        "Illegal file name", "\"abc/defg\" is an illegal file name because it is more than 7 characters long");
}

} // namespace
