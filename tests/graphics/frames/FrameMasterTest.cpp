/*
 * Fixes the format of master files, which hold a frame's origin and then a body in one of two
 * forms. A first byte of 1 means lossless, with delta-coded planes in a compressed block and the
 * dimensions at the end; 0 means lossy, with a JPEG stream and a separate alpha block. The writer
 * picks the form by size unless lossless is forced. Most tests write a body to memory with
 * MasterBody and read it back with ReadBody, while the file tests add the origin and what a failed
 * save leaves behind.
 */
#include "graphics/frames/FrameMaster.h"

#include "graphics/frames/Frame.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/LittleEndian.h"
#include "tests/graphics/FrameFilesFixture.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

class FrameMaster : public CFrameFilesTest
{
};

// Writes only the body, without the origin, and expects the write to succeed. A test of a failing
// write has to set up its own file.
Bytes MasterBody(const CFrame& frame, bool forceLossless, int32_t quality = 65)
{
    CFileBuf file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE);
    EXPECT_TRUE(frame.WriteMasterFile(file, quality, forceLossless));
    return MemoryContents(*memory);
}

bool ReadBody(CFrame& frame, const Bytes& body)
{
    CFileBuf file;
    AttachBytes(file, body);
    return frame.ReadMasterBody(file);
}

// A picture deflate cannot shrink, so the lossy form wins.
void MakeNoise(CFrame& frame, int32_t width, int32_t height)
{
    // The fixed seed gives the same picture on every run, so sizes and errors stay comparable.
    std::mt19937 random(7);
    MakeFrame32(frame, width, height, [&](int32_t x, int32_t y) {
        const uint8_t noise = uint8_t(random() & 31);
        return CBgra{uint8_t(x * 2 + noise), uint8_t(y * 3 + noise), uint8_t(100 + noise), uint8_t((x + y) & 0xFF)};
    });
}

TEST_F(FrameMaster, ThePlanesAreDeltaCoded)
{
    CFrame frame;
    const uint8_t reds[3] = {10, 12, 11};
    // Each plane starts afresh and each further byte is the difference to the one before, modulo
    // 256: 10, then 12 - 10 = 2, then 11 - 12 = -1, stored as 255. A constant alpha of 255 becomes
    // 255, 0, 0.
    MakeFrame32(frame, 3, 1, [&](int32_t x, int32_t) { return CBgra{0, 0, reds[x], 255}; });
    const Bytes body = MasterBody(frame, true);
    ASSERT_EQ(body[0], 1);
    CFileBuf file;
    // Skips the form byte, as the compressed block starts right after it.
    AttachBytes(file, Bytes(body.begin() + 1, body.end()));
    uint32_t size = 0;
    auto* planes = static_cast<uint8_t*>(CBlockCompressor::Read(file, &size));
    ASSERT_NE(planes, nullptr);
    // Three pixels in four planes.
    ASSERT_EQ(size, 12u);
    // Red, green, blue, alpha planes; the red one 10, 2, 255.
    EXPECT_EQ(Bytes(planes, planes + 12), (Bytes{10, 2, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0}));
    std::free(planes);
    // Width and height are the last eight bytes, behind the compressed block.
    EXPECT_EQ(GetLittle32(body.data() + body.size() - 8), 3u);
    EXPECT_EQ(GetLittle32(body.data() + body.size() - 4), 1u);
}

TEST_F(FrameMaster, OnePixelComesBackLossless)
{
    CFrame frame;
    MakeFrame32(frame, 1, 1, [](int32_t, int32_t) { return CBgra{1, 2, 3, 4}; });
    CFrame read;
    ASSERT_TRUE(ReadBody(read, MasterBody(frame, true)));
    EXPECT_EQ(read.GetFlags(), kFrameFormat32);
    EXPECT_EQ(read.GetWidth(), 1);
    EXPECT_EQ(Pixel32(read, 0, 0), (CBgra{1, 2, 3, 4}));
}

