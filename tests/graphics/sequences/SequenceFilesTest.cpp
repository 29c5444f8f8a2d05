/*
 * Saves sequences as master files, loads them through the cache of the display depth, and checks
 * when that cache is used, rebuilt or refused. A master is a compressed header text followed by a
 * strip holding the frames side by side; a cache holds the frames already converted to one depth.
 * Load takes the cache when its file time equals the master's, and otherwise rebuilds it from the
 * master and stamps it with the master's time. Tests therefore set the display depth before
 * loading, and set file times again after each write.
 */
#include "graphics/sequences/SequenceFiles.h"

#include "blit/BlitTypeRegistry.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/images/RawPixels.h"
#include "graphics/images/RunLengthFormat.h"
#include "graphics/sequences/FrameInfo.h"
#include "graphics/sequences/Sequence.h"
#include "objects/propertyfiles/BinaryRecord.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/strings/Str.h"
#include "tests/graphics/FrameFilesFixture.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/objects/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Looks the index up by name, so the tests do not depend on the order in which the registry holds
// its types.
int32_t BlitTypeIndex(const char* name) { return CBlitTypeRegistry::GetInstance().Find(name); }

// A raw 32-bit frame with its origin: an ellipse filling the frame, opaque inside and
// fading out at its rim, coloured by the position and the seed, on transparent black.
CFrame* NewPicture(int32_t width, int32_t height, int32_t originX, int32_t originY, uint8_t seed)
{
    // The caller receives the frame from new and passes it straight to AddFrame; the tests do not
    // delete it themselves.
    auto* frame = new CFrame;
    MakeFrame32(*frame, width, height, [&](int32_t x, int32_t y) {
        // Maps pixel centres to the range -1 to 1, so the shape is symmetric: at width 10, x 0
        // gives -0.9 and x 9 gives 0.9. The sum of squares is then below 1 inside the ellipse.
        const float dx = (2.0f * float(x) + 1.0f) / float(width) - 1.0f;
        const float dy = (2.0f * float(y) + 1.0f) / float(height) - 1.0f;
        const float d = dx * dx + dy * dy;
        if (d >= 1.0f)
            return CBgra{};
        // Opaque up to d 0.6, then falling in a line to 0 at the rim: d 0.8 gives 255 x 0.2 / 0.4,
        // about 127. The partial alphas give the conversions to lower depths something to work on.
        const uint8_t alpha = d < 0.6f ? 255 : uint8_t(255.0f * (1.0f - d) / 0.4f);
        // With the seeds in use, 0 to 2, no channel wraps: blue is at least 255 - 120 = 135, and
        // red stays below 80 + 170 = 250.
        return CBgra{uint8_t(255 - seed * 60), uint8_t(y * 255 / height), uint8_t(seed * 40 + x * 170 / width), alpha};
    });
    frame->SetOrigin(originX, originY);
    return frame;
}

// Red, green, blue, alpha rows with every pixel enlarged to a square of scale pixels,
// as a picture below the build folder.
void WriteScaledPicture(const std::string& name, int32_t width, int32_t height, const std::vector<uint8_t>& rgba,
                        int32_t scale)
{
    // Both sides grow by scale, so the buffer grows by its square. The integer divisions below
    // make scale neighbouring target pixels read the same source pixel: at scale 4, x 0 to 3 come
    // from column 0.
    std::vector<uint8_t> big(rgba.size() * size_t(scale) * size_t(scale));
    for (int32_t y = 0; y < height * scale; ++y)
        for (int32_t x = 0; x < width * scale; ++x)
            std::copy_n(rgba.begin() + (ptrdiff_t(y / scale) * width + x / scale) * 4, 4,
                        big.begin() + (ptrdiff_t(y) * width * scale + x) * 4);
    EXPECT_TRUE(ZmWritePng(ZmPicturePath(name), width * scale, height * scale, big)) << name;
}

