/*
 * Follows the items of one library from listing to unloading: loading on first use, saving back,
 * lookup by name, path or object, adding, preparing and marking. The tests put files below the
 * data root, open the library and let the first query run the scan; files that appear after the
 * scan are listed after another SetSource. The shared log gives the order of loads, frees and
 * notifications, and the item states give the counts. Two tests expect a fatal report and compare
 * its text. The linked items near the end use a static library instead of the fixture's, so their
 * test has to clear it itself.
 */
#include "objects/libraries/ResourceLibrary.h"

#include "objects/libraries/LibraryItemState.h"
#include "objects/libraries/ResourceLibraryEntry.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "objects/lists/FolderTree.h"
#include "runtime/os/FileServices.h"
#include "tests/objects/libraries/LibraryTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class ResourceLibraryTest : public LibraryFixture
{
protected:
    // A library opened on "Resources" (not registered).
    CRecordLibrary& Open()
    {
        // Orders a scan without running it, so a test may still write files between this call and
        // its first query.
        m_Library.SetSource(nullptr, "Resources", 0);
        return m_Library;
    }

    // A member, so the reference given out by Open holds for the whole test and a second Open
    // works on the same library.
    CRecordLibrary m_Library{kRecordFiles};
};

TEST_F(ResourceLibraryTest, ItemsLoadOnFirstUseAndStay)
{
    Put("Resources/Alpha.gameinfo.txt", RecordText("Alpha", 5));
    Put("Resources/Beta.gameinfo.txt", RecordText("Beta", 6));
    CRecordLibrary& library = Open();
    ASSERT_EQ(library.GetCount(), 2u);
    EXPECT_FALSE(library.IsItemLoaded(1));
    // Counting the items has listed them by name without creating an object.
    EXPECT_TRUE(ItemLog().empty());

    CLibTestRecord* beta = library.GetItem(library.FindOrDie("beta"));
    ASSERT_NE(beta, nullptr);
    EXPECT_STREQ(beta->m_Title.GetText(), "Beta");
    EXPECT_EQ(beta->m_Count, 6);
    EXPECT_TRUE(library.IsItemLoaded(1));
    EXPECT_FALSE(library.IsItemLoaded(0));
    EXPECT_EQ(library.GetItem(1), beta);
    EXPECT_EQ(library.GetItemObject(1), beta);
    EXPECT_EQ(library.GetItemVirtual(1), beta);
    EXPECT_EQ(library.GetItemClass(1), CLibTestRecord::GetStaticDescriptor());
    EXPECT_EQ(ItemLog(), (Names{"load Beta"}));
    EXPECT_EQ(library.IndexOfObject(beta), 1);

    // The state stays at one address while its item is unloaded and loaded again, so this pointer
    // is read once more after both.
    const CLibraryItemState* state = library.GetItemState(1);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_LoadCount, 1u);
    // Every hand-out counts, GetItemClass's too.
    EXPECT_EQ(state->m_UsesSinceLoad, 5u);
    EXPECT_EQ(state->m_TotalUses, 5u);

    library.UnloadItem(1);
    EXPECT_FALSE(library.IsItemLoaded(1));
    EXPECT_EQ(library.IndexOfObject(beta), -1);
    EXPECT_EQ(state->m_UnloadCount, 1u);
    ASSERT_NE(library.GetItem(1), nullptr);
    EXPECT_EQ(state->m_LoadCount, 2u);
    // The second load starts this count again at 0 and the GetItem above makes it 1, while the
    // total goes on from 5 to 6.
    EXPECT_EQ(state->m_UsesSinceLoad, 1u);
    EXPECT_EQ(state->m_TotalUses, 6u);
    EXPECT_EQ(ItemLog(), (Names{"load Beta", "free Beta", "load Beta"}));
}

TEST_F(ResourceLibraryTest, AFailedLoadIsTriedAgain)
{
    // The item comes from the Cache fallback; its file is Resources/Credits.gameinfo.txt.
    Put("Cache/Resources/Credits.property");
    CRecordLibrary& library = Open();
    ASSERT_EQ(ItemNames(library), (Names{"Credits"}));
    // The name was listed from Cache, but the item file below Resources does not exist yet, so
    // there is nothing to load.
    EXPECT_EQ(library.GetItem(0), nullptr);
    EXPECT_EQ(library.GetItem(0), nullptr);
    EXPECT_FALSE(library.IsItemLoaded(0));
    // A failed load must also end the loading state, or the next try would look like an item that
    // asks for itself.
    EXPECT_FALSE(library.IsItemLoading(0));
    // Failed tries count as loads, one for each GetItem above.
    EXPECT_EQ(library.GetItemState(0)->m_LoadCount, 2u);

    // No SetSource is needed: the name is in the list already, and the next GetItem simply tries
    // its file again.
    Put("Resources/Credits.gameinfo.txt", RecordText("Credits"));
    const CLibTestRecord* credits = library.GetItem(0);
    ASSERT_NE(credits, nullptr);
    EXPECT_STREQ(credits->m_Title.GetText(), "Credits");
}

