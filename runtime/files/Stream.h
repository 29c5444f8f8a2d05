#pragma once

#include "runtime/strings/SmallBlockPool.h"

#include <cstdint>

class CStr;

// The byte stream behind every file handle: disk files, memory files and the streams
// over zip archives. Positions and sizes are signed 32-bit byte counts.
class CStream : public CEngineAllocated
{
public:
    CStream() = default;
    virtual ~CStream() = default;
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    virtual bool IsMemoryStream() const { return false; }
    // Bytes written at the position; fewer than count is a failure.
    virtual int32_t Write(const void* data, int32_t count) = 0;
    // Up to count bytes read at the position.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual bool SeekRelative(int32_t delta) = 0;
    virtual bool Seek(int32_t position) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t GetSize() = 0;
    virtual void SetSize(int32_t size) = 0;
    // Ends the stream's use of its file or memory. False when written bytes could not
    // be completed (the stream is closed all the same).
    virtual bool Close() = 0;
    // Closes without completing what was written: a file being created or an archive
    // member being added leaves its target as it was.
    virtual void Discard() { Close(); }
    // False when bytes written so far could not be handed on.
    virtual bool Flush() { return true; }
    // Like Flush, and for a file on disk waits until its bytes are on the storage
    // device.
    virtual bool Sync() { return Flush(); }
    virtual bool HasDirectBuffer() const { return false; }
    // The next count bytes in place, the position advanced past them; null where the
    // stream has no memory of its own or fewer bytes remain.
    virtual void* TakeDirect(int32_t /*count*/) { return nullptr; }
    // Hands the memory block to the caller, who frees it with free(); null where
    // there is none.
    virtual void* DetachBuffer() { return nullptr; }
    // One line of text without its line end; false at the end of the stream. A line
    // ends at CR or LF; CR LF, LF CR, CR CR LF and CR LF LF each end one line, while
    // CR CR and LF LF end two.
    virtual bool ReadLine(CStr& line);
};