// The frames of the sequence side by side, two columns apart.
void WriteSequencePicture(const CSequence& sequence, const std::string& name)
{
    // The first pass measures: widths add up with a gap of 2 after each frame, and the tallest
    // frame gives the height. Null entries take no room.
    int32_t width = 0, height = 0;
    for (uint32_t i = 0; i < sequence.GetFrameCount(); ++i)
        if (const CFrame* frame = sequence.GetFrame(int32_t(i))) {
            width += frame->GetWidth() + 2;
            height = std::max(height, frame->GetHeight());
        }
    // With no frames, or with frames that have no pixels, there is nothing to draw and no file is
    // written.
    if (width == 0 || height == 0)
        return;
    // Zeroed, so the gaps and the space below shorter frames stay transparent.
    std::vector<uint8_t> picture(size_t(width) * size_t(height) * 4, 0);
    int32_t left = 0;
    for (uint32_t i = 0; i < sequence.GetFrameCount(); ++i) {
        const CFrame* frame = sequence.GetFrame(int32_t(i));
        if (!frame)
            continue;
        const std::vector<uint8_t> rgba = FrameToRgba(*frame);
        for (int32_t y = 0; y < frame->GetHeight(); ++y)
            std::copy_n(rgba.begin() + ptrdiff_t(y) * frame->GetWidth() * 4, size_t(frame->GetWidth()) * 4,
                        picture.begin() + (ptrdiff_t(y) * width + left) * 4);
        // Must advance exactly as the measuring pass did, or the last rows would be copied outside
        // the buffer.
        left += frame->GetWidth() + 2;
    }
    WriteScaledPicture(name, width, height, picture, 4);
}

// What a frame of the master becomes in a cache of the depth.
Bytes ExpectedCacheBlock(const CFrame& original, int32_t depth, bool dither, bool encode)
{
    // Works on a copy because the cache steps change the frame in place, and the caller compares
    // the same original more than once. The cast is needed because CopyFromFrame takes a pointer
    // to a non-const frame.
    CFrame copy;
    copy.CopyFromFrame(const_cast<CFrame*>(&original));
    EXPECT_EQ(copy.GetWidth(), original.GetWidth());
    ApplyCacheSteps(copy, depth, dither, encode);
    return CacheBytes(copy);
}

// The header block at the start of a master, and the strip body after it.
struct CMasterParts
{
    // Null when the block could not be read or its text is an object of another class.
    std::unique_ptr<CSequenceFrameInfoList> m_pHeader;
    // Null when the file ends right after the header, as for a sequence without pixels.
    std::unique_ptr<CFrame> m_pStrip;
    // True when the strip ends exactly where the file does, with no bytes left over.
    bool m_AtEnd = false;
};

CMasterParts ReadMasterParts(const Bytes& bytes)
{
    CMasterParts parts;
    CFileBuf file;
    AttachBytes(file, bytes);
    uint32_t size = 0;
    // The block comes back as allocated memory to be released with std::free. Its length is
    // returned separately and used to build the string, so the text need not end in a zero.
    void* text = CBlockCompressor::Read(file, &size);
    EXPECT_NE(text, nullptr);
    if (!text)
        return parts;
    std::unique_ptr<CObject> header(ReadObjectText(std::string(static_cast<const char*>(text), size)));
    std::free(text);
    parts.m_pHeader.reset(dynamic_cast<CSequenceFrameInfoList*>(header.release()));
    // A header without a strip is a valid master, so the strip is read when bytes remain and not
    // demanded.
    if (file.Tell() < file.GetSize()) {
        parts.m_pStrip = std::make_unique<CFrame>();
        EXPECT_TRUE(parts.m_pStrip->ReadMasterBody(file));
    }
    parts.m_AtEnd = file.Tell() == file.GetSize();
    return parts;
}

// A master made of the header text and the bytes after its block.
Bytes MasterBytes(const std::string& headerText, const Bytes& after)
{
    // Writes the header block into a memory file and appends the rest unchanged. The block must
    // come out as the master writer makes it, because DamagedMastersAreFailedLoadsAndNeverCached
    // compares the joined bytes with a real master.
    CFileBuf file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE);
    EXPECT_TRUE(CBlockCompressor::Write(file, headerText.data(), uint32_t(headerText.size()), 9));
    Bytes bytes = MemoryContents(*memory);
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
}

