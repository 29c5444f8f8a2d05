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

    // Deflates size bytes at the level and writes them as one block. False, with
    // nothing written, when compression fails; false when the file takes fewer bytes.
    static bool Write(CFileBuf& file, const void* data, uint32_t size, int level);
    // Reads one block into a new block from malloc() (free() it) and stores its size.
    // Null when the marker is not 1 (the byte stays consumed), when the file ends
    // inside the block, or when the stream is damaged or inflates to another size.
    static void* Read(CFileBuf& file, uint32_t* size);
};

// The zip format's CRC-32 (reflected polynomial 0xEDB88320, initial value and final
// complement 0xFFFFFFFF), over a buffer, or over pieces: start with Crc32Begin, feed
// each piece to Crc32Update and finish with Crc32End.
uint32_t Crc32(const void* data, uint32_t size);
uint32_t Crc32Begin();
uint32_t Crc32Update(uint32_t running, const void* data, uint32_t size);
uint32_t Crc32End(uint32_t running);
