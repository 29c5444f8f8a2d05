/*
 * Checks the process-wide registry of libraries: who is entered and in what order, opening, saving
 * and shutting down all of them, and finding the file of an object. Libraries enter themselves
 * when they are constructed or opened with a name and leave when they are destroyed, so the local
 * libraries of each test make up the registry for that test. OpenAll sets the sources but does not
 * scan; the first count or item access afterwards does. Saving and unloading pass over a library
 * whose scan is pending, which several tests bring about with another SetSource.
 */
#include "objects/libraries/ResourceLibraryRegistry.h"

#include "objects/libraries/ResourceLibrary.h"
#include "tests/objects/libraries/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class ResourceLibraryRegistryTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // The registry is shared by the whole process, so a library left over from another test
        // would shift the counts and indices below.
        ASSERT_EQ(Registry().GetCount(), 0u) << "a library of another test is still registered";
    }
    static CResourceLibraryRegistry& Registry() { return CResourceLibraryRegistry::GetInstance(); }
    // Loose records: each file (below the data root, without ".gameinfo.txt") with the
    // name of the record it holds.
    void PutRecords(std::initializer_list<std::pair<const char*, const char*>> records) const
    {
        for (const auto& [file, name] : records)
            Put(std::string(file) + ".gameinfo.txt", RecordText(name));
    }
};

TEST_F(ResourceLibraryRegistryTest, LibrariesRegisterOnceInTheirOrder)
{
    // Name and folder given to the constructor register the library at once. The next one has
    // neither and is entered by its first named SetSource, so the count is 1 until then.
    CRecordLibrary first("First", "Resources", kRecordFiles);
    CRecordLibrary later(kRecordFiles);
    EXPECT_EQ(Registry().GetCount(), 1u);
    later.SetSource("Later", "Resources", 0);
    // A second opening, as after a new initialisation, keeps the one entry.
    later.SetSource("Later", "Resources", 0);
    first.SetSource("First", "Resources", 0);
    ASSERT_EQ(ItemNames(Registry()), (Names{"First", "Later"}));
    EXPECT_EQ(Registry().GetLibrary(0), &first);
    EXPECT_EQ(Registry().GetLibrary(1), &later);
    EXPECT_STREQ(Registry().GetFolderSpecification(0).GetText(), "Resources");
    // Later got its folder from SetSource and not from its constructor, so the registry has no
    // folder specification for it.
    EXPECT_TRUE(Registry().GetFolderSpecification(1).IsEmpty());
    EXPECT_EQ(Registry().GetRegistryValue(1), nullptr);
    EXPECT_EQ(Registry().Find("later"), 1);
    EXPECT_EQ(Registry().GetLibrary(2), nullptr);

    {
        // The end of this scope destroys the library, which takes its entry out again and leaves
        // the other two in place.
        CRecordLibrary passing("Passing", "Resources", kRecordFiles);
        EXPECT_EQ(Registry().GetCount(), 3u);
    }
    EXPECT_EQ(ItemNames(Registry()), (Names{"First", "Later"}));
}

TEST_F(ResourceLibraryRegistryTest, OpenAllOpensTheLibrariesRegisteredWithAFolder)
{
    Put("Resources/Item.gameinfo.txt", RecordText("Item"));
    CRecordLibrary withFolder("With Folder", "Resources", kRecordFiles);
    CRecordLibrary withoutFolder(kRecordFiles);
    withoutFolder.SetSource("Without Folder", "Resources", 0);
    // Runs the scan, so a rescan ordered by OpenAll would show below as a library that is no
    // longer up to date.
    ASSERT_EQ(withoutFolder.GetCount(), 1u);
    EXPECT_TRUE(withFolder.IsUpToDate());
    EXPECT_EQ(withFolder.GetEntryCount(), 0u);

    Registry().OpenAll();
    // OpenAll has set the source but not listed the folder.
    EXPECT_FALSE(withFolder.IsUpToDate());
    EXPECT_TRUE(withoutFolder.IsUpToDate());
    EXPECT_STREQ(withFolder.GetSource().GetText(), "Resources");
    EXPECT_STREQ(withFolder.GetListName().GetText(), "With Folder");
    EXPECT_EQ(ItemNames(withFolder), (Names{"Item"}));
}

TEST_F(ResourceLibraryRegistryTest, ShutDownUnloadsTheLastRegisteredFirstAndSavesNothing)
{
    // Each title begins with its library's letter, so the log shows which library an item was
    // freed from.
    PutRecords({{"A/One", "A One"}, {"A/Two", "A Two"}, {"B/One", "B One"}, {"B/Two", "B Two"}, {"C/One", "C One"}});
    CRecordLibrary a("A", "A", kRecordFiles);
    CRecordLibrary b("B", "B", kRecordFiles);
    CRecordLibrary c("C", "C", kRecordFiles);
    Registry().OpenAll();
    // Every item is changed, so any save during the shutdown would show as a count of 99 in its
    // file.
    for (CRecordLibrary* library : {&a, &b, &c})
        for (uint32_t i = 0; i < library->GetCount(); ++i)
            library->GetItem(int32_t(i))->m_Count = 99;
    // A library with a rescan pending is passed over.
    c.SetSource(nullptr, "C", 0);
    ItemLog().clear();

    Registry().ShutDownAll();
    // B was registered after A and goes first; within a library the items go in list order. C is
    // absent because its rescan is pending.
    EXPECT_EQ(ItemLog(), (Names{"free B One", "free B Two", "free A One", "free A Two"}));
    EXPECT_FALSE(a.IsItemLoaded(0));
    // The state outlives the object it describes, so the unload can still be read here.
    EXPECT_EQ(a.GetItemState(0)->m_UnloadCount, 1u);
    EXPECT_TRUE(c.IsItemLoaded(0));
    EXPECT_EQ(zmtest::ReadFile(OnDisk("A/One.gameinfo.txt")), RecordText("A One"));
    // Shutting down frees the objects but keeps the names.
    EXPECT_EQ(a.GetCount(), 2u);
}

