#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pictures of what the tests draw, as PNG files for people to look at.

// Writes rows of width x 4 bytes red, green, blue, alpha (top row first) as a PNG file,
// making the folders on the way. False when it cannot be written.
bool ZmWritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

#ifdef ZM_BINARY_DIR
// The path of a picture below the build folder: <build>/test-pictures/<name>.png.
inline std::string ZmPicturePath(const std::string& name)
{
    return std::string(ZM_BINARY_DIR) + "/test-pictures/" + name + ".png";
}
#endif
