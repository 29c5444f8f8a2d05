#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CColorTable;
class CFrame;

// Truevision TGA images: the reader of true-colour files (24 or 32 bits, uncompressed
// or run-length compressed) and the writer of run-length compressed files (8-bit
// frames colour-mapped, 24- and 32-bit frames true-colour), bottom row first.
//
// Layout: an 18-byte header (little-endian): ID length (1), colour-map type (1), image
// type (1: 2 true-colour, 9 colour-mapped run-length, 10 true-colour run-length),
// first colour-map entry (2), colour-map length (2), colour-map entry size in bits
// (1), x and y origin (2 + 2), width and height (2 + 2), pixel depth in bits (1),
// image descriptor (1; bit 5 set: rows stored top first). Then the ID, the colour
// map, and rows of width pixels of bytes B, G, R (and A). A run-length row is made of
// packets: a header h of count (h & 0x7f) + 1, followed by one pixel standing for
// them all when bit 7 is set, else by that many pixels; packets never cross a row.
//
// Reading checks the header against the bytes the file holds before it allocates,
// and never reads past the data: a file cut short is refused. A packet that runs past
// its row is the loader's corrupt-file report. Colour-mapped files are not read (the
// reader takes true-colour images only, so type 9 is refused too).

// The largest image read: 8192 x 8192 pixels, 256 MiB at 32 bits.
constexpr int64_t kMaxTgaPixels = int64_t(8192) * 8192;
// The largest file read by LoadTga.
constexpr int64_t kMaxTgaFileBytes = int64_t(1) << 28;

// What a header says, for files the reader takes.
struct CTgaHeader
{
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;         // 24 or 32
    bool m_Compressed = false;   // image type 10
    bool m_TopFirst = false;     // descriptor bit 5
    size_t m_DataOffset = 0;     // the first pixel row: after the header and the ID
};

// False for a header of another kind, a size of 0 or above the limit, or a file whose
// header and ID do not fit in `size` bytes.
bool ParseTgaHeader(const uint8_t* data, size_t size, CTgaHeader& header);

// 24, 32, or 0 when the file is missing or its header is not one the reader takes.
int32_t GetTgaDepth(const char* fileName);
// The header is taken and the image is run-length compressed.
bool IsTgaCompressed(const char* fileName);

enum class ETgaRead
{
    kRead,
    kRefused,     // header not taken, data cut short, frame depth not 8/16/24/32
    kCorruptRow,  // a run-length packet runs past the end of its row
};

// Decodes a file in memory into the frame, which becomes raw pixels of the image's
// size at `depth` (8: index 0 for black, else the nearest of entries 1-255 of the
// lookup table, the default palette without one; 16: RGB565; 24: the colour bytes;
// 32: the four bytes, or from a 24-bit file alpha 255 but 0 for black). On
// kCorruptRow, corruptRow is the frame row of the damaged packet. The frame is
// empty unless the result is kRead.
ETgaRead DecodeTga(CFrame& frame, const uint8_t* data, size_t size, CColorTable* lookup, int32_t depth,
                   int32_t& corruptRow);
// DecodeTga with its corrupt-file report ("FATAL ERROR", process end): the image's
// width, or 0 when the file is refused.
int32_t ReadTgaImage(CFrame& frame, const uint8_t* data, size_t size, const char* fileName, CColorTable* lookup,
                     int32_t depth);

// The compressed file of a frame of 8, 24 or 32 bits; an encoded frame is first drawn
// into a raw frame of its size and depth with the Normal type. False (bytes empty)
// for a frame without pixels or of another depth.
bool EncodeTga(const CFrame& frame, std::vector<uint8_t>& bytes);
// Writes EncodeTga's bytes (open flags | create | write); the file is replaced only
// when it was written whole, and left as it was otherwise.
bool WriteTga(const CFrame& frame, const char* fileName, uint32_t openFlags);
// WriteTga, a 16-bit frame through a 24-bit copy.
bool SaveTga(const CFrame& frame, const char* fileName, uint32_t openFlags);
