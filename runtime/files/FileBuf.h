#pragma once

#include "runtime/files/OpenFlags.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstddef>
#include <cstdint>

class CStream;

// Receives the fraction of a copy done so far: 0 at the start, 1 at the end.
using FileProgressFunction = void (*)(float fraction);

// The file handle through which every file is read or written. It owns at most one
// stream; opening a name runs the open policy, which finds the name in the mounted
// archives, on disk, or both (see Open). A handle without a stream answers 0, -1
// (position), false or null and writes nothing.
class CFileBuf : public CEngineAllocated
{
public:
    CFileBuf() = default;
    virtual ~CFileBuf();
    CFileBuf(const CFileBuf&) = delete;
    CFileBuf& operator=(const CFileBuf&) = delete;

    // Closes what is open, then opens the name. A name that begins with '/' or '\' or
    // has ':' as its second character is absolute (FILE_ABSOLUTE and
    // FILE_ABSOLUTE_NAME are added). A null or empty name fails and leaves the handle
    // as it was. Reading tries the archive entry the last listing chose, then the
    // disk, then the newest archive that holds the name; create-and-write rewrites an
    // entry of a writable archive, else writes the disk; write alone is disk only.
    // With FILE_COMPRESSED and FILE_WRITE the content is kept in memory and written
    // as one compressed block on Close; with FILE_COMPRESSED and FILE_READ a
    // compressed file reads as its uncompressed bytes and any other file as itself.
    bool Open(const char* name, uint32_t flags);
    // Appends a member of that name to an existing archive on disk (the archive path
    // taken as given); the member is committed to the archive on Close.
    bool OpenArchiveMember(const char* archivePath, const char* memberName);
    // Closes the current stream and takes ownership of the given one; true when it is
    // not null.
    bool Attach(CStream* stream, uint32_t flags);
    // Completes a compressed write, then closes and deletes the stream. False when
    // written bytes could not be completed: a compressed target that did not open or
    // could not be written, or a stream whose bytes did not reach their file.
    virtual bool Close();
    // Closes without completing what was written: a file being created or a member
    // being appended leaves its target as it was, and a compressed write is dropped.
    void Discard();
    bool IsOpen() const { return m_pStream != nullptr; }

    // Text and binary output.
    int32_t Write(const void* data, int32_t count);
    int32_t WriteByte(uint8_t value);
    void WriteText(const char* text);
    // The text, CR LF, then one TAB per indent level when indentation is enabled;
    // returns the number of lines written since the last Open.
    int32_t WriteLine(const CStr& text);
    int32_t WriteLine(const char* text);
    void Indent();
    // Drops one level and moves back over the last TAB written.
    void Unindent();
    void DisableIndentation() { m_IndentationEnabled = false; }
    void SetIndentation(bool enabled) { m_IndentationEnabled = enabled; }
    bool IsIndentationEnabled() const { return m_IndentationEnabled; }
    // 4 bytes little-endian; one byte; a 32-bit length and the bytes without terminator.
    CFileBuf& operator<<(int32_t value);
    CFileBuf& operator<<(char value);
    CFileBuf& operator<<(const char* text);

    // Input.
    int32_t Read(void* buffer, int32_t count);
    bool ReadLine(CStr& line);
    // Copies the line into the buffer when size holds it and its terminator; otherwise
    // the line is consumed and the result is false.
    bool ReadLine(char* buffer, int32_t size);
    // Reads lines until one holds a character other than TAB, blank, CR and LF.
    bool ReadNonBlankLine(CStr& line);
    CFileBuf& operator>>(int32_t& value);
    CFileBuf& operator>>(char& value);
    // Reads a 32-bit length and that many bytes into the buffer, terminated. When the
    // length exceeds the bytes left or the buffer, errno becomes ERANGE, nothing more
    // is read and the buffer holds an empty string.
    template <size_t N>
    CFileBuf& operator>>(char (&buffer)[N])
    {
        ReadCountedText(buffer, N);
        return *this;
    }
    bool ReadCountedText(char* buffer, size_t size);
    // Frees *text (free()) and reads a length-prefixed string into a new block from
    // malloc(). False without a stream, or when the length exceeds the bytes left.
    bool ReadString(char** text);

    // Position and direct access.
    bool Seek(int32_t position);
    bool SeekRelative(int32_t delta);
    int32_t Tell();
    int32_t GetSize();
    void SetSize(int32_t size);
    // False without a stream or when written bytes could not be handed on.
    bool Flush();
    // Flush, and for a disk file wait until its bytes are on the storage device.
    bool Sync();
    void* TakeDirect(int32_t count);
    void* DetachBuffer();
    CStr GetName() const { return m_Name; }
    void SetUserFlag(bool flag) { m_UserFlag = flag; }
    bool GetUserFlag() const { return m_UserFlag; }
    uint32_t GetOpenFlags() const { return m_OpenFlags; }
    int32_t GetLineCount() const { return m_LineCount; }
    // The bytes read come from an archive entry (also when they were loaded into
    // memory or uncompressed from one), not from a disk file.
    bool IsArchiveEntry() const { return m_ArchiveEntry; }

    // Whole-stream operations. Short reads and writes fail all of them.
    // Copies count bytes from source down to target (target below source).
    bool MoveBytes(int32_t target, int32_t source, int32_t count);
    bool CopyTo(CFileBuf& target, FileProgressFunction progress = nullptr);
    bool CopyToFile(const char* name, uint32_t flags, FileProgressFunction progress = nullptr);
    bool SameContents(CFileBuf& other);

private:
    void CloseStream();
    bool OpenCompressedForReading(const char* name, uint32_t flags);

    CStream* m_pStream = nullptr;
    int32_t m_IndentDepth = 0;
    bool m_IndentationEnabled = true;
    uint32_t m_OpenFlags = 0;
    bool m_UserFlag = false;
    bool m_ArchiveEntry = false;
    CStr m_Name;
    CStr m_CompressedTarget;
    int32_t m_LineCount = 0;
};
