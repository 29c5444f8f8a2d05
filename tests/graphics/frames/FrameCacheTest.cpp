/*
 * Follows a frame from its master file through conversion to a depth-specific cache file and back.
 * The first tests fix the cache's names and byte layout and what the reader refuses; the later
 * ones fix when Load trusts a cache, when it rebuilds one and what it leaves on disk. The display
 * depth is shared state that picks the cache's name and format, so the tests that load pictures
 * set it before they call Load. Equal file times of master and cache decide whether a cache is
 * used, which is why many tests set those times by hand.
 */
#include "graphics/frames/FrameCache.h"

#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/StandAloneFrame.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/images/RunLengthEncoder.h"
#include "graphics/images/RunLengthFormat.h"
#include "platform/DiskSync.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/strings/Str.h"
#include "tests/graphics/FrameFilesFixture.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class FrameCache : public CFrameFilesTest
{
protected:
    // A master of the test picture at Cache/Resources/<name>.Frame.
    void SaveMaster(const char* name, int32_t width = 192, int32_t height = 128, int32_t originX = -7,
                    int32_t originY = 3)
    {
        CFrame picture;
        MakeTestPicture(picture, width, height);
        picture.SetOrigin(originX, originY);
        // A failed ASSERT leaves only this helper. The calling test goes on and then fails at its
        // own load.
        ASSERT_TRUE(picture.SaveMasterFile("Resources", name, 80, true, 0));
    }
    // Gives null when the load fails, so a test can check success and the frame with one pointer.
    std::unique_ptr<CFrame> Load(const char* name, CLoadFilter* filters = nullptr)
    {
        auto frame = std::make_unique<CFrame>();
        if (!frame->Load("Resources", name, filters, true, 0))
            return nullptr;
        return frame;
    }
};

std::string CachePath(const char* folder, const char* name, int32_t depth, bool cacheRoot)
{
    // The depth stays set after the call; the check of GetDisplayDepth in the test below relies on
    // that.
    SetDisplayDepth(uint32_t(depth));
    CStr path;
    CFrame::MakeCachePath(path, folder, name, nullptr, cacheRoot);
    return path.GetText();
}

TEST_F(FrameCache, NamesFollowTheDepth)
{
    EXPECT_EQ(CachePath("Resources", "Button", 8, true), "Cache/Resources/Button.frm");
    EXPECT_EQ(CachePath("Resources", "Button", 16, true), "Cache/Resources/-Button.frm16");
    // At 16 bits the dash goes before the whole name, subfolder included; at 24 and 32 bits it
    // goes before the last part only. At 8 bits there is no dash and no number.
    EXPECT_EQ(CachePath("Resources", "Skins/Button", 16, true), "Cache/Resources/-Skins/Button.frm16");
    EXPECT_EQ(CachePath("Resources", "Skins/Button", 24, true), "Cache/Resources/Skins/-Button.frm24");
    EXPECT_EQ(CachePath("Resources", "Skins/Button", 32, true), "Cache/Resources/Skins/-Button.frm32");
    EXPECT_EQ(CachePath("Art", "Button", 16, false), "Art/-Button.frm16");
    // A depth never set (or set to 0) reads as 8.
    EXPECT_EQ(CachePath("Resources", "Button", 0, true), "Cache/Resources/Button.frm");
    EXPECT_EQ(GetDisplayDepth(), 8u);
    // The filters' conversion names the depth.
    SetDisplayDepth(8);
    CLoadFilter filters;
    // The display is at 8 bits here, so a name ending in 24 can only come from the filter.
    filters.AddFilter(new CConvertBitDepthFilter(true, 24));
    CStr path;
    EXPECT_TRUE(CFrame::MakeCachePath(path, "Resources", "Button", &filters, true));
    EXPECT_STREQ(path.GetText(), "Cache/Resources/-Button.frm24");
    CFrame::FormatMasterPath(path, "Resources", "Button");
    EXPECT_STREQ(path.GetText(), "Cache/Resources/Button.Frame");
    EXPECT_STREQ(GetFrameCacheTag(), "FRAME");
}

