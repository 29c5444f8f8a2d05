/*
 * Pins down how the disk stream and the memory stream behave as CStream implementations: line
 * reading, positions and seeks, growth, and the ways of opening a file. Tests with files on disk
 * use a fixture that makes a temporary folder the data root, so relative names resolve there; the
 * pure memory tests need no fixture. The two streams differ on purpose in the expectations, above
 * all in which line ends they join and in what SetSize does.
 */
#include "runtime/files/DiskFile.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zmtest;

// Reads until ReadLine says no, so a last line without a line end counts as a line. The length is
// passed along so that a zero byte would not cut the text.
std::vector<std::string> Lines(CStream& stream)
{
    std::vector<std::string> lines;
    CStr line;
    while (stream.ReadLine(line))
        lines.push_back(std::string(line.GetText(), line.GetLength()));
    return lines;
}

// The stream gets a block from malloc, the same allocator that the block from DetachBuffer is
// released to below. An empty input still asks for one byte, since malloc(0) may return null. The
// caller deletes the stream.
CMemoryFile* MemoryOf(const Bytes& bytes)
{
    void* block = std::malloc(bytes.size() ? bytes.size() : 1);
    std::memcpy(block, bytes.data(), bytes.size());
    return new CMemoryFile(block, int32_t(bytes.size()));
}

class StreamTest : public ::testing::Test
{
protected:
    // The data root is process-wide state, so TearDown resets it before the member m_Dir is
    // destroyed.
    void SetUp() override { CFileSystem::SetDataRoot(m_Dir.Path().c_str()); }
    void TearDown() override { CFileSystem::Reset(); }

    std::vector<std::string> DiskLines(const Bytes& bytes)
    {
        WriteFile(m_Dir.Path("lines.txt"), bytes);
        CDiskFile file;
        EXPECT_TRUE(file.Open("lines.txt", FILE_READ));
        return Lines(file);
    }

    CTempFolder m_Dir;
};

using V = std::vector<std::string>;

