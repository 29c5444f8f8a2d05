/*
 * Marks one of two loaded records, changes both and calls ZM_ShutDown: the marked change must
 * reach its file, the unmarked one must not, and both items must end up unloaded.
 */
#include "interface/Initialization.h"

#include "interface/ApiState.h"
#include "tests/objects/libraries/LibraryTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// ZM_ShutDown in this process, on a library of records below a data root of its own.
class ShutDownLibraries : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        CApiState& state = CApiState::GetInstance();
        state.m_Initialised = true;
        state.m_DebugMode = 0;
        state.m_SessionEverEntered = false;
    }
    void TearDown() override
    {
        // CApiState is one instance for the whole process, so the flag that SetUp raised is taken
        // back before another test runs.
        CApiState::GetInstance().m_Initialised = false;
        LibraryFixture::TearDown();
    }
};

TEST_F(ShutDownLibraries, TheMarkedItemsAreSavedThenEveryItemIsUnloaded)
{
    Put("Resources/Edited.gameinfo.txt", RecordText("Edited"));
    Put("Resources/Used.gameinfo.txt", RecordText("Used"));
    CRecordLibrary library("Shut-down Records", "Resources", kRecordFiles);
    library.SetSource(nullptr, "Resources", 0);
    ASSERT_EQ(ItemNames(library), (Names{"Edited", "Used"}));
    library.GetItem(0)->m_Count = 7;
    library.SetItemMarked(0, true);
    // Run-time state of an item in use, not to be written back.
    library.GetItem(1)->m_Count = 8;
    // Entries that loading the items may have logged are dropped, so that the comparison below
    // sees just what the shutdown adds.
    ItemLog().clear();

    ZM_ShutDown();
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/Edited.gameinfo.txt")), RecordText("Edited", 7));
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/Used.gameinfo.txt")), RecordText("Used"));
    EXPECT_EQ(ItemLog(), (Names{"free Edited", "free Used"}));
    EXPECT_FALSE(library.IsItemLoaded(0) || library.IsItemLoaded(1));
    EXPECT_FALSE(library.IsItemMarked(0));
    // Unloading frees the items but not their entries, so the library still counts both.
    EXPECT_EQ(library.GetCount(), 2u);
}

} // namespace