TEST_F(FrameCache, ARawFrameIsStoredByteForByte)
{
    std::vector<uint16_t> values(60);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = uint16_t(0x101 * i);
    CFrame frame;
    MakeFrame16(frame, 30, 2, values);
    frame.SetOrigin(-10, -20);
    const Bytes bytes = CacheBytes(frame);
    // The header starts with the version, the depth and the negated origin as 16-bit values, so
    // -10 is stored as 10. Width and height follow, then from byte 12 the flags, where 0x40 is the
    // 16-bit format, and from byte 16 the size of the pixel plane: 30 x 2 x 2 = 120.
    Bytes expected = {50, 16, 10, 0, 20, 0, 30, 0, 2, 0, 0, 0, 0x40, 0, 0, 0, 120, 0, 0, 0};
    // The header is 36 bytes long; a raw frame has no further planes, so the rest stays 0.
    expected.resize(36, 0);
    for (uint16_t value : values) {
        expected.push_back(uint8_t(value));
        expected.push_back(uint8_t(value >> 8));
    }
    // The row table follows the pixels and counts in pixels, not bytes: row 1 starts at 30
    // although it lies 60 bytes in.
    for (uint8_t b : {0, 0, 0, 0, 30, 0, 0, 0})
        expected.push_back(b);
    EXPECT_EQ(bytes, expected);

    CFileBuf file;
    AttachBytes(file, bytes);
    CFrame read;
    ASSERT_TRUE(read.ReadCacheFile(file));
    EXPECT_EQ(read.GetOriginX(), -10);
    EXPECT_EQ(read.GetOriginY(), -20);
    EXPECT_EQ(read.GetFlags(), kFrameFormat16);
    EXPECT_EQ(read.GetPitch(), 30);
    // Writing the frame that was read must give the same block again, so no field can be lost on
    // the way in.
    EXPECT_EQ(CacheBytes(read), bytes);
}

// A 16-bit alpha-layer frame with translucent pixels, as the loader makes them.
void MakeEncodedFrame(CFrame& frame)
{
    MakeTestPicture(frame, 40, 24);
    // Encoding comes before the conversion and is told the depth that will follow.
    ASSERT_TRUE(EncodeBeforeConversion(frame, CRunLengthEncodeFilter::kModeAlphaLayer, 16, true));
    ConvertTo16(frame, true);
    ASSERT_EQ(frame.GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);
    // Without translucent pixels this plane would be missing, and the tests that compare or damage
    // the further planes would have nothing to work on.
    ASSERT_NE(frame.m_pPlane1, nullptr);
}

TEST_F(FrameCache, EncodedFramesComeBackPlaneForPlane)
{
    CFrame frame;
    MakeEncodedFrame(frame);
    const Bytes bytes = CacheBytes(frame);
    CFileBuf file;
    AttachBytes(file, bytes);
    CFrame read;
    ASSERT_TRUE(read.ReadCacheFile(file));
    EXPECT_EQ(read.GetFlags(), frame.GetFlags());
    // The planes are separate allocations or views, so their packets are compared, not their
    // addresses.
    EXPECT_EQ(StreamPackets(read.GetPixels()), StreamPackets(frame.GetPixels()));
    EXPECT_EQ(StreamPackets(read.m_pPlane1), StreamPackets(frame.m_pPlane1));
    EXPECT_EQ(StreamPackets(read.m_pPlane2), StreamPackets(frame.m_pPlane2));
    EXPECT_EQ(read.m_pPlane3, nullptr);
    EXPECT_EQ(CacheBytes(read), bytes);
}

