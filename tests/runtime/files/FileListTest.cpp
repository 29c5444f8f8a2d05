/*
 * Checks how data names are validated, how a search is described, how scan sinks collect names,
 * and how CFileList stores and finds them. The last part walks a real folder tree: a
 * CFileSearchSpec says which folder, extensions and depth to use, and Fill turns it into list
 * items. The tree is built anew for each test in a temporary folder that serves as data root until
 * TearDown resets it. Lists are compared as vectors of names, so their order matters as much as
 * their content.
 */
#include "runtime/files/FileList.h"

#include "runtime/files/DataName.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/ScanSink.h"

#include "tests/runtime/files/FilesTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zmtest;
using V = std::vector<std::string>;

V Names(CFileList& list)
{
    V names;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetNameText(i));
    return names;
}

TEST(DataName, OnlyNamesThatStayBelowTheirFolder)
{
    struct Case { const char* name; bool safe; };
    // Either slash separates parts, and ".." is refused only as a whole part: "..x/y.." passes
    // while "a\..\b" does not. Empty names, names starting with a slash, drive prefixes and
    // control characters, 0x7F included, are refused as well.
    const Case cases[] = {
        {"a.txt", true},         {"Forms/Main.txt", true}, {"Forms\\Main.txt", true}, {"..x/y..", true},
        {"dir/", true},          {"./a", true},            {"", false},               {"/etc/passwd", false},
        {"\\share\\x", false},   {"C:x.txt", false},       {"c:\\x", false},          {"..", false},
        {"../a", false},         {"a/..", false},          {"a/../b", false},         {"a\\..\\b", false},
        {"tab\there", false},    {"line\nfeed", false},    {"del\x7F", false},        {"\x1F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeDataName(c.name), c.safe) << c.name;
    EXPECT_FALSE(IsSafeDataName(nullptr));
    // The explicit length brings the embedded zero into view; read as a C string, the name would
    // be a harmless "ab".
    EXPECT_FALSE(IsSafeDataName("ab\0cd", 5));
    EXPECT_TRUE(IsSafeDataName("ab/..x", 6));
}

TEST(DataName, ANameInsideAFolderStartsWithItAndASeparator)
{
    struct Case
    {
        const char* name;
        const char* folder;
        bool inside;
    };
    // The folder may end in a separator or not, and case and slash direction do not matter. A
    // separator and something after it must follow the folder, which rules out
    // "ResourcesMore/x.txt", "Resources" and "Resources/". An empty folder holds "Anything/x.txt",
    // but a folder of "../" or "/" holds nothing.
    const Case cases[] = {
        {"Resources/-Spin/Properties.txt", "Resources", true},
        {"resources\\-Spin\\Properties.txt", "Resources/", true},
        {"Resources/Skins/-Blue/Properties.txt", "Resources/Skins", true},
        {"Anything/x.txt", "", true},
        {"ResourcesMore/x.txt", "Resources", false},
        {"Resources", "Resources", false},
        {"Resources/", "Resources", false},
        {"Resources/../x.txt", "Resources", false},
        {"/Resources/x.txt", "Resources", false},
        {"Other/x.txt", "Resources", false},
        {"x.txt", "../", false},
        {"Cache/x.txt", "/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDataNameInFolder(c.name, c.folder), c.inside) << c.name << " in " << c.folder;
    EXPECT_FALSE(IsDataNameInFolder(nullptr, "Resources"));
    // A null folder counts as the empty one, whereas a null name is inside nothing.
    EXPECT_TRUE(IsDataNameInFolder("x.txt", nullptr));
}

TEST(FileSearchSpec, ExtensionsAndPresets)
{
    CFileSearchSpec spec;
    EXPECT_EQ(spec.GetMode(), CFileSearchSpec::kModeSkipDashed);
    EXPECT_FALSE(spec.ListsFolders());
    EXPECT_FALSE(spec.WantsBareNames());
    EXPECT_EQ(spec.GetExtensionCount(), 0);
    // There is room for five extensions, so "sixth" is dropped without an error. A leading dot is
    // removed, and the empty extension takes up a slot of its own.
    for (const char* extension : {".txt", "dat", "", ".a", "b", "sixth"})
        spec.AddExtension(extension);
    EXPECT_EQ(spec.GetExtensionCount(), 5);
    EXPECT_STREQ(spec.GetExtension(0).GetText(), "txt");
    EXPECT_STREQ(spec.GetExtension(2).GetText(), "");
    EXPECT_STREQ(spec.GetExtension(4).GetText(), "b");

    spec.SetSubfolders("Skins/", true);
    EXPECT_TRUE(spec.ListsFolders());
    EXPECT_STREQ(spec.GetPrefix().GetText(), "-");
    // The preset replaces the five extensions with a single entry instead of adding to them.
    EXPECT_EQ(spec.GetExtensionCount(), 1);
    // Going back to files must also clear the "-" prefix, or the search would go on matching
    // dashed names. The extension loses its dot but keeps its case.
    spec.SetFolderAndExtension("Resources/", ".TGA");
    EXPECT_FALSE(spec.ListsFolders());
    EXPECT_STREQ(spec.GetPrefix().GetText(), "");
    EXPECT_STREQ(spec.GetFolder().GetText(), "Resources/");
    EXPECT_EQ(spec.GetExtensionCount(), 1);
    EXPECT_STREQ(spec.GetExtension(0).GetText(), "TGA");
}

TEST(ScanSinks, CountingCheckingAndAddingIfNew)
{
    CCountingScanSink counter;
    EXPECT_TRUE(AddIfNew(counter, "a", 1, 1));
    // The counting sink does not remember names, so a repeated one is new to it and counts again.
    EXPECT_TRUE(AddIfNew(counter, "a", 1, 1));
    EXPECT_EQ(counter.GetCount(), 2);

    char slots[3 * 8];
    uint32_t sizes[3] = {};
    // The caller provides the storage: 3 slots of 8 characters and a parallel array of sizes. The
    // 0 means that name length is not limited.
    CFileNameCheckSink check(slots, 3, 8, 0, sizes);
    // "two" is dropped because it equals "Two" apart from case. "three" then takes the last slot,
    // and "four" and "five" find no room, which leaves a count of 3.
    for (const char* name : {"one", "Two", "two", "three", "four", "five"})
        AddIfNew(check, name, uint32_t(std::strlen(name)), 0);
    EXPECT_EQ(check.GetCount(), 3);
    EXPECT_STREQ(check.GetName(0), "one");
    EXPECT_STREQ(check.GetName(1), "Two");
    EXPECT_STREQ(check.GetName(2), "three");
    EXPECT_EQ(sizes[2], 5u);
    EXPECT_TRUE(check.Contains("TWO"));

    // Without a limit a long name is cut to its slot.
    char narrow[2 * 4];
    CFileNameCheckSink cut(narrow, 2, 4, 0);
    cut.Add("abcdefgh", 8, 0);
    // A slot of 4 characters holds 3 and the terminator.
    EXPECT_STREQ(cut.GetName(0), "abc");
}

TEST(ScanSinks, ANameOverTheLimitIsFatal)
{
    char slots[80];
    CFileNameCheckSink check(slots, 1, 80, 5);
    // The limit is inclusive: 5 characters pass and 6 do not. The slots are 80 wide, so it is the
    // limit and not the room that decides.
    check.Add("12345", 0, 0);
    // A fresh sink, because the single slot of the first one is already taken.
    CFileNameCheckSink second(slots, 1, 80, 5);
    ZM_EXPECT_FATAL_REPORT(second.Add("123456", 0, 0), "Illegal file name",
                           "\"123456\" is an illegal file name because it is more than 5 characters long");
}

TEST(FileList, ItemsAndLookups)
{
    CFileList list;
    // AddItem returns the index of the new item, counted from 0.
    EXPECT_EQ(list.AddItem("Forms/Main.txt", 10, 100), 0);
    EXPECT_EQ(list.AddItem("Other/Side.txt", 20, 200), 1);
    EXPECT_EQ(list.AddItem("Main.dat", 30, 300), 2);
    EXPECT_EQ(list.Find("forms/MAIN.txt"), 0);
    EXPECT_EQ(list.Find("Main.dat", 2), 2);
    // Found by its file-name part when no item has the whole name.
    EXPECT_EQ(list.Find("Elsewhere/side.TXT"), 1);
    EXPECT_EQ(list.Find("none"), -1);
    EXPECT_TRUE(list.ContainsName("OTHER/side.txt"));
    // ContainsName wants the whole name, while Find also falls back to the file-name part.
    EXPECT_FALSE(list.ContainsName("Side.txt"));
    EXPECT_EQ(list.GetFileSize(1), 20u);
    EXPECT_EQ(list.GetFileTime(2), 300u);
    EXPECT_STREQ(list.GetName(0).GetText(), "Forms/Main.txt");

    // Many names stay found.
    for (int i = 0; i < 1000; ++i)
        list.AddItem(("Bulk/item" + std::to_string(i)).c_str(), 0, 0);
    // Three items came before the bulk ones, so number 999 sits at 3 + 999 = 1002.
    EXPECT_EQ(list.Find("bulk/ITEM999"), 1002);
    EXPECT_TRUE(list.ContainsName("bulk/item500"));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    // The name lookup has to be emptied along with the items, or removed names would still be
    // found.
    EXPECT_FALSE(list.ContainsName("bulk/item500"));
}

class DiskWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each file holds its own relative name as content, so its size is known from the name.
        // The tree mixes hidden, dashed, dotted and cache entries for the rules checked below.
        for (const char* name : {"Resources/a.txt", "Resources/B.TXT", "Resources/c.dat", "Resources/.hidden.txt",
                                 "Resources/-x.txt", "Resources/Sub/d.txt", "Resources/Sub/Deeper/e.txt",
                                 "Resources/-old/f.txt", "Resources/dot.folder/g.txt", "Resources/cache/h.txt",
                                 "Resources/cache/i.zip", "Resources/j.zip", "Resources/Sub/k.zip"})
            WriteFile(m_Dir.Path(name), name);
        CFileSystem::SetDataRoot(m_Dir.Path().c_str());
    }
    void TearDown() override { CFileSystem::Reset(); }

    CTempFolder m_Dir;
};

TEST_F(DiskWalkTest, ScansFollowExtensionsModesAndFolderChoices)
{
    struct Case { const char* what; std::vector<const char*> extensions; int32_t mode; bool folders; bool dashOnly; bool bare; V names; };
    // Mode 0 enters subfolders, 1 leaves out those starting with "-", and 2 stays in the top
    // folder; "-x.txt" is a file and is listed in mode 1 too. Hidden files are left out, and
    // "dot.folder" is listed as a folder but not entered. Names sort without regard to case, files
    // before the contents of subfolders. With two extensions, the matches of the first come before
    // those of the second.
    const Case cases[] = {
        {"txt, skipping dashed folders", {"txt"}, 1, false, false, false,
         {"Resources/-x.txt", "Resources/a.txt", "Resources/B.TXT", "Resources/cache/h.txt", "Resources/Sub/d.txt",
          "Resources/Sub/Deeper/e.txt"}},
        {"txt, every folder", {".TXT"}, 0, false, false, false,
         {"Resources/-x.txt", "Resources/a.txt", "Resources/B.TXT", "Resources/-old/f.txt", "Resources/cache/h.txt",
          "Resources/Sub/d.txt", "Resources/Sub/Deeper/e.txt"}},
        {"txt, flat", {"txt"}, 2, false, false, false, {"Resources/-x.txt", "Resources/a.txt", "Resources/B.TXT"}},
        {"zip stays out of caches", {"zip"}, 0, false, false, false, {"Resources/j.zip", "Resources/Sub/k.zip"}},
        {"everything, flat, bare", {""}, 2, false, false, true, {"-x.txt", "a.txt", "B.TXT", "c.dat", "j.zip"}},
        {"two extensions in order", {"dat", "txt"}, 2, false, false, false,
         {"Resources/c.dat", "Resources/-x.txt", "Resources/a.txt", "Resources/B.TXT"}},
        {"folders, flat", {}, 2, true, false, false,
         {"Resources/-old", "Resources/cache", "Resources/dot.folder", "Resources/Sub"}},
        {"dashed folders", {}, 2, true, true, true, {"-old"}},
        {"folders, every level", {}, 0, true, false, false,
         {"Resources/-old", "Resources/cache", "Resources/dot.folder", "Resources/Sub", "Resources/Sub/Deeper"}},
    };
    for (const Case& c : cases) {
        CFileSearchSpec spec;
        if (c.folders) {
            spec.SetSubfolders("Resources/", c.dashOnly);
        } else {
            // No extension is set at this point, so those of the case are searched in the order
            // given.
            spec.SetFolder("Resources/");
            for (const char* extension : c.extensions)
                spec.AddExtension(extension);
        }
        spec.SetMode(c.mode);
        spec.SetBareNames(c.bare);
        CFileList list;
        // Fill returns the number of items it listed.
        EXPECT_EQ(list.Fill(spec, 0), int32_t(c.names.size())) << c.what;
        EXPECT_EQ(Names(list), c.names) << c.what;
    }
}

TEST_F(DiskWalkTest, FillReplacesWhatTheListHeldAndCarriesSizesAndTimes)
{
    CFileList list;
    // This item has to be gone after Fill, which starts from an empty list.
    list.AddItem("stale", 1, 1);
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("Resources/Sub/", "txt");
    // Flat mode keeps "Deeper/e.txt" out, which leaves one match.
    spec.SetMode(CFileSearchSpec::kModeFlat);
    EXPECT_EQ(list.Fill(spec, 0), 1);
    EXPECT_EQ(Names(list), (V{"Resources/Sub/d.txt"}));
    // The file's content is its own name, "Resources/Sub/d.txt", so its size is 19.
    EXPECT_EQ(list.GetFileSize(0), std::strlen("Resources/Sub/d.txt"));
    EXPECT_EQ(list.GetFileTime(0), CFileSystem::GetFileTime("Resources/Sub/d.txt", 0, 4));

    // An absolute folder is walked as given and its names keep it.
    CFileSearchSpec absolute;
    absolute.SetFolderAndExtension((m_Dir.Path() + "/Resources/Sub/").c_str(), "txt");
    absolute.SetMode(CFileSearchSpec::kModeFlat);
    EXPECT_EQ(list.Fill(absolute, FILE_ABSOLUTE), 1);
    EXPECT_EQ(Names(list), (V{m_Dir.Path() + "/Resources/Sub/d.txt"}));
    CFileSearchSpec missing;
    missing.SetFolderAndExtension("Nowhere/", "");
    // A folder that does not exist gives an empty result of 0, not a negative error value.
    EXPECT_EQ(list.Fill(missing, 0), 0);
}

} // namespace