// Builders, paths and a save shortcut shared by the tests below. SaveMaster passes wasRle on to
// the master's header, from which a rebuild learns whether to encode the cached frames.
class SequenceFiles : public CFrameFilesTest
{
protected:
    // Frames 10 x 20, null and 5 x 30.
    static void MakeExample(CSequence& sequence)
    {
        // The strip for these is 15 x 30: widths 10 and 5 side by side, and the taller height. The
        // null entry keeps its index but takes no columns.
        sequence.AddFrame(NewPicture(10, 20, -5, -10, 1), false, false);
        sequence.AddFrame(nullptr, false, false);
        sequence.AddFrame(NewPicture(5, 30, 2, -30, 2), false, false);
    }
    // Four entries of several sizes and origins, one of them null.
    static void MakeAnimation(CSequence& sequence)
    {
        sequence.AddFrame(NewPicture(48, 32, -24, -16, 0), false, false);
        sequence.AddFrame(NewPicture(18, 42, 3, -4, 1), false, false);
        sequence.AddFrame(nullptr, false, false);
        sequence.AddFrame(NewPicture(80, 6, -40, 0, 2), false, false);
        // 12.5 is exact in binary floating point, so the tests may compare it with plain equality
        // after a trip through the files.
        sequence.m_FramesPerSecond = 12.5f;
        sequence.m_BlitTypeIndex = BlitTypeIndex("Normal");
        // The dither flag here is why the round trip expects cache blocks made with dithering on.
        sequence.m_LoadFlags = CSequence::kLoadCenterHotSpot | CSequence::kLoadDoDither | CSequence::kLoadLossLess;
    }
    void SaveMaster(CSequence& sequence, const char* name, bool wasRle = true)
    {
        // A failed assertion leaves just this helper; the calling test is marked as failed but
        // continues.
        ASSERT_TRUE(sequence.SaveMaster("Resources", name, 65, true, wasRle));
    }
    // The master's path carries no depth, unlike the cache's. Tests use it to reach the file
    // directly, to overwrite it or set its time.
    static std::string MasterName(const char* name) { return std::string("Cache/Resources/") + name + ".Sequence"; }
};

TEST_F(SequenceFiles, NamesFollowTheDepth)
{
    const struct
    {
        const char* m_Folder;
        const char* m_Name;
        int32_t m_Depth;
        // 8 bits has no dash. At 16 the dash goes before the whole name, folders included
        // (-Cursors/Wait), and at 24 and 32 before its last part (Cursors/-Wait). For a name
        // without folders the two places are the same.
        const char* m_Path;
    } cases[] = {
        {"Anim", "Spin", 8, "Cache/Anim/Spin.seq"},
        {"Anim", "Spin", 16, "Cache/Anim/-Spin.seq16"},
        {"Anim", "Spin", 24, "Cache/Anim/-Spin.seq24"},
        {"Anim", "Spin", 32, "Cache/Anim/-Spin.seq32"},
        {"Resources", "Cursors/Wait", 8, "Cache/Resources/Cursors/Wait.seq"},
        {"Resources", "Cursors/Wait", 16, "Cache/Resources/-Cursors/Wait.seq16"},
        {"Resources", "Cursors/Wait", 24, "Cache/Resources/Cursors/-Wait.seq24"},
        {"Resources", "Cursors/Wait", 32, "Cache/Resources/Cursors/-Wait.seq32"},
    };
    for (const auto& c : cases) {
        // With no filter list given, the display depth decides which cache is named.
        SetDisplayDepth(uint32_t(c.m_Depth));
        CStr path;
        EXPECT_TRUE(GetSequenceCachePath(path, c.m_Folder, c.m_Name, nullptr));
        EXPECT_STREQ(path.GetText(), c.m_Path) << c.m_Name << " " << c.m_Depth;
    }
    // A filter list's conversion names the depth.
    SetDisplayDepth(16);
    CLoadFilter filters;
    // The conversion to 8 bits wins over the display depth of 16 set above, so the 8-bit path is
    // expected.
    filters.AddFilter(new CConvertBitDepthFilter(false, 8));
    CStr path;
    EXPECT_TRUE(GetSequenceCachePath(path, "Anim", "Spin", &filters));
    EXPECT_STREQ(path.GetText(), "Cache/Anim/Spin.seq");
    // A depth without a cache format is refused, and the path is emptied, so the result of the
    // previous call does not linger in it.
    EXPECT_FALSE(GetSequenceCachePathAtDepth(path, "Anim", "Spin", 15));
    EXPECT_STREQ(path.GetText(), "");
    GetSequenceMasterPath(path, "Resources/Cursors", "Wait");
    EXPECT_STREQ(path.GetText(), "Cache/Resources/Cursors/Wait.Sequence");
    EXPECT_STREQ(GetSequenceCacheTag(), "SEQUENCE");
}