TEST_F(StreamTest, DiskLinesJoinMixedLineEndsMemoryLinesOnlyCrLf)
{
    struct Case { Bytes bytes; V disk; V memory; };
    // On disk "\r\n", "\n\r", "\r\r\n" and "\r\n\n" each end one line, while "\r\r" and "\n\n" end
    // two. In memory just "\r\n" is a pair: in "a\r\r\nb" the first '\r' ends "a" and the
    // following "\r\n" ends an empty line. A final line end adds no empty line after it, so "\n"
    // gives one line and empty input none.
    const Case cases[] = {
        {"a\r\nb\n\rc", {"a", "b", "c"}, {"a", "b", "", "c"}},
        {"a\r\r\nb", {"a", "b"}, {"a", "", "b"}},
        {"a\r\n\nb", {"a", "b"}, {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}, {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"last", {"last"}, {"last"}},
        {"x\n", {"x"}, {"x"}},
        {"", {}, {}},
        {"\n", {""}, {""}},
        {"a\rb\r", {"a", "b"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiskLines(c.bytes), c.disk) << c.bytes;
        CMemoryFile* memory = MemoryOf(c.bytes);
        EXPECT_EQ(Lines(*memory), c.memory) << c.bytes;
        delete memory;
    }
}

TEST_F(StreamTest, DiskLinesAcrossTheEdgesOfAnAttempt)
{
    // The first attempt reads 79 bytes: line ends at and around its edge, and lines
    // longer than several attempts.
    for (int length : {77, 78, 79, 80, 81, 159, 160, 400}) {
        // With 78 characters and "\r\n" the '\r' is byte 79, the last of the first attempt, and
        // its '\n' comes with the next one. Joining them needs a look beyond the bytes already
        // read.
        for (const char* end : {"\r\n", "\r\r\n", "\n\r", "\r"}) {
            const Bytes first(size_t(length), 'x');
            const V lines = DiskLines(first + end + "next\r\n");
            EXPECT_EQ(lines, (V{first, "next"})) << length << " " << int(end[1]);
        }
    }
}

TEST_F(StreamTest, DiskLinesKeepAFullLineBuffer)
{
    WriteFile(m_Dir.Path("lines.txt"), "first\nsecond\n");
    CDiskFile file;
    ASSERT_TRUE(file.Open("lines.txt", FILE_READ));
    CStr line;
    line.Reserve(500);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_STREQ(line.GetText(), "first");
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_STREQ(line.GetText(), "second");
    EXPECT_FALSE(file.ReadLine(line));
    // The two lines take 6 + 7 = 13 bytes. A line buffer with room for the whole file must not
    // leave the position anywhere but after the last line end returned.
    EXPECT_EQ(file.Tell(), 13);
}

TEST(MemoryFile, GrowthFollowsTheRule)
{
    struct Case { int32_t have; int32_t need; int32_t capacity; };
    // The capacities fit the largest of three values: the need, the old capacity plus 4, and one
    // and a half times the old capacity. From 4 to 5 that is 8 (against 5 and 6), from 100 to 101
    // it is 150 (against 101 and 104), and from 100 to 400 the need itself wins.
    const Case cases[] = {{0, 1, 4}, {0, 10, 10}, {100, 101, 150}, {4, 5, 8}, {2, 5, 8}, {100, 400, 400}};
    for (const Case& c : cases) {
        CMemoryFile memory;
        const Bytes fill(size_t(c.need), 'z');
        if (c.have > 0) {
            ASSERT_EQ(memory.Write(fill.data(), c.have), c.have);
        }
        ASSERT_EQ(memory.GetCapacity(), c.have > 0 && c.have < 4 ? 4 : c.have);
        // Back to the start, so that the second write ends at c.need and not at c.have + c.need.
        memory.Seek(0);
        ASSERT_EQ(memory.Write(fill.data(), c.need), c.need);
        EXPECT_EQ(memory.GetCapacity(), c.capacity) << c.have << " -> " << c.need;
    }
}

TEST(MemoryFile, PositionsStayInsideTheirRange)
{
    CMemoryFile memory;
    // A write beyond the size fills the gap with zero bytes.
    ASSERT_TRUE(memory.Seek(10));
    EXPECT_EQ(memory.Write("ab", 2), 2);
    EXPECT_EQ(memory.GetSize(), 12);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(memory.GetData()), 12), Bytes(10, '\0') + "ab");
    char buffer[4];
    ASSERT_TRUE(memory.Seek(20));
    EXPECT_EQ(memory.Read(buffer, 4), 0);
    EXPECT_EQ(memory.Tell(), 20);
    EXPECT_FALSE(memory.Seek(-1));
    EXPECT_FALSE(memory.SeekRelative(-21));
    EXPECT_EQ(memory.Tell(), 20);
    ASSERT_TRUE(memory.Seek(INT32_MAX - 1));
    EXPECT_FALSE(memory.SeekRelative(5));
    // Three bytes from INT32_MAX - 1 would end beyond the 32-bit range, so nothing is written and
    // the size stays 12.
    EXPECT_EQ(memory.Write("abc", 3), 0);
    EXPECT_EQ(memory.GetSize(), 12);

    ASSERT_TRUE(memory.Seek(8));
    EXPECT_EQ(memory.TakeDirect(4), memory.GetData() + 8);
    EXPECT_EQ(memory.Tell(), 12);
    // At the end of the data one more byte is refused, but a request for zero bytes still gets the
    // end pointer, so null means failure and not "empty".
    EXPECT_EQ(memory.TakeDirect(1), nullptr);
    EXPECT_EQ(memory.TakeDirect(0), memory.GetData() + 12);
    ASSERT_TRUE(memory.Seek(0));
    EXPECT_EQ(memory.TakeDirect(13), nullptr);
    EXPECT_EQ(memory.TakeDirect(-1), nullptr);
    EXPECT_EQ(memory.Tell(), 0);
    // Unlike the disk stream, a memory stream does not shrink through SetSize.
    memory.SetSize(2);
    EXPECT_EQ(memory.GetSize(), 12);
}

