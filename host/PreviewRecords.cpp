/*
 * Carries typed records over file descriptors, each as an 8-byte header (type, then payload
 * length) followed by the payload. CRecordWriter builds a payload and CRecordReader takes it
 * apart; the fields carry no tags, so they must be read in the order they were written.
 * WriteRecord and ReadRecord move one whole record, while CRecordStream gathers whatever has
 * arrived and hands out the records that are complete.
 */
#include "host/PreviewRecords.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 8;

// Low byte first, put together byte by byte, so neither the machine's byte order nor the alignment
// of `bytes` matters.
uint32_t ReadNumber(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

void AppendNumber(std::string& out, uint32_t value)
{
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                           char(value >> 24)};
    out.append(bytes, 4);
}

// Moves every byte through `transfer` (read or write), again after a signal; false at
// the end of the stream or on an error.
template <typename Transfer, typename Byte>
bool TransferAll(Transfer transfer, int fd, Byte* data, size_t size)
{
    // One call may move only part of the data, so the rest is tried again. A size of 0 succeeds
    // without a call, which lets empty payloads through.
    while (size > 0) {
        const ssize_t moved = transfer(fd, data, size);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        data += moved;
        size -= size_t(moved);
    }
    return true;
}

} // namespace

void CRecordWriter::Number(uint32_t value) { AppendNumber(m_Payload, value); }

// The length goes first: "abc" takes 7 bytes, 3 0 0 0 and then the letters.
void CRecordWriter::Text(const std::string& text)
{
    Number(uint32_t(text.size()));
    m_Payload += text;
}

void CRecordWriter::Bytes(const void* data, size_t size) { m_Payload.append(static_cast<const char*>(data), size); }

bool CRecordReader::Number(uint32_t* value)
{
    const uint8_t* bytes = nullptr;
    if (!Bytes(4, &bytes))
        return false;
    *value = ReadNumber(bytes);
    return true;
}

bool CRecordReader::Text(std::string* text)
{
    uint32_t size = 0;
    const uint8_t* bytes = nullptr;
    // When the length reads but the text is short, the 4 length bytes stay consumed and `text` is
    // unchanged.
    if (!Number(&size) || !Bytes(size, &bytes))
        return false;
    text->assign(reinterpret_cast<const char*>(bytes), size);
    return true;
}

bool CRecordReader::Bytes(size_t size, const uint8_t** data)
{
    // Compared with what is left rather than as m_At + size, which could wrap. The pointer given
    // out leads into m_Payload and is no copy.
    if (size > m_Payload.size() - m_At)
        return false;
    *data = reinterpret_cast<const uint8_t*>(m_Payload.data()) + m_At;
    m_At += size;
    return true;
}

bool WriteRecord(int fd, EPreviewRecord type, const std::string& payload)
{
    std::string header;
    AppendNumber(header, uint32_t(type));
    AppendNumber(header, uint32_t(payload.size()));
    return TransferAll(write, fd, header.data(), header.size()) && TransferAll(write, fd, payload.data(), payload.size());
}

bool ReadRecord(int fd, size_t maxPayload, uint32_t* type, std::string* payload)
{
    uint8_t header[kHeaderBytes];
    if (!TransferAll(read, fd, header, kHeaderBytes))
        return false;
    const uint32_t size = ReadNumber(header + 4);
    // Refused before the resize, so a bad length cannot cause a huge allocation. The payload stays
    // unread, so the descriptor no longer stands at a header.
    if (size > maxPayload)
        return false;
    *type = ReadNumber(header);
    payload->resize(size);
    return TransferAll(read, fd, payload->data(), size);
}

bool CRecordStream::Read(int fd)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            m_Buffer.append(chunk, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // True only when the descriptor is drained for now and may bring more. After the end or an
        // error, records already gathered can still be taken with Next.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !m_Broken;
    }
}

bool CRecordStream::Next(uint32_t* type, std::string* payload)
{
    if (m_Broken || m_Buffer.size() - m_Start < kHeaderBytes)
        return false;
    const uint8_t* header = reinterpret_cast<const uint8_t*>(m_Buffer.data()) + m_Start;
    const uint32_t size = ReadNumber(header + 4);
    // With a length that cannot be believed, the next header cannot be found, so the stream stays
    // broken for good.
    if (size > m_MaxPayload) {
        m_Broken = true;
        return false;
    }
    // Nothing has been consumed yet, so a later call tries the same record again once more bytes
    // are in.
    if (m_Buffer.size() - m_Start - kHeaderBytes < size)
        return false;
    *type = ReadNumber(header);
    payload->assign(m_Buffer, m_Start + kHeaderBytes, size);
    m_Start += kHeaderBytes + size;
    // The bytes taken are dropped once they are the larger part of the buffer.
    if (m_Start > m_Buffer.size() / 2) {
        // Waiting for the larger part saves moving the remainder after every record: of 100 bytes,
        // 40 taken stay and 60 are erased.
        m_Buffer.erase(0, m_Start);
        m_Start = 0;
    }
    return true;
}
