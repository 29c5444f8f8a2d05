/*
 * Checks how a sequence library turns a resource folder into named items, loads an item when it is
 * fetched and caches the converted frames. A test first writes property files and master sequences
 * to disk, then calls SetSource, which takes its item names from what is there, and then fetches
 * sequences by name. Later steps change a property, the display depth or the files, and look at
 * the frame count and at which files exist to tell whether a load took place. Two globals steer a
 * file name hook that stays registered once added.
 */
#include "objects/libraries/SequenceLibrary.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/sequences/SequenceFiles.h"
#include "objects/classes/PropertyDecl.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/objects/libraries/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The one sequence a test hook names a file for, and the name it gives.
CSequence* g_pHookedSequence = nullptr;
const char* g_pHookedFileName = nullptr;

// Answers only for the hooked sequence. Once added, the hook is still registered in later tests,
// where the pointer is null and it declines each object.
bool NameTheHookedSequence(const CObject* object, CStr& fileName)
{
    // Without the null test, a null object would equal the unset pointer and be given a name.
    if (!g_pHookedSequence || object != g_pHookedSequence)
        return false;
    fileName = g_pHookedFileName;
    return true;
}

class SequenceLibraryTest : public LibraryFixture
{
protected:
    void TearDown() override
    {
        // The hook outlives the test, so the pointer must not keep the address of a sequence that
        // is gone.
        g_pHookedSequence = nullptr;
        LibraryFixture::TearDown();
    }

    // A master of count frames at Cache/<folder>/<name>.Sequence.
    static void SaveMaster(const char* folder, const char* name, uint32_t count)
    {
        CSequence sequence;
        for (uint32_t i = 0; i < count; ++i) {
            auto* frame = new CFrame;
            // Over 6 by 4 pixels the products reach 5 * 40 = 200 and 3 * 60 = 180, so neither
            // wraps in a byte. The index i makes the frames of one master differ.
            MakeFrame32(*frame, 6, 4, [&](int32_t x, int32_t y) { return CBgra{uint8_t(x * 40), uint8_t(y * 60), uint8_t(i), 255}; });
            sequence.AddFrame(frame, false, false);
        }
        // A failed ASSERT leaves only this helper; the calling test runs on and fails at its own
        // checks.
        ASSERT_TRUE(sequence.SaveMaster(folder, name, 65, true, true));
    }
    // Fetches an item by name. It uses EXPECT because ASSERT needs a function returning void, so a
    // missing name gives null and callers that go on to use the pointer check it first.
    CSequence* Item(const char* name)
    {
        const int32_t index = m_Library.FindItem(CStr(name));
        EXPECT_GE(index, 0) << name;
        return index >= 0 ? m_Library.GetItem(index) : nullptr;
    }

    // Declared before the library, so the 16-bit depth is in force when the library is built and
    // lasts until after it is destroyed.
    CDisplayDepthScope m_Depth{16};
    CSequenceLibrary m_Library;
};

