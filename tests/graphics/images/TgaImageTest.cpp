/*
 * Checks TGA reading and writing from both ends: hand-built headers and packets go into the
 * decoder, and frames go through the encoder to be compared byte for byte or read back. Decode
 * runs DecodeTga on a byte vector, and PixelOf and SetPixelOf reach single pixels through a
 * frame's row offsets. Later tests work on files in a temporary folder, where loading a file may
 * itself rewrite it. The last two use ImageMagick's convert as the other side of the exchange and
 * are skipped when it is not installed.
 */
#include "graphics/images/TgaImage.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/LoadFilter.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/graphics/RleFixtures.h"
#include "tests/support/PngWriter.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using CBytes = std::vector<uint8_t>;

// A TGA header: type, width, height, depth, descriptor.
CBytes Header(uint8_t type, int32_t width, int32_t height, uint8_t depth, uint8_t descriptor = 0)
{
    // Fields not set below stay zero, which means no id bytes, no colour map and an image origin
    // of 0, 0. Width and height are stored low byte first, so a width of 300 becomes 0x2c, 0x01.
    CBytes bytes(18, 0);
    bytes[2] = type;
    bytes[12] = uint8_t(width), bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height), bytes[15] = uint8_t(height >> 8);
    bytes[16] = depth;
    bytes[17] = descriptor;
    return bytes;
}