TEST_F(FrameMaster, TheLosslessFormIsKeptUnlessClearlyLarger)
{
    EXPECT_FALSE(KeepsLosslessMaster(10000, 9000));
    EXPECT_TRUE(KeepsLosslessMaster(9600, 9000));
    // The pairs pin the limit to a single byte. They fit a comparison of 95 percent of the
    // lossless size with the lossy size plus 200: 9684 gives 9199.8 and is kept, 9685 gives
    // 9200.75 and is not. With a lossy size of 0 the limit falls between 210 and 211 in the same
    // way.
    EXPECT_TRUE(KeepsLosslessMaster(9684, 9000));
    EXPECT_FALSE(KeepsLosslessMaster(9685, 9000));
    EXPECT_TRUE(KeepsLosslessMaster(210, 0));
    EXPECT_FALSE(KeepsLosslessMaster(211, 0));
}

TEST_F(FrameMaster, NoisyPicturesAreStoredLossyWithExactAlpha)
{
    CFrame frame;
    MakeNoise(frame, 64, 48);
    const Bytes forced = MasterBody(frame, true);
    EXPECT_EQ(forced[0], 1);
    const Bytes chosen = MasterBody(frame, false);
    ASSERT_EQ(chosen[0], 0);
    EXPECT_LT(chosen.size(), forced.size());
    CFrame read;
    ASSERT_TRUE(ReadBody(read, chosen));
    ASSERT_EQ(read.GetWidth(), 64);
    ASSERT_EQ(read.GetHeight(), 48);
    int worst = 0;
    double total = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const CBgra got = Pixel32(read, x, y), want = Pixel32(frame, x, y);
            // Alpha is stored apart from the JPEG stream, so it must survive unchanged while the
            // colours may drift.
            EXPECT_EQ(got.a, want.a);
            for (int c : {int(got.b) - want.b, int(got.g) - want.g, int(got.r) - want.r}) {
                worst = std::max(worst, std::abs(c));
                total += std::abs(c);
            }
        }
    // One bound for the worst single value and one for the mean over 64 x 48 x 3 = 9216 values, so
    // neither a local fault nor a general shift gets through.
    EXPECT_LE(worst, 48);
    EXPECT_LE(total / (64 * 48 * 3), 8.0);
    WriteFramePicture(read, "frames/lossy-master");
}

// JPEG streams are at most 65500 pixels wide: no lossy body of a wider frame is made,
// so the write is not a success, though the lossless body it falls back to is whole.
TEST_F(FrameMaster, AWriteWhoseLossyBodyFailsIsNoSuccess)
{
    CFrame frame;
    MakeFrame32(frame, 65501, 1, [](int32_t x, int32_t) { return CBgra{uint8_t(x), 2, 3, 255}; });
    CFileBuf file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE);
    // The message has to be announced before the write that raises it. Each later lossy attempt
    // needs its own announcement.
    ZmExpectMessageBox("JPEG Error", "Maximum supported image dimension is 65500 pixels");
    EXPECT_FALSE(frame.WriteMasterFile(file, 65, false));
    const Bytes body = MemoryContents(*memory);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body[0], 1);
    CFrame read;
    ASSERT_TRUE(ReadBody(read, body));
    // The last column shows that the fallback body is complete. 65500 modulo 256 is 220.
    EXPECT_EQ(Pixel32(read, 65500, 0), (CBgra{uint8_t(65500), 2, 3, 255}));

    // The fallback equals the body that forcing lossless gives, and that path tries no JPEG, so no
    // message is announced for it.
    EXPECT_EQ(MasterBody(frame, true), body);
    ZmExpectMessageBox("JPEG Error", "Maximum supported image dimension is 65500 pixels");
    EXPECT_FALSE(frame.SaveMasterFile("Resources", "Wide", 65, false, 0));
    // A save that reports failure leaves no file behind, even though a whole lossless body could
    // be made.
    EXPECT_FALSE(Exists("Cache/Resources/Wide.Frame"));
}