TEST_F(ResourceLibraryTest, TheFileNamesTheClassOfTheObject)
{
    struct Case { const char* what; std::string text; bool loads; const char* className; };
    // The two rejected rows fail for different reasons. The stranger's text is complete but its
    // class is not derived from CLibTestRecord; the last row has the right class but its text
    // breaks off before the closing brace.
    const Case cases[] = {
        {"the item class", RecordText("Plain"), true, "CLibTestRecord"},
        {"a class derived from it", RecordText("Special", 3, "", "CLibTestSpecialRecord"), true,
         "CLibTestSpecialRecord"},
        {"a class name without its 'C'", RecordText("Short", 3, "", "LibTestRecord"), true, "CLibTestRecord"},
        {"an unrelated class", "CLibTestStranger\r\n{\r\n\tTitle=Stranger\r\n}\r\n", false, nullptr},
        {"no closing brace", "CLibTestRecord\r\n{\r\n\tTitle=Open\r\n", false, nullptr},
    };
    for (const Case& c : cases) {
        Put("Resources/Item.gameinfo.txt", c.text);
        // A new library for each row, so no object loaded from the previous text can be handed
        // out.
        CRecordLibrary library(kRecordFiles);
        library.SetSource(nullptr, "Resources", 0);
        CLibTestRecord* record = library.GetItem(0);
        EXPECT_EQ(record != nullptr, c.loads) << c.what;
        if (record) {
            EXPECT_STREQ(record->GetClassDescriptor()->GetName(), c.className) << c.what;
        }
        EXPECT_EQ(library.IsItemLoaded(0), c.loads) << c.what;
        // A file that gives no item is left as it was.
        if (!c.loads) {
            EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/Item.gameinfo.txt")), c.text) << c.what;
        }
    }
}

TEST_F(ResourceLibraryTest, ALoadedFileIsSavedAgainWhenItsTextDiffers)
{
    // Differs from the written form in several ways: bare LF line ends, no tab before Title, an
    // unknown property, and no Count or Needs. Saved again, it has CRLF, tabs and Count=3 from the
    // default, and Unknown is gone.
    const std::string sparse = "CLibTestRecord\n{\nTitle=Sparse\n\tUnknown=1\n}\n";
    Put("Resources/Sparse.gameinfo.txt", sparse);
    Put("Resources/Exact.gameinfo.txt", RecordText("Exact"));
    // Exact already has the text the writer would produce, so an unchanged write time shows that
    // no save took place.
    const auto exactTime = zmtest::fs::last_write_time(OnDisk("Resources/Exact.gameinfo.txt"));
    // Sparse as well, so loading it gives the same reason to save as the loose Sparse file does.
    MountArchive("data.zip", {{"Resources/Zipped.gameinfo.txt", "CLibTestRecord\n{\nTitle=Zipped\n}\n"}});
    CRecordLibrary& library = Open();
    for (uint32_t i = 0; i < library.GetCount(); ++i)
        ASSERT_NE(library.GetItem(int32_t(i)), nullptr) << i;
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/Sparse.gameinfo.txt")), RecordText("Sparse"));
    EXPECT_EQ(zmtest::fs::last_write_time(OnDisk("Resources/Exact.gameinfo.txt")), exactTime);
    // A read-only archive's entry is not written, nor copied to disk.
    EXPECT_FALSE(zmtest::Exists(OnDisk("Resources/Zipped.gameinfo.txt")));
}

TEST_F(ResourceLibraryTest, ItemsOfEveryMountedArchiveStayInTheirArchives)
{
    // Texts the writer would change, so every load wants to save its item again.
    for (const bool withChannel : {false, true}) {
        SCOPED_TRACE(withChannel ? "with the channel archive" : "without the channel archive");
        // Drops the mounts of the previous pass. The data root and its loose file stay on disk and
        // are used again.
        CFileSystem::Reset();
        CFileSystem::SetDataRoot(DataRoot().c_str());
        Put("Resources/Loose.gameinfo.txt", RecordText("Loose"));
        std::vector<std::string> archived = {"Product", "Application"};
        MountArchive("Molvix.dat", {{"Resources/Product.gameinfo.txt", "CLibTestRecord\n{\nTitle=Product\n}\n"}});
        MountArchive("Application.dat", {{"Resources/Application.gameinfo.txt", "CLibTestRecord\n{\nTitle=App\n}\n"}});
        if (withChannel) {
            MountArchive("Channel.dat", {{"Resources/Channel.gameinfo.txt", "CLibTestRecord\n{\nTitle=Channel\n}\n"}});
            archived.push_back("Channel");
        }
        CRecordLibrary& library = Open();
        // The archived names and the one loose file.
        ASSERT_EQ(library.GetCount(), uint32_t(archived.size() + 1));
        for (uint32_t i = 0; i < library.GetCount(); ++i)
            ASSERT_NE(library.GetItem(int32_t(i)), nullptr) << i;
        for (const std::string& name : archived)
            EXPECT_FALSE(zmtest::Exists(OnDisk("Resources/" + name + ".gameinfo.txt"))) << name;
        // The same library object serves both passes, so it is cleared before the next one resets
        // the file system.
        library.Clear();
    }
}

