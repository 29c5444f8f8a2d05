#pragma once

#include <cstdint>
#include <cstring>

// Run-length rows as the readers (drawers and pixel queries) walk them. The stream
// layout is described once, in graphics/images/RunLengthFormat.h. The readers also
// take zero-length packets, which cover nothing.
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