// Takes the left side by value, so a chain such as header + id + pixels appends to its own copy
// and leaves the named operands as they were.
CBytes operator+(CBytes a, const CBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void WriteBytes(const std::string& path, const CBytes& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller reads it back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

CBytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
    // empty vector, not an error.
    return CBytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t PixelOf(const CFrame& frame, int32_t x, int32_t y)
{
    const int32_t bytes = frame.GetBytesPerPixel();
    // Row offsets count pixels, so the offset and x are added first and then scaled to bytes:
    // offset 5 and x 2 at 3 bytes per pixel start at byte 21.
    return LoadPixelOf(frame.GetPixels() + (size_t(frame.GetRowOffsets()[y]) + size_t(x)) * size_t(bytes), bytes);
}

void SetPixelOf(CFrame& frame, int32_t x, int32_t y, uint32_t value)
{
    const int32_t bytes = frame.GetBytesPerPixel();
    StorePixelOf(frame.GetPixels() + (size_t(frame.GetRowOffsets()[y]) + size_t(x)) * size_t(bytes), value, bytes);
}

// Decodes without a colour table, which is why the 8-bit check calls DecodeTga itself. The corrupt
// row starts at -1 and is handed out when the caller passes a place for it.
ETgaRead Decode(CFrame& frame, const CBytes& bytes, int32_t depth, int32_t* row = nullptr)
{
    int32_t corrupt = -1;
    const ETgaRead result = DecodeTga(frame, bytes.data(), bytes.size(), nullptr, depth, corrupt);
    if (row)
        *row = corrupt;
    return result;
}

TEST(TgaImage, TheWriterPacksRunsAndRawStretchesAsTheRowsAllow)
{
    const struct
    {
        const char* m_What;
        int32_t m_Depth;
        std::vector<uint32_t> m_Row;
        // Exact bytes expected after the header and colour map. A packet byte holds its pixel
        // count less one, with the top bit set for a run: 0x84 is a run of 5, 0x01 announces two
        // raw pixels. Another split that decodes to the same row would still fail here.
        CBytes m_Packets;
    } cases[] = {
        {"five equal 32-bit pixels are one run", 32, {7, 7, 7, 7, 7}, {0x84, 7, 0, 0, 0}},
        {"A, B, C are raw packets of 2 and 1", 32, {1, 2, 3}, {0x01, 1, 0, 0, 0, 2, 0, 0, 0, 0x00, 3, 0, 0, 0}},
        {"a raw stretch ends before a run", 24, {1, 2, 2, 2}, {0x00, 1, 0, 0, 0x82, 2, 0, 0}},
        {"a row ending in a run", 24, {5, 6, 6}, {0x00, 5, 0, 0, 0x81, 6, 0, 0}},
        {"8-bit pairs stay raw", 8, {4, 4, 9}, {0x01, 4, 4, 0x00, 9}},
        {"8-bit runs of three", 8, {4, 4, 4, 9}, {0x82, 4, 0x00, 9}},
    };
    for (const auto& c : cases) {
        CFrame frame;
        frame.Create(int32_t(c.m_Row.size()), 1, c.m_Depth);
        for (size_t x = 0; x < c.m_Row.size(); ++x)
            SetPixelOf(frame, int32_t(x), 0, c.m_Row[x]);
        CBytes bytes;
        ASSERT_TRUE(EncodeTga(frame, bytes)) << c.m_What;
        // The colour map of an 8-bit file, 256 entries of 3 bytes, lies between the 18-byte header
        // and the packets.
        const size_t map = c.m_Depth == 8 ? 768 : 0;
        EXPECT_EQ(CBytes(bytes.begin() + 18 + ptrdiff_t(map), bytes.end()), c.m_Packets) << c.m_What;
        // Byte 1 says whether there is a colour map; byte 2 is 9 for run-length indices and 10 for
        // run-length true colour. A descriptor of 0 in byte 17 means the bottom row is stored
        // first.
        EXPECT_EQ(bytes[1], c.m_Depth == 8 ? 1 : 0);
        EXPECT_EQ(bytes[2], c.m_Depth == 8 ? 9 : 10);
        EXPECT_EQ(bytes[16], c.m_Depth);
        EXPECT_EQ(bytes[17], 0);
    }
    // Runs stop at 128 pixels.
    CFrame wide;
    wide.Create(300, 1, 24);
    CBytes bytes;
    ASSERT_TRUE(EncodeTga(wide, bytes));
    // 300 pixels split into 128 + 128 + 44, so the packet bytes are 0xff, 0xff and 0x80 | 43 =
    // 0xab. No pixel was set above, so the zeros also depend on Create clearing the frame.
    EXPECT_EQ(CBytes(bytes.begin() + 18, bytes.end()),
              (CBytes{0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xab, 0, 0, 0}));
}

TEST(TgaImage, RowsAreStoredBottomFirstUnlessTheDescriptorSaysOtherwise)
{
    const CBytes rows = {1, 2, 3, 4, 5, 6};  // two rows of one pixel: B, G, R
    CFrame frame;
    ASSERT_EQ(Decode(frame, Header(2, 1, 2, 24) + rows, 24), ETgaRead::kRead);
    // With descriptor 0 the second stored pixel, bytes 4, 5, 6, is the top row; read as B, G, R it
    // makes 0x060504.
    EXPECT_EQ(PixelOf(frame, 0, 0), 0x060504u);
    EXPECT_EQ(PixelOf(frame, 0, 1), 0x030201u);
    // Bit 0x20 declares the first stored row to be the top one, so the same bytes now land the
    // other way up.
    ASSERT_EQ(Decode(frame, Header(2, 1, 2, 24, 0x20) + rows, 24), ETgaRead::kRead);
    EXPECT_EQ(PixelOf(frame, 0, 0), 0x030201u);
}

TEST_F(CImageTest, PixelsAreStoredByTheFramesDepth)
{
    const CBytes black = {0, 0, 0}, blue1 = {1, 0, 0};
    CFrame frame;
    ASSERT_EQ(Decode(frame, Header(2, 2, 1, 24) + black + blue1, 32), ETgaRead::kRead);
    // Widening 24 bits to 32 leaves pure black fully transparent, while a blue of just 1 gets
    // alpha 255.
    EXPECT_EQ(PixelOf(frame, 0, 0), 0x00000000u);
    EXPECT_EQ(PixelOf(frame, 1, 0), 0xff000001u);
    ASSERT_EQ(Decode(frame, Header(2, 1, 1, 32) + CBytes{1, 2, 3, 4}, 32), ETgaRead::kRead);
    // A 32-bit file brings its own alpha, here 4. It stays in the top byte at 32 bits and is
    // dropped in the 24-bit case below.
    EXPECT_EQ(PixelOf(frame, 0, 0), 0x04030201u);
    ASSERT_EQ(Decode(frame, Header(2, 1, 1, 32) + CBytes{10, 20, 30, 4}, 24), ETgaRead::kRead);
    EXPECT_EQ(PixelOf(frame, 0, 0), 0x1e140au);
    ASSERT_EQ(Decode(frame, Header(2, 1, 1, 24) + CBytes{10, 20, 30}, 16), ETgaRead::kRead);
    // The file stores blue, green, red as 10, 20, 30, while Rgb565Index is given red first.
    EXPECT_EQ(PixelOf(frame, 0, 0), Rgb565Index(30, 20, 10));
    // 8 bits: black is index 0, other colours the nearest of entries 1 to 255.
    CColorTable palette;
    FillGreyPalette(palette);
    int32_t corrupt = 0;
    const CBytes file = Header(2, 3, 1, 24) + CBytes{0, 0, 0, 1, 1, 1, 200, 200, 200};
    // Calls DecodeTga directly because an 8-bit frame needs a palette to match colours against,
    // and Decode passes none.
    ASSERT_EQ(DecodeTga(frame, file.data(), file.size(), &palette, 8, corrupt), ETgaRead::kRead);
    EXPECT_EQ(PixelOf(frame, 0, 0), 0u);
    EXPECT_EQ(PixelOf(frame, 1, 0), 1u);
    EXPECT_EQ(PixelOf(frame, 2, 0), 200u);
    // The file is well formed; it is the requested frame depth of 12 that is refused.
    EXPECT_EQ(Decode(frame, Header(2, 1, 1, 24) + CBytes{1, 2, 3}, 12), ETgaRead::kRefused);
}

TEST(TgaImage, HeadersOfOtherKindsAreRefused)
{
    const CBytes pixel = {1, 2, 3, 4};
    // The image type is still 2, plain true colour, so the colour map byte alone has to bring
    // about the refusal.
    CBytes mapped = Header(2, 1, 1, 24) + pixel;
    mapped[1] = 1;
    const struct
    {
        const char* m_What;
        // Apart from the last one, the files carry four bytes after the header, enough for one
        // 24-bit pixel, so the 1 x 1 cases cannot fail merely for want of data.
        CBytes m_File;
    } cases[] = {
        {"a colour map", mapped},
        {"colour-mapped run-length", Header(9, 1, 1, 24) + pixel},
        {"grey", Header(3, 1, 1, 24) + pixel},
        {"16 bits", Header(2, 1, 1, 16) + pixel},
        {"no width", Header(2, 0, 1, 24) + pixel},
        {"no height", Header(2, 1, 0, 24) + pixel},
        {"above the size limit", Header(2, 65535, 65535, 24) + pixel},
        {"shorter than a header", CBytes(17, 0)},
    };
    for (const auto& c : cases) {
        // A fresh frame for each case: null pixels afterwards show that the refusal came before
        // anything was allocated into it.
        CFrame frame;
        EXPECT_EQ(Decode(frame, c.m_File, 24), ETgaRead::kRefused) << c.m_What;
        EXPECT_EQ(frame.GetPixels(), nullptr) << c.m_What;
    }
}

TEST(TgaImage, FilesCutShortAreRefusedWithoutReadingPastThem)
{
    // Every prefix of an uncompressed and a compressed file, each in a block of its
    // own size, so a read past it is seen by the address checker.
    CFrame source;
    source.Create(5, 3, 32);
    // A fixed seed keeps the file the same from run to run. The first two pixels of a row are
    // equal and the other three random, so the encoder has material for both runs and raw packets.
    std::mt19937 random(4);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            SetPixelOf(source, x, y, x < 2 ? 0x11223344 : uint32_t(random()));
    CBytes compressed;
    ASSERT_TRUE(EncodeTga(source, compressed));
    CBytes id = Header(2, 5, 3, 32);
    // Byte 0 is the length of the id field. Three id bytes therefore stand between the header and
    // the 60 pixel bytes (5 x 3 x 4), and some of the cuts fall inside the id.
    id[0] = 3;
    const CBytes uncompressed = id + CBytes{9, 9, 9} + CBytes(60, 7);
    for (const CBytes* file : {static_cast<const CBytes*>(&compressed), &uncompressed}) {
        for (size_t length = 0; length < file->size(); ++length) {
            // At length 0 the vector is empty and its data pointer may be null, so the decoder has
            // to go by the size before it looks at a byte.
            CBytes cut(file->begin(), file->begin() + ptrdiff_t(length));
            cut.shrink_to_fit();
            CFrame frame;
            EXPECT_EQ(Decode(frame, cut, 32), ETgaRead::kRefused) << length;
        }
        // The whole file must read, or the refusals above could come from its content and not from
        // the cut.
        CFrame frame;
        EXPECT_EQ(Decode(frame, *file, 32), ETgaRead::kRead);
    }
}

TEST(TgaImage, APacketPastItsRowIsTheCorruptFileReport)
{
    // Two rows of 3: packets of exactly 3 read; 4 in the second stored row (frame
    // row 0) is the damage.
    const CBytes exact = Header(10, 3, 2, 24) + CBytes{0x82, 1, 2, 3} + CBytes{0x01, 4, 4, 4, 5, 5, 5, 0x00, 6, 6, 6};
    CFrame frame;
    EXPECT_EQ(Decode(frame, exact, 24), ETgaRead::kRead);
    // Rows are bottom-first here, so the run of 3 in the first stored row appears at y 1, and the
    // single raw pixel that ends the second row at x 2, y 0.
    EXPECT_EQ(PixelOf(frame, 2, 1), 0x030201u);
    EXPECT_EQ(PixelOf(frame, 2, 0), 0x060606u);
    // 0x83 is a run of 4 in a row that has room for 3.
    const CBytes over = Header(10, 3, 2, 24) + CBytes{0x82, 1, 2, 3} + CBytes{0x83, 4, 4, 4};
    int32_t row = -1;
    EXPECT_EQ(Decode(frame, over, 24, &row), ETgaRead::kCorruptRow);
    // The reported row is the frame's, counted from the top: the second stored row of two is row
    // 0, not 1.
    EXPECT_EQ(row, 0);
    // ReadTgaImage turns the corrupt row into a message box and ends the process with code 255.
    // EXPECT_EXIT runs the block in a child process, so the test program itself goes on.
    EXPECT_EXIT(
        {
            ZmExpectMessageBox("FATAL ERROR", "The TGA you loaded 'x.tga' is corrupt (line 0).");
            ReadTgaImage(frame, over.data(), over.size(), "x.tga", nullptr, 24);
        },
        ::testing::ExitedWithCode(255), ZmMessageBoxPattern("FATAL ERROR", "The TGA you loaded 'x.tga' is corrupt (line 0)."));
}

TEST_F(CImageTest, WrittenFramesReadBackTheSame)
{
    std::mt19937 random(8);
    for (int32_t depth : {24, 32}) {
        CFrame frame;
        frame.Create(131, 7, depth);
        // Rows alternate between nine grey pixels and nine random ones (x 0 to 8 grey, 9 to 17
        // random), so the encoder keeps switching between runs and raw packets. Both frames are
        // later read through PixelOf at the same depth, so the comparison covers just the bytes
        // that depth stores.
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 131; ++x)
                SetPixelOf(frame, x, y, (x / 9) % 2 ? uint32_t(random()) : 0xff808080u);
        CBytes bytes;
        ASSERT_TRUE(EncodeTga(frame, bytes));
        CFrame back;
        ASSERT_EQ(Decode(back, bytes, depth), ETgaRead::kRead);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 131; ++x)
                ASSERT_EQ(PixelOf(back, x, y), PixelOf(frame, x, y)) << depth << " " << x << "," << y;
    }
    // A two-layer frame is written as it draws; a 16-bit frame is saved at 24 bits.
    CTestTempFolder folder;
    CFrame layers;
    // One row of three 16-bit pixels: two of full red (0xf800) and one skipped. The last list, for
    // the other layer, is empty.
    MakeTwoLayerFrame(layers, 3, 1, 16, {{Fill(2, 0xf800), Skip(1)}}, {});
    const std::string path = folder.File("layers.tga");
    ASSERT_TRUE(SaveTga(layers, path.c_str(), 0));
    EXPECT_EQ(GetTgaDepth(path.c_str()), 24);
    EXPECT_TRUE(IsTgaCompressed(path.c_str()));
    CFrame back;
    CLoadFilter none;
    ASSERT_TRUE(back.LoadTga(path.c_str(), &none, nullptr, 0));
    // Five set bits of red widen to 255, and the skipped pixel comes out as black.
    EXPECT_EQ(PixelOf(back, 0, 0), 0xff0000u);
    EXPECT_EQ(PixelOf(back, 2, 0), 0u);
    // 8-bit frames are written colour-mapped, which the reader does not take.
    CFrame indices;
    indices.Create(2, 2, 8);
    ASSERT_TRUE(WriteTga(indices, folder.File("mapped.tga").c_str(), 0));
    // For a file the reader does not take, the depth query answers 0; the load then fails as well.
    EXPECT_EQ(GetTgaDepth(folder.File("mapped.tga").c_str()), 0);
    EXPECT_FALSE(back.LoadTga(folder.File("mapped.tga").c_str(), &none, nullptr, 0));
}

