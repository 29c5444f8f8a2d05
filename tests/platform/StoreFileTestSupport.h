#pragma once

// What the tests of the file-backed stores (registry hives, settings files) share:
// things that are not regular files in the place of a store's file, temporaries held
// by a live writer, and the names a folder holds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

enum class ESpecialFile
{
    Fifo,
    Device,
    Folder,
};

inline const ESpecialFile kSpecialFiles[] = {ESpecialFile::Fifo, ESpecialFile::Device, ESpecialFile::Folder};

inline std::string SpecialFileName(const testing::TestParamInfo<ESpecialFile>& info)
{
    switch (info.param) {
    case ESpecialFile::Fifo: return "Fifo";
    case ESpecialFile::Device: return "Device";
    case ESpecialFile::Folder: return "Folder";
    }
    return "Unknown";
}

inline void MakeSpecialFile(ESpecialFile kind, const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    switch (kind) {
    case ESpecialFile::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case ESpecialFile::Device: std::filesystem::create_symlink("/dev/zero", path); break;
    case ESpecialFile::Folder: std::filesystem::create_directory(path); break;
    }
}

// A store that blocks ends the test program instead of hanging it.
class SpecialFileTest : public testing::TestWithParam<ESpecialFile>
{
protected:
    void SetUp() override { alarm(30); }
    void TearDown() override { alarm(0); }
};

// A temporary that a writer is still writing: it holds the temporary's lock.
class CHeldTemporary
{
public:
    explicit CHeldTemporary(const std::string& path)
    {
        m_Fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_Fd >= 0)
            m_Held = flock(m_Fd, LOCK_EX) == 0;
    }
    ~CHeldTemporary()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    CHeldTemporary(const CHeldTemporary&) = delete;
    CHeldTemporary& operator=(const CHeldTemporary&) = delete;

    bool IsHeld() const { return m_Held; }

private:
    int m_Fd = -1;
    bool m_Held = false;
};

inline std::vector<std::string> SortedNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
