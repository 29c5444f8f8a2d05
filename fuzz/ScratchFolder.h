#pragma once

// Where fuzz targets keep their files: a folder of the process in memory where the
// machine has it (the code under test syncs what it writes), else in the temporary
// folder, removed however the process ends; whole files written and read; the working
// folder an input runs in; and libFuzzer's flags that the targets give themselves.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// A flag of libFuzzer's that the target gives itself (called from LLVMFuzzerInitialize,
// before libFuzzer reads its flags): "-name=value" goes first on the command line,
// before any -ignore_remaining_args=1, unless the line names the flag already.
inline void AddFuzzerFlag(int* argc, char*** argv, const char* name, const std::string& value)
{
    const std::string prefix = std::string("-") + name + "=";
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], prefix.c_str(), prefix.size()) == 0)
            return;
    static std::deque<std::string> flags;
    static std::vector<char*> arguments;
    flags.push_back(prefix + value);
    std::vector<char*> next(*argv, *argv + *argc);
    next.insert(next.begin() + 1, flags.back().data());
    next.push_back(nullptr);
    arguments.swap(next);
    *argv = arguments.data();
    ++*argc;
}

// During an input the process works in its scratch folder, which goes with the
// process: a crash, time-out or out-of-memory input found then is written to the
// folder the run started in, where libFuzzer writes it by default ("./").
inline void KeepArtifactsWhereTheRunStarts(int* argc, char*** argv)
{
    AddFuzzerFlag(argc, argv, "artifact_prefix", (fs::current_path() / "").string());
}

} // namespace fuzz
