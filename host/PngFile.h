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

// A PNG file starts with its signature and its header chunk, which gives the width and
// height: this many bytes.
constexpr size_t kPngHeaderBytes = 24;

// Whether the bytes start with a PNG file's signature.
bool HasPngSignature(const std::string& start);
// The width and height of a PNG file from its first kPngHeaderBytes bytes; false when
// they are fewer or not a signature followed by the header chunk.
bool ReadPngSize(const std::string& start, int64_t* width, int64_t* height);

// Decodes a PNG file held in memory, of any colour type, as rows of width x 4 bytes
// blue, green, red and alpha (not premultiplied), top row first. A picture of more
// than maxPixels pixels is refused before it is decoded. False with the reason in
// `error`; a file that ends before its last chunk is "cut short".
bool DecodePngBgra(const std::string& file, int64_t maxPixels, int32_t* width, int32_t* height,
                   std::vector<uint8_t>* bgra, std::string* error);
