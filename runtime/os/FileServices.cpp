#include "runtime/os/FileServices.h"

#include "platform/DiskFileHandle.h"
#include "platform/DiskFileInfo.h"
#include "platform/FileSearch.h"
#include "platform/FileTimes.h"
#include "platform/ProcessPaths.h"
#include "runtime/strings/Str.h"

#include <cstring>

namespace {

bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

uint16_t DosDate(const CCalendarTime& t) { return uint16_t(((t.m_Year - 1980) << 9) | (t.m_Month << 5) | t.m_Day); }
// Seconds are halved to fit five bits, so an odd second is lost: 13:45:31 gives 0x6DAF, which
// reads back as 13:45:30.
uint16_t DosTime(const CCalendarTime& t) { return uint16_t((t.m_Hour << 11) | (t.m_Minute << 5) | (t.m_Second / 2)); }

void ToDosStamp(bool converted, const CCalendarTime& t, uint16_t* dosDate, uint16_t* dosTime)
{
    // Kept for a failed conversion as well as for years before 1980.
    uint16_t date = 0x21; // 1980-01-01
    uint16_t time = 0;
    if (converted && t.m_Year > 2107) {
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        time = uint16_t((23 << 11) | (59 << 5) | 29);
    } else if (converted && t.m_Year >= 1980) {
        date = DosDate(t);
        time = DosTime(t);
    }
    if (dosDate)
        *dosDate = date;
    if (dosTime)
        *dosTime = time;
}

} // namespace

bool FileExists(const char* nameOrPattern)
{
    if (!nameOrPattern || !*nameOrPattern)
        return false;
    CDiskSearch search;
    return search.Run(nameOrPattern);
}

bool CanWriteFile(const char* path) { return path && *path && PlatformCanWrite(path); }

bool CreateFolderPath(const char* folderPath)
{
    if (!folderPath || !*folderPath)
        return false;
    CStr whole(folderPath);
    const unsigned length = whole.GetLength();
    // A lone separator stays, since cutting it would leave an empty path.
    if (length > 1 && IsSeparator(char(whole.GetByteAt(length - 1))))
        whole.Delete(length - 1, 1);
    // With only "a" present, "a/b/c" fails, "a/b" is made, and the second round makes "a/b/c".
    // Each new round follows a newly made folder, so the loop ends.
    for (;;) {
        if (PlatformCreateFolder(whole.GetText()))
            return true;
        // Cut at the last separator until a level can be made; then start again with
        // the whole path, one level further down.
        CStr part(whole);
        bool made = false;
        while (part.IsNotEmpty()) {
            int cut = -1;
            for (unsigned i = 0; i < part.GetLength(); ++i)
                if (IsSeparator(char(part.GetByteAt(i))))
                    cut = int(i);
            if (cut < 0)
                break;
            // For "/a" the cut is at 0 and leaves an empty part, which is not tried and ends the
            // search.
            part = part.Mid(0, unsigned(cut));
            if (part.IsNotEmpty() && PlatformCreateFolder(part.GetText())) {
                made = true;
                break;
            }
        }
        if (!made)
            return false;
    }
}

bool IsReadOnly(const char* path)
{
    CDiskFileInfo info;
    return path && PlatformGetFileInfo(path, info) && info.m_ReadOnly;
}

void SetReadOnly(const char* path, bool readOnly)
{
    if (path)
        PlatformSetReadOnly(path, readOnly);
}

uint64_t ReadFileTime(const char* path, int which)
{
    CDiskFileInfo info;
    if (!path || !PlatformGetFileInfo(path, info) || info.m_IsFolder)
        return 0;
    if (which == int(kFileTimeCreation))
        return info.m_CreationTime;
    if (which == int(kFileTimeAccess))
        return info.m_AccessTime;
    return info.m_WriteTime;
}

bool WriteFileTime(const char* path, uint32_t timeLow, uint32_t timeHigh, uint32_t mask)
{
    CDiskFileInfo info;
    // The file is opened for writing, so a read-only file refuses.
    if (!path || !PlatformGetFileInfo(path, info) || info.m_IsFolder || info.m_ReadOnly)
        return false;
    const uint64_t time = (uint64_t(timeHigh) << 32) | timeLow;
    const bool access = (mask & kFileTimeAccess) != 0;
    const bool write = (mask & kFileTimeWrite) != 0;
    // A mask without either bit succeeds and changes nothing, but only for a file that passed the
    // checks above.
    if (!access && !write)
        return true;
    return PlatformSetFileTimes(path, access ? &time : nullptr, write ? &time : nullptr);
}

bool MakeTempFileName(char* out, const char* prefix)
{
    if (!out)
        return false;
    out[0] = 0;
    CStr folder, path;
    if (!PlatformGetOwnTempFolder(&folder) || !PlatformCreateTempFile(folder.GetText(), prefix, path))
        return false;
    // The terminator needs a byte too, so 259 characters is the longest path that fits. The file
    // exists by now and must be removed, or it would be left behind.
    if (path.GetLength() >= kPathBufferSize) {
        PlatformRemoveFile(path.GetText());
        return false;
    }
    std::memcpy(out, path.GetText(), path.GetLength() + 1);
    return true;
}

uint64_t DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime)
{
    CCalendarTime t;
    t.m_Year = 1980 + (dosDate >> 9);
    t.m_Month = (dosDate >> 5) & 15;
    t.m_Day = dosDate & 31;
    t.m_Hour = dosTime >> 11;
    t.m_Minute = (dosTime >> 5) & 63;
    t.m_Second = (dosTime & 31) * 2;
    // The bit fields can hold more than a calendar allows, such as month 15 or second 62. A day
    // like 30 February passes this test and is left to the platform's conversion.
    if (t.m_Month < 1 || t.m_Month > 12 || t.m_Day < 1 || t.m_Hour > 23 || t.m_Minute > 59 || t.m_Second > 59)
        return 0;
    uint64_t fileTime = 0;
    return PlatformLocalTimeToFileTime(t, fileTime) ? fileTime : 0;
}

void FileTimeToDosTime(uint64_t fileTime, uint16_t* dosDate, uint16_t* dosTime)
{
    CCalendarTime t;
    const bool converted = PlatformFileTimeToLocalTime(fileTime, t);
    ToDosStamp(converted, t, dosDate, dosTime);
}

void GetDosDateTimeNow(uint16_t* dosDate, uint16_t* dosTime)
{
    CCalendarTime t;
    const bool converted = PlatformFileTimeToUtcTime(PlatformGetSystemFileTime(), t);
    ToDosStamp(converted, t, dosDate, dosTime);
}
