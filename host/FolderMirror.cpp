#include "host/FolderMirror.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Removes the folders that became empty on the way from a removed file up to the top.
void RemoveEmptyFolders(const fs::path& top, fs::path folder)
{
    std::error_code failed;
    while (folder.string().size() > top.string().size() && fs::is_empty(folder, failed) && !failed) {
        fs::remove(folder, failed);
        folder = folder.parent_path();
    }
}

} // namespace

bool CFolderMirror::CStamp::operator==(const CStamp& other) const
{
    return m_Size == other.m_Size && SameTime(m_Modified, other.m_Modified) && SameTime(m_Changed, other.m_Changed) &&
           m_Inode == other.m_Inode;
}

bool CFolderMirror::Plan(CPlan* plan, std::string* error) const
{
    *plan = CPlan();
    std::error_code failed;
    if (!fs::is_directory(m_Source, failed)) {
        *error = m_Source + " is not a folder";
        return false;
    }
    std::set<std::string> present;
    const fs::path source(m_Source);
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(source, options, failed), end; !failed && it != end;
         it.increment(failed)) {
        struct stat status = {};
        // stat follows a link to a file; anything but a regular file (a folder, a FIFO, a
        // device) is not copied.
        if (stat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        const std::string relative = it->path().lexically_relative(source).generic_string();
        present.insert(relative);
        const CStamp stamp = {int64_t(status.st_size), status.st_mtim, status.st_ctim, uint64_t(status.st_ino)};
        const auto copied = m_Copied.find(relative);
        if (copied == m_Copied.end() || !(copied->second == stamp))
            plan->m_Copies.emplace_back(relative, stamp);
    }
    if (failed) {
        *error = "cannot list " + m_Source + ": " + failed.message();
        return false;
    }
    for (const auto& [relative, stamp] : m_Copied) {
        if (!present.count(relative))
            plan->m_Removals.push_back(relative);
    }
    return true;
}

void CFolderMirror::Apply(const CPlan& plan)
{
    for (const auto& [relative, stamp] : plan.m_Copies)
        CopyFile(relative, stamp);
    std::error_code failed;
    for (const std::string& relative : plan.m_Removals) {
        const fs::path path = fs::path(m_Copy) / relative;
        fs::remove(path, failed);
        RemoveEmptyFolders(m_Copy, path.parent_path());
        m_Copied.erase(relative);
    }
}

bool CFolderMirror::CopyFile(const std::string& relative, const CStamp& stamp)
{
    const fs::path from = fs::path(m_Source) / relative;
    const fs::path to = fs::path(m_Copy) / relative;
    std::error_code failed;
    fs::create_directories(to.parent_path(), failed);
    // A copy the session replaced, or made read-only, is removed before it is written.
    fs::remove(to, failed);
    if (!fs::copy_file(from, to, failed)) {
        // A file gone since it was listed (a tool's temporary file renamed) is no
        // fault: its removal is a change of its own.
        if (failed != std::errc::no_such_file_or_directory)
            std::fprintf(stderr, "zm-preview: cannot copy %s: %s\n", from.c_str(), failed.message().c_str());
        m_Copied.erase(relative);
        return false;
    }
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, failed);
    // The caches made from a file compare its time exactly.
    const timespec times[2] = {{0, UTIME_OMIT}, stamp.m_Modified};
    utimensat(AT_FDCWD, to.c_str(), times, 0);
    m_Copied[relative] = stamp;
    return true;
}