// An item loads from the first source of its file: a loose file below the data root
// (whatever the case of its name), else the newest archive that holds it. A loose
// file read in place of an archive's entry is left as it is and never written into
// the archive, even a writable one; sparse texts would be saved otherwise.
struct CFirstSourceCase
{
    // Also becomes the name of the test, so it has to consist of letters, digits and underscores.
    const char* m_What;
    const char* m_LooseName; // null: no loose file
    // Whether Newer.zip is mounted writable; Older.zip is read-only in every row.
    bool m_WritableArchive;
    // The title expected in the loaded object. It tells the source, since each source holds a
    // different title.
    const char* m_Title;
};

// Brings the library fixture together with the table below, one row for each run.
class FirstSource : public ResourceLibraryTest, public ::testing::WithParamInterface<CFirstSourceCase>
{
};

TEST_P(FirstSource, GivesTheItemsObject)
{
    const CFirstSourceCase& c = GetParam();
    const std::string loose = "CLibTestRecord\n{\nTitle=Loose\n}\n";
    if (c.m_LooseName)
        Put(c.m_LooseName, loose);
    // Mount order decides the age: the archive mounted last is the newest.
    MountArchive("Older.zip", {{"Resources/Item.gameinfo.txt", "CLibTestRecord\n{\nTitle=Older\n}\n"}});
    MountArchive("Newer.zip", {{"Resources/Item.gameinfo.txt", "CLibTestRecord\n{\nTitle=Newer\n}\n"}},
                 c.m_WritableArchive);
    // The whole archive is kept byte for byte before the load, so any write into it shows in the
    // comparison below.
    const std::string newer = zmtest::ReadFile(m_Dir.Path("Newer.zip"));
    CRecordLibrary& library = Open();
    // All sources of the file together make one item, even when the loose file is spelled in
    // another case.
    ASSERT_EQ(library.GetCount(), 1u);
    CLibTestRecord* record = library.GetItem(0);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->m_Title.GetText(), c.m_Title);
    EXPECT_EQ(zmtest::ReadFile(m_Dir.Path("Newer.zip")), newer) << "the newer archive was written";
    if (c.m_LooseName) {
        EXPECT_EQ(zmtest::ReadFile(OnDisk(c.m_LooseName)), loose) << "the loose file was written";
    }
}

// Each row runs as a test of its own, and the lambda names it after m_What.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstSource,
    ::testing::Values(CFirstSourceCase{"LooseOverReadOnlyArchives", "Resources/Item.gameinfo.txt", false, "Loose"},
                      CFirstSourceCase{"LooseOverAWritableArchive", "Resources/Item.gameinfo.txt", true, "Loose"},
                      CFirstSourceCase{"LooseSpelledOtherwise", "resources/ITEM.GameInfo.TXT", true, "Loose"},
                      CFirstSourceCase{"NewestArchiveWithoutALooseFile", nullptr, false, "Newer"}),
    [](const ::testing::TestParamInfo<CFirstSourceCase>& info) { return std::string(info.param.m_What); });

TEST_F(ResourceLibraryTest, AnIndexOutsideTheListStandsForItemZero)
{
    CRecordLibrary& library = Open();
    // With an empty list there is no item zero to stand in, so every index gives null.
    for (int32_t index : {0, -1, 1, 7})
        EXPECT_EQ(library.GetItem(index), nullptr) << index;

    Put("Resources/First.gameinfo.txt", RecordText("First"));
    Put("Resources/Second.gameinfo.txt", RecordText("Second"));
    // The loop above has already scanned the empty folder, so the new files need another SetSource
    // to be listed.
    library.SetSource(nullptr, "Resources", 0);
    CLibTestRecord* first = library.GetItem(0);
    ASSERT_NE(first, nullptr);
    // The indices cover one below the list, one just past its two items, one far past it and the
    // lowest value of the type.
    for (int32_t index : {-1, 2, 1000, INT32_MIN})
        EXPECT_EQ(library.GetItem(index), first) << index;
    // None of those indices was taken for the last item instead of the first.
    EXPECT_FALSE(library.IsItemLoaded(1));
    // Names do not fall back to item zero: an index outside the list gives null, or an empty
    // string from the string form.
    EXPECT_EQ(library.GetItemName(2), nullptr);
    EXPECT_EQ(library.GetItemName(-1), nullptr);
    EXPECT_TRUE(library.GetItemNameString(5).IsEmpty());
}