TEST_F(SequenceFiles, TheStripHoldsTheFramesSideBySide)
{
    CSequence sequence;
    MakeExample(sequence);
    sequence.m_FramesPerSecond = 7.5f;
    // A sequence without a blit type has index -1, which the unsigned header field holds as
    // 4294967295.
    sequence.m_BlitTypeIndex = -1;
    SaveMaster(sequence, "Example", false);
    const CMasterParts parts = ReadMasterParts(ReadBytes(MasterName("Example")));
    ASSERT_NE(parts.m_pHeader, nullptr);
    const CSequenceFrameInfoList& header = *parts.m_pHeader;
    EXPECT_EQ(header.m_FramesPerSecond, 7.5f);
    EXPECT_EQ(header.m_BlitType, 4294967295u);
    EXPECT_EQ(header.m_Flags, CSequence::kLoadCenterHotSpot);
    EXPECT_EQ(header.m_WasRle, 0);
    ASSERT_EQ(header.m_ChildList.GetCount(), 3u);
    const CFrameInfo* first = header.m_ChildList[0].Get();
    const CFrameInfo* third = header.m_ChildList[2].Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(header.m_ChildList[1].Get(), nullptr);
    // Right and bottom are exclusive, so the first frame covers columns 0 to 9. The third begins
    // at column 10, directly after it, since the null entry between them takes no space. The
    // origins are kept as the upper left offsets.
    EXPECT_EQ((std::vector<int32_t>{first->m_Left, first->m_Top, first->m_Right, first->m_Bottom,
                                    first->m_UpperLeftXOffset, first->m_UpperLeftYOffset}),
              (std::vector<int32_t>{0, 0, 10, 20, -5, -10}));
    EXPECT_EQ((std::vector<int32_t>{third->m_Left, third->m_Top, third->m_Right, third->m_Bottom,
                                    third->m_UpperLeftXOffset, third->m_UpperLeftYOffset}),
              (std::vector<int32_t>{10, 0, 15, 30, 2, -30}));

    ASSERT_NE(parts.m_pStrip, nullptr);
    EXPECT_TRUE(parts.m_AtEnd);
    const CFrame& strip = *parts.m_pStrip;
    ASSERT_EQ(strip.GetWidth(), 15);
    ASSERT_EQ(strip.GetHeight(), 30);
    WriteScaledPicture("sequences/example-strip", 15, 30, FrameToRgba(strip), 8);
    // Columns 0 to 9 must match frame 0 and columns 10 to 14 frame 2. Below row 20 the first frame
    // has ended, and its columns must be transparent black.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 15; ++x) {
            const CFrame* from = x < 10 ? sequence.GetFrame(0) : sequence.GetFrame(2);
            const int32_t fromX = x < 10 ? x : x - 10;
            const CBgra want = y < from->GetHeight() ? Pixel32(*from, fromX, y) : CBgra{};
            ASSERT_EQ(Pixel32(strip, x, y), want) << x << "," << y;
        }
}

TEST_F(SequenceFiles, MissingAndEmptyFramesNeedNoStrip)
{
    CSequence sequence;
    sequence.AddFrame(nullptr, false, false);
    // A frame that was never created has no pixels but still has an origin, which makes it
    // different from a null entry.
    sequence.AddFrame(new CFrame, false, false);
    sequence.AddFrame(nullptr, false, false);
    sequence.m_ppFrames[1]->SetOrigin(4, 5);
    SaveMaster(sequence, "Empty");
    const CMasterParts parts = ReadMasterParts(ReadBytes(MasterName("Empty")));
    ASSERT_NE(parts.m_pHeader, nullptr);
    EXPECT_EQ(parts.m_pHeader->m_ChildList.GetCount(), 3u);
    EXPECT_EQ(parts.m_pStrip, nullptr);

    CSequence read;
    // No cache exists yet, so this load reads the master, which tells the empty frame from the
    // missing ones and keeps its origin. It also leaves behind the cache that the next load takes.
    ASSERT_TRUE(read.Load("Resources", "Empty", nullptr));
    ASSERT_EQ(read.GetFrameCount(), 3u);
    EXPECT_EQ(read.GetFrame(0), nullptr);
    ASSERT_NE(read.GetFrame(1), nullptr);
    EXPECT_EQ(read.GetFrame(1)->GetWidth(), 0);
    EXPECT_EQ(read.GetFrame(1)->GetOriginX(), 4);
    EXPECT_EQ(read.GetFrame(2), nullptr);
    // A frame without pixels is cached as a missing one.
    CSequence cached;
    ASSERT_TRUE(cached.Load("Resources", "Empty", nullptr));
    EXPECT_EQ(cached.GetFrameCount(), 3u);
    EXPECT_EQ(cached.GetFrame(1), nullptr);
}

// Parameters are the display depth and whether the master is marked as run-length encoded.
class SequenceRoundTrip : public SequenceFiles, public ::testing::WithParamInterface<std::tuple<int32_t, bool>>
{
};

