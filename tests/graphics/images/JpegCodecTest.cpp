/*
 * Checks JPEG reading and writing through files held in memory: colour order, loss, grey pictures,
 * damaged input and a full output file. Most tests encode a generated frame with EncodeFrame,
 * perhaps damage the bytes, then attach them to a new file and decode. Failures inside the JPEG
 * library surface as message boxes, which a test has to announce with ZmExpectMessageBox before
 * the call that raises them.
 */
#include "graphics/images/JpegCodec.h"

#include "graphics/frames/Frame.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/MemoryFile.h"
#include "tests/graphics/FrameFilesFixture.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A memory file that takes only so many bytes in all.
class CShortMemoryFile : public CMemoryFile
{
public:
    explicit CShortMemoryFile(int32_t room) : m_Room(room) {}
    int32_t Write(const void* data, int32_t count) override
    {
        // Takes what still fits and reports that smaller count. With room for 1000 bytes, two
        // writes of 600 return 600 and 400, and later ones return 0.
        const int32_t taken = count < m_Room ? count : m_Room;
        m_Room -= taken;
        return taken > 0 ? CMemoryFile::Write(data, taken) : 0;
    }

private:
    int32_t m_Room;
};

Bytes EncodeFrame(const CFrame& frame, int32_t quality = 90)
{
    CFileBuf file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE);
    // EXPECT_TRUE rather than ASSERT_TRUE, because the fatal form cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(WriteJpegFrame(frame, file, quality));
    // The result is built before the locals are destroyed, so the memory file is still there while
    // its contents are read.
    return MemoryContents(*memory);
}

void MakeSmoothPicture(CFrame& frame)
{
    MakeFrame32(frame, 64, 48, [](int32_t x, int32_t y) {
        // No channel wraps: blue ends at 252, green at 235, and red stays between 81 and 191. A
        // wrap would make a sharp edge, which JPEG reproduces badly, and would break the tolerance
        // of the round trip.
        return CBgra{uint8_t(x * 4), uint8_t(y * 5), uint8_t(128 + x - y), uint8_t(x * 3)};
    });
}

TEST(JpegCodec, RoundTripsWithinATolerance)
{
    CFrame source;
    MakeSmoothPicture(source);
    CFileBuf file;
    AttachBytes(file, EncodeFrame(source));
    CFrame decoded;
    ASSERT_TRUE(ReadJpegFrame(decoded, file));
    ASSERT_EQ(decoded.GetWidth(), 64);
    ASSERT_EQ(decoded.GetHeight(), 48);
    EXPECT_EQ(decoded.GetFlags(), kFrameFormat24);
    // The pitch counts pixels, not bytes: 64 for a row of 192 bytes.
    EXPECT_EQ(decoded.GetPitch(), 64);
    int worst = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(PixelAt(decoded, x, y)[c]) - int(PixelAt(source, x, y)[c])));
    EXPECT_LE(worst, 12);
    WriteFramePicture(decoded, "images/jpeg-round-trip");
}

TEST(JpegCodec, ColoursAreWrittenInRedGreenBlueOrder)
{
    CFrame source;
    MakeFrame32(source, 16, 16, [](int32_t, int32_t) { return CBgra{10, 20, 30, 255}; });
    CFileBuf file;
    AttachBytes(file, EncodeFrame(source, 100));
    int32_t width = 0, height = 0;
    // The decoder hands over a buffer that the caller has to release with std::free, not with
    // delete.
    uint8_t* pixels = DecodeJpegFromMemory(file, &width, &height);
    ASSERT_NE(pixels, nullptr);
    // Decoded as blue, green, red again: near 10, 20, 30.
    EXPECT_NEAR(pixels[0], 10, 2);
    EXPECT_NEAR(pixels[1], 20, 2);
    EXPECT_NEAR(pixels[2], 30, 2);
    std::free(pixels);
}

TEST(JpegCodec, GreyStreamsAreReadAsColour)
{
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 100;
        rgb[i + 2] = 50;
    }
    CFileBuf out;
    auto* memory = new CMemoryFile;
    out.Attach(memory, FILE_WRITE);
    // The false asks for a grey stream, although the input still has three bytes per pixel in red,
    // green, blue order.
    ASSERT_TRUE(EncodeJpegToFile(out, rgb.data(), 8, 8, false, 90));
    CFileBuf in;
    AttachBytes(in, MemoryContents(*memory));
    CFrame decoded;
    ASSERT_TRUE(ReadJpegFrame(decoded, in));
    const uint8_t* pixel = PixelAt(decoded, 3, 3);
    // Grey = truncate(0.299 x 200 + 0.587 x 100 + 0.114 x 50) = 124.
    EXPECT_NEAR(pixel[0], 124, 2);
    // A single grey value fills the three channels, so they match exactly even though the value
    // itself may be off by the loss.
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[1], pixel[2]);
}