TEST_F(FrameCache, BlocksTakenInPlaceBorrowTheFilesMemory)
{
    CFrame frame;
    MakeEncodedFrame(frame);
    // Two blocks in one memory file, the second taken in place.
    Bytes bytes = CacheBytes(frame);
    // A separate copy is needed: inserting a vector's own range into itself is undefined, as
    // growing it invalidates the iterators.
    const Bytes one = bytes;
    bytes.insert(bytes.end(), one.begin(), one.end());
    // Declared before the frames, so it is destroyed after them. A frame with borrowed memory
    // points into what this file holds.
    CFileBuf file;
    AttachBytes(file, bytes);
    file.SetUserFlag(true);
    CFrame first, second;
    ASSERT_TRUE(first.ReadCacheFile(file));
    // The second block starts where the first read stopped, so the first read must consume its own
    // block to the last byte.
    ASSERT_TRUE(second.ReadCacheFile(file));
    EXPECT_EQ(CacheBytes(second), one);
    // Row tables that would lie misaligned are copied instead; either way both read.
    for (const CFrame* read : {&first, &second}) {
        // Borrowing is optional, so it is not demanded. Only when a frame did borrow must its
        // table of 32-bit row offsets lie on a multiple of 4.
        if (read->GetFlags() & kFrameBorrowedMemory) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(read->GetRowOffsets()) % 4, 0u);
        }
    }
}