TEST_P(SequenceRoundTrip, MasterToCacheToSequence)
{
    const auto [depth, wasRle] = GetParam();
    SetDisplayDepth(uint32_t(depth));
    // Converting to 8 bits needs palettes to match colours against; the other depths do without.
    if (depth == 8)
        UseCubePalettes();
    CSequence original;
    MakeAnimation(original);
    SaveMaster(original, "Spin", wasRle);
    // Set after saving, because the write gives the file a new time. A fixed value lets the
    // cache's stamp be compared exactly.
    SetTime(MasterName("Spin"), kSomeFileTime);

    CStr cachePath;
    ASSERT_TRUE(GetSequenceCachePath(cachePath, "Resources", "Spin", nullptr));
    CSequence rebuilt;
    // The first load finds no cache and builds it from the master; the second one, below, finds
    // equal times and reads that cache. Both must give the same sequence.
    ASSERT_TRUE(rebuilt.Load("Resources", "Spin", nullptr));
    EXPECT_EQ(TimeOf(cachePath.GetText()), kSomeFileTime);
    CSequence cached;
    ASSERT_TRUE(cached.Load("Resources", "Spin", nullptr));

    for (const CSequence* sequence : {&rebuilt, &cached}) {
        ASSERT_EQ(sequence->GetFrameCount(), 4u);
        EXPECT_EQ(sequence->m_FramesPerSecond, 12.5f);
        EXPECT_EQ(sequence->m_BlitTypeIndex, BlitTypeIndex("Normal"));
        EXPECT_EQ(sequence->m_LoadFlags, original.m_LoadFlags);
        EXPECT_EQ(sequence->GetBounds(), original.GetBounds());
        EXPECT_EQ(sequence->GetFrame(2), nullptr);
        for (int32_t i : {0, 1, 3}) {
            const CFrame* frame = sequence->GetFrame(i);
            ASSERT_NE(frame, nullptr) << i;
            // The expected block is worked out afresh from the original frame, so an error shared
            // by the master and the cache paths would still show.
            EXPECT_EQ(CacheBytes(*frame), ExpectedCacheBlock(*original.GetFrame(i), depth, true, wasRle)) << i;
            if (frame->GetFlags() & kFrameEncodingMask) {
                EXPECT_TRUE(IsValidRunLengthFrame(*frame));
            }
        }
    }
    // Without the run-length mark, or above 16 bits, no encoding flag may be set. Otherwise 8 bits
    // uses the five-plane form and 16 bits the alpha-layer form.
    const uint32_t encoded = rebuilt.GetFrame(0)->GetFlags() & kFrameEncodingMask;
    // As for frames, only 8 and 16 bits are encoded.
    EXPECT_EQ(encoded, !wasRle || depth > 16 ? 0 : depth == 8 ? kFrameRleFivePlanes : kFrameRleAlphaLayer);
    WriteSequencePicture(cached, "sequences/round-trip-" + std::to_string(depth) + (wasRle ? "-bits-rle" : "-bits"));
    // The original does not depend on the parameters, so one of the eight runs writes its picture.
    if (depth == 32 && !wasRle)
        WriteSequencePicture(original, "sequences/round-trip-original");
}

// Four depths with the run-length mark off and on make eight runs.
INSTANTIATE_TEST_SUITE_P(Depths, SequenceRoundTrip,
                         ::testing::Combine(::testing::Values(8, 16, 24, 32), ::testing::Bool()));

TEST_F(SequenceFiles, EqualFileTimesUseTheCacheWithoutOpeningTheMaster)
{
    SetDisplayDepth(16);
    CSequence original;
    MakeAnimation(original);
    SaveMaster(original, "Spin");
    SetTime(MasterName("Spin"), kSomeFileTime);
    CSequence first;
    ASSERT_TRUE(first.Load("Resources", "Spin", nullptr));
    // A master that no longer reads, with the same time: the cache serves.
    WriteBytes(MasterName("Spin"), Bytes{1, 2, 3});
    // Writing the three bytes changed the file time, so it is set back to match the cache's. With
    // the times equal, Load must succeed without parsing those bytes.
    SetTime(MasterName("Spin"), kSomeFileTime);
    CSequence second;
    ASSERT_TRUE(second.Load("Resources", "Spin", nullptr));
    ASSERT_EQ(second.GetFrameCount(), 4u);
    EXPECT_EQ(CacheBytes(*second.GetFrame(3)), CacheBytes(*first.GetFrame(3)));
}

