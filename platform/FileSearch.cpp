/*
 * Finds the files and folders that match a path whose last part may hold wildcards. Run splits the
 * path into folder and name pattern: without a wildcard it looks up that one path, otherwise it
 * reads the folder, filters names through PlatformMatchPattern, stats those that pass and sorts
 * the entries. Results stay in m_Entries until the next Run, which empties them first.
 */
#include "platform/FileSearch.h"

#include "platform/DiskNames.h"
#include "platform/FileTimes.h"
#include "runtime/strings/TextHelpers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

bool HasWildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// Classic wildcard matching of a whole name, ignoring case.
bool MatchWildcards(const char* name, const char* nameEnd, const char* pattern, const char* patternEnd)
{
    // On a mismatch the latest '*' takes one more character and matching restarts behind it. With
    // "*ab" and "aab" the first try fails at the second 'a', resume moves to index 1 and "ab" then
    // fits.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (name < nameEnd) {
        if (pattern < patternEnd && *pattern == '*') {
            star = ++pattern;
            resume = name;
        } else if (pattern < patternEnd && (*pattern == '?' || FoldLower(uint8_t(*pattern)) == FoldLower(uint8_t(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing:
    // "ab*" matches "ab".
    while (pattern < patternEnd && *pattern == '*')
        ++pattern;
    return pattern == patternEnd;
}

// FIFOs, devices and sockets are no files to the engine.
bool IsFileOrFolder(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

uint64_t WriteTimeOf(const struct stat& st) { return FileTimeFromUnixTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec); }

} // namespace

bool PlatformMatchPattern(const char* name, const char* pattern)
{
    const char* nameEnd = name + std::strlen(name);
    const char* patternEnd = pattern + std::strlen(pattern);
    const size_t patternLength = size_t(patternEnd - pattern);
    const bool nameHasDot = std::strchr(name, '.') != nullptr;
    if (patternLength >= 2 && patternEnd[-2] == '.' && patternEnd[-1] == '*') {
        if (MatchWildcards(name, nameEnd, pattern, patternEnd))
            return true;
        // "read*.*" finds "readme" here, through "read*". The dot check keeps "a.b.*" from
        // matching "a.b".
        return !nameHasDot && MatchWildcards(name, nameEnd, pattern, patternEnd - 2);
    }
    if (patternLength >= 1 && patternEnd[-1] == '.')
        return !nameHasDot && MatchWildcards(name, nameEnd, pattern, patternEnd - 1);
    return MatchWildcards(name, nameEnd, pattern, patternEnd);
}

void CDiskSearch::Add(const char* name, bool isFolder, uint64_t size, uint64_t writeTime)
{
    CDiskFindEntry entry;
    entry.m_Name = name;
    entry.m_IsFolder = isFolder;
    // The size stat gives for a folder is the file system's own figure, so folders report 0.
    entry.m_Size = isFolder ? 0 : size;
    entry.m_WriteTime = writeTime;
    m_Entries.Add(entry);
}

void CDiskSearch::Sort()
{
    std::sort(m_Entries.begin(), m_Entries.end(), [](const CDiskFindEntry& a, const CDiskFindEntry& b) {
        return CompareDiskNames(a.m_Name.GetText(), b.m_Name.GetText()) < 0;
    });
}

bool CDiskSearch::Run(const char* pattern)
{
    m_Entries.FreeStorage();
    const CStr path = NormalizedDiskPath(pattern);
    const CStr folder = DiskFolderOf(path);
    const char* namePattern = DiskNamePart(path);
    if (!*namePattern)
        return false;
    if (!HasWildcard(namePattern)) {
        CStr resolved;
        struct stat st;
        // The trailing-dot rules of PlatformMatchPattern play no part here. The entry takes its
        // name from the resolved path, not from the pattern.
        if (!StatResolvedDiskPath(path.GetText(), resolved, st) || !IsFileOrFolder(st))
            return false;
        Add(DiskNamePart(resolved), S_ISDIR(st.st_mode), uint64_t(st.st_size), WriteTimeOf(st));
        return true;
    }
    CStr resolvedFolder;
    if (folder.IsNotEmpty() && !ResolveDiskPath(folder, resolvedFolder))
        return false;
    // opendir fails on an empty path, so a pattern without a folder reads the current one.
    const char* folderText = folder.IsEmpty() ? "." : resolvedFolder.GetText();
    DIR* dir = opendir(folderText);
    if (!dir)
        return false;
    const bool isRoot = std::strcmp(folderText, "/") == 0;
    // "." and ".." contain dots, so PlatformMatchPattern rejects them for "*."; this flag lets
    // them through.
    const bool subfolderPattern = std::strcmp(namePattern, "*.") == 0;
    CStr entryPath;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        if (dots && isRoot)
            continue;
        if (!PlatformMatchPattern(name, namePattern) && !(dots && subfolderPattern))
            continue;
        entryPath = folderText;
        entryPath.AppendPath(name);
        struct stat st;
        // stat follows links, so a link to a file is listed with the size and time of its target.
        if (stat(entryPath.GetText(), &st) != 0 || !IsFileOrFolder(st))
            continue; // a dangling link, a FIFO, a device
        Add(name, S_ISDIR(st.st_mode), uint64_t(st.st_size), WriteTimeOf(st));
    }
    closedir(dir);
    Sort();
    return GetCount() > 0;
}