// Each case spoils one thing in a block that is otherwise whole. The raw frame is 4 x 3, so its
// plane is 24 bytes and 22 is wrong, and its row table at 36 + 24 reads 0, 4, 8, so a 9 in the
// third entry is out of step. The oversized plane claims 0x300000 bytes, which is below the 4 MiB
// limit; above it the reader would end the process instead of returning false.
TEST_F(FrameCache, DamagedBlocksAreRefused)
{
    CFrame raw;
    MakeFrame16(raw, 4, 3, std::vector<uint16_t>(12, 0x1234));
    const Bytes rawBytes = CacheBytes(raw);
    CFrame encoded;
    MakeEncodedFrame(encoded);
    const Bytes encodedBytes = CacheBytes(encoded);
    // The size of plane 0 is at byte 16 of the header, and its data starts right after the header.
    const uint32_t plane0 = GetLittle32(encodedBytes.data() + 16);
    const size_t plane0At = 36;
    // Plane 0 is followed by a table of 24 rows at four bytes each, then by this plane. Its size
    // is at byte 28 of the header.
    const size_t plane2At = plane0At + plane0 + 24 * 4;
    using Damage = std::function<void(Bytes&)>;
    const struct
    {
        const char* m_Name;
        // Picks the block to damage: the raw 4 x 3 frame or the encoded 40 x 24 one.
        bool m_Raw;
        Damage m_Damage;
    } cases[] = {
        {"an older version", true, [](Bytes& b) { b[0] = 49; }},
        {"an unknown flag bit", true, [](Bytes& b) { b[13] |= 0x10; }},
        {"two pixel formats", true, [](Bytes& b) { b[12] |= 0x80; }},
        {"no pixel format", true, [](Bytes& b) { b[12] = 0; }},
        {"both encodings", false, [](Bytes& b) { b[12] |= 0x6; }},
        {"a raw frame with a second plane", true, [](Bytes& b) { PutLittle32(b.data() + 32, 4); }},
        {"a raw plane of the wrong size", true, [](Bytes& b) { PutLittle32(b.data() + 16, 22); }},
        {"a raw row table out of step", true, [](Bytes& b) { PutLittle32(b.data() + 36 + 24 + 8, 9); }},
        {"a size with nothing behind it", true, [](Bytes& b) { b.resize(b.size() - 3); }},
        {"a larger size than the file", false, [](Bytes& b) { PutLittle32(b.data() + 16, 0x300000); }},
        {"a stream whose length disagrees", false, [=](Bytes& b) { PutLittle32(b.data() + plane0At, plane0 - 1); }},
        {"row 0 not at 4", false, [=](Bytes& b) { PutLittle32(b.data() + plane0At + plane0, 5); }},
        {"a packet of no pixels", false, [=](Bytes& b) { b[plane0At + 4] = 0x40; }},
        {"a skip past the row's end", false, [=](Bytes& b) { b[plane0At + 4] = 0xFF; }},
        {"a colour plane without its alpha", false, [=](Bytes& b) { PutLittle32(b.data() + 28, 0); }},
        {"an alpha plane of the wrong length", false,
         [=](Bytes& b) {
             // The plane's own length and the size in the header are lowered together. They still
             // agree with each other, so the reader has to notice the missing byte some other way.
             const uint32_t length = GetLittle32(b.data() + plane2At);
             PutLittle32(b.data() + plane2At, length - 1);
             PutLittle32(b.data() + 28, length - 1);
         }},
        {"five-plane flags over an alpha layer's planes", false, [](Bytes& b) { b[12] = uint8_t((b[12] & ~0x6) | 0x2); }},
        {"a plane of fewer than four bytes", false, [](Bytes& b) { PutLittle32(b.data() + 32, 3); }},
        {"an empty frame claiming pixels", true,
         [](Bytes& b) {
             // Bytes 6 and 7 are the width. With it at 0 the frame is empty, yet the header still
             // announces 24 bytes of pixels.
             b[6] = 0;
             b[7] = 0;
         }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the damages from adding up.
        Bytes bytes = c.m_Raw ? rawBytes : encodedBytes;
        c.m_Damage(bytes);
        CFileBuf file;
        AttachBytes(file, bytes);
        CFrame read;
        EXPECT_FALSE(read.ReadCacheFile(file)) << c.m_Name;
        // A refused block must not leave a half-filled frame behind: no pixels and no size.
        EXPECT_EQ(read.GetPixels(), nullptr) << c.m_Name;
        EXPECT_EQ(read.GetWidth(), 0) << c.m_Name;
    }
}

TEST_F(FrameCache, APlaneOver4MiBIsFatal)
{
    CFrame raw;
    MakeFrame16(raw, 4, 3, std::vector<uint16_t>(12, 1));
    Bytes bytes = CacheBytes(raw);
    // 0x400001 is one byte more than 4 MiB. The size alone is enough; the block holds no such
    // plane.
    PutLittle32(bytes.data() + 24, 0x400001);
    ZM_EXPECT_FATAL_REPORT(
        {
            CFileBuf file;
            AttachBytes(file, bytes);
            CFrame read;
            read.ReadCacheFile(file);
        },
        "Fatal Error loading a frame", "The *.frm file is corrupt, change the FRAME_FILE_VERSION number.");
}

// A cache whose plane the reader would take for damage is never written: the frame is
// made from its master at every load, and the second load does not end the process.
TEST_F(FrameCache, AFrameTooLargeForTheCacheIsMadeFromItsMasterEachTime)
{
    SetDisplayDepth(16);
    // At two bytes a pixel, 1500 x 1500 comes to 4500000 bytes, more than the 4194304 allowed for
    // one plane.
    SaveMaster("Large", 1500, 1500, 0, 0);
    // One load would not do: a cache wrongly written by the first is only read by the second.
    for (int load = 0; load < 2; ++load) {
        std::unique_ptr<CFrame> frame = Load("Large");
        ASSERT_NE(frame, nullptr) << "load " << load;
        EXPECT_EQ(frame->GetWidth(), 1500);
        EXPECT_FALSE(frame->FitsCacheFile());
        EXPECT_FALSE(Exists("Cache/Resources/-Large.frm16")) << "load " << load;
    }
}

TEST_F(FrameCache, LoadWritesTheCacheWithTheMastersTime)
{
    SetDisplayDepth(16);
    SaveMaster("Picture");
    // A fixed time far from "now" makes sure that the cache's time is copied from the master and
    // does not match by chance.
    SetTime("Cache/Resources/Picture.Frame", kSomeFileTime);
    EXPECT_FALSE(Exists("Cache/Resources/-Picture.frm16"));
    std::unique_ptr<CFrame> frame = Load("Picture", &GetDefaultFrameLoadFilters());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);
    EXPECT_EQ(frame->GetOriginX(), -7);
    EXPECT_EQ(frame->GetOriginY(), 3);
    EXPECT_EQ(TimeOf("Cache/Resources/-Picture.frm16"), kSomeFileTime);
    EXPECT_EQ(ReadBytes("Cache/Resources/-Picture.frm16"), CacheBytes(*frame));
}