TEST_F(ResourceLibraryTest, ItemsMayLoadOtherItemsOfTheirLibrary)
{
    Put("Resources/Outer.gameinfo.txt", RecordText("Outer", 3, "Inner"));
    Put("Resources/Inner.gameinfo.txt", RecordText("Inner"));
    CRecordLibrary& library = Open();
    // From here on EndLoad of Outer finds "Inner" in this library and loads it before the GetItem
    // for Outer returns.
    LibraryOfNeeds() = &library;
    ASSERT_NE(library.GetItem(library.Find("Outer")), nullptr);
    EXPECT_TRUE(library.IsItemLoaded(library.Find("Inner")));
    EXPECT_EQ(ItemLog(), (Names{"load Outer", "load Inner"}));
}

TEST_F(ResourceLibraryTest, AnItemThatAsksForItselfWhileLoadingEndsTheProcess)
{
    // The loop needs two steps: Menus/Loop asks for Via, and Via asks for Menus/Loop, which is
    // still loading. The report names the item that was requested the second time.
    Put("Resources/Menus/Loop.gameinfo.txt", RecordText("Loop", 3, "Via"));
    Put("Resources/Via.gameinfo.txt", RecordText("Via", 3, "Menus/Loop"));
    CRecordLibrary& library = Open();
    LibraryOfNeeds() = &library;
    const int32_t loop = library.FindOrDie("Menus/Loop");
    ZM_EXPECT_FATAL_REPORT(library.GetItem(loop), "Fatal Error",
                           "Got stuck in an infinite loop while trying to load \"Menus/Loop\".  This is usually caused "
                           "by that file refering to itself.  The actions in this file need to be re-scripted to go "
                           "through a canned object or relay or some other indirect method");
}

TEST_F(ResourceLibraryTest, AMissingItemIsReportedWithTheLibraryAndItsFolder)
{
    // A folder without a leading '-' is no item of a folder library, so the list is empty and the
    // report has to say so.
    Put("Resources/Cursors/Readme.txt");
    CRecordLibrary library(LibraryOfFolders("SEQUENCE"));
    // The list name and the folder given here both appear in the report.
    library.SetSource("Sequences", "Resources", 0);
    ZM_EXPECT_FATAL_REPORT(
        library.FindOrDie("MousePointer"), "Fatal Not Found Error",
        "The game is looking for some data or a file but can not find it.  The item we are looking for is "
        "\"MousePointer\" which should be in the \"Sequences\" list located in the \"Resources\" folder"
        "\r\n\r\n***List contains no items*** "
        "\r\n\r\nThe item was referenced by \"Program.EXE\""
        "\r\n\r\nThis could mean:"
        "\r\n\r\n   A) You recently got a new file, some art or a new proram EXE, possible \"Program.EXE\", and the "
        "new file requires some other new file, \"MousePointer\", to make them work.  You should be able to get "
        "these other files by doing a get.  It is also possable that someone else did not check these files in yet.  "
        "If doing a get doesn't fix the problem them find out who changed \"Program.EXE\" and ask them to add the "
        "new \"MousePointer\" files."
        "\r\n\r\n or"
        "\r\n\r\n   B) You (or someone else) deleted \"MousePointer\" but it is being used by \"Program.EXE\".  You "
        "need to un-delete \"MousePointer\" or manually edit the text for \"Program.EXE\" to make it no longer "
        "reference \"MousePointer\"");
}

TEST_F(ResourceLibraryTest, ItemFileNames)
{
    struct Case { const char* what; CResourceLibraryParams params; const char* folders; const char* file;
                  const char* item; const char* itemFile; };
    // The file an item was listed from and its item file can differ. With the extensions "TGA" and
    // "txt", Resources/B/Close.tga is listed as B/Close and has the item file
    // Resources/B/Close.txt. For a folder item the '-' comes back before the last part of the
    // name, so Cursors/Wait gives Cursors/-Wait.
    const Case cases[] = {
        {"a file item", kRecordFiles, "Resources", "Resources/Sub/Name.gameinfo.txt", "Sub/Name",
         "Resources/Sub/Name.gameinfo.txt"},
        {"A|B", LibraryOfFiles("guiform.txt"), "Resources|Forms", "Resources/Forms/Main.guiform.txt", "Forms/Main",
         "Resources/Forms/Main.guiform.txt"},
        {"'-' is not part of the file name", kRecordFiles, "Resources", "Resources/-Intro.gameinfo.txt", "Intro",
         "Resources/Intro.gameinfo.txt"},
        {"another item-file extension", LibraryOfFiles("TGA", "txt", "FRAME"), "Resources", "Resources/B/Close.tga",
         "B/Close", "Resources/B/Close.txt"},
        {"an item folder", LibraryOfFolders("SEQUENCE"), "Resources", "Resources/Cursors/-Wait/Properties.txt",
         "Cursors/Wait", "Resources/Cursors/-Wait/Properties.txt"},
        {"an item folder at the top", LibraryOfFolders("SEQUENCE"), "Resources", "Resources/-Arrow/Properties.txt",
         "Arrow", "Resources/-Arrow/Properties.txt"},
    };
    for (const Case& c : cases) {
        // Files of the previous row would add items, and each row expects exactly one.
        zmtest::fs::remove_all(OnDisk("Resources"));
        Put(c.file, RecordText("x"));
        CRecordLibrary library(c.params);
        library.SetSource(nullptr, c.folders, 0);
        ASSERT_EQ(ItemNames(library), (Names{c.item})) << c.what;
        CStr file;
        ASSERT_TRUE(library.GetItemFileName(0, file)) << c.what;
        EXPECT_STREQ(file.GetText(), c.itemFile) << c.what;
        // Unlike GetItem, this does not take an index past the end for item zero.
        EXPECT_FALSE(library.GetItemFileName(1, file)) << c.what;
    }
}

