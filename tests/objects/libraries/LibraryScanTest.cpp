/*
 * Checks which item names a library lists from loose files and mounted archives, and when that
 * listing takes place. A table drives the first test: each row is written out as files and zip
 * archives, a library is opened on them, and its names are compared with the expected ones. The
 * other tests cover how the folder text splits at a bar, the wait between SetSource and the scan,
 * and long paths. SetSource leaves the library out of date, and GetCount or a walk over the names
 * then runs the scan, so the files have to be in place by that call.
 */
#include "objects/libraries/ResourceLibrary.h"

#include "objects/lists/FolderTree.h"
#include "tests/objects/libraries/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

constexpr CResourceLibraryParams kForms = LibraryOfFiles("guiform.txt");
constexpr CResourceLibraryParams kSequences = LibraryOfFolders("SEQUENCE");

// One row of the scan table: the loose files and up to two archives to create, and the names the
// library has to list, in order.
struct CScanCase
{
    const char* m_What;
    CResourceLibraryParams m_Params;
    const char* m_Specification;
    std::vector<std::string> m_Disk;
    // Pairs of entry name and contents. An empty vector means that no archive is made.
    Files m_ArchiveA;
    Files m_ArchiveB;
    Names m_Expected;
};

class LibraryScanTest : public LibraryFixture
{
};

