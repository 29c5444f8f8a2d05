#include "tests/support/PngWriter.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/FrameInterface.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// 0xRRGGBB of a raw pixel.
uint32_t RgbOf(const CFrameInterface& frame, int32_t x, int32_t y)
{
    const int32_t bytes = frame.GetBytesPerPixel();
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

std::string ZmWriteTestPicture(const std::string& name, const CFrameInterface& frame, int scale)
{
    if (!frame.GetPixels() || !frame.GetRowOffsets() || frame.GetBytesPerPixel() == 0 ||
        (frame.GetFlags() & kFrameEncodingMask) != 0 || frame.GetWidth() <= 0 || frame.GetHeight() <= 0 || scale < 1)
        return {};
    const std::filesystem::path folder = std::filesystem::path(ZM_TEST_PICTURE_DIR);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (folder / (name + ".png")).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return {};
    }
    const int32_t width = frame.GetWidth() * scale;
    const int32_t height = frame.GetHeight() * scale;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t rgb = RgbOf(frame, x / scale, y / scale);
            row[3 * x] = png_byte(rgb >> 16);
            row[3 * x + 1] = png_byte(rgb >> 8);
            row[3 * x + 2] = png_byte(rgb);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}