TEST_F(ResourceLibraryTest, AFileListedWithADashLoadsFromTheNameWithout)
{
    Put("Resources/-Intro.gameinfo.txt", RecordText("Dashed"));
    CRecordLibrary& library = Open();
    ASSERT_EQ(ItemNames(library), (Names{"Intro"}));
    // Item Intro loads from Resources/Intro.gameinfo.txt, which is not there yet; the dashed file
    // is not read in its place.
    EXPECT_EQ(library.GetItem(0), nullptr);
    Put("Resources/Intro.gameinfo.txt", RecordText("Plain"));
    // The file is found without a rescan, because the item name has not changed.
    const CLibTestRecord* intro = library.GetItem(0);
    ASSERT_NE(intro, nullptr);
    EXPECT_STREQ(intro->m_Title.GetText(), "Plain");
}

TEST_F(ResourceLibraryTest, FolderItemsReadTheirPropertiesFile)
{
    Put("Resources/Cursors/-Wait/Properties.txt", RecordText("Wait"));
    CRecordLibrary library(LibraryOfFolders("SEQUENCE"));
    library.SetSource(nullptr, "Resources", 0);
    // The full name is Cursors/Wait; FindOrDie also accepts the last part alone.
    const CLibTestRecord* wait = library.GetItem(library.FindOrDie("Wait"));
    ASSERT_NE(wait, nullptr);
    EXPECT_STREQ(wait->m_Title.GetText(), "Wait");
}

TEST_F(ResourceLibraryTest, FindItemTakesANameThenAFilePathThenAFileNamePart)
{
    for (const char* file : {"Resources/A/Close.TGA", "Resources/B/Close.TGA", "Resources/Logo.TGA",
                             "Resources/-Intro.TGA"})
        Put(file);
    CRecordLibrary library(LibraryOfFiles("TGA", "txt", "FRAME"));
    library.SetSource(nullptr, "Resources", 0);
    // The indices in the table below refer to this order: A/Close 0, B/Close 1, Intro 2, Logo 3.
    ASSERT_EQ(ItemNames(library), (Names{"A/Close", "B/Close", "Intro", "Logo"}));

    struct Case { const char* name; int32_t index; };
    // A path is accepted with either slash, in any case, and with the listed extension, the
    // item-file extension or none. "Close" fits two items by its last part, and the first in the
    // list, A/Close, is taken.
    const Case cases[] = {
        {"Logo", 3},
        {"LOGO", 3},
        {"b/close", 1},
        {"Resources/B/Close.TGA", 1},
        {"Resources\\B\\close.tga", 1},
        {"B/Close.txt", 1},
        // The path is tried before the file-name part, which would give A/Close.
        {"Resources/B/Close", 1},
        {"Resources/-Intro.TGA", 2},
        {"Close", 0},
        {"Other/Logo.TGA", 3},
        {"Missing", -1},
        {"Resources/Missing.TGA", -1},
        {"Resources/", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library.FindItem(c.name), c.index) << c.name;
        // A hint must not change the answer, whether it is a valid index, such as 3 for the last
        // item, or lies past the end, such as 99.
        EXPECT_EQ(library.FindItem(c.name, 3), c.index) << c.name << " with a hint";
        EXPECT_EQ(library.FindItem(c.name, 99), c.index) << c.name << " with a stale hint";
    }

    // Unsorted after AddItem: the same answers by linear search.
    ASSERT_EQ(library.AddItem(CStr("New")), 4);
    // AddItem gives up the sorted state even though "New" happens to fall after "Logo".
    ASSERT_FALSE(library.IsSorted());
    EXPECT_EQ(library.FindItem("Resources/New.txt"), 4);
    EXPECT_EQ(library.FindItem("Resources/B/Close"), 1);
    EXPECT_EQ(library.FindItem("Missing"), -1);

    CRecordLibrary folders(LibraryOfFolders("SEQUENCE"));
    Put("Resources/Cursors/-Wait/Properties.txt", RecordText("Wait"));
    folders.SetSource(nullptr, "Resources", 0);
    ASSERT_EQ(ItemNames(folders), (Names{"Cursors/Wait"}));
    // The item name, the path of its properties file, the folder with its dash and the last part
    // alone all lead to the same item.
    for (const char* name : {"Cursors/Wait", "Resources/Cursors/-Wait/Properties.txt", "Cursors/-Wait", "Wait"})
        EXPECT_EQ(folders.FindItem(name), 0) << name;
    EXPECT_EQ(folders.FindItem("Resources/Cursors/-Busy/Properties.txt"), -1);
}