TEST(JpegCodec, AStreamCutShortDecodesWholeAfterOneWarning)
{
    CFrame source;
    MakeSmoothPicture(source);
    Bytes stream = EncodeFrame(source);
    // Cut a little after the start of the scan: the headers are whole.
    size_t scan = 0;
    // 0xFF 0xDA is the marker that starts the scan. If it is missing, the loop ends at the last
    // byte and the assertion below fails.
    while (scan + 1 < stream.size() && !(stream[scan] == 0xFF && stream[scan + 1] == 0xDA))
        ++scan;
    ASSERT_LT(scan + 40, stream.size());
    // Forty bytes from the marker cover the short scan header and leave a little coded data, so
    // decoding begins and then runs dry.
    stream.resize(scan + 40);
    CFileBuf file;
    AttachBytes(file, stream);
    ZmExpectMessageBox("JPEG Error", "Premature end of JPEG file");
    CFrame decoded;
    ASSERT_TRUE(ReadJpegFrame(decoded, file));
    EXPECT_EQ(decoded.GetWidth(), 64);
    EXPECT_EQ(decoded.GetHeight(), 48);
    // The missing data is reported once, however much of the picture it affects.
    EXPECT_EQ(ZmMessageBoxes().size(), 1u);
}

TEST(JpegCodec, NothingToReadFailsWithTheLibrarysMessage)
{
    CFileBuf file;
    AttachBytes(file, Bytes{});
    ZmExpectMessageBox("JPEG Error", "Empty input file");
    CFrame frame;
    EXPECT_FALSE(ReadJpegFrame(frame, file));
    // The failed read gives the frame no block of pixels.
    EXPECT_EQ(frame.GetPixels(), nullptr);
}

TEST(JpegCodec, DamagedStreamsFailWithoutTouchingTheFrame)
{
    CFrame source;
    MakeSmoothPicture(source);
    const Bytes good = EncodeFrame(source);
    CFrame frame;
    // The frame starts with a known depth and size, so the checks at the end can tell whether a
    // failed read changed it.
    MakeFrame16(frame, 2, 1, {1, 2});
    // Not a JPEG at all.
    {
        CFileBuf file;
        AttachBytes(file, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
        // 0x6e and 0x6f are the letters n and o, the first two bytes of the text.
        ZmExpectMessageBox("JPEG Error", "Not a JPEG file: starts with 0x6e 0x6f");
        EXPECT_FALSE(ReadJpegFrame(frame, file));
    }
    // A header that claims a picture far beyond the limit is refused before its pixels
    // are allocated: the frame (SOF0) size fields patched to 65000 x 65000.
    Bytes huge = good;
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            // After the two marker bytes come a two-byte length and one byte of precision, so
            // height is at offsets 5 and 6 and width at 7 and 8, high byte first: 0xFDE8 = 65000.
            // The loop bound keeps offset 8 inside the stream.
            huge[i + 5] = huge[i + 7] = 0xFD;
            huge[i + 6] = huge[i + 8] = 0xE8;
            break;
        }
    {
        CFileBuf file;
        AttachBytes(file, huge);
        EXPECT_FALSE(ReadJpegFrame(frame, file));
    }
    EXPECT_EQ(frame.GetFlags(), kFrameFormat16);
    EXPECT_EQ(frame.GetWidth(), 2);
}

TEST(JpegCodec, EncodingRefusesEmptyPictures)
{
    CFileBuf file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE);
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_FALSE(EncodeJpegToFile(file, pixel, 0, 1, true, 50));
    EXPECT_FALSE(EncodeJpegToFile(file, nullptr, 1, 1, true, 50));
    // Both calls are refused before the first byte goes out, so not even a header is written.
    EXPECT_EQ(memory->GetContentSize(), 0);
}

TEST(JpegCodec, AFileThatTakesTooFewBytesFailsTheWrite)
{
    CFrame source;
    // The products and exclusive-ors vary sharply between neighbours and compress badly, so the
    // stream is far longer than the 1000 bytes the file takes.
    MakeFrame32(source, 256, 256, [](int32_t x, int32_t y) { return CBgra{uint8_t(x ^ y), uint8_t(x * y), uint8_t(x), 255}; });
    CFileBuf file;
    file.Attach(new CShortMemoryFile(1000), FILE_WRITE);
    ZmExpectMessageBox("JPEG Error", "Output file write error --- out of disk space?");
    EXPECT_FALSE(WriteJpegFrame(source, file, 90));
}

} // namespace