// An item's name is its path below the source folder without the dash: Resources/Extras/-Spin
// becomes Extras/Spin. A plain folder such as Extras only adds to the path, and a loose file such
// as Notes.txt gives no item.
TEST_F(SequenceLibraryTest, DashFoldersAreTheItemsAndLoadFromTheirFiles)
{
    Put("Resources/-MousePointer/Properties.txt");
    Put("Resources/Extras/-Spin/Properties.txt");
    Put("Resources/Extras/Notes.txt");
    // A dash folder within a dash folder is not listed: the names below hold A but neither B nor
    // A/B.
    Put("Resources/-A/-B/Properties.txt");
    // Masters are saved without the dash, while the cache files checked below keep it.
    SaveMaster("Resources", "MousePointer", 3);
    SaveMaster("Resources/Extras", "Spin", 5);
    m_Library.SetSource("Sequences", "Resources", 0);
    EXPECT_EQ(ItemNames(m_Library), (std::vector<std::string>{"A", "Extras/Spin", "MousePointer"}));

    const struct
    {
        const char* m_Item;
        uint32_t m_Frames;
        const char* m_Cache;
    } cases[] = {
        {"MousePointer", 3, "Cache/Resources/-MousePointer.seq16"},
        {"Extras/Spin", 5, "Cache/Resources/Extras/-Spin.seq16"},
    };
    for (const auto& c : cases) {
        CSequence* sequence = Item(c.m_Item);
        ASSERT_NE(sequence, nullptr) << c.m_Item;
        EXPECT_EQ(sequence->GetFrameCount(), c.m_Frames) << c.m_Item;
        // The masters were made from 32-bit frames, so the 16-bit format shows that loading
        // converted them.
        EXPECT_EQ(sequence->GetFrame(0)->GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);
        EXPECT_TRUE(zmtest::Exists(OnDisk(c.m_Cache))) << c.m_Cache;
    }
    // Saved to the item folder's property file.
    CStr file;
    ASSERT_TRUE(m_Library.GetFileNameOfObject(Item("Extras/Spin"), file));
    EXPECT_STREQ(file.GetText(), "Resources/Extras/-Spin/Properties.txt");
}

// With no dash folder under Resources, the names come from the masters under Cache:
// Cache/Resources/Cursors/Busy.Sequence is listed as Cursors/Busy.
TEST_F(SequenceLibraryTest, WithoutItemFoldersTheMastersNameTheItems)
{
    SaveMaster("Resources", "Wait", 2);
    SaveMaster("Resources/Cursors", "Busy", 4);
    m_Library.SetSource("Sequences", "Resources", 0);
    EXPECT_EQ(ItemNames(m_Library), (std::vector<std::string>{"Cursors/Busy", "Wait"}));
    ASSERT_NE(Item("Wait"), nullptr);
    EXPECT_EQ(Item("Wait")->GetFrameCount(), 2u);
    EXPECT_EQ(Item("Cursors/Busy")->GetFrameCount(), 4u);
}

TEST_F(SequenceLibraryTest, ASequenceThatDoesNotReadStaysAndIsNotTriedAgain)
{
    // The property file makes the item, but no master exists yet, so its load finds no frames.
    Put("Resources/-Late/Properties.txt");
    m_Library.SetSource("Sequences", "Resources", 0);
    CSequence* late = Item("Late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetFrameCount(), 0u);
    // Late is the only item, hence index 0. A failed read still marks it as loaded.
    EXPECT_TRUE(m_Library.IsItemLoaded(0));
    // Loaded without its files: the constructor's values.
    EXPECT_EQ(late->m_BlitTypeIndex, -1);
    // The master now exists, yet the next fetch gives the same object with no frames, because the
    // item already counts as loaded.
    SaveMaster("Resources", "Late", 3);
    EXPECT_EQ(Item("Late"), late);
    EXPECT_EQ(late->GetFrameCount(), 0u);
}

TEST_F(SequenceLibraryTest, TheDefaultFiltersAreCopiedOnceAndChooseTheCache)
{
    Put("Resources/-Spin/Properties.txt");
    Put("Resources/-Wait/Properties.txt");
    SaveMaster("Resources", "Spin", 2);
    SaveMaster("Resources", "Wait", 2);
    m_Library.SetSource("Sequences", "Resources", 0);
    // Loads one item while the display is still at 16 bits.
    ASSERT_NE(Item("Spin"), nullptr);
    CLoadFilter copy;
    m_Library.GetLoadFilters(copy);
    EXPECT_EQ(FilterIds(copy), (std::vector<int32_t>{3, 6, 7, 8, 11}));

    // Taken while the display had 16 bits, and kept since: the next sequence is read
    // and cached at 16 bits too.
    SetDisplayDepth(8);
    CLoadFilter later;
    m_Library.GetLoadFilters(later);
    EXPECT_EQ(later.GetTargetDepth(), 16);
    // Wait is fetched for the first time after the depth change, so its load has to go by the kept
    // filters.
    CSequence* wait = Item("Wait");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->GetFrame(0)->GetBitDepth(), 16);
    EXPECT_TRUE(zmtest::Exists(OnDisk("Cache/Resources/-Wait.seq16")));
    EXPECT_FALSE(zmtest::Exists(OnDisk("Cache/Resources/Wait.seq")));
}