TEST_F(ResourceLibraryTest, ObjectsAreFoundOnlyWhileNoRescanIsPending)
{
    Put("Resources/Held.gameinfo.txt", RecordText("Held"));
    CRecordLibrary& library = Open();
    CLibTestRecord* held = library.GetItem(0);
    ASSERT_NE(held, nullptr);
    CStr file;
    EXPECT_TRUE(library.GetFileNameOfObject(held, file));
    EXPECT_STREQ(file.GetText(), "Resources/Held.gameinfo.txt");

    CLibTestStranger stranger;
    // An object that belongs to no item gives false and -1, and a null object gives false as well.
    EXPECT_FALSE(library.GetFileNameOfObject(&stranger, file));
    EXPECT_EQ(library.IndexOfObject(&stranger), -1);
    EXPECT_FALSE(library.GetFileNameOfObject(nullptr, file));

    library.SetSource(nullptr, "Resources", 0);
    EXPECT_TRUE(library.IsItemLoaded(0));
    // The object is still loaded, but the list it belongs to is about to be replaced, so an index
    // or file name taken from it would not hold.
    EXPECT_EQ(library.IndexOfObject(held), -1);
    EXPECT_FALSE(library.GetFileNameOfObject(held, file));
}

TEST_F(ResourceLibraryTest, ANewSourceCountsAsAChangeBeforeItsRescanRuns)
{
    Put("Resources/Held.gameinfo.txt", RecordText("Held"));
    CRecordLibrary& library = Open();
    ASSERT_NE(library.GetItem(0), nullptr);
    // GetItem has already run the scan, so this is the count of a library with nothing pending.
    const uint32_t scanned = library.GetChangeCount();
    // A cache keyed by the count must see the pending rescan without forcing it.
    library.SetSource(nullptr, "Resources", 0);
    EXPECT_NE(library.GetChangeCount(), scanned);
    EXPECT_FALSE(library.IsUpToDate());
}

// Each item keeps what the listing told of its file: a loose file's size and time and
// that the disk gave it, an archive entry's size and time. Only while the items are
// those of the last scan, each of a file of its own.
TEST_F(ResourceLibraryTest, EachItemKnowsTheFileItWasListedFrom)
{
    // The two texts differ in length, so a size taken from the wrong file would show.
    const std::string loose = RecordText("Loose");
    const std::string zipped = RecordText("Zipped, longer");
    Put("Resources/Loose.gameinfo.txt", loose);
    MountArchive("data.zip", {{"Resources/Zipped.gameinfo.txt", zipped}});
    CRecordLibrary& library = Open();
    ASSERT_EQ(ItemNames(library), (Names{"Loose", "Zipped"}));
    const CListedFile* looseFile = library.GetListedFile(0);
    const CListedFile* zippedFile = library.GetListedFile(1);
    ASSERT_NE(looseFile, nullptr);
    ASSERT_NE(zippedFile, nullptr);
    EXPECT_TRUE(looseFile->m_OnDisk);
    EXPECT_EQ(looseFile->m_Size, loose.size());
    // The listed time has to equal what the file system gives for the same name, on disk here and
    // in the archive below.
    EXPECT_EQ(looseFile->m_Time, CFileSystem::GetFileTime("Resources/Loose.gameinfo.txt", 0, kFileTimeWrite));
    EXPECT_FALSE(zippedFile->m_OnDisk);
    EXPECT_EQ(zippedFile->m_Size, zipped.size());
    EXPECT_EQ(zippedFile->m_Time, CFileSystem::GetFileTime("Resources/Zipped.gameinfo.txt", 0, kFileTimeWrite));
    EXPECT_EQ(library.GetListedFile(2), nullptr);

    // Loading changes nothing; an unload or an added item does, until the next scan.
    ASSERT_NE(library.GetItem(0), nullptr);
    EXPECT_NE(library.GetListedFile(0), nullptr);
    library.UnloadItem(0);
    // Item 0 was unloaded, yet item 1 loses its listed file too: the listing is given up as a
    // whole and not item by item.
    EXPECT_EQ(library.GetListedFile(1), nullptr);
    library.SetSource(nullptr, "Resources", 0);
    // GetListedFile runs the pending scan itself, so no GetCount is needed in between.
    EXPECT_NE(library.GetListedFile(1), nullptr);
    ASSERT_GE(library.AddItem(CStr("Added")), 0);
    EXPECT_EQ(library.GetListedFile(0), nullptr);

    // Two files that make one item: no item stands for one file.
    Put("Resources/-Loose.gameinfo.txt", loose);
    library.SetSource(nullptr, "Resources", 0);
    // Added has gone with the rescan, as no file was written for it. Loose.gameinfo.txt and
    // -Loose.gameinfo.txt give the same name and count as one item.
    ASSERT_EQ(ItemNames(library), (Names{"Loose", "Zipped"}));
    // Zipped has a single file but gets null as well, because one shared name is enough to give up
    // the listing for the whole library.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(library.GetListedFile(i), nullptr) << i;
}

