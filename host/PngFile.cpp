#include "host/PngFile.h"

#include "host/HostBuffer.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

bool WriteBufferPng(const std::string& path, const CHostBuffer& buffer, std::string* error)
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
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    if (!written)
        *error = image.message[0] ? image.message : "cannot write the file";
    png_image_free(&image);
    return written;
}
