#pragma once

#include <cstddef>
#include <cstdint>

class CFileList;

// Where a folder scan delivers what it finds: counted, stored or refused.
class CScanSink
{
public:
    virtual ~CScanSink() = default;
    // Names accepted so far.
    virtual int32_t GetCount() = 0;
    // Takes a name with its size in bytes and last-write time (FILETIME).
    virtual int32_t Add(const char* name, uint32_t size, uint64_t time) = 0;
    virtual bool Contains(const char* name) = 0;
    // A listing of the disk and the archives (CFileSystem::ListFiles) has given every
    // name the disk holds; the archives' names follow.
    virtual void BeginArchives() {}
};

// Passes the name to Add only when the sink does not hold it yet; true when it did.
// Scans report through it, so a sink keeps the first source of each name.
bool AddIfNew(CScanSink& sink, const char* name, uint32_t size, uint64_t time);

// Counts; holds nothing.
class CCountingScanSink : public CScanSink
{
public:
    int32_t GetCount() override { return m_Count; }
    int32_t Add(const char*, uint32_t, uint64_t) override { return ++m_Count; }
    bool Contains(const char*) override { return false; }

private:
    int32_t m_Count = 0;
};

// Names copied into fixed slots that its owner supplies: capacity slots of stride bytes
// and, optionally, one 32-bit size per slot. Names beyond the capacity are ignored; a
// name longer than the longest accepted (0 for no limit) is a fatal error. A name that
// does not fit its slot is cut to stride - 1 characters.
class CFileNameCheckSink : public CScanSink
{
public:
    CFileNameCheckSink(char* slots, int32_t capacity, int32_t stride, int32_t longest, uint32_t* sizes = nullptr);

    int32_t GetCount() override { return m_Count; }
    int32_t Add(const char* name, uint32_t size, uint64_t time) override;
    bool Contains(const char* name) override;
    const char* GetName(int32_t index) const { return m_pSlots + size_t(index) * size_t(m_Stride); }

private:
    int32_t m_Count = 0;
    int32_t m_Capacity;
    int32_t m_Slot = 0;
    int32_t m_Longest;
    char* m_pSlots;
    uint32_t* m_pSizes;
    int32_t m_Stride;
};

// Forwards to a file list.
class CFileListScanSink : public CScanSink
{
public:
    explicit CFileListScanSink(CFileList& list) : m_List(list) {}

    int32_t GetCount() override;
    int32_t Add(const char* name, uint32_t size, uint64_t time) override;
    bool Contains(const char* name) override;

private:
    CFileList& m_List;
};