TEST_F(ResourceLibraryTest, AddItemMakesAndSavesANewItem)
{
    Put("Resources/Old.gameinfo.txt", RecordText("Old"));
    // Constructed with a name so that it is registered: the new item is saved through the
    // registry, which finds the file for the object.
    CRecordLibrary library("Records", "Resources", kRecordFiles);
    library.SetSource(nullptr, "Resources", 0);
    ASSERT_TRUE(library.IsSorted() || library.GetCount() == 1u);

    // The extension is cut off ignoring case, so "New.GAMEINFO.TXT" becomes the item "New", at
    // index 1 after "Old".
    const int32_t added = library.AddItem(CStr("New.GAMEINFO.TXT"));
    ASSERT_EQ(added, 1);
    // The new item is appended and not sorted in; sorted, "New" would come before "Old".
    EXPECT_EQ(ItemNames(library), (Names{"Old", "New"}));
    EXPECT_FALSE(library.IsSorted());
    EXPECT_EQ(library.Find("new"), 1);
    EXPECT_TRUE(library.IsItemLoaded(1));
    EXPECT_EQ(library.GetFolderTree()->GetItemCount(), 2u);
    // A new object has just its defaults, so the file holds an empty title and Count=3.
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/New.gameinfo.txt")), RecordText(""));

    // The plain-string form adds nothing; names that leave the folder are refused.
    EXPECT_EQ(library.AddItem("Plain"), -1);
    // Each name is refused for a reason of its own: a step up, an absolute path, one level down
    // followed by two up, a drive prefix, no name at all, and a control character.
    for (const char* name : {"../Escape", "/Absolute", "Sub/../../Up", "C:Drive", "", "Bad\nName"})
        EXPECT_EQ(library.AddItem(CStr(name)), -1) << name;
    EXPECT_EQ(library.GetCount(), 2u);
    // "../Escape" taken from Resources would land in the data root. The next check looks one level
    // higher, in the temporary folder.
    EXPECT_FALSE(zmtest::Exists(DataRoot() + "/Escape.gameinfo.txt"));
    EXPECT_FALSE(zmtest::Exists(m_Dir.Path("Escape.gameinfo.txt")));
}

TEST_F(ResourceLibraryTest, AddItemOnANeverScannedLibrary)
{
    CRecordLibrary library(kRecordFiles);
    // Without a source the list starts empty, so the item gets index 0, and AddItem has to make
    // the folder tree that a scan would have made.
    EXPECT_EQ(library.AddItem(CStr("Fresh")), 0);
    ASSERT_NE(library.GetFolderTree(), nullptr);
    EXPECT_EQ(library.GetFolderTree()->GetItemCount(), 1u);
    // Not registered, so nothing knows its file.
    EXPECT_FALSE(zmtest::Exists(OnDisk("Fresh.gameinfo.txt")));
}

TEST_F(ResourceLibraryTest, ClearDeletesEveryItem)
{
    Put("Resources/A.gameinfo.txt", RecordText("A"));
    Put("Resources/B.gameinfo.txt", RecordText("B"));
    CRecordLibrary& library = Open();
    library.GetItem(0);
    library.GetItem(1);
    library.RemoveAll();
    // The files are still on disk, so a count of 0 also shows that RemoveAll does not order a
    // rescan.
    EXPECT_EQ(library.GetCount(), 0u);
    // The objects are freed from the end of the list to its start.
    EXPECT_EQ(ItemLog(), (Names{"load A", "load B", "free B", "free A"}));
    EXPECT_EQ(library.GetItem(0), nullptr);
}

// Items choosing items of their own library: preparing one notifies each at most once.
class CLibTestLinked;
// Declared ahead because the class and its library need each other: the Next property chooses from
// the library, and the library holds items of the class.
CResourceLibrary<CLibTestLinked>& LinkedLibrary();

