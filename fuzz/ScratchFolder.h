#pragma once

// Where fuzz targets keep their files: a folder of the process in memory where the
// machine has it (the code under test syncs what it writes), else in the temporary
// folder, removed however the process ends; whole files written and read; and the
// working folder an input runs in.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzz {

namespace fs = std::filesystem;

inline fs::path ScratchRoot()
{
    return access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// Removes the folder once this process has ended, however it ends: libFuzzer leaves
// by _Exit on a crash, a time-out, a leak, an interrupt or SIGTERM, past every
// destructor. A shell started now waits for the end of a pipe that only this process
// holds (the end closes with the process, and on every exec), then removes the
// folder; it ignores the signals that end the fuzzer, which a terminal sends to the
// whole process group. Between fork and exec the child makes only async-signal-safe
// calls.
inline void RemoveWhenTheProcessEnds(const fs::path& folder)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::abort();
    }
    const std::string path = folder.string();
    const char* const argv[] = {"/bin/sh", "-c", "while read -r _; do :; done; exec rm -rf -- \"$1\"", "sh",
                                path.c_str(), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::abort();
    }
    if (child == 0) {
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            signal(number, SIG_IGN);
        const int null = open("/dev/null", O_RDWR);
        dup2(ends[0], 0);
        dup2(null, 1);
        dup2(null, 2);
        close_range(3, ~0u, 0);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    // The write end stays open, unused, until the process ends.
    close(ends[0]);
}

// A folder of this process below the scratch root, removed when the process ends.
class CProcessFolder
{
public:
    explicit CProcessFolder(const char* purpose)
    {
        m_Path = ScratchRoot() / ("zm-fuzz-" + std::string(purpose) + "-" + std::to_string(getpid()));
        std::error_code error;
        fs::remove_all(m_Path, error);
        fs::create_directories(m_Path);
        RemoveWhenTheProcessEnds(m_Path);
    }
    ~CProcessFolder()
    {
        std::error_code error;
        fs::remove_all(m_Path, error);
    }
    CProcessFolder(const CProcessFolder&) = delete;
    CProcessFolder& operator=(const CProcessFolder&) = delete;

    const fs::path& Path() const { return m_Path; }
    fs::path operator/(const std::string& name) const { return m_Path / name; }

private:
    fs::path m_Path;
};

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The library works in its own folder, as its exports put the process there; the
// fuzzer names its seeds and the inputs it writes relative to the folder it started
// in, so that folder comes back when the input ends.
class CInFolder
{
public:
    explicit CInFolder(const fs::path& folder) : m_Saved(fs::current_path()) { fs::current_path(folder); }
    ~CInFolder()
    {
        std::error_code error;
        fs::current_path(m_Saved, error);
    }
    CInFolder(const CInFolder&) = delete;
    CInFolder& operator=(const CInFolder&) = delete;

private:
    fs::path m_Saved;
};

} // namespace fuzz