TEST_F(CImageTest, AFailedWriteLeavesTheFileAsItWas)
{
    CTestTempFolder folder;
    const std::string path = folder.WriteFile("keep.tga", "the old bytes");
    CFrame sixteen;
    sixteen.Create(2, 2, 16);
    // WriteTga does not convert, so it refuses 16 bits. SaveTga, used in the test before, is the
    // call that brings such frames to 24.
    EXPECT_FALSE(WriteTga(sixteen, path.c_str(), 0));
    CFrame empty;
    EXPECT_FALSE(WriteTga(empty, path.c_str(), 0));
    // The old bytes survive only if both refusals come before the target is truncated.
    const CBytes kept = ReadBytes(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the old bytes");
}

TEST_F(CImageTest, LoadingAnUncompressedFileRewritesItCompressed)
{
    CTestTempFolder folder;
    const std::string path = folder.File("plain.tga");
    CBytes pixels;
    // The first 16 pixels, two stored rows of 8, share the colour 50, 60, 70; the other two rows
    // change from pixel to pixel.
    for (int32_t i = 0; i < 8 * 4; ++i)
        pixels.insert(pixels.end(), {uint8_t(i < 16 ? 50 : i), uint8_t(i < 16 ? 60 : 2 * i), uint8_t(70)});
    WriteBytes(path, Header(2, 8, 4, 24) + pixels);
    // The file must start out uncompressed, or the check after the load would prove nothing.
    ASSERT_FALSE(IsTgaCompressed(path.c_str()));
    CFrame frame;
    CLoadFilter none;
    CColorTable palette;
    FillGreyPalette(palette);
    // This load has a side effect: it replaces the file at path as well as filling the frame.
    ASSERT_TRUE(frame.LoadTga(path.c_str(), &none, &palette, 0));
    EXPECT_TRUE(IsTgaCompressed(path.c_str()));
    // A flat row fits in one run of 4 bytes instead of 24, and a varying one takes 1 + 24 bytes
    // raw. That is 18 + 4 + 4 + 25 + 25 = 76 bytes against 114 before.
    EXPECT_LT(ReadBytes(path).size(), 18 + pixels.size());
    EXPECT_EQ(frame.GetBitDepth(), 24);
    // The first stored row is the bottom one, y 3. Its colour 50, 60, 70 is 0x32, 0x3c, 0x46 in B,
    // G, R order.
    EXPECT_EQ(PixelOf(frame, 0, 3), 0x463c32u);
    // A palette passed to the load is attached to the frame even though its pixels are 24-bit and
    // do not index it.
    ASSERT_NE(frame.GetPalette(), nullptr);
    // The rewritten file reads as the original did.
    CFrame again;
    ASSERT_TRUE(again.LoadTga(path.c_str(), &none, nullptr, 0));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(PixelOf(again, x, y), PixelOf(frame, x, y));
    EXPECT_FALSE(frame.LoadTga(folder.File("missing.tga").c_str(), &none, nullptr, 0));
}

// ImageMagick as the independent reader and writer of TGA files.
class TgaInterchange : public CImageTest
{
protected:
    void SetUp() override
    {
        CImageTest::SetUp();
        // The fixed path is tried before whatever the search path offers under the same name.
        for (const char* candidate : {"/usr/bin/convert", "convert"}) {
            const std::string command = std::string(candidate) + " -version 2>/dev/null";
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char line[256] = {};
                // Other programs are also called convert, so the first line of the version output
                // decides. When nothing was printed, fgets returns null and the candidate is
                // passed over.
                const bool real = std::fgets(line, sizeof line, pipe) && std::string(line).starts_with("Version: ImageMagick");
                pclose(pipe);
                if (real) {
                    m_Convert = candidate;
                    return;
                }
            }
        }
        // Reached when no candidate answered. A skip during SetUp keeps the test body from
        // running, so the bodies can rely on m_Convert being set.
        GTEST_SKIP() << "ImageMagick's convert is not installed (apt-get install imagemagick)";
    }
    bool Convert(const std::string& arguments) const
    {
        // Success is an exit status of 0. Error output is discarded, so a failing caller reports
        // its own case name instead.
        return std::system((m_Convert + " " + arguments + " 2>/dev/null").c_str()) == 0;
    }
    std::string m_Convert;
    CTestTempFolder m_Folder;
};

