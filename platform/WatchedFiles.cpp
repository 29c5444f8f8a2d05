/*
 * Records the identity of each path at its first open while watching, and later compares the set
 * with the disk. The object installs itself as the file-open watcher and passes each event on to
 * the one it displaced, so nested watchers must stop in the reverse order of their starts.
 * Stopping keeps the set for AreUnchanged; the next start empties it.
 */
#include "platform/WatchedFiles.h"

#include <unistd.h>

#include <climits>

CWatchedFiles::~CWatchedFiles() { StopWatching(); }

void CWatchedFiles::StartWatching()
{
    // Without this, a second start would save the object as its own outer watcher, and
    // OnFileOpened would call itself without end.
    StopWatching();
    m_Files.clear();
    char folder[PATH_MAX];
    m_Folder = getcwd(folder, sizeof folder) ? folder : "";
    m_pOuterWatcher = SetFileOpenWatcher(this);
    m_Watching = true;
}

void CWatchedFiles::StopWatching()
{
    if (!m_Watching)
        return;
    SetFileOpenWatcher(m_pOuterWatcher);
    m_pOuterWatcher = nullptr;
    m_Watching = false;
}

bool CWatchedFiles::AreUnchanged() const
{
    for (const CWatchedFile& file : m_Files)
        if (!(ReadFileIdentity(file.m_Path.c_str()) == file.m_Identity))
            return false;
    return true;
}

void CWatchedFiles::OnFileOpened(const char* path, const CFileIdentity& identity)
{
    if (m_pOuterWatcher)
        m_pOuterWatcher->OnFileOpened(path, identity);
    std::string full = FullPath(path);
    if (!identity.m_Exists) {
        std::string folder = FolderOf(full);
        if (!folder.empty() && !Find(folder)) {
            const CFileIdentity folderIdentity = ReadFileIdentity(folder.c_str());
            Add(std::move(folder), folderIdentity);
        }
    }
    Add(std::move(full), identity);
}

void CWatchedFiles::OnFileReplaced(const char* path, const CFileIdentity& identity)
{
    if (m_pOuterWatcher)
        m_pOuterWatcher->OnFileReplaced(path, identity);
    const std::string full = FullPath(path);
    if (CWatchedFile* file = Find(full))
        file->m_Identity = identity;
    const std::string folder = FolderOf(full);
    if (CWatchedFile* watched = folder.empty() ? nullptr : Find(folder))
        watched->m_Identity = ReadFileIdentity(folder.c_str());
}

std::string CWatchedFiles::FullPath(const char* path) const
{
    return path[0] == '/' || m_Folder.empty() ? std::string(path) : m_Folder + "/" + path;
}

std::string CWatchedFiles::FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/a/b.ini" gives "/a", "/b.ini" gives "/".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

CWatchedFiles::CWatchedFile* CWatchedFiles::Find(const std::string& path)
{
    for (CWatchedFile& file : m_Files)
        if (file.m_Path == path)
            return &file;
    return nullptr;
}

void CWatchedFiles::Add(std::string path, const CFileIdentity& identity)
{
    // The first identity stays: if a file changes between two opens, the work has used the older
    // state, and AreUnchanged must answer false.
    if (!Find(path))
        m_Files.push_back(CWatchedFile{std::move(path), identity});
}
