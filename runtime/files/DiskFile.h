#pragma once

#include "runtime/files/Stream.h"

#include <cstdint>

class CDiskHandle;

// A file on disk. Modes follow the open flags: create-and-write makes or replaces the
// file, write alone opens an existing file for reading and writing, anything else
// opens it for reading.
class CDiskFile : public CStream
{
public:
    CDiskFile() = default;
    ~CDiskFile() override;

    // Opens the name joined to the data root, or as given with FILE_ABSOLUTE. Reads
    // FILE_CREATE, FILE_WRITE, FILE_ABSOLUTE, FILE_CREATE_FOLDERS and
    // FILE_CLEAR_READ_ONLY.
    bool Open(const char* name, uint32_t flags);
    bool IsOpen() const { return m_pFile != nullptr; }

    int32_t Write(const void* data, int32_t count) override;
    int32_t Read(void* buffer, int32_t count) override;
    bool SeekRelative(int32_t delta) override;
    bool Seek(int32_t position) override;
    int32_t Tell() override;
    int32_t GetSize() override;
    // Shorter truncates; longer pads with zero bytes.
    void SetSize(int32_t size) override;
    bool Close() override;
    void Discard() override;
    bool Flush() override;
    bool Sync() override;

private:
    CDiskHandle* m_pFile = nullptr;
    bool m_OwnsFile = false;
};
