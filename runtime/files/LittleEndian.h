#pragma once

#include <cstdint>

// Fixed-width little-endian fields inside byte streams (zip records, compressed-block
// headers, binary records), read and written byte by byte so no access is misaligned.

inline uint16_t GetLittle16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline uint32_t GetLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void PutLittle16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void PutLittle32(uint8_t* p, uint32_t v)
{
    PutLittle16(p, v);
    PutLittle16(p + 2, v >> 16);
}
