#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFrameInterface;

// Pictures of what the tests draw, as PNG files for people to look at. They go below
// the build folder in "test-pictures", made when missing.

// Writes rows of width x 4 bytes red, green, blue, alpha (top row first) as a PNG file,
// making the folders on the way. False when it cannot be written.
bool ZmWritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// Writes a raw frame of any depth (8-bit frames through the display palette, 16-bit
// frames through the channel expansion, the alpha of 32-bit frames dropped) as
// test-pictures/<name>.png, each pixel enlarged to a square of `scale` pixels. The
// path written is returned; empty when the frame has no raw pixels or the file
// cannot be written.
std::string ZmWriteTestPicture(const std::string& name, const CFrameInterface& frame, int scale = 1);

#ifdef ZM_BINARY_DIR
// The path of a picture below the build folder: <build>/test-pictures/<name>.png.
inline std::string ZmPicturePath(const std::string& name)
{
    return std::string(ZM_BINARY_DIR) + "/test-pictures/" + name + ".png";
}
#endif
