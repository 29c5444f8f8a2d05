#pragma once

// Pictures of the game's buffer as PNG files, for a person to look at the menu exactly
// as the game shows it; and PNG files read as an artist drew them, for zm-pack.

#include <cstdint>
#include <string>
#include <vector>

class CHostBuffer;

// Writes the whole buffer as an RGB PNG file, making the folders on the way; false
// with the reason in `error` when it cannot be written. A fast file is written in
// about a third of the time and is a little larger.
bool WriteBufferPng(const std::string& path, const CHostBuffer& buffer, std::string* error, bool fast = false);

// The largest picture read: as many pixels as the engine's TGA reader takes.
constexpr int64_t kMaxPngPixels = int64_t(8192) * 8192;

// Reads a PNG file of any colour type as rows of width x 4 bytes blue, green, red and
// alpha (not premultiplied), top row first; false with the reason in `error`.
bool ReadPngBgra(const std::string& path, int32_t* width, int32_t* height, std::vector<uint8_t>* bgra,
                 std::string* error);
