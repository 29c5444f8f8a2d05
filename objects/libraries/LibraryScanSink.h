#pragma once

#include "runtime/files/ScanSink.h"

#include <cstdint>

class CResourceLibraryBase;

// Where a library's folder scan delivers its names: every name becomes an entry,
// so a name that the disk and an archive both hold arrives twice (the library
// removes the duplicates after sorting).
class CLibraryScanSink : public CScanSink
{
public:
    explicit CLibraryScanSink(CResourceLibraryBase& library) : m_Library(library) {}

    // The library's entry count.
    int32_t GetCount() override;
    int32_t Add(const char* name, uint32_t size, uint64_t time) override;
    bool Contains(const char*) override { return false; }

private:
    CResourceLibraryBase& m_Library;
};
