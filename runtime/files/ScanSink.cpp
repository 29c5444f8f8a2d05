/*
 * Filters and stores the names that folder scans find. AddIfNew asks the sink whether it holds a
 * name before passing it on, so direct calls to Add skip the duplicate test. One sink copies names
 * into slots its owner supplies, the other forwards to a file list.
 */
#include "runtime/files/ScanSink.h"

#include "runtime/files/FileList.h"
#include "runtime/os/FatalError.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

bool AddIfNew(CScanSink& sink, const char* name, uint32_t size, uint64_t time)
{
    if (!name || sink.Contains(name))
        return false;
    sink.Add(name, size, time);
    return true;
}

// Null slots or a stride or capacity not above 0 make the capacity 0, so Add returns before it
// touches the slots.
CFileNameCheckSink::CFileNameCheckSink(char* slots, int32_t capacity, int32_t stride, int32_t longest, uint32_t* sizes)
    : m_Capacity(slots && stride > 0 && capacity > 0 ? capacity : 0), m_Longest(longest), m_pSlots(slots), m_pSizes(sizes),
      m_Stride(stride)
{
}

int32_t CFileNameCheckSink::Add(const char* name, uint32_t size, uint64_t)
{
    if (m_Count >= m_Capacity)
        return m_Count;
    const size_t length = std::strlen(name);
    if (m_Longest > 0 && length > size_t(m_Longest)) {
        CStr text;
        text.Format("\"%s\" is an illegal file name because it is more than %d characters long", name, m_Longest);
        ReportFatalError("Illegal file name", text.GetText());
    }
    // One byte is kept for the ending zero: with stride 16, a name of 20 characters is stored as
    // its first 15.
    const size_t copied = length < size_t(m_Stride) ? length : size_t(m_Stride) - 1;
    char* slot = m_pSlots + size_t(m_Slot) * size_t(m_Stride);
    std::memcpy(slot, name, copied);
    slot[copied] = 0;
    if (m_pSizes)
        m_pSizes[m_Slot] = size;
    ++m_Slot;
    return ++m_Count;
}

bool CFileNameCheckSink::Contains(const char* name)
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (CompareTextNoCase(GetName(i), name) == 0)
            return true;
    return false;
}

int32_t CFileListScanSink::GetCount() { return int32_t(m_List.GetCount()); }

int32_t CFileListScanSink::Add(const char* name, uint32_t size, uint64_t time)
{
    m_List.AddItem(name, size, time);
    return int32_t(m_List.GetCount());
}

bool CFileListScanSink::Contains(const char* name) { return m_List.ContainsName(name); }
