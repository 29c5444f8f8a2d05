#pragma once

#include <cstdint>

class CFileBuf;

// The engine's compressed block: a nine-byte header and one zlib stream.
//
//   offset 0, 1 byte:  marker, always 1
//   offset 1, 4 bytes: compressed size c, the bytes that follow the header
//   offset 5, 4 bytes: uncompressed size n
//   offset 9, c bytes: the data as one zlib stream (RFC 1950)
//
// Integers are little-endian.
class CBlockCompressor
{
public:
    static constexpr int kLevelMemoryFile = 6;
    static constexpr int kLevelMaster = 9;
    // The most bytes a block may inflate to. The largest blocks the product writes
    // are the planes of a full-screen 1024 x 768 image at 32 bits (3 MB) and memory
    // files of a few MB; 64 MB leaves room for twenty such frames in one block while
    // a damaged or hostile size can no longer make a read allocate gigabytes.
    static constexpr uint32_t kMaxInflatedSize = 64u << 20;

    // Deflates size bytes at the level and writes them as one block. False, with
    // nothing written, when compression fails or size exceeds kMaxInflatedSize (such
    // a block could not be read back); false when the file takes fewer bytes.
    static bool Write(CFileBuf& file, const void* data, uint32_t size, int level);
    // Reads one block into a new block from malloc() (free() it) and stores its size,
    // at most kMaxInflatedSize. Null when the marker is not 1 (the byte stays
    // consumed), when the file ends inside the block, when a size is out of bounds,
    // or when the stream is damaged or inflates to another size.
    static void* Read(CFileBuf& file, uint32_t* size);
};

// Sizes read back are handed on as signed 32-bit stream sizes.
static_assert(CBlockCompressor::kMaxInflatedSize <= uint32_t(INT32_MAX));

// The zip format's CRC-32 (reflected polynomial 0xEDB88320, initial value and final
// complement 0xFFFFFFFF), over a buffer, or over pieces: start with Crc32Begin, feed
// each piece to Crc32Update and finish with Crc32End.
uint32_t Crc32(const void* data, uint32_t size);
uint32_t Crc32Begin();
uint32_t Crc32Update(uint32_t running, const void* data, uint32_t size);
uint32_t Crc32End(uint32_t running);
