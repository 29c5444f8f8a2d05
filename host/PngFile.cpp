/*
 * Turns a CHostBuffer into an RGB PNG file and PNG bytes in memory into BGRA rows, both through
 * libpng's simplified png_image interface. Telling a PNG file and reading its size need only the
 * leading bytes, which are parsed here without libpng. The decoder walks the chunks itself only
 * after libpng has failed, to tell a truncated file from a damaged one.
 */
#include "host/PngFile.h"

#include "host/HostBuffer.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG stores its numbers high byte first. Each byte is widened before its shift, as a top byte of
// 0x80 or more would not fit a signed int.
uint32_t GetBig32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Whether the file ends before its last chunk: a chunk is a 4-byte length, a 4-byte
// type, its data and a 4-byte CRC, and the chunk "IEND" ends the file.
bool IsCutShort(const std::string& file)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    size_t at = sizeof kPngSignature;
    while (at + 8 <= file.size()) {
        // The 12 bytes are the length, type and CRC around the data: a 13-byte header chunk at 8
        // ends at 33. The sum is 64 bits wide so that a huge length cannot wrap.
        const uint64_t end = uint64_t(at) + 12 + GetBig32(bytes + at);
        if (end > file.size())
            return true;
        // Tested after the end, so an IEND chunk that lacks part of its CRC still counts as cut
        // short.
        if (file.compare(at + 4, 4, "IEND") == 0)
            return false;
        at = size_t(end);
    }
    return true;
}

} // namespace

bool WriteBufferPng(const std::string& path, const CHostBuffer& buffer, std::string* error, bool fast)
{
    const size_t width = size_t(buffer.Width());
    std::vector<uint32_t> rgb(width * size_t(buffer.Height()));
    buffer.CopyRgb({0, 0, buffer.Width(), buffer.Height()}, rgb.data(), buffer.Width());
    std::vector<uint8_t> bytes(rgb.size() * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        // A pixel 0x1C2C3C becomes the bytes 1C, 2C, 3C; bits above the low 24 are dropped.
        bytes[3 * i] = uint8_t(rgb[i] >> 16);
        bytes[3 * i + 1] = uint8_t(rgb[i] >> 8);
        bytes[3 * i + 2] = uint8_t(rgb[i]);
    }

    std::error_code made;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent to make. An error in `made` is not looked at: the write below
    // then fails and gives the reason.
    if (!folder.empty())
        std::filesystem::create_directories(folder, made);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(buffer.Width());
    image.height = png_uint_32(buffer.Height());
    image.format = PNG_FORMAT_RGB;
    if (fast)
        image.flags |= PNG_IMAGE_FLAG_FAST;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    if (!written)
        *error = image.message[0] ? image.message : "cannot write the file";
    png_image_free(&image);
    return written;
}

bool HasPngSignature(const std::string& start)
{
    return start.size() >= sizeof kPngSignature && std::memcmp(start.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool ReadPngSize(const std::string& start, int64_t* width, int64_t* height)
{
    // The length test comes first, as it keeps the reads up to byte 23 in range. The type stands
    // at 12, after the 8-byte signature and the chunk's length.
    if (start.size() < kPngHeaderBytes || !HasPngSignature(start) || start.compare(12, 4, "IHDR") != 0)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(start.data());
    *width = GetBig32(bytes + 16);
    *height = GetBig32(bytes + 20);
    return true;
}

bool DecodePngBgra(const std::string& file, int64_t maxPixels, int32_t* width, int32_t* height,
                   std::vector<uint8_t>* bgra, std::string* error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    bool decoded = png_image_begin_read_from_memory(&image, file.data(), file.size()) != 0;
    // Multiplied in 64 bits: 65536 x 65536 would be 0 in 32 bits and pass the limit.
    if (decoded && (image.width == 0 || image.height == 0 || int64_t(image.width) * image.height > maxPixels)) {
        *error = "the picture is empty or has more than " + std::to_string(maxPixels) + " pixels";
        png_image_free(&image);
        return false;
    }
    if (decoded) {
        // Set between the two libpng calls: PNG_IMAGE_SIZE depends on the format, and the second
        // call converts to it.
        image.format = PNG_FORMAT_BGRA;
        bgra->assign(PNG_IMAGE_SIZE(image), 0);
        decoded = png_image_finish_read(&image, nullptr, bgra->data(), 0, nullptr) != 0;
    }
    if (!decoded) {
        if (IsCutShort(file))
            *error = "the PNG file is cut short";
        else
            *error = std::string("a damaged PNG file (") + (image.message[0] ? image.message : "it does not read") + ")";
        png_image_free(&image);
        return false;
    }
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    png_image_free(&image);
    return true;
}
