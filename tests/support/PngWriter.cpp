/*
 * Turns a raw frame into RGBA bytes and hands them to libpng's simplified write interface. The
 * frame writer checks that the pixels can be read directly, converts each one to 0xRRGGBB
 * according to its depth, enlarges by repetition, and then passes the buffer to the general PNG
 * writer, which makes the folders and reports success.
 */
#include "tests/support/PngWriter.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/FrameInterface.h"

#include <png.h>

#include <cstring>
#include <filesystem>

namespace {

// 0xRRGGBB of a raw pixel.
uint32_t RgbOf(const CFrameInterface& frame, int32_t x, int32_t y)
{
    const int32_t bytes = frame.GetBytesPerPixel();
    // Row offsets count pixels, not bytes, so x is added before scaling by the pixel size.
    const uint8_t* p = frame.GetPixels() + (ptrdiff_t(frame.GetRowOffsets()[y]) + x) * bytes;
    const uint32_t value = LoadPixelOf(p, bytes);
    switch (bytes) {
    case 1: {
        uint8_t red, green, blue;
        g_DisplayPalette.GetPaletteEntry(int32_t(value), red, green, blue);
        return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    }
    case 2:
        return Expand565(value);
    default:
        return value & 0xffffff;
    }
}

} // namespace

bool ZmWritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    // The size is computed in size_t so that a large picture does not overflow int; a longer
    // buffer is accepted and its tail ignored.
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4)
        return false;
    std::error_code error;
    // The error is not examined here: if the folder is missing afterwards, the write below fails
    // and gives false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

std::string ZmWriteTestPicture(const std::string& name, const CFrameInterface& frame, int scale)
{
    // Encoded frames are refused because RgbOf finds a pixel by plain offset arithmetic.
    if (!frame.GetPixels() || !frame.GetRowOffsets() || frame.GetBytesPerPixel() == 0 ||
        (frame.GetFlags() & kFrameEncodingMask) != 0 || frame.GetWidth() <= 0 || frame.GetHeight() <= 0 || scale < 1)
        return {};
    const int32_t width = frame.GetWidth() * scale;
    const int32_t height = frame.GetHeight() * scale;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    uint8_t* out = rgba.data();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, out += 4) {
            // Integer division repeats source pixels: at scale 3, output columns 0 to 2 read
            // source column 0 and columns 3 to 5 read column 1.
            const uint32_t rgb = RgbOf(frame, x / scale, y / scale);
            out[0] = uint8_t(rgb >> 16);
            out[1] = uint8_t(rgb >> 8);
            out[2] = uint8_t(rgb);
            out[3] = 255;
        }
    }
    const std::string path = (std::filesystem::path(ZM_TEST_PICTURE_DIR) / (name + ".png")).string();
    return ZmWritePng(path, width, height, rgba) ? path : std::string();
}
