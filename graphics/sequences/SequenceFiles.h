#pragma once

#include "objects/properties/RecordArrayProperty.h"

#include <cstdint>

class CLoadFilter;
class CStr;

// The two files of a sequence, both below "Cache" in the folder of its item.
//
// Master, "<folder>/<name>.Sequence":
//   block  one compressed block (level 9, BlockCompressor.h) of the property text,
//          class line first, of a CSequenceFrameInfoList (FrameInfo.h): one item per
//          frame entry (null for a missing frame) with the frame's place in the strip
//          and its origin, and the sequence's load flags, blit type and frame rate
//   body   only when the strip is at least 1 x 1 pixels: the ".Frame" master body
//          (FrameMaster.cpp) of the raw 32-bit strip. The frames stand side by side
//          in entry order from column 0, each from row 0; the strip is as wide as the
//          sum of their widths and as high as the tallest; the rest is transparent
//          black.
//
// Cache, one per display depth (the names of GetSequenceCachePath): one binary record
// of the CSequence (BinaryRecord.h): the tag, the class version, the declared
// properties in declaration order (the frame count first), then
//   16     the bounds: left, top, right, bottom, signed 32-bit little-endian
//   then per frame entry:
//   1      1 for a frame whose width and height are not 0, else 0
//   ...    after a 1, the frame's cache block (FrameCache.h)

// A sequence holds no more entries than its master's header can list.
constexpr uint32_t kMaxSequenceFrames = CRecordArrayProperty::kMaxCount;

// "Cache/<folder>/<name>.Sequence".
void GetSequenceMasterPath(CStr& path, const char* folder, const char* name);
// The cache of the depth below "Cache/<folder>": <name>.seq at 8 bits, -<name>.seq16 at
// 16, and at 24 and 32 bits the last part of the name with "-" in its own folder
// (Anim/-Spin.seq24). The depth is the filters' target depth, the display depth
// without filters. False, with the path empty, for a depth without a cache.
bool GetSequenceCachePath(CStr& path, const char* folder, const char* name, const CLoadFilter* filters);
bool GetSequenceCachePathAtDepth(CStr& path, const char* folder, const char* name, int32_t depth);
// "SEQUENCE": the extension by which the sequence library finds the masters in "Cache"
// when the resource folder holds no item folders.
const char* GetSequenceCacheTag();