// A cache is derived data: it takes its place whole, but waits for no device; the
// master it is made from is synced as every other file.
TEST_F(FrameCache, CachesAreWrittenWithoutSyncingMastersWithIt)
{
    SetDisplayDepth(16);
    // The count keeps running through the process, so only differences are compared.
    uint64_t before = PlatformGetSyncCount();
    SaveMaster("Picture");
    EXPECT_EQ(PlatformGetSyncCount() - before, 2u);
    // Taken again after the master is saved, so that its syncs are not charged to the load.
    before = PlatformGetSyncCount();
    ASSERT_NE(Load("Picture", &GetDefaultFrameLoadFilters()), nullptr);
    EXPECT_EQ(PlatformGetSyncCount() - before, 0u);
    ASSERT_TRUE(Exists("Cache/Resources/-Picture.frm16"));
    EXPECT_EQ(TimeOf("Cache/Resources/-Picture.frm16"), TimeOf("Cache/Resources/Picture.Frame"));
}

TEST_F(FrameCache, ACacheWithTheMastersTimeIsReadAsItIs)
{
    SetDisplayDepth(16);
    SaveMaster("Picture");
    SetTime("Cache/Resources/Picture.Frame", kSomeFileTime);
    // A different frame in the cache, carrying the master's time.
    CFrame other;
    MakeFrame16(other, 3, 2, std::vector<uint16_t>(6, 0x7E0));
    WriteBytes("Cache/Resources/-Picture.frm16", CacheBytes(other));
    SetTime("Cache/Resources/-Picture.frm16", kSomeFileTime);
    std::unique_ptr<CFrame> frame = Load("Picture");
    ASSERT_NE(frame, nullptr);
    // The master is 192 wide. A width of 3 proves that the planted cache was read and the master
    // was not converted.
    EXPECT_EQ(frame->GetWidth(), 3);
    EXPECT_EQ(CacheBytes(*frame), CacheBytes(other));
}

TEST_F(FrameCache, AnyOtherTimeOrAnOlderVersionRebuildsTheCache)
{
    SetDisplayDepth(16);
    SaveMaster("Picture");
    SetTime("Cache/Resources/Picture.Frame", kSomeFileTime);
    ASSERT_NE(Load("Picture"), nullptr);
    // The reference for the rebuild below: converting the same master again must give the same
    // bytes.
    const Bytes good = ReadBytes("Cache/Resources/-Picture.frm16");
    CFrame other;
    MakeFrame16(other, 3, 2, std::vector<uint16_t>(6, 0x7E0));
    const Bytes otherBytes = CacheBytes(other);

    // A newer cache is rebuilt too: only equal times count.
    WriteBytes("Cache/Resources/-Picture.frm16", otherBytes);
    // Later than the master, so a check for "cache not older than master" would wrongly accept it.
    SetTime("Cache/Resources/-Picture.frm16", kSomeFileTime + 10000000);
    ASSERT_NE(Load("Picture"), nullptr);
    EXPECT_EQ(ReadBytes("Cache/Resources/-Picture.frm16"), good);
    EXPECT_EQ(TimeOf("Cache/Resources/-Picture.frm16"), kSomeFileTime);

    // Version 49 with the right time.
    Bytes older = otherBytes;
    older[0] = 49;
    WriteBytes("Cache/Resources/-Picture.frm16", older);
    SetTime("Cache/Resources/-Picture.frm16", kSomeFileTime);
    std::unique_ptr<CFrame> frame = Load("Picture");
    ASSERT_NE(frame, nullptr);
    // 192 is the master's width; the planted frame with the old version byte was 3 wide.
    EXPECT_EQ(frame->GetWidth(), 192);
    EXPECT_EQ(ReadBytes("Cache/Resources/-Picture.frm16")[0], 50);
}