TEST_F(SequenceFiles, AnyOtherFileTimeRebuildsTheCacheAndStampsIt)
{
    SetDisplayDepth(16);
    CSequence slow;
    MakeAnimation(slow);
    SaveMaster(slow, "Spin");
    SetTime(MasterName("Spin"), kSomeFileTime);
    // Builds the first cache, stamped with kSomeFileTime, so both cases below start with a cache
    // that exists but has the wrong time.
    ASSERT_TRUE(CSequence().Load("Resources", "Spin", nullptr));

    const struct
    {
        uint64_t m_MasterTime;
        float m_Fps;
    } cases[] = {
        // A newer master, and a master older than its cache: only equal times count.
        {kSomeFileTime + 10000000, 30.0f},
        {kSomeFileTime - 10000000, 5.0f},
    };
    for (const auto& c : cases) {
        CSequence changed;
        MakeAnimation(changed);
        // The frame rate marks which master a loaded sequence came from.
        changed.m_FramesPerSecond = c.m_Fps;
        SaveMaster(changed, "Spin");
        SetTime(MasterName("Spin"), c.m_MasterTime);
        CSequence read;
        ASSERT_TRUE(read.Load("Resources", "Spin", nullptr));
        EXPECT_EQ(read.m_FramesPerSecond, c.m_Fps);
        // The rebuilt cache takes over the master's time, even when that is earlier than the time
        // it had before; otherwise the next load would rebuild it again.
        EXPECT_EQ(TimeOf("Cache/Resources/-Spin.seq16"), c.m_MasterTime);
        CSequence cached;
        // LoadCache does not consult the master, so the new rate shows that the rebuilt cache
        // reached the disk.
        ASSERT_TRUE(cached.LoadCache("Resources", "Spin"));
        EXPECT_EQ(cached.m_FramesPerSecond, c.m_Fps);
    }
}

TEST_F(SequenceFiles, DamagedCachesAreRebuiltFromTheMaster)
{
    SetDisplayDepth(16);
    const std::string cache = "Cache/Resources/-Spin.seq16";
    CSequence old;
    MakeAnimation(old);
    // The rate tells the two sources apart: the cache made here says 10, and the master saved
    // later says 20.
    old.m_FramesPerSecond = 10.0f;
    SaveMaster(old, "Spin");
    SetTime(MasterName("Spin"), kSomeFileTime);
    ASSERT_TRUE(CSequence().Load("Resources", "Spin", nullptr));
    const Bytes good = ReadBytes(cache);
    // Where the entries start, and where the frame count lies.
    CSequence none, one, two;
    // The blit type must be the one MakeAnimation uses, since its name is part of the record and
    // its length moves everything behind it.
    none.m_BlitTypeIndex = one.m_BlitTypeIndex = two.m_BlitTypeIndex = BlitTypeIndex("Normal");
    one.AddFrame(nullptr, false, false);
    two.AddFrame(nullptr, false, false);
    two.AddFrame(nullptr, false, false);
    // A record without frames ends where the first entry would begin, so its size is the offset of
    // the first presence byte.
    const size_t entries = Record(none).size();
    const std::string recordOne = Record(one), recordTwo = Record(two);
    // Records of one and two null frames first differ in the frame count, so the first mismatch is
    // the low byte of that count. The assertion below confirms that it holds 1.
    const size_t countAt = size_t(std::mismatch(recordOne.begin(), recordOne.end(), recordTwo.begin()).first -
                                  recordOne.begin());
    ASSERT_EQ(recordOne[countAt], 1);

    // A newer master with the cache's time: only a refused cache lets it be read.
    CSequence fresh;
    MakeAnimation(fresh);
    fresh.m_FramesPerSecond = 20.0f;
    SaveMaster(fresh, "Spin");
    // Equal times mean an intact cache would be used and give a rate of 10. A rate of 20 can
    // therefore come only from the master after the cache was refused.
    SetTime(MasterName("Spin"), kSomeFileTime);

    // Each entry changes a copy of the good cache in one way. The byte at entries is the first
    // frame's presence byte, and the one after it begins that frame's block.
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages = {
        {"another tag", [](Bytes& b) { PutLittle32(b.data(), 0x41D00000); }},
        {"another class version", [](Bytes& b) { PutLittle32(b.data() + 4, 0x435F0000); }},
        {"a presence byte of 2", [&](Bytes& b) { b[entries] = 2; }},
        {"a frame block of another version", [&](Bytes& b) { b[entries + 1] = 49; }},
        {"more frames than bytes", [&](Bytes& b) { PutLittle32(b.data() + countAt, 0x7FFFFFFF); }},
        {"more frames than a sequence holds", [&](Bytes& b) { PutLittle32(b.data() + countAt, kMaxSequenceFrames + 1); }},
        {"cut inside the properties", [](Bytes& b) { b.resize(10); }},
        {"cut inside the bounds", [&](Bytes& b) { b.resize(entries - 3); }},
        {"cut inside a frame", [](Bytes& b) { b.resize(b.size() - 7); }},
        {"empty", [](Bytes& b) { b.clear(); }},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        Bytes bytes = good;
        damage(bytes);
        WriteBytes(cache, bytes);
        // Puts the time back after the write, so that the content, not the time, is the reason for
        // refusal.
        SetTime(cache, kSomeFileTime);
        CSequence refused;
        // A refused cache must leave the sequence empty and hold no file memory, even when the
        // damage lies behind frames that had already been read.
        EXPECT_FALSE(refused.LoadCache("Resources", "Spin"));
        EXPECT_EQ(refused.GetFrameCount(), 0u);
        EXPECT_EQ(refused.m_pCacheBlock, nullptr);
        CSequence read;
        ASSERT_TRUE(read.Load("Resources", "Spin", nullptr));
        EXPECT_EQ(read.m_FramesPerSecond, 20.0f);
        EXPECT_EQ(read.GetFrameCount(), 4u);
        CSequence again;
        // The load through the master must also have replaced the damaged file, so the cache now
        // reads by itself with the new rate.
        EXPECT_TRUE(again.LoadCache("Resources", "Spin"));
        EXPECT_EQ(again.m_FramesPerSecond, 20.0f);
    }
}

