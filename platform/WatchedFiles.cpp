#include "platform/WatchedFiles.h"

#include <unistd.h>

#include <climits>

CWatchedFiles::~CWatchedFiles() { StopWatching(); }

void CWatchedFiles::StartWatching()
{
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
        const size_t slash = full.rfind('/');
        if (slash != std::string::npos) {
            std::string folder = slash == 0 ? std::string("/") : full.substr(0, slash);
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
    const size_t slash = full.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = slash == 0 ? std::string("/") : full.substr(0, slash);
    if (CWatchedFile* watched = Find(folder))
        watched->m_Identity = ReadFileIdentity(folder.c_str());
}

std::string CWatchedFiles::FullPath(const char* path) const
{
    return path[0] == '/' || m_Folder.empty() ? std::string(path) : m_Folder + "/" + path;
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
    if (!Find(path))
        m_Files.push_back(CWatchedFile{std::move(path), identity});
}