TEST(MemoryFile, DetachCopyAndCompare)
{
    CMemoryFile a, b;
    a.Write("hello", 5);
    EXPECT_FALSE(a.SameContents(b));
    ASSERT_TRUE(b.CopyFrom(a));
    EXPECT_TRUE(a.SameContents(b));
    b.Seek(0);
    b.Write("J", 1);
    EXPECT_FALSE(a.SameContents(b));
    b.Clear();
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_GE(b.GetCapacity(), 5);

    // The block now belongs to the caller, who releases it with free; the stream is left with no
    // data and size 0.
    void* block = a.DetachBuffer();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "hello", 5), 0);
    std::free(block);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    // The emptied stream grows a new block of its own.
    EXPECT_EQ(a.Write("x", 1), 1);
    EXPECT_EQ(a.GetSize(), 1);
}

TEST_F(StreamTest, DiskFileModes)
{
    CDiskFile file;
    EXPECT_FALSE(file.Open("none.txt", FILE_READ));
    // Asking for write access does not create a missing file; that takes FILE_CREATE, and
    // FILE_CREATE_FOLDERS as well where the folders are missing.
    EXPECT_FALSE(file.Open("none.txt", FILE_READ | FILE_WRITE));
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_FALSE(file.Open("Deep/Folder/new.txt", FILE_CREATE | FILE_WRITE));
    ASSERT_TRUE(file.Open("Deep/Folder/new.txt", FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS));
    EXPECT_EQ(file.Write("abc", 3), 3);
    file.SetSize(6);
    EXPECT_EQ(file.GetSize(), 6);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(m_Dir.Path("Deep/Folder/new.txt")), Bytes("abc\0\0\0", 6));

    // Write alone changes the file in place.
    ASSERT_TRUE(file.Open("deep/folder/NEW.TXT", FILE_WRITE));
    ASSERT_TRUE(file.Seek(1));
    EXPECT_EQ(file.Write("Z", 1), 1);
    // The file held "abc" and three zero bytes. The write turned 'b' into 'Z', and the cut to two
    // bytes leaves "aZ".
    file.SetSize(2);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(m_Dir.Path("Deep/Folder/new.txt")), "aZ");

    WriteFile(m_Dir.Path("locked.txt"), "keep");
    std::filesystem::permissions(m_Dir.Path("locked.txt"), std::filesystem::perms(0444));
    EXPECT_FALSE(file.Open("locked.txt", FILE_CREATE | FILE_WRITE));
    ASSERT_TRUE(file.Open("locked.txt", FILE_CREATE | FILE_WRITE | FILE_CLEAR_READ_ONLY));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(m_Dir.Path("locked.txt")), "");

    // FILE_ABSOLUTE takes the name as given.
    ASSERT_TRUE(file.Open(m_Dir.Path("locked.txt").c_str(), FILE_READ | FILE_ABSOLUTE));
    EXPECT_FALSE(file.Open("locked.txt", FILE_READ | FILE_ABSOLUTE));
}

TEST_F(StreamTest, ARelativeNameFallsBackToTheLibraryFolder)
{
    CTempFolder library;
    WriteFile(library.Path("Only.txt"), "library");
    CFileSystem::SetLibraryPath(library.Path("libZelmorantMolvix.so").c_str());
    CDiskFile file;
    ASSERT_TRUE(file.Open("only.TXT", FILE_READ));
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 7), 7);
    EXPECT_STREQ(buffer, "library");
    // The folder object is gone before TearDown runs, so the path into it is taken back here.
    CFileSystem::SetLibraryPath(nullptr);
}

TEST_F(StreamTest, SeeksOfADiskFile)
{
    WriteFile(m_Dir.Path("s.bin"), "0123456789");
    CDiskFile file;
    ASSERT_TRUE(file.Open("s.bin", FILE_READ));
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_TRUE(file.Seek(4));
    EXPECT_TRUE(file.SeekRelative(-2));
    EXPECT_EQ(file.Tell(), 2);
    // 2 - 3 would be -1. A refused seek leaves the position at 2, which the read of '2' confirms.
    EXPECT_FALSE(file.SeekRelative(-3));
    EXPECT_FALSE(file.Seek(-1));
    EXPECT_EQ(file.Tell(), 2);
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, '2');
}

} // namespace