TEST_F(SequenceFiles, DamagedMastersAreFailedLoadsAndNeverCached)
{
    SetDisplayDepth(16);
    CSequence example;
    MakeExample(example);
    CFileBuf memoryFile;
    auto* memory = new CMemoryFile;
    memoryFile.Attach(memory, FILE_WRITE);
    // Written to memory instead of a file, to get the bytes of an intact master for taking apart.
    ASSERT_TRUE(example.WriteMasterBody(memoryFile, 65, true, true));
    const Bytes whole = MemoryContents(*memory);
    const CMasterParts parts = ReadMasterParts(whole);
    ASSERT_NE(parts.m_pHeader, nullptr);
    const std::string header = WriteText(*parts.m_pHeader);
    Bytes strip;
    {
        CFileBuf file;
        auto* stripMemory = new CMemoryFile;
        file.Attach(stripMemory, FILE_WRITE);
        ASSERT_TRUE(parts.m_pStrip->WriteMasterFile(file, 65, true));
        strip = MemoryContents(*stripMemory);
    }
    // Proves that header and strip, joined again, give the intact master. A case below then
    // differs from a good file by its own edit alone.
    ASSERT_EQ(MasterBytes(header, strip), whole);
    // Replaces the first occurrence in the header text and packs it again, so the new text may
    // have another length. Text that is not found fails the test, because an unchanged master
    // would load.
    auto edited = [&](const char* from, const char* to) {
        std::string text = header;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, std::strlen(from), to);
        return MasterBytes(text, strip);
    };

    const struct
    {
        const char* m_What;
        Bytes m_Bytes;
        // Frames left after the failed load. A refused header leaves 0; a good header whose strip
        // cannot be read leaves its three entries, all null.
        uint32_t m_NullFrames;
    } cases[] = {
        {"no header block", Bytes{7, 0, 0, 0, 0}, 0},
        {"a header of another class", edited("CSequenceFrameInfoList", "CFrameInfo"), 0},
        {"a frame info of an unknown class", edited("=CFrameInfo", "=CNoSuchInfo"), 0},
        {"an unclosed header", MasterBytes(header.substr(0, header.size() - 3), strip), 0},
        {"a place past the strip's right edge", edited("Right=15", "Right=16"), 0},
        {"a place below the strip", edited("Bottom=30", "Bottom=31"), 0},
        {"a place left of the strip", edited("Left=0", "Left=-1"), 0},
        {"a place above the strip", edited("Top=0", "Top=-2"), 0},
        {"a strip cut short", Bytes(whole.begin(), whole.end() - 40), 3},
        {"no strip", MasterBytes(header, {}), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_What);
        WriteBytes(MasterName("Broken"), c.m_Bytes);
        SetTime(MasterName("Broken"), kSomeFileTime);
        CSequence sequence;
        EXPECT_FALSE(sequence.Load("Resources", "Broken", nullptr));
        EXPECT_EQ(sequence.GetFrameCount(), c.m_NullFrames);
        for (uint32_t i = 0; i < sequence.GetFrameCount(); ++i)
            EXPECT_EQ(sequence.GetFrame(int32_t(i)), nullptr);
        // Nothing may be cached from a damaged master: with equal file times, the bad result would
        // be served by later loads.
        EXPECT_FALSE(Exists("Cache/Resources/-Broken.seq16"));
    }
}

