#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Whole-row conversions of the raw drawers that the host copy runs every frame,
// written for speed; each gives exactly its per-pixel function for every pixel.

// `bytes` bytes from source to destination, which do not overlap. Rows up to 256
// bytes (the small areas and partial cells of a dirty copy) are moved 16 bytes at a
// time inline, the last 16 again over what is copied: the library's call costs more
// than such a row. Rows of a few kilobytes are the size at which the library's copy
// changes method, and its string-move instruction is slower there than plain 16-byte
// moves on some processors; such rows (2 KB up to 64 KB) are moved 16 bytes at a time
// too, other rows and long blocks by the library.
void CopyMiddleRowBytes(uint8_t* destination, const uint8_t* source, size_t bytes);
inline void CopyRowBytes(uint8_t* destination, const uint8_t* source, size_t bytes)
{
    const auto move = [&](size_t at) {
        uint8_t chunk[16];
        std::memcpy(chunk, source + at, 16);
        std::memcpy(destination + at, chunk, 16);
    };
    if (bytes >= 16 && bytes <= 256) {
        size_t at = 0;
        for (; at + 16 <= bytes; at += 16)
            move(at);
        if (at < bytes)
            move(bytes - 16);
        return;
    }
    if (bytes < 2048 || bytes >= 65536)
        std::memcpy(destination, source, bytes);
    else
        CopyMiddleRowBytes(destination, source, bytes);
}

// RGB565 pixels to 32-bit pixels: Expand565 with alpha 255.
void Expand565RowTo32(uint8_t* destination, const uint8_t* source, uint32_t count);
// RGB565 pixels to 24-bit pixels: Expand565.
void Expand565RowTo24(uint8_t* destination, const uint8_t* source, uint32_t count);
// RGB565 pixels to palette indices: each pixel's entry of the 65,536-entry map, or 0
// for every pixel without a map.
void Map565RowTo8(uint8_t* destination, const uint8_t* source, uint32_t count, const uint8_t* map);
// 24-bit pixels to 32-bit pixels: the three bytes with alpha 255.
void Opaque24RowTo32(uint8_t* destination, const uint8_t* source, uint32_t count);