class CLibTestLinked : public CObject
{
    ZM_DECLARE_CLASS(CLibTestLinked);

public:
    CLibTestLinked() { InitDeclaredProperties(); }
    ~CLibTestLinked() override { ReleaseDeclaredProperties(); }
    // Logs before calling the base class, so an item stands in the log ahead of whatever that call
    // sets off.
    void NotifyProperties() override
    {
        ItemLog().push_back("notify " + std::string(m_Name.GetText()));
        CObject::NotifyProperties();
    }
    CStr m_Name;
    // The index of the chosen item in LinkedLibrary; the file gives it by name, as in "Next=B".
    int32_t m_Next;
};

void CLibTestLinked::DeclareProperties(CPropertyDeclarer<CLibTestLinked>& d)
{
    d.String("Name", &CLibTestLinked::m_Name, "",      "Shown");
    d.Choice("Next", &CLibTestLinked::m_Next, nullptr, &LinkedLibrary(), "Prepared with this item");
}
CClassDescriptor* CLibTestLinked::GetStaticDescriptor()
{
    return DescribeClass<CLibTestLinked, CObject>("CLibTestLinked", 0);
}
CClassRegistrar g_LibTestLinkedRegistrar(CLibTestLinked::GetStaticDescriptor());

CResourceLibrary<CLibTestLinked>& LinkedLibrary()
{
    // Made by the first call, so it exists whenever DeclareProperties passes it on, whatever the
    // order in which statics are initialised. It also outlives the tests that use it.
    static CResourceLibrary<CLibTestLinked> s_Library(LibraryOfFiles("link.txt"));
    return s_Library;
}

std::string LinkedText(const char* name, const char* next)
{
    // The properties stand in the order in which DeclareProperties declares them, and next is the
    // name of an item.
    return std::string("CLibTestLinked\r\n{\r\n\tName=") + name + "\r\n\tNext=" + next + "\r\n}\r\n";
}

TEST_F(ResourceLibraryTest, PrepareItemNotifiesEachChosenItemOnce)
{
    // A and B choose each other and C chooses itself, so preparing would go round without end if
    // nothing stopped it at an item already prepared.
    Put("Resources/A.link.txt", LinkedText("A", "B"));
    Put("Resources/B.link.txt", LinkedText("B", "A"));
    Put("Resources/C.link.txt", LinkedText("C", "C"));
    CResourceLibrary<CLibTestLinked>& library = LinkedLibrary();
    library.SetSource(nullptr, "Resources", 0);
    ASSERT_EQ(library.GetCount(), 3u);

    // Prepares A, then its choice B; B leads back to A, which is prepared by then, and the chain
    // stops after two notifications.
    library.PrepareItem(0);
    EXPECT_EQ(ItemLog(), (Names{"notify A", "notify B"}));
    EXPECT_TRUE(library.IsItemPrepared(0));
    EXPECT_TRUE(library.IsItemPrepared(1));
    // Neither A nor B chooses C, so C has not even been loaded.
    EXPECT_FALSE(library.IsItemLoaded(2));
    // B was prepared along with A, so this call adds nothing to the log.
    library.PrepareItem(1);
    EXPECT_EQ(ItemLog().size(), 2u);

    // Indices outside the list are passed over.
    for (int32_t index : {-1, 3, 99, INT32_MIN})
        library.PrepareItem(index);
    // C is the last item and would be loaded here if index 3 were taken for the end of the list.
    EXPECT_FALSE(library.IsItemLoaded(2));

    // Marked first, to show that ClearPreparedFlags takes away the prepared flags and leaves the
    // marks.
    library.SetItemMarked(0, true);
    library.ClearPreparedFlags();
    EXPECT_FALSE(library.IsItemPrepared(0));
    EXPECT_TRUE(library.IsItemMarked(0));
    // C chooses itself and is still notified once. A and B have lost their flags but are not
    // notified again, because C does not lead to them.
    library.PrepareItem(2);
    EXPECT_EQ(ItemLog(), (Names{"notify A", "notify B", "notify C"}));
    // The static library lives on after the test, so its items are cleared here and not by the
    // fixture.
    library.Clear();
}

TEST_F(ResourceLibraryTest, FlagOperationsOutsideTheListChangeNothing)
{
    Put("Resources/A.gameinfo.txt", RecordText("A"));
    CRecordLibrary& library = Open();
    // For each of these indices the state is null and both flags read false, even after an attempt
    // to set the mark.
    for (int32_t index : {-1, 1, 1000}) {
        library.SetItemMarked(index, true);
        EXPECT_FALSE(library.IsItemMarked(index)) << index;
        EXPECT_FALSE(library.IsItemPrepared(index)) << index;
        EXPECT_EQ(library.GetItemState(index), nullptr) << index;
        library.UnloadItem(index);
        library.LoadItem(index);
    }
    EXPECT_FALSE(library.IsItemMarked(0));
    // Neither the unload nor the load calls may have created or freed an object.
    EXPECT_TRUE(ItemLog().empty());
}

} // namespace