TEST_F(SequenceFiles, WithoutAMasterThereAreNoFrames)
{
    CSequence sequence;
    // The sequence starts with a frame, so the count of 0 shows that a failed load also drops what
    // was there before.
    sequence.AddFrame(NewPicture(3, 3, 0, 0, 1), false, false);
    EXPECT_FALSE(sequence.Load("Resources", "Missing", nullptr));
    EXPECT_EQ(sequence.GetFrameCount(), 0u);
    // A cache alone does not do: its time differs from a missing master's.
    CSequence other;
    MakeAnimation(other);
    // Written to an explicit path, so the display depth can be set afterwards; from then on Load
    // looks for this very file.
    ASSERT_TRUE(other.WriteCache("Cache/Resources/-Missing.seq16"));
    SetDisplayDepth(16);
    EXPECT_FALSE(sequence.Load("Resources", "Missing", nullptr));
    // The cache itself is readable, so the refusal just before came from the absent master.
    EXPECT_TRUE(sequence.LoadCache("Resources", "Missing"));
}

TEST_F(SequenceFiles, NamesThatLeaveTheDataRootAreRefused)
{
    SetDisplayDepth(16);
    CSequence original;
    MakeAnimation(original);
    // Saves a real master first. Two of the paths below lead back to it through parent folders, so
    // they must be refused for their form and not because no file is there.
    SaveMaster(original, "Spin");
    EXPECT_FALSE(original.SaveMaster("..", "Spin", 65, true, true));
    EXPECT_FALSE(original.SaveMaster("Resources", "../../../Spin", 65, true, true));
    const struct
    {
        const char* m_Folder;
        const char* m_Name;
    } cases[] = {{"../Cache/Resources", "Spin"}, {"Resources", "../../Cache/Resources/Spin"}, {"/tmp", "Spin"},
                 {"Resources", ""}, {"Res\x01ources", "Spin"}};
    // The three ways of loading are tried with each name, since LoadMaster and LoadCache can be
    // called without going through Load.
    for (const auto& c : cases) {
        CSequence sequence;
        EXPECT_FALSE(sequence.Load(c.m_Folder, c.m_Name, nullptr)) << c.m_Folder << " " << c.m_Name;
        EXPECT_FALSE(sequence.LoadMaster(c.m_Folder, c.m_Name));
        EXPECT_FALSE(sequence.LoadCache(c.m_Folder, c.m_Name));
    }
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("Spin.Sequence")));
}

TEST_F(SequenceFiles, FramesReadInPlaceKeepTheFilesMemory)
{
    // With this blit type's name and a raw frame of odd area, the frame's row table
    // lies 4-byte aligned in the cache, so the frame is taken in place.
    SetDisplayDepth(16);
    CSequence original;
    original.AddFrame(NewPicture(5, 3, 0, 0, 1), false, false);
    original.AddFrame(NewPicture(7, 9, 0, 0, 2), false, false);
    // The length of this name and the frame sizes decide where the row table falls in the file.
    // Changing either can break the 4-byte alignment and, with it, the borrowed-memory check
    // below.
    original.m_BlitTypeIndex = BlitTypeIndex("Blend Amplify Light");
    SaveMaster(original, "Raw", false);
    CSequence rebuilt;
    // Loaded for its side effect of writing the cache, and kept as the reference for the frame
    // contents.
    ASSERT_TRUE(rebuilt.Load("Resources", "Raw", nullptr));
    CSequence cached;
    ASSERT_TRUE(cached.LoadCache("Resources", "Raw"));
    ASSERT_EQ(cached.GetFrameCount(), 2u);
    EXPECT_TRUE(cached.GetFrame(0)->GetFlags() & kFrameBorrowedMemory);
    // The frames point into this block, so the sequence has to hold it for as long as they exist.
    EXPECT_NE(cached.m_pCacheBlock, nullptr);
    // The memory outlives the file: the frames read as they were written.
    for (int32_t i : {0, 1})
        EXPECT_EQ(CacheBytes(*cached.GetFrame(i)), CacheBytes(*rebuilt.GetFrame(i)));
    // Freeing the frames must release the block with them, since nothing points into it any more.
    cached.FreeFrames();
    EXPECT_EQ(cached.m_pCacheBlock, nullptr);
    EXPECT_EQ(cached.GetFrameCount(), 0u);
}

TEST_F(SequenceFiles, AStripWiderThanAFrameIsNotWritten)
{
    CSequence wide;
    for (int i = 0; i < 3; ++i) {
        auto* frame = new CFrame;
        // Each frame can be created by itself; it is the strip of 3 x 30000 = 90000 columns that
        // is too wide.
        frame->Create(30000, 1, 32);
        wide.AddFrame(frame, false, false);
    }
    EXPECT_FALSE(wide.SaveMaster("Resources", "Wide", 65, true, false));
    // The refusal must also leave no partial master on disk.
    EXPECT_FALSE(Exists(MasterName("Wide")));
}

} // namespace
