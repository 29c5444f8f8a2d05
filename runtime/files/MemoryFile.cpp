/*
 * Keeps a stream's bytes in one heap block, with a position, a content size and a capacity that
 * all the methods share. Writes go through Grow, which moves the content to a larger block when
 * the end passes the capacity; reads, TakeDirect and ReadLine work inside the content and advance
 * the position. LoadWholeFile fills such a block from a file handle, and DetachBuffer gives the
 * block away. Close returns the object to its empty state, from which it can be written again.
 */
#include "runtime/files/MemoryFile.h"

#include "runtime/files/FileBuf.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

#include <cstdlib>
#include <cstring>

// A null block or a count of 0 or less gives size and capacity 0. The capacity is taken from
// m_Size, which works because m_Size is declared before it and so is set first.
CMemoryFile::CMemoryFile(void* block, int32_t count)
    : m_Size(block && count > 0 ? count : 0), m_Capacity(m_Size), m_pData(static_cast<uint8_t*>(block))
{
}

CMemoryFile::~CMemoryFile() { Close(); }

CMemoryFile* CMemoryFile::LoadWholeFile(const char* name, uint32_t flags, bool* archiveEntry)
{
    CFileBuf file;
    if (!file.Open(name, flags))
        return nullptr;
    if (archiveEntry)
        *archiveEntry = file.IsArchiveEntry();
    const int32_t size = file.GetSize();
    if (size < 0)
        return nullptr;
    // An empty file gets no block at all, so its data pointer stays null and the load still
    // succeeds.
    void* block = size > 0 ? std::malloc(size_t(size)) : nullptr;
    if (size > 0 && (!block || file.Read(block, size) != size)) {
        std::free(block);
        return nullptr;
    }
    CMemoryFile* memory = new CMemoryFile(block, size);
    if (!memory)
        std::free(block);
    return memory;
}

bool CMemoryFile::Grow(int32_t needed)
{
    if (m_Capacity >= needed)
        return true;
    // After Close the ownership flag is false too, but the capacity is 0, so a closed file may
    // still grow. A block with capacity that is not owned is left alone.
    if (m_Capacity != 0 && !m_OwnsData)
        return false;
    // The new capacity is the largest of the need, one and a half times the old capacity and the
    // old capacity plus 4. From 100 with 101 needed it becomes 150; from 4 with 5 needed, 8. The
    // sums are 64-bit so that they cannot wrap before the cap.
    int64_t capacity = needed;
    if (int64_t(m_Capacity) + m_Capacity / 2 > capacity)
        capacity = int64_t(m_Capacity) + m_Capacity / 2;
    if (int64_t(m_Capacity) + 4 > capacity)
        capacity = int64_t(m_Capacity) + 4;
    if (capacity > INT32_MAX)
        capacity = INT32_MAX;
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
    if (!block)
        return false;
    if (m_Size > 0)
        std::memcpy(block, m_pData, size_t(m_Size));
    if (m_OwnsData)
        std::free(m_pData);
    m_pData = block;
    m_Capacity = int32_t(capacity);
    m_OwnsData = true;
    return true;
}

int32_t CMemoryFile::Write(const void* data, int32_t count)
{
    if (!data || count <= 0)
        return 0;
    const int64_t end = int64_t(m_Position) + count;
    if (end > INT32_MAX)
        return 0;
    if (end > m_Size) {
        if (!Grow(int32_t(end)))
            return 0;
        // The block past the content is not zeroed when allocated. With size 4 and position 10,
        // bytes 4 to 9 are cleared here before the data goes in at 10.
        if (m_Position > m_Size)
            std::memset(m_pData + m_Size, 0, size_t(m_Position - m_Size));
        m_Size = int32_t(end);
    }
    std::memmove(m_pData + m_Position, data, size_t(count));
    m_Position = int32_t(end);
    return count;
}

int32_t CMemoryFile::Read(void* buffer, int32_t count)
{
    if (!buffer || count <= 0 || m_Position >= m_Size)
        return 0;
    if (count > m_Size - m_Position)
        count = m_Size - m_Position;
    std::memcpy(buffer, m_pData + m_Position, size_t(count));
    m_Position += count;
    return count;
}

bool CMemoryFile::SeekRelative(int32_t delta)
{
    const int64_t position = int64_t(m_Position) + delta;
    if (position < 0 || position > INT32_MAX)
        return false;
    m_Position = int32_t(position);
    return true;
}

bool CMemoryFile::Seek(int32_t position)
{
    if (position < 0)
        return false;
    m_Position = position;
    return true;
}

bool CMemoryFile::Close()
{
    if (m_OwnsData)
        std::free(m_pData);
    m_pData = nullptr;
    m_Position = 0;
    m_Size = 0;
    m_Capacity = 0;
    m_OwnsData = false;
    return true;
}

void* CMemoryFile::TakeDirect(int32_t count)
{
    // The position is tested against the size first, so the subtraction is not negative and no sum
    // can overflow.
    if (count < 0 || !m_pData || m_Position > m_Size || count > m_Size - m_Position)
        return nullptr;
    uint8_t* place = m_pData + m_Position;
    m_Position += count;
    return place;
}

void* CMemoryFile::DetachBuffer()
{
    uint8_t* block = m_pData;
    // Ownership is dropped before Close, which would otherwise free the block being handed out.
    m_OwnsData = false;
    Close();
    return block;
}

bool CMemoryFile::ReadLine(CStr& line)
{
    if (m_Position >= m_Size) {
        line.Empty();
        return false;
    }
    const auto* text = reinterpret_cast<const char*>(m_pData);
    const int32_t end = int32_t(FindLineEnd(text + m_Position, text + m_Size) - text);
    line.Assign(reinterpret_cast<const char*>(m_pData + m_Position), unsigned(end - m_Position));
    m_Position = end;
    // At most one CR and then one LF are skipped, so "a\n\rb" gives "a", an empty line and "b".
    if (m_Position < m_Size && m_pData[m_Position] == '\r')
        ++m_Position;
    if (m_Position < m_Size && m_pData[m_Position] == '\n')
        ++m_Position;
    return true;
}

bool CMemoryFile::SameContents(const CMemoryFile& other) const
{
    return m_Size == other.m_Size && m_pData && other.m_pData && std::memcmp(m_pData, other.m_pData, size_t(m_Size)) == 0;
}

bool CMemoryFile::CopyFrom(const CMemoryFile& other)
{
    // Clear would set the size to 0 before the copy, so copying a file to itself must stop here.
    if (&other == this)
        return true;
    Clear();
    return other.m_Size == 0 || Write(other.m_pData, other.m_Size) == other.m_Size;
}

void CMemoryFile::Clear()
{
    m_Position = 0;
    m_Size = 0;
}

bool CMemoryFile::SetContentSize(int32_t size)
{
    if (size < 0)
        return false;
    if (size > m_Size) {
        if (!Grow(size))
            return false;
        std::memset(m_pData + m_Size, 0, size_t(size - m_Size));
    }
    m_Size = size;
    if (m_Position > m_Size)
        m_Position = m_Size;
    return true;
}
