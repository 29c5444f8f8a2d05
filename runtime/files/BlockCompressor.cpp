#include "runtime/files/BlockCompressor.h"

#include "runtime/files/FileBuf.h"
#include "runtime/files/LittleEndian.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

// Deflate cannot expand data by more than this factor, so a block claiming more is
// damaged; 1032:1 is zlib's own limit for its streams.
constexpr uint64_t kMaxInflateRatio = 1032;


} // namespace

bool CBlockCompressor::Write(CFileBuf& file, const void* data, uint32_t size, int level)
{
    if ((!data && size != 0) || size > kMaxInflatedSize)
        return false;
    // The engine's scratch size, (n x 101) / 100 + 12, never below zlib's own bound.
    uLongf bound = uLongf((uint64_t(size) * 101) / 100 + 12);
    if (bound < compressBound(size))
        bound = compressBound(size);
    if (bound > uLongf(INT32_MAX) - 9)
        return false;
    auto* scratch = static_cast<uint8_t*>(std::malloc(size_t(bound) + 9));
    if (!scratch)
        return false;
    static const Bytef kNothing = 0;
    uLongf compressed = bound;
    const int result = compress2(scratch + 9, &compressed, data ? static_cast<const Bytef*>(data) : &kNothing, size, level);
    if (result < Z_OK || compressed == 0) {
        std::free(scratch);
        return false;
    }
    scratch[0] = 1;
    PutLittle32(scratch + 1, uint32_t(compressed));
    PutLittle32(scratch + 5, size);
    const int32_t total = int32_t(compressed + 9);
    const bool ok = file.Write(scratch, total) == total;
    std::free(scratch);
    return ok;
}

void* CBlockCompressor::Read(CFileBuf& file, uint32_t* size)
{
    uint8_t marker = 0;
    if (file.Read(&marker, 1) != 1 || marker != 1)
        return nullptr;
    uint8_t header[8];
    if (file.Read(header, 8) != 8)
        return nullptr;
    const uint64_t compressed = GetLittle32(header);
    const uint64_t inflated = GetLittle32(header + 4);
    const int64_t left = int64_t(file.GetSize()) - file.Tell();
    // Every size in 64 bits, checked before anything is allocated.
    if (compressed == 0 || int64_t(compressed) > left || compressed > compressBound(kMaxInflatedSize) ||
        inflated > kMaxInflatedSize || inflated > compressed * kMaxInflateRatio)
        return nullptr;
    auto* source = static_cast<uint8_t*>(std::malloc(size_t(compressed)));
    if (!source)
        return nullptr;
    if (file.Read(source, int32_t(compressed)) != int32_t(compressed)) {
        std::free(source);
        return nullptr;
    }
    // One byte more than needed, so a block of 0 bytes is still a block.
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(inflated) + 1));
    if (!out) {
        std::free(source);
        return nullptr;
    }
    uLongf outSize = inflated;
    const int result = uncompress(out, &outSize, source, compressed);
    std::free(source);
    if (result != Z_OK || outSize != inflated) {
        std::free(out);
        return nullptr;
    }
    if (size)
        *size = uint32_t(inflated);
    return out;
}

uint32_t Crc32(const void* data, uint32_t size) { return Crc32End(Crc32Update(Crc32Begin(), data, size)); }

// zlib's crc32 keeps the complement inside, so the running value is the finished CRC
// of the bytes so far.
uint32_t Crc32Begin() { return uint32_t(crc32(0L, Z_NULL, 0)); }

uint32_t Crc32Update(uint32_t running, const void* data, uint32_t size)
{
    if (!data || size == 0)
        return running;
    return uint32_t(crc32(running, static_cast<const Bytef*>(data), size));
}

uint32_t Crc32End(uint32_t running) { return running; }
