/*
 * Checks a frame whose options come from a property file and steer how it loads a picture.
 * FromText writes such a file and builds the frame from it, SaveFlatMaster writes the master
 * picture, and Load then converts the master at the display depth and leaves a converted file
 * under Cache/Resources. The tests read the outcome from the frame's flags, its packets and the
 * name of the cached file. The display depth therefore has to be set before Load.
 */
#include "graphics/frames/StandAloneFrame.h"

#include "blit/BlitTypeRegistry.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/images/RunLengthEncoder.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/propertyfiles/PropertyText.h"
#include "tests/graphics/FrameFilesFixture.h"
#include "tests/graphics/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class StandAloneFrame : public CFrameFilesTest
{
protected:
    // The frame a property file of these lines makes.
    std::unique_ptr<CStandAloneFrame> FromText(const std::string& lines)
    {
        // Each property line brings its own tab and line end, so the closing brace can follow
        // directly. An empty string gives a block without properties, and so a frame with its
        // defaults.
        const std::string text = "CStandAloneFrame\r\n{\r\n" + lines + "}\r\n";
        WriteBytes("Resources/Frame.txt", Bytes(text.begin(), text.end()));
        CObject* object = LoadObjectFromFile("Resources/Frame.txt", 0, false);
        // The cast gives null when loading failed or made an object of another class. That object
        // is deleted here, and the caller gets an empty pointer to assert on.
        auto* frame = dynamic_cast<CStandAloneFrame*>(object);
        if (!frame)
            delete object;
        return std::unique_ptr<CStandAloneFrame>(frame);
    }
    // A master of a frame with a long flat run and translucent pixels.
    void SaveFlatMaster(const char* name)
    {
        CFrame picture;
        // Columns 0 to 89 are opaque red, the last ten blue with alpha 120.
        MakeFrame32(picture, 100, 4, [](int32_t x, int32_t) {
            return x < 90 ? CBgra{0, 0, 255, 255} : CBgra{255, 0, 0, 120};
        });
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its Load.
        ASSERT_TRUE(picture.SaveMasterFile("Resources", name, 65, true, 0));
    }

    static int32_t BlitIndex(const char* name) { return CBlitTypeRegistry::GetInstance().Find(name); }
};

// Walks the packets of each row until `width` pixels are covered and stops at the first fill. With
// the top bit set, the low 7 bits count pixels without data; with the next bit set, the low 6 bits
// count pixels whose data follows; a control byte with neither is a fill. At 2 bytes a pixel, 0x85
// passes 5 pixels, 0x43 passes 3 pixels and 6 data bytes, and 0x08 returns true. The rows must be
// well formed, as nothing checks the stream's end.
bool HasFillPacket(const uint8_t* stream, const int32_t* rows, int32_t width, int32_t height, int32_t bytes)
{
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = stream + rows[y];
        for (int32_t x = 0; x < width;) {
            const uint8_t control = *p++;
            if (control & 0x80) {
                x += control & 0x7F;
            } else if (control & 0x40) {
                x += control & 0x3F;
                p += (control & 0x3F) * bytes;
            } else {
                return true;
            }
        }
    }
    return false;
}

TEST_F(StandAloneFrame, StartsWithItsDefaults)
{
    const CClassDescriptor* descriptor = CClassRegistry::GetInstance().Find("CStandAloneFrame");
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->GetBase(), CFrame::GetStaticDescriptor());
    std::unique_ptr<CObject> object(descriptor->Construct());
    auto* frame = dynamic_cast<CStandAloneFrame*>(object.get());
    ASSERT_NE(frame, nullptr);
    frame->ResetToDefaults();
    // Compared as a whole, so an additional option switched on by default fails too.
    EXPECT_EQ(frame->m_Options, CStandAloneFrame::kOptionRunLengthEncode | CStandAloneFrame::kOptionCropColor0 |
                                    CStandAloneFrame::kOptionDoDither);
    EXPECT_EQ(frame->m_Quality, 65);
    EXPECT_EQ(frame->m_BlitType, BlitIndex("Normal"));
    EXPECT_EQ(frame->GetBlitType(), CBlitTypeRegistry::GetInstance().GetBlitType(BlitIndex("Normal")));
}