TEST_F(LibraryScanTest, NamesFromDiskAndArchives)
{
    // Expected names are relative to the folder and have lost the extension and a leading '-'. The
    // first row also fixes how case is ignored: "_x" comes before "A", which holds when letters
    // compare as lower case ('_' is 0x5F, 'a' is 0x61) but not as upper case ('A' is 0x41).
    const CScanCase cases[] = {
        {"files below the folder, sorted ignoring case", kRecordFiles, "Resources",
         {"Resources/b.gameinfo.txt", "Resources/Sub/Deep/c.gameinfo.txt", "Resources/A.gameinfo.txt",
          "Resources/_x.gameinfo.txt", "Resources/notes.txt", "Other/d.gameinfo.txt"},
         {}, {}, {"_x", "A", "b", "Sub/Deep/c"}},
        {"the extension compares ignoring case", kRecordFiles, "Resources",
         {"Resources/Upper.GAMEINFO.TXT"}, {}, {}, {"Upper"}},
        {"A|B lists A/B and names below A", kForms, "Resources|Forms",
         {"Resources/Forms/Main.guiform.txt", "Resources/Forms/Sub/Page.guiform.txt", "Resources/Top.guiform.txt"},
         {}, {}, {"Forms/Main", "Forms/Sub/Page"}},
        {"the same file on disk and in an archive", kRecordFiles, "Resources",
         {"Resources/Main.gameinfo.txt"}, {{"Resources/Main.gameinfo.txt", "x"}}, {}, {"Main"}},
        {"one name in two archives and on disk", kRecordFiles, "Resources",
         {"Resources/Main.gameinfo.txt"}, {{"Resources/Main.gameinfo.txt", "a"}, {"Resources/Zip.gameinfo.txt", "a"}},
         {{"Resources/main.gameinfo.txt", "b"}, {"Resources/Zip.gameinfo.txt", "b"}}, {"Main", "Zip"}},
        {"names that differ only in case", kRecordFiles, "Resources",
         {"Resources/Sub/Item.gameinfo.txt", "Resources/sub/ITEM.gameinfo.txt", "Resources/Other.gameinfo.txt"},
         {{"Resources/SUB/item.gameinfo.txt", ""}}, {}, {"Other", "Sub/Item"}},
        {"archive folders in the names' case", kRecordFiles, "Resources",
         {}, {{"resources/Lower.gameinfo.txt", ""}, {"Resources\\Back\\Slash.gameinfo.txt", ""}}, {},
         {"Back/Slash", "Lower"}},
        {"a leading '-' of a file name goes; '-' folders are not entered", kRecordFiles, "Resources",
         {"Resources/-Intro.gameinfo.txt", "Resources/-Old/Hidden.gameinfo.txt", "Resources/Sub/-Sub.gameinfo.txt"},
         {{"Resources/-Gone/Archived.gameinfo.txt", ""}}, {}, {"Intro", "Sub/Sub"}},
        {"an empty folder falls back to Cache", kRecordFiles, "Resources",
         {"Cache/Resources/Credits.property", "Cache/Resources/Sub/More.PROPERTY", "Cache/Other/Not.property"},
         {}, {}, {"Credits", "Sub/More"}},
        {"the Cache fallback in an archive", kRecordFiles, "Resources",
         {}, {{"Cache/Resources/Zipped.property", ""}}, {}, {"Zipped"}},
        {"Cache is not listed when the folder gives items", kRecordFiles, "Resources",
         {"Resources/Real.gameinfo.txt", "Cache/Resources/Cached.property"}, {}, {}, {"Real"}},
        {"nothing anywhere", kRecordFiles, "Resources", {"Resources/readme.txt"}, {}, {}, {}},
        {"'-' folders are the items of a folder library", kSequences, "Resources",
         {"Resources/-MousePointer/Properties.txt", "Resources/Extras/-Spin/Properties.txt",
          "Resources/-A/-B/Properties.txt", "Resources/Plain/Properties.txt"},
         {{"Resources/Cursors/-Wait/Properties.txt", ""}}, {}, {"A", "Cursors/Wait", "Extras/Spin", "MousePointer"}},
        {"a folder library falls back to the masters in Cache", kSequences, "Resources",
         {"Cache/Resources/Wait.Sequence", "Cache/Resources/Wait.seq16"}, {}, {}, {"Wait"}},
        {"names that would leave the folder are not items", kRecordFiles, "Resources",
         {"Resources/-...gameinfo.txt", "Resources/Sub/-...gameinfo.txt", "Resources/Fine.gameinfo.txt"},
         {{"Resources/-...gameinfo.txt", ""}, {"Resources/../Escaped.gameinfo.txt", ""},
          {"Resources/Bad\x01Name.gameinfo.txt", ""}}, {}, {"Fine"}},
    };
    for (const CScanCase& c : cases) {
        // Rows must not see each other's files or mounts, so each one resets the file system and
        // gets a temporary folder of its own.
        CFileSystem::Reset();
        // Declared before the library, so the library is destroyed first and its files are still
        // there at that moment.
        zmtest::CTempFolder folder;
        const std::string root = folder.Path("Molvix");
        zmtest::fs::create_directories(root);
        CFileSystem::SetDataRoot(root.c_str());
        for (const std::string& name : c.m_Disk)
            zmtest::WriteFile(root + "/" + name, RecordText("x"));
        // Numbers the archives that are really made: a row with just the first one gets
        // archive0.zip, a row with both gets archive0.zip and archive1.zip.
        int archive = 0;
        // The first archive is mounted before the second, which makes the second the newer root.
        for (const Files* files : {&c.m_ArchiveA, &c.m_ArchiveB}) {
            if (files->empty())
                continue;
            std::vector<zmtest::CZipEntrySpec> entries;
            for (const auto& file : *files) {
                entries.push_back(zmtest::CZipEntrySpec{});
                entries.back().m_Name = file.first;
                entries.back().m_Data = file.second;
            }
            const std::string path = folder.Path("archive" + std::to_string(archive++) + ".zip");
            zmtest::WriteFile(path, zmtest::ZipBytes(entries));
            ASSERT_TRUE(CArchiveMountTable::GetInstance().Mount(path.c_str(), true, false, "/", false, FILE_ABSOLUTE))
                << c.m_What;
            CFileSystem::SetArchivesMountedFlag();
        }

        CResourceLibrary<CLibTestRecord> library(c.m_Params);
        library.SetSource(nullptr, c.m_Specification, 0);
        Names names = ItemNames(library);
        // Of names equal but for case, any spelling may stand.
        for (size_t i = 0; i < names.size() && i < c.m_Expected.size(); ++i)
            if (CompareItemNames(names[i].c_str(), c.m_Expected[i].c_str()) == 0)
                names[i] = c.m_Expected[i];
        // The loop above evened out the spelling position by position, so this still demands the
        // same length and order.
        EXPECT_EQ(names, c.m_Expected) << c.m_What;
        // A scan that finds items leaves the list sorted; one that finds none leaves the flag off,
        // as in the "nothing anywhere" row.
        EXPECT_EQ(library.IsSorted(), !c.m_Expected.empty()) << c.m_What;
        // The tree is there after a scan even when the list is empty, and then counts 0 items.
        ASSERT_NE(library.GetFolderTree(), nullptr) << c.m_What;
        EXPECT_EQ(library.GetFolderTree()->GetItemCount(), c.m_Expected.size()) << c.m_What;
    }
}

