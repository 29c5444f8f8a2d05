#pragma once

#include <cstdint>

// Binary object records, little-endian:
//
//     offset 0   float32  tag 27.0 (bytes 00 00 D8 41)
//     offset 4   float32  the writer's class version
//     offset 8   ...      each declaration's binary form, in declaration order
//     after      ...      the class's custom data (WriteCustomBinary)
//
// A record is refused unless the tag is exactly 27.0 and the version equals the
// class's current version bit for bit; the caller then rebuilds what it read it from.
// CObject::WriteBinary and CObject::ReadBinary read and write them.

constexpr float kBinaryRecordTag = 27.0f;

// True when the two versions are the same bits.
bool IsSameClassVersion(float a, float b);
