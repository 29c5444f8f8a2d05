#pragma once

#include "runtime/files/Stream.h"

#include <cstdint>

class CStr;

// A growable block of memory as a stream. The block comes from the C heap, so a
// detached block is freed with free(). Positions never go below 0; a position beyond
// the size is allowed, and a write there fills the gap with zero bytes.
class CMemoryFile : public CStream
{
public:
    CMemoryFile() = default;
    // Takes over a block of count bytes from malloc().
    CMemoryFile(void* block, int32_t count);
    ~CMemoryFile() override;

    // The whole file read through a file handle opened with the flags; null when it
    // does not open or cannot be read whole. archiveEntry, when given, tells whether
    // the bytes came from an archive entry.
    static CMemoryFile* LoadWholeFile(const char* name, uint32_t flags, bool* archiveEntry = nullptr);

    bool IsMemoryStream() const override { return true; }
    // Returns count, or 0 when the block cannot grow to hold the bytes.
    int32_t Write(const void* data, int32_t count) override;
    int32_t Read(void* buffer, int32_t count) override;
    bool SeekRelative(int32_t delta) override;
    bool Seek(int32_t position) override;
    int32_t Tell() override { return m_Position; }
    int32_t GetSize() override { return m_Size; }
    // A memory file keeps its size.
    void SetSize(int32_t) override {}
    bool Close() override;
    bool HasDirectBuffer() const override { return true; }
    void* TakeDirect(int32_t count) override;
    void* DetachBuffer() override;
    // CR LF, a lone CR and a lone LF each end one line; LF CR ends a line and then an
    // empty one.
    bool ReadLine(CStr& line) override;

    // True when both hold blocks of equal size and bytes.
    bool SameContents(const CMemoryFile& other) const;
    // Replaces the content with the other's whole content; false when it does not fit.
    bool CopyFrom(const CMemoryFile& other);
    // Position and size become 0; the block is kept.
    void Clear();
    // Cuts the content to size bytes or extends it with zero bytes; a position beyond
    // the new end moves back to it. False when the block cannot grow.
    bool SetContentSize(int32_t size);

    const uint8_t* GetData() const { return m_pData; }
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetContentSize() const { return m_Size; }

private:
    bool Grow(int32_t needed);

    int32_t m_Position = 0;
    int32_t m_Size = 0;
    int32_t m_Capacity = 0;
    uint8_t* m_pData = nullptr;
    bool m_OwnsData = true;
};