TEST_F(FrameMaster, FilesCarryTheOriginBeforeTheBody)
{
    CFrame frame;
    MakeFrame32(frame, 5, 4, [](int32_t x, int32_t y) { return CBgra{uint8_t(x), uint8_t(y), 9, 255}; });
    frame.SetOrigin(-2, 40);
    ASSERT_TRUE(frame.SaveMasterFile("Resources", "Small", 65, false, 0));
    const Bytes file = ReadBytes("Cache/Resources/Small.Frame");
    // The origin is stored as two signed 32-bit values with their sign kept, unlike in a cache
    // file.
    EXPECT_EQ(int32_t(GetLittle32(file.data())), -2);
    EXPECT_EQ(int32_t(GetLittle32(file.data() + 4)), 40);
    CFrame read;
    ASSERT_TRUE(read.LoadMasterFile("Resources", "Small"));
    EXPECT_EQ(read.GetOriginX(), -2);
    EXPECT_EQ(read.GetOriginY(), 40);
    EXPECT_EQ(Pixel32(read, 4, 3), (CBgra{4, 3, 9, 255}));

    // The origin is applied even when the body cannot be read.
    WriteBytes("Cache/Resources/Broken.Frame", Bytes{5, 0, 0, 0, 6, 0, 0, 0, 9});
    // The file above ends in a 9, which is no known form, after the origin (5, 6).
    CFrame broken;
    EXPECT_FALSE(broken.LoadMasterFile("Resources", "Broken"));
    EXPECT_EQ(broken.GetOriginX(), 5);
    EXPECT_EQ(broken.GetOriginY(), 6);
    EXPECT_EQ(broken.GetPixels(), nullptr);
    EXPECT_FALSE(broken.LoadMasterFile("Resources", "Missing"));
}

// A lossless body of the planes and the dimensions given.
Bytes LosslessBody(const Bytes& planes, int32_t width, int32_t height)
{
    CFileBuf file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE);
    // Builds the body by hand and checks nothing, so the dimensions may contradict the planes.
    file.WriteByte(1);
    EXPECT_TRUE(CBlockCompressor::Write(file, planes.data(), uint32_t(planes.size()), 9));
    uint8_t sizes[8];
    PutLittle32(sizes, uint32_t(width));
    PutLittle32(sizes + 4, uint32_t(height));
    file.Write(sizes, 8);
    return MemoryContents(*memory);
}

TEST_F(FrameMaster, DamagedBodiesAreRefused)
{
    CFrame noise;
    MakeNoise(noise, 32, 32);
    const Bytes lossy = MasterBody(noise, false);
    ASSERT_EQ(lossy[0], 0);
    // The length after the form byte counts its own four bytes. The alpha block therefore starts
    // at 1 + length, where one case below cuts the body.
    const uint32_t length = GetLittle32(lossy.data() + 1);
    // Some cases fit their own sizes and must fail on range alone: -1 x -1 multiplies to 1 pixel,
    // which matches four bytes, and a width of 65536 comes with all its planes. In the wrong-size
    // case 2 x 2 pixels need 16 bytes and get 15.
    const struct
    {
        const char* m_Name;
        Bytes m_Body;
    } cases[] = {
        {"dimensions of -1 x -1 over four bytes", LosslessBody(Bytes(4, 7), -1, -1)},
        {"a width of 0", LosslessBody(Bytes(), 0, 5)},
        {"a width beyond 65535", LosslessBody(Bytes(4 * 65536, 1), 65536, 1)},
        {"planes of the wrong size", LosslessBody(Bytes(15, 1), 2, 2)},
        {"dimensions cut off", [] {
             Bytes b = LosslessBody(Bytes(16, 1), 2, 2);
             b.resize(b.size() - 3);
             return b;
         }()},
        {"an unknown form", Bytes{2, 0, 0, 0, 0}},
        {"nothing at all", Bytes{}},
        {"a JPEG length past the end", [&] {
             Bytes b = lossy;
             // Counted from byte 1, a length equal to the whole body ends one byte past it.
             PutLittle32(b.data() + 1, uint32_t(b.size()));
             return b;
         }()},
        {"a JPEG length below its own field", [&] {
             Bytes b = lossy;
             PutLittle32(b.data() + 1, 3);
             return b;
         }()},
        {"no alpha block", Bytes(lossy.begin(), lossy.begin() + 1 + length)},
    };
    for (const auto& c : cases) {
        CFrame read;
        EXPECT_FALSE(ReadBody(read, c.m_Body)) << c.m_Name;
        EXPECT_EQ(read.GetPixels(), nullptr) << c.m_Name;
    }
    // A JPEG stream that is not one says so and fails.
    Bytes garbage = lossy;
    // The stream starts at byte 5, behind the form byte and the length. The length stays valid, so
    // only the JPEG decoder can object.
    for (size_t i = 5; i < 5 + 16; ++i)
        garbage[i] = 0x55;
    ZmExpectMessageBox("JPEG Error", "Not a JPEG file: starts with 0x55 0x55");
    CFrame read;
    EXPECT_FALSE(ReadBody(read, garbage));
}

} // namespace
