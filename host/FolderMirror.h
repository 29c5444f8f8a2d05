#pragma once

// A private copy of a folder, brought up to date on demand: files that are new or
// changed in the source (size, times or identity differ from when they were copied)
// are copied again with their modification time, and the copies of files gone from
// the source are removed. Files the copy's own users wrote (a session's caches, its
// rewrites of the files it read) are left alone unless the source's file changes, so
// what they made stays valid from one update to the next. Only regular files are
// copied; folders reached through links are not entered.

#include <time.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFolderMirror
{
public:
    struct CStamp
    {
        int64_t m_Size = 0;
        timespec m_Modified = {};
        timespec m_Changed = {};
        uint64_t m_Inode = 0;

        bool operator==(const CStamp& other) const;
    };
    // What an update would do.
    struct CPlan
    {
        std::vector<std::pair<std::string, CStamp>> m_Copies; // by the path below the folder
        std::vector<std::string> m_Removals;

        bool IsEmpty() const { return m_Copies.empty() && m_Removals.empty(); }
    };

    CFolderMirror(std::string source, std::string copy) : m_Source(std::move(source)), m_Copy(std::move(copy)) {}

    // Compares the source with what was copied; false, with the reason in `error`,
    // when the source cannot be listed.
    bool Plan(CPlan* plan, std::string* error) const;
    // Copies and removes as planned; a file that cannot be copied is reported on
    // standard error and tried again at the next update.
    void Apply(const CPlan& plan);

private:
    bool CopyFile(const std::string& relative, const CStamp& stamp);

    std::string m_Source;
    std::string m_Copy;
    // The files copied, by their path below the folder, as the source had them.
    std::map<std::string, CStamp> m_Copied;
};
