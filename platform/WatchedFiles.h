#pragma once

#include "platform/FileIdentity.h"

#include <cstdint>
#include <string>
#include <vector>

// The files a piece of work read, each with the identity it had then, so that the work
// need not be done again while none of them changed. While watching, every regular
// file opened (or looked for and missed) joins the set; a missed file brings its folder
// along, whose identity changes when a file of another case appears in it.
class CWatchedFiles : public CFileOpenWatcher
{
public:
    CWatchedFiles() = default;
    ~CWatchedFiles();
    CWatchedFiles(const CWatchedFiles&) = delete;
    CWatchedFiles& operator=(const CWatchedFiles&) = delete;

    // Empties the set and watches the opens that follow, until StopWatching.
    void StartWatching();
    void StopWatching();
    // Whether every file still has its identity: a look at each (stat), no open.
    bool AreUnchanged() const;
    uint32_t GetCount() const { return uint32_t(m_Files.size()); }

    void OnFileOpened(const char* path, const CFileIdentity& identity) override;
    // What the work wrote itself is no change: a file of the set, and its folder when
    // that is in the set, take their new identities.
    void OnFileReplaced(const char* path, const CFileIdentity& identity) override;

private:
    struct CWatchedFile
    {
        std::string m_Path;
        CFileIdentity m_Identity;
    };

    void Add(std::string path, const CFileIdentity& identity);
    std::string FullPath(const char* path) const;
    // The folder part of a full path ("/" for a file at the root), or empty.
    static std::string FolderOf(const std::string& path);
    // The entry of the path, or null.
    CWatchedFile* Find(const std::string& path);

    std::vector<CWatchedFile> m_Files;
    // The folder relative paths were opened from.
    std::string m_Folder;
    bool m_Watching = false;
    CFileOpenWatcher* m_pOuterWatcher = nullptr;
};