TEST_F(FrameCache, ARebuiltFrameHasTheDepthThatNamedItsCache)
{
    // Filters made while the display had 8 bits, used after it changed to 16.
    SetDisplayDepth(8);
    CLoadFilter filters;
    // The conversion filter takes its depth from the display at this moment and keeps it, so the
    // change to 16 further down does not reach it.
    filters.AddById(kFilterConvertBitDepth);
    filters.AddById(kFilterRunLengthEncode);
    SetDisplayDepth(16);
    SaveMaster("Picture");
    std::unique_ptr<CFrame> frame = Load("Picture", &filters);
    ASSERT_NE(frame, nullptr);
    // Name and content both follow the filter's 8 bits. A name taken from the display would put
    // 8-bit pixels in a file that later 16-bit loads would read.
    EXPECT_TRUE(Exists("Cache/Resources/Picture.frm"));
    EXPECT_EQ(frame->GetFlags(), kFrameFormat8 | kFrameRleFivePlanes);
}

TEST_F(FrameCache, AMasterThatCannotBeReadLeavesTheCacheAlone)
{
    SetDisplayDepth(16);
    CFrame other;
    MakeFrame16(other, 3, 2, std::vector<uint16_t>(6, 0x7E0));
    const Bytes cache = CacheBytes(other);
    WriteBytes("Cache/Resources/-Picture.frm16", cache);
    SetTime("Cache/Resources/-Picture.frm16", kSomeFileTime);
    // No master: its time (0) differs, the rebuild fails, the cache stays.
    EXPECT_EQ(Load("Picture"), nullptr);
    EXPECT_EQ(ReadBytes("Cache/Resources/-Picture.frm16"), cache);
    EXPECT_EQ(TimeOf("Cache/Resources/-Picture.frm16"), kSomeFileTime);
    // A damaged master.
    WriteBytes("Cache/Resources/Picture.Frame", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 7, 1, 2});
    // The damaged master opens and has a whole origin of eight bytes, but the 7 after it is no
    // known form of body. The failure comes later than with a missing file, and the cache must
    // still survive.
    EXPECT_EQ(Load("Picture"), nullptr);
    EXPECT_EQ(ReadBytes("Cache/Resources/-Picture.frm16"), cache);
    EXPECT_EQ(TimeOf("Cache/Resources/-Picture.frm16"), kSomeFileTime);
}

TEST_F(FrameCache, NamesThatLeaveTheDataRootAreRefused)
{
    SetDisplayDepth(16);
    SaveMaster("Picture");
    // The folder exists, so a failed load cannot be put down to a missing directory. Three steps
    // up from Cache/Resources, or one from the data root, would reach it.
    std::filesystem::create_directories(m_Dir.File("Outside"));
    CFrame frame;
    EXPECT_FALSE(frame.Load("Resources", "../../../Outside/Picture", nullptr, true, 0));
    EXPECT_FALSE(frame.Load("../Outside", "Picture", nullptr, false, 0));
    EXPECT_FALSE(frame.Load("/tmp", "Picture", nullptr, false, 0));
    // A refused name must not leave a cache file there either.
    EXPECT_TRUE(std::filesystem::is_empty(m_Dir.File("Outside")));
    CFrame saved;
    MakeFrame32(saved, 1, 1, [](int32_t, int32_t) { return CBgra{1, 1, 1, 255}; });
    EXPECT_FALSE(saved.SaveMasterFile("..", "Picture", 50, true, 0));
}

TEST_F(FrameCache, LoadFrameFromFolderMakesTheClassThePropertyFileNames)
{
    SetDisplayDepth(16);
    SaveMaster("Picture");
    // No property file: the given class with its defaults.
    std::unique_ptr<CFrame> plain(
        LoadFrameFromFolder("Resources", "Picture", nullptr, true, 0, CStandAloneFrame::GetStaticDescriptor()));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(dynamic_cast<CStandAloneFrame*>(plain.get()), nullptr);
    EXPECT_EQ(plain->GetFlags(), kFrameFormat16 | kFrameRleAlphaLayer);

    // The cache knows nothing of the options: only a rebuilt one follows them.
    std::remove(OnDisk("Cache/Resources/-Picture.frm16").c_str());
    const std::string text = "CStandAloneFrame\r\n{\r\n\tRun Length Encode=0\r\n}\r\n";
    WriteBytes("Resources/Picture.txt", Bytes(text.begin(), text.end()));
    // No class is given this time, so it has to come from the property file.
    std::unique_ptr<CFrame> raw(LoadFrameFromFolder("Resources", "Picture", nullptr, true, 0, nullptr));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->GetFlags(), kFrameFormat16);

    // A property file of a class that is no frame gives no frame.
    const std::string stranger = "CPaletteHolder\r\n{\r\n}\r\n";
    WriteBytes("Resources/Picture.txt", Bytes(stranger.begin(), stranger.end()));
    EXPECT_EQ(LoadFrameFromFolder("Resources", "Picture", nullptr, true, 0, nullptr), nullptr);

    // Nothing to load from.
    std::remove(OnDisk("Resources/Picture.txt").c_str());
    EXPECT_EQ(LoadFrameFromFolder("Resources", "Missing", nullptr, true, 0, nullptr), nullptr);
}

