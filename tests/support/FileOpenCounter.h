/*
 * Registers itself as the file-open watcher for its lifetime and puts the previous watcher back
 * afterwards, so nested counters must end in reverse order; paths are kept in opening order,
 * repeats included.
 */
#pragma once

#include "platform/FileIdentity.h"

#include <string>
#include <vector>

namespace zmtest {

// Counts the regular files opened while it is installed.
class COpenCounter : public CFileOpenWatcher
{
public:
    COpenCounter() : m_pBefore(SetFileOpenWatcher(this)) {}
    ~COpenCounter() { SetFileOpenWatcher(m_pBefore); }
    COpenCounter(const COpenCounter&) = delete;
    COpenCounter& operator=(const COpenCounter&) = delete;

    void OnFileOpened(const char* path, const CFileIdentity&) override { m_Opened.push_back(path); }

    std::vector<std::string> m_Opened;

private:
    CFileOpenWatcher* m_pBefore;
};

} // namespace zmtest
