#pragma once

#include "runtime/files/MemoryFile.h"
#include "runtime/files/Stream.h"
#include "runtime/files/ZipFormat.h"

#include <cstdint>

class CFileBuf;
class CZipArchive;

// A stream open on a zip archive. The archive counts every such stream as busy and
// tells each when it closes, after which the stream reads and writes nothing.
class CZipArchiveStream : public CStream
{
protected:
    friend class CZipArchive;

    // The archive is going away.
    virtual void ArchiveClosing() = 0;

    CZipArchive* m_pArchive = nullptr;
    CZipArchiveStream* m_pNextStream = nullptr;
    CZipArchiveStream* m_pPreviousStream = nullptr;
};

// A handle on an archive file apart from the archive's shared file, read by the entry
// streams given it (each seeks before it reads) and freed with the last of them.
struct CZipOwnHandle : public CEngineAllocated
{
    CFileBuf* m_pFile = nullptr;
    int32_t m_Users = 0;
};

// The bytes of one stored entry, read through the archive's shared file or a handle
// apart from it (own: the stream is one of its users). Seeks stay inside the entry.
class CZipEntryStream : public CZipArchiveStream
{
public:
    CZipEntryStream(CZipArchive* archive, CFileBuf* sharedFile, CZipOwnHandle* own, int32_t dataStart, int32_t size);
    ~CZipEntryStream() override;

    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Read(void* buffer, int32_t count) override;
    // Only to positions inside the entry: its end is refused.
    bool SeekRelative(int32_t delta) override;
    // From 0 up to the size, both included.
    bool Seek(int32_t position) override;
    int32_t Tell() override;
    int32_t GetSize() override;
    void SetSize(int32_t) override {}
    bool Close() override;

private:
    void ArchiveClosing() override;

    CFileBuf* m_pFile;
    CZipOwnHandle* m_pOwn;
    int32_t m_DataStart;
    int32_t m_Size;
    int32_t m_Position; // absolute offset in the archive file
};

// The new content of an entry being rewritten. It is kept in memory while the stream
// is open and committed to the archive when the stream closes: written where the
// directory stood, with a new directory after it (see ReplaceZipTail), so the archive
// has a whole directory at every moment.
class CZipEntryWriter : public CZipArchiveStream
{
public:
    CZipEntryWriter(CZipArchive* archive, const CZipEntry& pending);
    ~CZipEntryWriter() override;

    int32_t Write(const void* data, int32_t count) override { return m_Content.Write(data, count); }
    int32_t Read(void* buffer, int32_t count) override { return m_Content.Read(buffer, count); }
    bool SeekRelative(int32_t delta) override { return m_Content.SeekRelative(delta); }
    bool Seek(int32_t position) override { return m_Content.Seek(position); }
    int32_t Tell() override { return m_Content.Tell(); }
    int32_t GetSize() override { return m_Content.GetSize(); }
    void SetSize(int32_t size) override;
    // Commits the content; false when the archive could not take it (it then keeps
    // what it held).
    bool Close() override;
    void Discard() override;

private:
    void ArchiveClosing() override;

    CZipEntry m_Pending;
    CMemoryFile m_Content;
};
