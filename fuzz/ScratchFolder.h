#pragma once

// Where fuzz targets keep their files: a folder of the process in memory where the
// machine has it (the code under test syncs what it writes), else in the temporary
// folder; whole files written and read; and the working folder an input runs in.

#include <unistd.h>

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

// A folder of this process below the scratch root, removed when the process ends
// normally.
class CProcessFolder
{
public:
    explicit CProcessFolder(const char* purpose)
    {
        m_Path = ScratchRoot() / ("zm-fuzz-" + std::string(purpose) + "-" + std::to_string(getpid()));
        std::error_code error;
        fs::remove_all(m_Path, error);
        fs::create_directories(m_Path);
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
