#pragma once

// The records zm-preview and its session worker send each other over two pipes. A
// record is its type and the length of its payload, each a 32-bit little-endian
// number, then the payload. In a payload numbers are 32-bit little-endian and a text
// is its length in bytes (a number) followed by its bytes.
//
//   to the worker     Frame   the count of messages, then each message's id, wParam
//                             and lParam; the worker hands them to the library and
//                             draws one frame
//   from the worker   Ready   the session has started (no payload)
//                     Failed  a text: the library would not initialise or start
//                             the session
//                     Box     two texts: a message box's title and text
//                     Drawn   a frame: whether the session is complete, what the last
//                             WM_SETCURSOR came to (0 none, 1 taken, 2 not taken),
//                             the form's and the page's names (texts), the count of
//                             update rectangles, then each rectangle (left, top,
//                             right, bottom, clipped to the buffer) followed by its
//                             rows of pixels in the buffer mode, top row first

#include <cstdint>
#include <string>

enum class EPreviewRecord : uint32_t
{
    Frame = 1,
    Ready = 2,
    Failed = 3,
    Box = 4,
    Drawn = 5,
};

// What the last WM_SETCURSOR of a frame came to.
enum class ECursorAnswer : uint32_t
{
    None = 0,
    Taken = 1,
    NotTaken = 2,
};

// A payload being built.
class CRecordWriter
{
public:
    void Number(uint32_t value);
    void Text(const std::string& text);
    void Bytes(const void* data, size_t size);
    const std::string& Payload() const { return m_Payload; }

private:
    std::string m_Payload;
};

// A payload being read; every read is false once the payload is too short.
class CRecordReader
{
public:
    explicit CRecordReader(const std::string& payload) : m_Payload(payload) {}

    bool Number(uint32_t* value);
    bool Text(std::string* text);
    // The next `size` bytes, in place.
    bool Bytes(size_t size, const uint8_t** data);

private:
    const std::string& m_Payload;
    size_t m_At = 0;
};

// Writes the whole record to a blocking descriptor; false when the other side is gone.
bool WriteRecord(int fd, EPreviewRecord type, const std::string& payload);
// Reads one whole record from a blocking descriptor; false at the end of the stream,
// on an error or for a payload longer than `maxPayload`.
bool ReadRecord(int fd, size_t maxPayload, uint32_t* type, std::string* payload);

// The records that arrive on a non-blocking descriptor, taken as they complete.
class CRecordStream
{
public:
    explicit CRecordStream(size_t maxPayload) : m_MaxPayload(maxPayload) {}

    // Reads what has arrived; false once the stream has ended (or failed).
    bool Read(int fd);
    // The next whole record; false when none has arrived whole. A record longer than
    // the limit ends the stream (Broken()).
    bool Next(uint32_t* type, std::string* payload);
    bool Broken() const { return m_Broken; }

private:
    size_t m_MaxPayload;
    std::string m_Buffer;
    size_t m_Start = 0;
    bool m_Broken = false;
};
