#pragma once

// Helpers of the file tests: temporary folders, whole-file reads and writes, zip
// archives built byte by byte, and outside tools run without a shell.

#include "tests/support/StoredZip.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace zmtest {

namespace fs = std::filesystem;

using Bytes = std::string;

// A fresh folder below the test root, removed with everything in it.
class CTempFolder
{
public:
    CTempFolder() = default;
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    ~CTempFolder()
    {
        // Read-only entries must be writable again before they can go.
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(m_Folder.Path(), error); it != fs::recursive_directory_iterator();
             it.increment(error))
            if (!it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }

    std::string Path() const { return m_Folder.Path(); }
    std::string Path(const std::string& relative) const { return m_Folder.File(relative); }

private:
    CTestTempFolder m_Folder;
};

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

// Runs a program found on PATH with the arguments, in the folder, with its output
// discarded; returns its exit status (-1 when it could not run).
inline int RunTool(const std::vector<std::string>& args, const std::string& folder = std::string())
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Every name of 1 to longest characters of the alphabet, shorter names first.
inline std::vector<std::string> AllNamesOf(const std::string& alphabet, size_t longest)
{
    std::vector<std::string> all{""};
    for (size_t from = 0; from < all.size(); ++from)
        if (all[from].size() < longest)
            for (char ch : alphabet)
                all.push_back(all[from] + ch);
    all.erase(all.begin());
    return all;
}

// Runs the function in a forked child and returns the child's exit status: what the
// function returns (-1 when the child did not end normally).
template <typename Function> int RunInChild(Function function)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(function());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

inline void PutU16(Bytes& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void PutU32(Bytes& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

inline uint32_t GetU16(const Bytes& in, size_t at) { return uint8_t(in[at]) | uint32_t(uint8_t(in[at + 1])) << 8; }
inline uint32_t GetU32(const Bytes& in, size_t at) { return GetU16(in, at) | GetU16(in, at + 2) << 16; }

// The zip format's CRC-32, written out so that tests do not check the engine by itself.
inline uint32_t ReferenceCrc32(const Bytes& bytes) { return StoredZipDetail::Crc32(bytes); }

// A zip archive of stored entries, built byte by byte; the fields a damaged-archive
// test needs are open to change.
struct CZipEntrySpec
{
    std::string m_Name;
    Bytes m_Data;
    uint16_t m_Method = 0;
    uint16_t m_Time = 0x6000; // 12:00:00
    uint16_t m_Date = 0x5A21; // 2025-01-01
    Bytes m_LocalExtra;
    Bytes m_CentralExtra;
    Bytes m_Comment;
    uint16_t m_VersionMadeBy = 20;
};

// Strings moved in, not assigned: GCC 12 warns falsely about assigning short literals
// to strings at -O3.
inline CZipEntrySpec StoredEntry(std::string name, Bytes data)
{
    CZipEntrySpec entry;
    entry.m_Name = std::move(name);
    entry.m_Data = std::move(data);
    return entry;
}

struct CZipLayout
{
    Bytes m_Bytes;
    std::vector<uint32_t> m_LocalOffsets;
    uint32_t m_DirectoryOffset = 0;
    uint32_t m_DirectorySize = 0;
};

// The prefix stands in front of the archive (a program the archive is appended to);
// offsets count from the start of the file unless offsetsFromArchive is set.
inline CZipLayout BuildZip(const std::vector<CZipEntrySpec>& entries, const char* endSignature = "PK\x05\x06",
                           int countAdjust = 0, const Bytes& prefix = Bytes(), bool offsetsFromArchive = false)
{
    const uint32_t base = offsetsFromArchive ? uint32_t(prefix.size()) : 0;
    CZipLayout layout;
    Bytes& out = layout.m_Bytes;
    out = prefix;
    for (const CZipEntrySpec& e : entries) {
        layout.m_LocalOffsets.push_back(uint32_t(out.size()));
        out += "PK\x03\x04";
        PutU16(out, 10);
        PutU16(out, 0);
        PutU16(out, e.m_Method);
        PutU16(out, e.m_Time);
        PutU16(out, e.m_Date);
        PutU32(out, ReferenceCrc32(e.m_Data));
        PutU32(out, uint32_t(e.m_Data.size()));
        PutU32(out, uint32_t(e.m_Data.size()));
        PutU16(out, uint32_t(e.m_Name.size()));
        PutU16(out, uint32_t(e.m_LocalExtra.size()));
        out += e.m_Name;
        out += e.m_LocalExtra;
        out += e.m_Data;
    }
    layout.m_DirectoryOffset = uint32_t(out.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const CZipEntrySpec& e = entries[i];
        out += "PK\x01\x02";
        PutU16(out, e.m_VersionMadeBy);
        PutU16(out, 10);
        PutU16(out, 0);
        PutU16(out, e.m_Method);
        PutU16(out, e.m_Time);
        PutU16(out, e.m_Date);
        PutU32(out, ReferenceCrc32(e.m_Data));
        PutU32(out, uint32_t(e.m_Data.size()));
        PutU32(out, uint32_t(e.m_Data.size()));
        PutU16(out, uint32_t(e.m_Name.size()));
        PutU16(out, uint32_t(e.m_CentralExtra.size()));
        PutU16(out, uint32_t(e.m_Comment.size()));
        PutU16(out, 0);
        PutU16(out, 0);
        PutU32(out, 0);
        PutU32(out, layout.m_LocalOffsets[i] - base);
        out += e.m_Name;
        out += e.m_CentralExtra;
        out += e.m_Comment;
    }
    layout.m_DirectorySize = uint32_t(out.size()) - layout.m_DirectoryOffset;
    out += Bytes(endSignature, 4);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, uint32_t(int(entries.size()) + countAdjust));
    PutU16(out, uint32_t(int(entries.size()) + countAdjust));
    PutU32(out, layout.m_DirectorySize);
    PutU32(out, layout.m_DirectoryOffset - base);
    PutU16(out, 0);
    return layout;
}

inline Bytes ZipBytes(const std::vector<CZipEntrySpec>& entries) { return BuildZip(entries).m_Bytes; }

} // namespace zmtest
