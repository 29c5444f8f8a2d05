#pragma once

#include <cstdint>

class CFrame;

// The run-length form of a frame plane, stored byte for byte in the frame caches and
// read by the drawers.
//
// A stream starts with its total length in bytes (unsigned 32-bit, little-endian,
// these four bytes included); the packets of row 0, row 1, ... follow without
// anything between rows, so row 0 starts at offset 4. The plane's row table holds
// the byte offset of each row's first packet. A packet is one control byte c and its
// pixel data:
//
//   c & 0x80        skip:    c & 0x7F transparent pixels (1-127), no data
//   c & 0xC0 = 0x40 literal: c & 0x3F pixels (1-63), each pixel follows
//   c & 0xC0 = 0x00 fill:    c & 0x3F pixels (1-63) of one value, which follows once
//
// The packets of a row cover exactly its width and never cross its end. A pixel has
// the size of the frame's pixel format (1 to 4 bytes; 16-bit values little-endian).
//
// Five-plane frames (flag 0x2) hold every plane in packets, one plane per alpha band.
// Alpha-layer frames (flag 0x4) hold the opaque pixels in plane 0 and the translucent
// ones in plane 1, with their alpha in plane 2 in step with plane 1's packets. Below
// 32 bits plane 2 is the bare alpha stream: the length, then per row one alpha byte
// per literal pixel and one per fill of plane 1, no control bytes, its row table
// giving each row's first alpha byte. At 32 bits (before conversion) plane 2 is a
// packet stream of the same structure as plane 1.

constexpr uint8_t kRleSkip = 0x80;
constexpr uint8_t kRleSkipCountMask = 0x7F;
constexpr uint8_t kRleLiteral = 0x40;
constexpr uint8_t kRlePacketCountMask = 0x3F;
constexpr uint32_t kRleMaxSkip = 127;
constexpr uint32_t kRleMaxPacket = 63;
constexpr uint32_t kRleStreamStart = 4;

// The length a stream carries in its first four bytes.
uint32_t GetRleStreamLength(const uint8_t* stream);

// True when the packet plane of `size` bytes is sound for a frame of that size and
// pixel size: its stored length is `size`, row 0 starts at 4, every row starts where
// the one before ended, no packet is empty, runs past the stream or crosses the row's
// end, and the last row ends at the stream's end.
bool IsValidRlePlane(const uint8_t* stream, uint32_t size, const int32_t* rows, int32_t width, int32_t height,
                     int32_t pixelBytes);
// The colour plane as above, and the bare alpha plane of `size` bytes that goes with
// it: each of its rows holds exactly the alpha bytes the colour plane's row needs.
bool IsValidRleAlphaPlane(const uint8_t* alpha, uint32_t size, const int32_t* alphaRows, const uint8_t* colors,
                          const int32_t* colorRows, int32_t width, int32_t height, int32_t pixelBytes);
// Every present plane of a run-length frame checked as above, against its encoding.
bool IsValidRunLengthFrame(const CFrame& frame);
