#pragma once

// Writes a zip archive of stored members into an open output, record by record (the
// layout is ZipFormat.h's): for each member its local header (version needed 10, no
// flags, method 0, the DOS time and date of its last write in local time, its CRC-32,
// its size twice, its name and no extra field) followed by the name and the bytes;
// then for each member in the same order its central header (version made by 42,
// version needed 10, no extra field, comment or attributes, the offset of its local
// header); then the end record. The caller keeps the offsets and CRC-32s between
// the two passes.

#include "runtime/strings/Str.h"

#include <cstdint>

class CFileBuf;

// Members of at most this size are read whole; a larger one is refused.
constexpr uint32_t kMaxStoredZipMemberBytes = 512u * 1024 * 1024;

// The name stored for a listed name: without the prefix when it begins with it
// (ignoring case).
CStr GetZipMemberName(const CStr& prefix, const CStr& name);

// The local header, the member name and the bytes of one member held in memory.
bool WriteZipLocalRecord(CFileBuf& output, const char* memberName, const void* data, uint32_t size, uint64_t fileTime,
                         uint32_t& crc);
// Reads the named file whole (opened with the read flags; its size must be size) and
// writes its local header, member name and bytes. Nothing is written when the file
// does not read.
bool WriteZipLocalEntry(CFileBuf& output, const CStr& prefix, const CStr& name, uint32_t size, uint64_t fileTime,
                        uint32_t readFlags, uint32_t& crc);
bool WriteZipCentralEntry(CFileBuf& output, const CStr& prefix, const CStr& name, uint32_t size, uint64_t fileTime,
                          uint32_t localHeaderOffset, uint32_t crc);
// The end record: the directory runs from its offset to the output's position. With
// variant, the archive variant signature "ZL" 5 6 in place of "PK" 5 6.
bool WriteZipEndRecord(CFileBuf& output, uint32_t entryCount, uint32_t directoryOffset, bool variant);
