#include "host/PngFile.h"

#include "host/HostBuffer.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

bool WriteBufferPng(const std::string& path, const CHostBuffer& buffer, std::string* error, bool fast)
{
    const size_t width = size_t(buffer.Width());
    std::vector<uint32_t> rgb(width * size_t(buffer.Height()));
    buffer.CopyRgb({0, 0, buffer.Width(), buffer.Height()}, rgb.data(), buffer.Width());
    std::vector<uint8_t> bytes(rgb.size() * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        bytes[3 * i] = uint8_t(rgb[i] >> 16);
        bytes[3 * i + 1] = uint8_t(rgb[i] >> 8);
        bytes[3 * i + 2] = uint8_t(rgb[i]);
    }

    std::error_code made;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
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

bool ReadPngBgra(const std::string& path, int32_t* width, int32_t* height, std::vector<uint8_t>* bgra,
                 std::string* error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = image.message[0] ? image.message : "not a PNG file";
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || int64_t(image.width) * int64_t(image.height) > kMaxPngPixels) {
        *error = "the picture is empty or larger than 8192 x 8192 pixels";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    bgra->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, bgra->data(), 0, nullptr)) {
        *error = image.message[0] ? image.message : "the PNG file does not read";
        png_image_free(&image);
        return false;
    }
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    png_image_free(&image);
    return true;
}