TEST_F(LibraryScanTest, TheTextBeforeABarIsTheFolderAndTheRestIsListed)
{
    struct Case { const char* folders; const char* folder; const char* listFolder; };
    // The first bar alone splits the text: "A|B|C" gives the folder "A" and the list folder
    // "A/B|C", with the second bar kept as part of the name.
    const Case cases[] = {
        {"Resources", "Resources", "Resources"},
        {"Resources|Forms", "Resources", "Resources/Forms"},
        {"A|B|C", "A", "A/B|C"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        CRecordLibrary library(kRecordFiles);
        library.SetSource(nullptr, c.folders, 0);
        // Called for the scan it sets off; the count itself is not needed.
        library.GetCount();
        EXPECT_STREQ(library.GetFolder().GetText(), c.folder) << c.folders;
        EXPECT_STREQ(library.GetListFolder().GetText(), c.listFolder) << c.folders;
        EXPECT_STREQ(library.GetFolderName(), c.folder) << c.folders;
    }
}

TEST_F(LibraryScanTest, TheFolderIsListedAtTheFirstUseAfterSetSource)
{
    Put("Resources/One.gameinfo.txt", RecordText("One"));
    CRecordLibrary library(kRecordFiles);
    // Without a source there is nothing to scan, so a new library counts as up to date with 0
    // entries.
    EXPECT_TRUE(library.IsUpToDate());
    EXPECT_EQ(library.GetEntryCount(), 0u);

    library.SetSource("Records", "Resources", 0);
    EXPECT_FALSE(library.IsUpToDate());
    // Written after SetSource and still expected in the list below, which shows that SetSource
    // itself does not read the folder.
    Put("Resources/Two.gameinfo.txt", RecordText("Two"));
    // The state and load operations never list.
    EXPECT_FALSE(library.IsItemLoaded(0));
    EXPECT_EQ(library.GetItemState(0), nullptr);
    library.LoadItem(0);
    library.SetItemMarked(0, true);
    EXPECT_FALSE(library.IsItemMarked(0) || library.IsItemPrepared(0));
    library.ClearPreparedFlags();
    // Clear leaves the pending scan pending.
    library.Clear();
    EXPECT_FALSE(library.IsUpToDate());

    EXPECT_EQ(ItemNames(library), (Names{"One", "Two"}));
    EXPECT_TRUE(library.IsUpToDate());
    EXPECT_STREQ(library.GetListName().GetText(), "Records");

    // Loaded objects go with the next scan; the names of the old scan stand until then.
    ASSERT_NE(library.GetItem(0), nullptr);
    Put("Resources/Three.gameinfo.txt", RecordText("Three"));
    library.SetSource(nullptr, "Resources", 0);
    EXPECT_TRUE(library.IsItemLoaded(0));
    // GetEntryCount reads the old list without scanning, so it still gives 2 although a third file
    // is on disk. GetCount, called by ItemNames below, runs the scan.
    EXPECT_EQ(library.GetEntryCount(), 2u);
    EXPECT_EQ(ItemNames(library), (Names{"One", "Three", "Two"}));
    EXPECT_FALSE(library.IsItemLoaded(0));
    EXPECT_EQ(ItemLog(), (Names{"load One", "free One"}));
}

TEST_F(LibraryScanTest, LongPathsAreNotCutShort)
{
    // Three levels of 120 characters, two slashes and "/Deep" make an item name of 367 characters,
    // before the folder and the extension are added.
    const std::string folder(120, 'f');
    const std::string item = folder + "/" + folder + "/" + folder + "/Deep";
    Put("Resources/" + item + ".gameinfo.txt", RecordText("Deep"));
    CRecordLibrary library(kRecordFiles);
    library.SetSource(nullptr, "Resources", 0);
    ASSERT_EQ(ItemNames(library), (Names{item}));
    const CLibTestRecord* record = library.GetItem(0);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->m_Title.GetText(), "Deep");
}

} // namespace