TEST_F(ResourceLibraryRegistryTest, SavingAtShutDownWritesOnlyTheMarkedItemsThatChanged)
{
    // One record for each way through the save: Changed is marked and changed, Same is marked
    // alone, Gone is marked and changed but loses its file, Used is changed without a mark, and
    // Pending is marked and changed in a library with a rescan pending.
    PutRecords({{"Resources/Changed", "Changed"},
                {"Resources/Same", "Same"},
                {"Resources/Gone", "Gone"},
                {"Resources/Used", "Used"},
                {"Pending/Item", "Pending"}});
    CRecordLibrary library("Records", "Resources", kRecordFiles);
    CRecordLibrary pending("Pending", "Pending", kRecordFiles);
    Registry().OpenAll();
    for (uint32_t i = 0; i < library.GetCount(); ++i)
        ASSERT_NE(library.GetItem(int32_t(i)), nullptr);
    pending.GetItem(0)->m_Count = 50;
    pending.SetItemMarked(0, true);
    pending.SetSource(nullptr, "Pending", 0);
    for (const char* name : {"Changed", "Same", "Gone"})
        library.SetItemMarked(library.Find(name), true);
    library.GetItem(library.Find("Changed"))->m_Count = 42;
    library.GetItem(library.Find("Gone"))->m_Count = 43;
    // Changed while in use, as a form's run-time state, but not marked.
    library.GetItem(library.Find("Used"))->m_Count = 44;
    // A marked item whose file has been deleted must not bring the file back.
    zmtest::fs::remove(OnDisk("Resources/Gone.gameinfo.txt"));
    const auto sameTime = zmtest::fs::last_write_time(OnDisk("Resources/Same.gameinfo.txt"));

    EXPECT_EQ(Registry().SaveAllAtShutdown(), 2u); // Changed is written, Same is already as it would be
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/Changed.gameinfo.txt")), RecordText("Changed", 42));
    EXPECT_EQ(zmtest::fs::last_write_time(OnDisk("Resources/Same.gameinfo.txt")), sameTime);
    EXPECT_FALSE(zmtest::Exists(OnDisk("Resources/Gone.gameinfo.txt")));
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/Used.gameinfo.txt")), RecordText("Used"));
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Pending/Item.gameinfo.txt")), RecordText("Pending"));
    // Saving neither unloads the items nor takes their marks away.
    EXPECT_TRUE(library.IsItemLoaded(0));
    EXPECT_TRUE(library.IsItemMarked(library.Find("Changed")));
}

// Answers for one object only.
const CObject* g_pHookedObject = nullptr;

// Fills fileName and returns true for the hooked object, otherwise returns false and leaves
// fileName alone. The null check is needed because g_pHookedObject is null while no object is
// hooked, and a null object would then match it.
bool TestHook(const CObject* object, CStr& fileName)
{
    if (!object || object != g_pHookedObject)
        return false;
    fileName = "Hooked/File.txt";
    return true;
}

TEST_F(ResourceLibraryRegistryTest, FilesOfObjectsAreFoundThroughTheHooks)
{
    Put("Resources/Held.gameinfo.txt", RecordText("Held"));
    // Registered first and without items, so the search has to go on past a library that holds
    // nothing.
    CRecordLibrary empty("Empty", "Nowhere", kRecordFiles);
    CRecordLibrary library("Records", "Resources", kRecordFiles);
    Registry().OpenAll();
    CLibTestRecord* held = library.GetItem(0);
    ASSERT_NE(held, nullptr);

    CStr file;
    ASSERT_TRUE(FindFileNameForObject(held, file));
    EXPECT_STREQ(file.GetText(), "Resources/Held.gameinfo.txt");
    held->m_Count = 12;
    // SaveObject is given no file name; it finds the file through the library that holds the
    // object.
    EXPECT_TRUE(SaveObject(held));
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/Held.gameinfo.txt")), RecordText("Held", 12));

    // An object that no library holds.
    CLibTestRecord loose;
    EXPECT_FALSE(FindFileNameForObject(&loose, file));
    EXPECT_FALSE(SaveObject(&loose));
    EXPECT_FALSE(FindFileNameForObject(nullptr, file));
    // An object without a file must not end up in one with an empty item name.
    EXPECT_FALSE(zmtest::Exists(OnDisk("Resources/.gameinfo.txt")));

    // Hooks added later are asked after the libraries.
    Registry().AddFileNameHook(&TestHook);
    g_pHookedObject = &loose;
    EXPECT_TRUE(FindFileNameForObject(&loose, file));
    EXPECT_STREQ(file.GetText(), "Hooked/File.txt");
    // The hook would now answer for held as well, but the library is asked first and its file name
    // wins.
    g_pHookedObject = held;
    EXPECT_TRUE(FindFileNameForObject(held, file));
    EXPECT_STREQ(file.GetText(), "Resources/Held.gameinfo.txt");
    // The test does not take its hook out again, so the pointer is cleared to keep it from
    // matching an object of a later test.
    g_pHookedObject = nullptr;
}

} // namespace