// Sets a property from text through its class declaration. A plain assignment to the member would
// not run the save and reload that the tests below look for.
void SetProperty(CSequence& sequence, const char* key, const char* value)
{
    CPropertyDecl* decl = sequence.GetClassDescriptor()->FindDecl(key);
    ASSERT_NE(decl, nullptr) << key;
    decl->ReadValue(&sequence, CStr(value), nullptr);
}

TEST_F(SequenceLibraryTest, APropertyChangeSavesTheItemFileAndReloads)
{
    Put("Resources/-Spin/Properties.txt");
    SaveMaster("Resources", "Spin", 4);
    m_Library.SetSource("Sequences", "Resources", 0);
    CSequence* spin = Item("Spin");
    ASSERT_NE(spin, nullptr);
    ASSERT_EQ(spin->GetFrameCount(), 4u);
    const std::string cache = OnDisk("Cache/Resources/-Spin.seq16");
    // With the cache gone, its return after the change proves that the sequence was loaded again.
    std::remove(cache.c_str());

    SetProperty(*spin, "Quality", "40");
    EXPECT_EQ(spin->m_Quality, 40u);
    const std::string text = zmtest::ReadFile(OnDisk("Resources/-Spin/Properties.txt"));
    EXPECT_NE(text.find("CSequence"), std::string::npos) << text;
    EXPECT_NE(text.find("\tQuality=40\r\n"), std::string::npos) << text;
    // Loaded again from the master, which wrote the cache anew.
    EXPECT_EQ(spin->GetFrameCount(), 4u);
    EXPECT_TRUE(zmtest::Exists(cache));

    // The same value changes nothing.
    std::remove(cache.c_str());
    SetProperty(*spin, "Quality", "40");
    EXPECT_FALSE(zmtest::Exists(cache));
    // Nor does a reset.
    spin->ResetToDefaults();
    // The cache is still missing from the removal above, so a reload during the reset would show
    // here.
    EXPECT_FALSE(zmtest::Exists(cache));
}

TEST_F(SequenceLibraryTest, AReloadWritesNothingOutsideALibraryFolder)
{
    // The registry is shared by the whole process, so the flag keeps a repeated run of this test
    // from adding the hook twice.
    static bool s_HookAdded = false;
    if (!s_HookAdded) {
        CResourceLibraryRegistry::GetInstance().AddFileNameHook(&NameTheHookedSequence);
        s_HookAdded = true;
    }
    Put("Resources/-Spin/Properties.txt", "kept");
    SaveMaster("Resources", "Spin", 4);
    m_Library.SetSource("Sequences", "Resources", 0);
    ASSERT_NE(Item("Spin"), nullptr);

    // A sequence no library holds, named with a library's file or with one outside.
    for (const char* name : {"Resources/-Spin/Properties.txt", "../Properties.txt", "/tmp/Properties.txt"}) {
        SCOPED_TRACE(name);
        // Made afresh for each name and destroyed at the end of the pass, which is why the hook's
        // pointer is cleared before then.
        CSequence loose;
        ASSERT_TRUE(loose.Load("Resources", "Spin", nullptr));
        g_pHookedSequence = &loose;
        g_pHookedFileName = name;
        SetProperty(loose, "Quality", "33");
        EXPECT_EQ(loose.GetFrameCount(), 4u);
        g_pHookedSequence = nullptr;
    }
    // The first name is that of a real item file. It must keep its text too, since the library's
    // Spin is a different object from the loose one.
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/-Spin/Properties.txt")), "kept");
    EXPECT_FALSE(zmtest::Exists(DataRoot() + "/../Properties.txt"));
}

} // namespace