// A picture of B, G, R, A bytes with gradients, flat stretches and soft alpha.
CBytes Picture(int32_t width, int32_t height)
{
    CBytes bytes;
    // Within a row, the first ten pixels share blue, green and red, and the first five share alpha
    // 255 too: a run of ten at 24 bits, of five at 32. Further right, blue grows by 3 per column
    // and wraps past 255, so neighbours differ.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bytes.insert(bytes.end(), {uint8_t(x < 10 ? 40 : x * 3), uint8_t(y * 9), uint8_t(x < 10 ? 200 : x ^ y),
                                       uint8_t(x < 5 ? 255 : (x * 17 + y) & 255)});
    return bytes;
}

TEST_F(TgaInterchange, FilesWrittenByImageMagickReadBackToTheSamePixels)
{
    constexpr int32_t kWidth = 37, kHeight = 11;
    const CBytes bgra = Picture(kWidth, kHeight);
    CBytes rgba, rgb;
    // ImageMagick's raw formats put red first, so blue and red change places here.
    for (size_t i = 0; i < bgra.size(); i += 4) {
        rgba.insert(rgba.end(), {bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]});
        rgb.insert(rgb.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
    }
    WriteBytes(m_Folder.File("in.rgba"), rgba);
    WriteBytes(m_Folder.File("in.rgb"), rgb);
    // Raw pixel files have no header, so the size and the depth per channel must be given on the
    // command line ahead of the input.
    const std::string size = "-size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -depth 8 ";
    // ImageMagick keeps a TGA's rows in the order it stores them and its orientation
    // as a tag: top-first files are written as they are with the tag TopLeft,
    // bottom-first ones flipped with the tag BottomLeft.
    const std::string top = " -orient TopLeft", bottom = " -flip -orient BottomLeft";
    const std::string rgbIn = size + "rgb:" + m_Folder.File("in.rgb") + " -type TrueColor";
    const std::string rgbaIn = size + "rgba:" + m_Folder.File("in.rgba") + " -type TrueColorAlpha";
    const struct
    {
        const char* m_Name;
        std::string m_Arguments;
        int32_t m_Depth;
    } cases[] = {
        {"rgb-plain-top.tga", rgbIn + " -compress None" + top, 24},
        {"rgb-rle-bottom.tga", rgbIn + " -compress RLE" + bottom, 24},
        {"rgba-plain-bottom.tga", rgbaIn + " -compress None" + bottom, 32},
        {"rgba-rle-top.tga", rgbaIn + " -compress RLE" + top, 32},
    };
    for (const auto& c : cases) {
        const std::string path = m_Folder.File(c.m_Name);
        ASSERT_TRUE(Convert(c.m_Arguments + " " + path)) << c.m_Name;
        // Besides the depth, this checks that the header ImageMagick wrote is one the reader
        // accepts.
        ASSERT_EQ(GetTgaDepth(path.c_str()), c.m_Depth) << c.m_Name;
        const CBytes file = ReadBytes(path);
        CFrame frame;
        // 24-bit files are decoded to 32 bits as well, so one comparison serves the four cases.
        // Whichever row is stored first, the frame must come out top row first like the picture.
        ASSERT_EQ(Decode(frame, file, 32), ETgaRead::kRead) << c.m_Name;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
                uint32_t expected = uint32_t(bgra[i]) | uint32_t(bgra[i + 1]) << 8 | uint32_t(bgra[i + 2]) << 16;
                // A 24-bit file must give alpha 255 everywhere. That holds because the picture has
                // no black pixel, which would get 0: at 37 columns blue is 40 or between 30 and
                // 108.
                expected |= uint32_t(c.m_Depth == 32 ? bgra[i + 3] : 255) << 24;
                ASSERT_EQ(PixelOf(frame, x, y), expected) << c.m_Name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(TgaInterchange, FilesThisSystemWritesOpenInImageMagick)
{
    // From column 10 on, neighbouring pixels differ, so a row has a raw stretch of 290 pixels,
    // more than one packet of 128 can hold.
    constexpr int32_t kWidth = 300, kHeight = 9;
    const CBytes bgra = Picture(kWidth, kHeight);
    for (int32_t depth : {24, 32}) {
        CFrame frame;
        frame.Create(kWidth, kHeight, depth);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                SetPixelOf(frame, x, y, LoadPixelOf(bgra.data() + (size_t(y) * kWidth + size_t(x)) * 4, 4));
        const std::string path = m_Folder.File("ours" + std::to_string(depth) + ".tga");
        ASSERT_TRUE(WriteTga(frame, path.c_str(), 0));
        const std::string out = m_Folder.File("out" + std::to_string(depth) + ".rgba");
        // Bottom-first files are read in their stored order, tagged BottomLeft, and
        // turned the right way up by -auto-orient.
        ASSERT_TRUE(Convert(path + " -auto-orient -depth 8 rgba:" + out)) << depth;
        const CBytes rgba = ReadBytes(out);
        // Stops before the loop when the output is short or long, since the loop indexes the
        // source picture by the output's size: 300 x 9 x 4 = 10800 bytes.
        ASSERT_EQ(rgba.size(), size_t(kWidth) * kHeight * 4) << depth;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // A 24-bit file has no alpha to read, so ImageMagick puts out 255 for it.
            const uint8_t alpha = depth == 32 ? bgra[i + 3] : 255;
            ASSERT_EQ((CBytes{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]}),
                      (CBytes{bgra[i + 2], bgra[i + 1], bgra[i], alpha}))
                << depth << " pixel " << i / 4;
        }
    }
}

} // namespace