class FrameCacheAtDepth : public FrameCache, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(FrameCacheAtDepth, MastersComeBackThroughTheCache)
{
    const int32_t depth = GetParam();
    SetDisplayDepth(uint32_t(depth));
    // Conversion to 8 bits needs the palettes, so they are set up before the first load.
    if (depth == 8)
        UseCubePalettes();
    SaveMaster("Picture");
    SetTime("Cache/Resources/Picture.Frame", kSomeFileTime);
    CStandAloneFrame rebuilt;
    // The first load finds no cache, converts the master and writes one with the master's time.
    // The second therefore reads that file, and both frames must give the same bytes.
    ASSERT_TRUE(rebuilt.Load("Resources", "Picture", nullptr, true, 0));
    CStandAloneFrame cached;
    ASSERT_TRUE(cached.Load("Resources", "Picture", nullptr, true, 0));
    EXPECT_EQ(CacheBytes(cached), CacheBytes(rebuilt));
    // Indexed by depth / 8 - 1, so 8, 16, 24 and 32 give 0 to 3. A depth of 24 is held as 32-bit
    // pixels.
    const uint32_t expectedFlags[] = {kFrameFormat8 | kFrameRleFivePlanes, kFrameFormat16 | kFrameRleAlphaLayer,
                                      kFrameFormat32, kFrameFormat32};
    EXPECT_EQ(rebuilt.GetFlags(), expectedFlags[depth / 8 - 1]);
    EXPECT_EQ(rebuilt.GetBitDepth(), depth == 24 ? 32 : depth);
    if (rebuilt.GetFlags() & kFrameEncodingMask) {
        EXPECT_TRUE(IsValidRunLengthFrame(rebuilt));
    }

    // Against the master: alpha within its band, colours within the depth's steps.
    CFrame master;
    ASSERT_TRUE(master.LoadMasterFile("Resources", "Picture"));
    const std::vector<uint8_t> got = FrameToRgba(cached);
    const std::vector<uint8_t> want = FrameToRgba(master);
    ASSERT_EQ(got.size(), want.size());
    // The 24 and 32-bit caches keep full colour and alpha, so they must match the master exactly.
    const int colorTolerance = depth == 8 ? 60 : depth == 16 ? 24 : 0;
    const int alphaTolerance = depth == 8 ? 26 : depth == 16 ? 6 : 0;
    int worstColor = 0, worstAlpha = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
        // Pixels whose master alpha is 25 or less are left out, as a lower depth may drop them or
        // change their colour unseen.
        const bool shown = want[i + 3] > 25;
        if (!shown)
            continue;
        worstAlpha = std::max(worstAlpha, std::abs(int(got[i + 3]) - int(want[i + 3])));
        for (int c = 0; c < 3; ++c)
            worstColor = std::max(worstColor, std::abs(int(got[i + c]) - int(want[i + c])));
    }
    EXPECT_LE(worstColor, colorTolerance);
    EXPECT_LE(worstAlpha, alphaTolerance);
    WriteFramePicture(cached, "frames/cache-" + std::to_string(depth) + "-bits");
    WriteFramePicture(master, "frames/master");
}

INSTANTIATE_TEST_SUITE_P(Depths, FrameCacheAtDepth, ::testing::Values(8, 16, 24, 32));

} // namespace