TEST_F(StandAloneFrame, BlackBiasAndTheBlitTypeFollowEachOther)
{
    std::unique_ptr<CStandAloneFrame> frame = FromText("\tBlit Type=Blend Black Bias\r\n");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->HasOption(CStandAloneFrame::kOptionLoadBlackBiased));
    // Switching the flag off selects "Transparent Mask", not the default "Normal".
    frame->SetLoadBlackBiased(false);
    EXPECT_EQ(frame->m_BlitType, BlitIndex("Transparent Mask"));
    frame->SetLoadBlackBiased(true);
    EXPECT_EQ(frame->m_BlitType, BlitIndex("Blend Black Bias"));
    // Choosing another blit type clears the flag, so the two cannot contradict each other.
    frame->SetBlitTypeIndex(BlitIndex("Normal"));
    EXPECT_FALSE(frame->HasOption(CStandAloneFrame::kOptionLoadBlackBiased));

    // A blit type line after the flag wins; the end of the block restores the pairing
    // when the flag is on by other means.
    frame = FromText("\tLoad Black Biased=1\r\n\tBlit Type=Normal\r\n");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_BlitType, BlitIndex("Normal"));
    EXPECT_FALSE(frame->HasOption(CStandAloneFrame::kOptionLoadBlackBiased));
    // Writing m_Options directly goes round the setter, so the blit type stays "Normal" until
    // EndLoad pairs them again.
    frame->m_Options |= CStandAloneFrame::kOptionLoadBlackBiased;
    frame->EndLoad(nullptr);
    EXPECT_EQ(frame->m_BlitType, BlitIndex("Blend Black Bias"));

    frame = FromText("\tQuality=250\r\n");
    ASSERT_NE(frame, nullptr);
    // Values above 100 are cut to 100.
    EXPECT_EQ(frame->m_Quality, 100);
}

TEST_F(StandAloneFrame, WithoutEncodingItLoadsRawAtTheDisplayDepth)
{
    SetDisplayDepth(16);
    SaveFlatMaster("Flat");
    std::unique_ptr<CStandAloneFrame> frame = FromText("\tRun Length Encode=0\r\n");
    ASSERT_NE(frame, nullptr);
    CLoadFilter filters;
    // The caller's list asks for encoding, yet the frame's own option wins and the result has no
    // run-length flag.
    filters.AddById(kFilterRunLengthEncode);
    ASSERT_TRUE(frame->Load("Resources", "Flat", &filters, true, 0));
    EXPECT_EQ(frame->GetFlags(), kFrameFormat16);
}

TEST_F(StandAloneFrame, AllCopyMakesNoFillsForTheLoadOnly)
{
    SetDisplayDepth(16);
    // The 90 red pixels of a row are far above this threshold, so only the all-copy option can
    // keep fills out.
    SetRleFillThreshold(8);
    SaveFlatMaster("Flat");
    std::unique_ptr<CStandAloneFrame> frame = FromText("\tRLE All Copy=1\r\n\tDo Dither=0\r\n");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->Load("Resources", "Flat", nullptr, true, 0));
    ASSERT_EQ(frame->GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);
    EXPECT_FALSE(HasFillPacket(frame->GetPixels(), frame->GetRowOffsets(), 100, 4, 2));
    // The frame has a second layer with its own row offsets, so both streams are searched.
    EXPECT_FALSE(HasFillPacket(frame->m_pPlane1, frame->m_pPlane1Rows, 100, 4, 2));
    // The threshold is global; a load that left it changed would affect the frames encoded after
    // it.
    EXPECT_EQ(GetRleFillThreshold(), 8u);

    // The same picture with fills allowed.
    std::remove(OnDisk("Cache/Resources/-Flat.frm16").c_str());
    // With the cached file removed, this load has to convert the master again instead of picking
    // up the packets without fills.
    std::unique_ptr<CStandAloneFrame> filled = FromText("\tDo Dither=0\r\n");
    ASSERT_TRUE(filled->Load("Resources", "Flat", nullptr, true, 0));
    EXPECT_TRUE(HasFillPacket(filled->GetPixels(), filled->GetRowOffsets(), 100, 4, 2));
}

TEST_F(StandAloneFrame, TheListItLoadsWithFollowsItsOptions)
{
    // The edits of the given list, seen through the cache name (the conversion's
    // depth) and the frame's form.
    SetDisplayDepth(8);
    // The conversion takes its target depth from the display depth when it is added, so this list
    // is filled at 8 bits before the switch to 16.
    CLoadFilter given;
    given.AddById(kFilterConvertBitDepth);
    SetDisplayDepth(16);
    SaveFlatMaster("Flat");
    std::unique_ptr<CStandAloneFrame> frame = FromText("");
    ASSERT_TRUE(frame->Load("Resources", "Flat", &given, true, 0));
    // The given 8-bit conversion was replaced by one of the display depth.
    EXPECT_TRUE(Exists("Cache/Resources/-Flat.frm16"));
    // The given list has no encoding step; the frame's default option adds it.
    EXPECT_EQ(frame->GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);
    // Load leaves the caller's list as it was.
    EXPECT_EQ(given.GetTargetDepth(), 8);
}

} // namespace
