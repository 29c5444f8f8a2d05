/*
 * Tests how a frame library finds its items, loads them and keeps its load filters. Image files in
 * the source folder supply the item names, masters under Cache supply the pixels, and an optional
 * text file supplies the class and its settings. SetSource establishes the items, so files that
 * name them are put in place before it; GetItem then loads on demand.
 */
#include "objects/libraries/FrameLibrary.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/StandAloneFrame.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/LoadFilter.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/objects/libraries/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FrameLibraryTest : public LibraryFixture
{
protected:
    // A master at Cache/<folder>/<name>.Frame.
    void SaveMaster(const char* folder, const char* name)
    {
        CFrame picture;
        // The largest products are 5 * 40 = 200 and 3 * 60 = 180, so both fit in a byte.
        MakeFrame32(picture, 6, 4, [](int32_t x, int32_t y) { return CBgra{uint8_t(x * 40), uint8_t(y * 60), 99, 255}; });
        ASSERT_TRUE(picture.SaveMasterFile(folder, name, 65, true, 0));
    }

    // Declared ahead of m_Library, so the depth of 16 is set before the library is constructed.
    CDisplayDepthScope m_Depth{16};
    CFrameLibrary m_Library{CStandAloneFrame::GetStaticDescriptor()};
};

TEST_F(FrameLibraryTest, ImagesNameTheItemsAndMastersGiveThePixels)
{
    // The content is no image data, so the frames below can get their pixels from the masters
    // alone. The extension is accepted in capitals too.
    Put("Resources/Close.TGA", "not read");
    Put("Resources/Skins/Edge.tga", "not read");
    SaveMaster("Resources", "Close");
    SaveMaster("Resources/Skins", "Edge");
    m_Library.SetSource("Frames", "Resources", 0);
    EXPECT_EQ(ItemNames(m_Library), (std::vector<std::string>{"Close", "Skins/Edge"}));

    CFrame* close = m_Library.GetItem(m_Library.Find("Close"));
    ASSERT_NE(close, nullptr);
    auto* standAlone = dynamic_cast<CStandAloneFrame*>(close);
    ASSERT_NE(standAlone, nullptr);
    EXPECT_EQ(standAlone->m_Quality, 65);
    EXPECT_EQ(close->GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);
    // Loading at 16 bits also leaves a converted file in the cache, its name marked by a leading
    // dash.
    EXPECT_TRUE(zmtest::Exists(OnDisk("Cache/Resources/-Close.frm16")));
    ASSERT_NE(m_Library.GetItem(m_Library.Find("Skins/Edge")), nullptr);
    EXPECT_TRUE(zmtest::Exists(OnDisk("Cache/Resources/Skins/-Edge.frm16")));

    // Saving a frame writes its property file, never the image.
    CStr file;
    ASSERT_TRUE(m_Library.GetFileNameOfObject(close, file));
    EXPECT_STREQ(file.GetText(), "Resources/Close.txt");
}

TEST_F(FrameLibraryTest, ThePropertyFileChoosesHowTheFrameLoads)
{
    Put("Resources/Close.tga");
    // Both settings show in the result: quality is 30 instead of the 65 seen without a text file,
    // and the run-length alpha layer flag is gone.
    Put("Resources/Close.txt", "CStandAloneFrame\r\n{\r\n\tRun Length Encode=0\r\n\tQuality=30\r\n}\r\n");
    SaveMaster("Resources", "Close");
    m_Library.SetSource("Frames", "Resources", 0);
    auto* close = dynamic_cast<CStandAloneFrame*>(m_Library.GetItem(0));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->m_Quality, 30);
    EXPECT_EQ(close->GetFlags(), kFrameFormat16);

    // Not a frame: the item gets no object.
    Put("Resources/Other.tga");
    Put("Resources/Other.txt", "CLibTestRecord\r\n{\r\n}\r\n");
    // With a master in place, missing pixels cannot be the cause of the null result below.
    SaveMaster("Resources", "Other");
    m_Library.SetSource("Frames", "Resources", 0);
    EXPECT_EQ(m_Library.GetItem(m_Library.Find("Other")), nullptr);
}

TEST_F(FrameLibraryTest, AFrameWithoutMasterIsTriedAgain)
{
    Put("Resources/Late.tga");
    m_Library.SetSource("Frames", "Resources", 0);
    EXPECT_EQ(m_Library.GetItem(0), nullptr);
    // The failed attempt does not count as a load, so the next GetItem tries again and succeeds
    // without another SetSource.
    EXPECT_FALSE(m_Library.IsItemLoaded(0));
    SaveMaster("Resources", "Late");
    EXPECT_NE(m_Library.GetItem(0), nullptr);
}

TEST_F(FrameLibraryTest, WithoutImagesTheMastersAreTheItems)
{
    SaveMaster("Resources", "Background");
    SaveMaster("Resources/Skins", "Corner");
    m_Library.SetSource("Frames", "Resources", 0);
    // Names taken from masters have the same form as those from images: relative to the source
    // folder and without an extension.
    EXPECT_EQ(ItemNames(m_Library), (std::vector<std::string>{"Background", "Skins/Corner"}));
    EXPECT_NE(m_Library.GetItem(m_Library.Find("Skins/Corner")), nullptr);
}

TEST_F(FrameLibraryTest, TheDefaultFiltersAreCopiedOnceAndKept)
{
    Put("Resources/Close.tga");
    SaveMaster("Resources", "Close");
    m_Library.SetSource("Frames", "Resources", 0);
    // This load makes the library take its copy of the default filters, so it has to come before
    // the change to 8 bits.
    ASSERT_NE(m_Library.GetItem(0), nullptr);
    SetDisplayDepth(8);
    CLoadFilter copy;
    m_Library.GetLoadFilters(copy);
    EXPECT_EQ(FilterIds(copy), (std::vector<int32_t>{3, 6, 7, 8, 11}));
    // Taken while the display was 16 bits, and kept since.
    EXPECT_EQ(copy.GetTargetDepth(), 16);

    CFrameLibrary other(CStandAloneFrame::GetStaticDescriptor());
    CLoadFilter mine;
    mine.AddById(kFilterCenterHotSpot);
    // Filters set by the caller replace the defaults instead of joining them: id 2 comes back
    // alone, without the five above.
    other.SetLoadFilters(mine);
    CLoadFilter out;
    other.GetLoadFilters(out);
    EXPECT_EQ(FilterIds(out), (std::vector<int32_t>{2}));
}

} // namespace
