#pragma once

#include "runtime/files/MemoryFile.h"
#include "runtime/files/Stream.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CZipArchive;

// Adds one stored member to an existing archive on disk. The archive's directory is
// read and checked as one from outside (see CZipArchive::AttachUntrusted); the
// member's bytes are kept in memory while the stream is open, and Close writes them
// where the directory stood, followed by the directory with the member's central
// header last and an end record with the variant signature "ZL" 5 6. Entries of the
// member's name are replaced. The archive has a whole directory at every moment.
class CZipMemberWriter : public CStream
{
public:
    CZipMemberWriter() = default;
    ~CZipMemberWriter() override;

    // False for a path that does not open for reading and writing, a file that is no
    // archive of stored entries whose end record fills its last 22 bytes, and a member
    // name that is unsafe (see IsSafeDataName) or longer than 255 characters.
    bool Open(const char* archivePath, const char* memberName);

    int32_t Write(const void* data, int32_t count) override { return m_Content.Write(data, count); }
    int32_t Read(void* buffer, int32_t count) override { return m_Content.Read(buffer, count); }
    bool SeekRelative(int32_t delta) override { return m_Content.SeekRelative(delta); }
    bool Seek(int32_t position) override { return m_Content.Seek(position); }
    int32_t Tell() override { return m_Content.Tell(); }
    int32_t GetSize() override { return m_Content.GetSize(); }
    void SetSize(int32_t size) override { m_Content.SetContentSize(size); }
    // Commits the member; false when the archive could not take it (it then keeps
    // what it held).
    bool Close() override;
    void Discard() override;

    // Why Open refused the archive.
    const CStr& GetFailureReason() const { return m_FailureReason; }

private:
    CZipArchive* m_pArchive = nullptr;
    CStr m_MemberName;
    CStr m_FailureReason;
    CMemoryFile m_Content;
};
