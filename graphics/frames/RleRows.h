#pragma once

#include <cstdint>
#include <cstring>

// Run-length rows as the readers (drawers and pixel queries) walk them.
//
// A plane's stream starts with its total length in bytes, an unsigned 32-bit
// little-endian value that counts these four bytes too; the packets of row 0, row 1
// and so on follow with nothing between rows. The plane's row-offset table gives, for
// each row, the byte offset of its first packet from the start of the stream (row 0
// at offset 4). A packet is a control byte c and its data:
//   c & 0x80 set: a skip of c & 0x7f transparent pixels, no data;
//   else n = c & 0x3f pixels; c & 0x40 set: a literal, n pixels follow;
//   else a fill: one pixel follows and stands for all n.
// Pixels are 1, 2 or 3 bytes by the frame's depth (a palette index, RGB565
// little-endian, bytes blue, green, red). The packets of a row cover exactly the
// frame's width; zero-length packets may occur and cover nothing.
//
// The alpha stream of a two-layer frame (plane 2) has the same length header and its
// own row table; for the packets of plane 1's row, in order, it holds one alpha byte
// per literal pixel and one per fill packet, nothing for skips.
//
// Streams are validated when they are loaded; the readers still never read past the
// row they walk: a row ends at the next row's offset (the stream's end for the last
// row) or at the stream's end, whichever comes first.

constexpr uint8_t kRleSkipFlag = 0x80;
constexpr uint8_t kRleSkipCountMask = 0x7f;
constexpr uint8_t kRleLiteralFlag = 0x40;
constexpr uint8_t kRleCountMask = 0x3f;
constexpr uint32_t kRleStreamHeaderBytes = 4;

// The length a stream carries in its first four bytes.
inline uint32_t RleStreamLength(const uint8_t* stream)
{
    uint32_t length;
    std::memcpy(&length, stream, sizeof length);
    return length;
}

// The bytes of one row of a plane: [m_pBegin, m_pEnd), empty when the row table
// points outside the stream.
struct CRleRowBytes
{
    const uint8_t* m_pBegin;
    const uint8_t* m_pEnd;
};

inline CRleRowBytes RleRowBytes(const uint8_t* stream, const int32_t* rows, int32_t y, int32_t height)
{
    const uint32_t length = RleStreamLength(stream);
    const uint32_t begin = uint32_t(rows[y]);
    uint32_t end = y + 1 < height ? uint32_t(rows[y + 1]) : length;
    if (end > length)
        end = length;
    if (begin < kRleStreamHeaderBytes || begin >= end)
        return {stream, stream};
    return {stream + begin, stream + end};
}
