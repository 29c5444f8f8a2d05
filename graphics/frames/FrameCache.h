#pragma once

#include <cstdint>

class CClassDescriptor;
class CFrame;
class CLoadFilter;
class CStr;

// The frame cache block (".frm", ".frm16", ".frm24", ".frm32"; one block to a file,
// and one per frame inside sequence caches). Little-endian:
//
//   0  1  format version, 50
//   1  1  bit depth (written, not read)
//   2  2  hot spot x (signed): the origin x negated
//   4  2  hot spot y (signed)
//   6  2  width
//   8  2  height
//   10 2  reserved, 0
//   12 4  flags word of the frame
//   16 4  byte size of plane 0, then of planes 4, 3, 2 and 1 (20 bytes in all)
//   36    for each plane in the order 0, 4, 3, 2, 1 whose size is not 0: its bytes,
//         then its row table (height x 4 bytes, signed)
//
// A raw frame has plane 0 only, of pitch x height x bytes per pixel, with a row table
// of pixel offsets (row x pitch); a run-length frame stores each stream with the
// length it carries in front and a row table of byte offsets (RunLengthFormat.h).
constexpr uint8_t kFrameCacheVersion = 50;
constexpr uint32_t kFrameCacheHeaderSize = 36;
// No plane of a cache may be larger; a larger one is a fatal data error.
constexpr uint32_t kMaxFrameCachePlane = 0x400000;

// The cache file of `name` below the folder `base` at a depth, for caches whose
// extensions are "." + stem + "", "16", "24" and "32": base/name.<stem> at 8 bits,
// base/-name.<stem>16 at 16 ("-" before the whole name), and at 24 and 32 bits the
// last part of the name with "-" in its own folder, base/Skins/-Button.<stem>24. False,
// with the path empty, for another depth or an empty name.
bool MakeDepthCachePath(CStr& path, const char* base, const char* name, int32_t depth, const char* stem);

// Makes the frame of `name` in `folder`: of the class its property file
// "<folder>/<name>.txt" names (which must be a frame class), else of frameClass (CFrame
// without one) with its defaults; then loads its pixels (CFrame::Load). Null when the
// property file names a class that is not a frame or the load fails.
CFrame* LoadFrameFromFolder(const char* folder, const char* name, CLoadFilter* filters, bool useCacheRoot,
                            uint32_t openFlags, CClassDescriptor* frameClass);

// "FRAME": the extension by which the frame library finds the masters in "Cache" when
// the resource folder holds no source images.
const char* GetFrameCacheTag();
