#pragma once

#include "runtime/files/FileList.h"
#include "runtime/files/ScanSink.h"

#include <cstdint>

class CResourceLibraryBase;

// Where a library's folder scan delivers its names: every file becomes an entry,
// once. The listing offers the disk first, then the archives newest first, and
// keeps the first source of each file name (ignoring case, '\' read as '/'), so
// the file an item loads from by name is the one that source holds: a loose file
// below the data root wins over every archive. Names that differ as files but give
// one item (a leading '-', another folder spelling) still arrive apart; the library
// merges them after sorting. Each entry keeps its file's size and time, and whether the
// disk gave it.
class CLibraryScanSink : public CScanSink
{
public:
    explicit CLibraryScanSink(CResourceLibraryBase& library) : m_Library(library) {}

    // The library's entry count.
    int32_t GetCount() override;
    int32_t Add(const char* name, uint32_t size, uint64_t time) override;
    bool Contains(const char* name) override;
    void BeginArchives() override { m_OnDisk = false; }

private:
    CResourceLibraryBase& m_Library;
    // The file names taken so far, separators as '/'.
    CFileList m_Taken;
    bool m_OnDisk = true;
};
