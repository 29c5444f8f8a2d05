#pragma once

#include "runtime/files/FileBuf.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/Stream.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// Appends one stored member to an existing archive on disk. The member's bytes are
// kept in memory while the stream is open; Close writes them after everything the
// archive held, followed by the old directory with the member's central header
// added and an end record with the variant signature "ZL" 5 6. The archive has a
// whole directory at every moment and ends right after the new end record.
class CZipMemberWriter : public CStream
{
public:
    CZipMemberWriter() = default;
    ~CZipMemberWriter() override;

    // False for a path that does not open for reading and writing, a file whose last
    // 22 bytes are no end record or whose directory does not fit before it, and a
    // member name that is unsafe (see IsSafeDataName) or longer than 255 characters.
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

private:
    CFileBuf m_File;
    CStr m_MemberName;
    uint8_t* m_pOldDirectory = nullptr;
    uint8_t m_EndRecord[22] = {};
    CMemoryFile m_Content;
};
