/*
 * Gives each test its own data root and byte-level access to files and frames. SetUp points
 * CFileSystem, which is process-wide state, at a folder below m_Dir, and TearDown resets it.
 * ReadBytes, WriteBytes and Exists go to the disk directly through OnDisk, while TimeOf and
 * SetTime pass the bare name to CFileSystem, so these two need the root set first.
 */
#pragma once

// A data root in a temporary folder for the tests of frame masters and caches, with
// whole-file reads and writes and file times below it.

#include "graphics/frames/Frame.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/os/FileServices.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// What the handle wrote, and a handle that reads bytes from position 0.
inline Bytes MemoryContents(const CMemoryFile& memory)
{
    return Bytes(memory.GetData(), memory.GetData() + memory.GetContentSize());
}

inline void AttachBytes(CFileBuf& file, const Bytes& bytes)
{
    // One byte extra keeps the request above zero for empty input, where malloc(0) may return
    // null.
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    file.Attach(new CMemoryFile(block, int32_t(bytes.size())), FILE_READ);
}

// The cache block of a frame.
inline Bytes CacheBytes(const CFrame& frame)
{
    CFileBuf file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE);
    EXPECT_TRUE(frame.WriteCacheFile(file));
    // The copy is made before file leaves scope. A failed write above does not stop here, so the
    // bytes written so far are still returned.
    return MemoryContents(*memory);
}

class CFrameFilesTest : public CImageTest
{
protected:
    void SetUp() override
    {
        CFileSystem::Reset();
        std::filesystem::create_directories(Root());
        CFileSystem::SetDataRoot(Root().c_str());
    }
    void TearDown() override
    {
        CFileSystem::Reset();
        CImageTest::TearDown();
    }

    std::string Root() const { return m_Dir.File("Molvix"); }
    std::string OnDisk(const std::string& name) const { return Root() + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(OnDisk(name)); }
    Bytes ReadBytes(const std::string& name) const
    {
        std::ifstream in(OnDisk(name), std::ios::binary);
        // A file that cannot be opened gives an empty vector, just like an empty file; Exists
        // tells them apart.
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const std::string& name, const Bytes& bytes) const
    {
        // Lets name contain subfolders, as in "a/b.bin".
        std::filesystem::create_directories(std::filesystem::path(OnDisk(name)).parent_path());
        std::ofstream out(OnDisk(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static uint64_t TimeOf(const std::string& name)
    {
        return CFileSystem::GetFileTime(name.c_str(), 0, kFileTimeWrite);
    }
    static void SetTime(const std::string& name, uint64_t time)
    {
        // A failed ASSERT_TRUE leaves only this function; the calling test runs on, marked as
        // failed.
        ASSERT_TRUE(CFileSystem::SetFileTime(name.c_str(), time, 0, kFileTimeWrite)) << name;
    }

    CTestTempFolder m_Dir;
};

// A FILETIME some days after 2020 began, in 100 ns steps.
constexpr uint64_t kSomeFileTime = 132223104000000000ull + 12345678ull;
