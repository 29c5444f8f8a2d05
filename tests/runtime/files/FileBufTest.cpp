/*
 * Exercises CFileBuf on in-memory streams and on real files, together with the block format of
 * CBlockCompressor and the CRC-32 functions. Tests without a fixture attach a memory stream
 * through AttachMemory, write or read through the handle, and compare what Content gives back.
 * Tests on the fixture work with names relative to a data root that points at a temporary folder.
 * That root is process-wide state, so it is set before a test and reset after it. Progress reports
 * go to a global vector that has to be cleared before a new copy is measured.
 */
#include "runtime/files/FileBuf.h"

#include "runtime/files/BlockCompressor.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/strings/Str.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zmtest;

// Reads from offset 0 whatever the position was and leaves it after the bytes read, so callers
// seek back to 0 before reading again. The count from Read is not looked at: bytes that were not
// delivered stay zero and show up in the comparison.
Bytes Content(CFileBuf& file)
{
    const int32_t size = file.GetSize();
    Bytes bytes(size_t(size), '\0');
    file.Seek(0);
    file.Read(bytes.data(), size);
    return bytes;
}

void AttachMemory(CFileBuf& file, const Bytes& bytes = Bytes())
{
    // The spare byte keeps malloc from being asked for zero bytes when the input is empty; the
    // stream is still told the true length. A failed ASSERT below leaves just this helper, not the
    // calling test.
    void* block = std::malloc(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_TRUE(file.Attach(new CMemoryFile(block, int32_t(bytes.size())), FILE_READ | FILE_WRITE));
}

// A stream that claims more bytes than it gives, as a file cut short under the reader.
class CShortStream : public CMemoryFile
{
public:
    // With 3 bytes written the stream claims 13, so a copy that trusts the size runs out of data
    // after 3.
    int32_t GetSize() override { return CMemoryFile::GetSize() + 10; }
};

// The callback receives a fraction and no context pointer, so its record has to live outside the
// test object.
std::vector<float> g_Progress;
void RecordProgress(float fraction) { g_Progress.push_back(fraction); }

class FileBufTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFileSystem::SetDataRoot(m_Dir.Path().c_str());
        g_Progress.clear();
    }
    // Runs before m_Dir is destroyed, so the root is reset while the folder is still there.
    void TearDown() override { CFileSystem::Reset(); }

    CTempFolder m_Dir;
};

TEST(FileBufText, IndentationWritesAndTakesBackTabs)
{
    CFileBuf file;
    AttachMemory(file);
    file.Indent();
    file.Indent();
    // The result counts the lines written through this handle, starting at 1. A null text still
    // counts as a line and writes just CR LF.
    EXPECT_EQ(file.WriteLine("a"), 1);
    // At depth 2 the line end was followed by two TABs. This steps back over the second one, and
    // "b" then lands on it.
    file.Unindent();
    EXPECT_EQ(file.WriteLine(CStr("b")), 2);
    file.Unindent();
    EXPECT_EQ(file.WriteLine(static_cast<const char*>(nullptr)), 3);
    file.Unindent(); // at depth 0: nothing
    // Each Unindent makes the next text overwrite the TAB before it.
    EXPECT_EQ(Content(file), "\t\ta\r\n\tb\r\n\r\n");

    CFileBuf trailing;
    AttachMemory(trailing);
    trailing.Indent();
    trailing.WriteLine("x");
    trailing.Unindent();
    // Nothing overwrote the TAB, so it stays.
    EXPECT_EQ(Content(trailing), "\tx\r\n\t");

    CFileBuf plain;
    AttachMemory(plain);
    // With indentation off, Indent and Unindent change the depth of nothing in the output: no TAB
    // is written and the position does not step back.
    plain.DisableIndentation();
    plain.Indent();
    plain.WriteLine("y");
    plain.Unindent();
    EXPECT_EQ(Content(plain), "y\r\n");
}

TEST(FileBufText, LineInput)
{
    CFileBuf file;
    AttachMemory(file, "abcde\nxyz\n\t \n  \t\nlast");
    char buffer[5];
    // "abcde" needs 6 bytes with its terminator and the buffer has 5. The call fails but still
    // consumes the line, which is why the next read gives "xyz".
    EXPECT_FALSE(file.ReadLine(buffer, 5));
    ASSERT_TRUE(file.ReadLine(buffer, 5));
    EXPECT_STREQ(buffer, "xyz");
    CStr line;
    // Skips the two lines made of blanks and TABs. "last" has no line feed after it and still
    // counts as a line; the call after that finds nothing and returns false.
    ASSERT_TRUE(file.ReadNonBlankLine(line));
    EXPECT_STREQ(line.GetText(), "last");
    EXPECT_FALSE(file.ReadNonBlankLine(line));
}

TEST(FileBufBinary, ValuesAndCountedStrings)
{
    CFileBuf file;
    AttachMemory(file);
    file << int32_t(0x01020304) << 'c' << "hi" << static_cast<const char*>(nullptr);
    // The integer takes 4 bytes, low byte first, and the character 1. A text is a 4-byte length
    // and its characters without a terminator, and null is stored as length 0: 4 + 1 + 4 + 2 + 4 =
    // 15. The length is passed because the literal holds zeros, and it is split before "c" because
    // "c" would extend the hex escape.
    EXPECT_EQ(Content(file), Bytes("\x04\x03\x02\x01"
                                   "c\x02\0\0\0hi\0\0\0\0",
                                   15));
    file.Seek(0);
    int32_t value = 0;
    char ch = 0;
    char text[8];
    file >> value >> ch >> text;
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(ch, 'c');
    EXPECT_EQ(errno, 0);
    EXPECT_STREQ(text, "hi");
}

TEST(FileBufBinary, StoredLengthsAreCheckedBeforeReading)
{
    struct Case { Bytes bytes; size_t buffer; bool ok; };
    // The second value is the room in the destination, terminator included: 3 stored characters
    // fit in 4 bytes but not in 3. The last case ends inside the 4-byte length itself.
    const Case cases[] = {
        {Bytes("\x03\0\0\0abc", 7), 8, true},
        {Bytes("\x03\0\0\0abc", 7), 4, true},
        {Bytes("\x03\0\0\0abc", 7), 3, false}, // no room for the terminator
        {Bytes("\x04\0\0\0abc", 7), 8, false}, // longer than the bytes left
        {Bytes("\xFF\xFF\xFF\xFF", 4), 8, false},
        {Bytes("\x01\0", 2), 8, false},
    };
    for (const Case& c : cases) {
        CFileBuf file;
        AttachMemory(file, c.bytes);
        // Filled with "q" and no terminator, so the empty string expected after a refusal shows
        // that the call wrote a terminator itself.
        std::vector<char> buffer(c.buffer, 'q');
        EXPECT_EQ(file.ReadCountedText(buffer.data(), buffer.size()), c.ok);
        EXPECT_EQ(errno, c.ok ? 0 : ERANGE);
        EXPECT_STREQ(buffer.data(), c.ok ? "abc" : "");

        file.Seek(0);
        char* text = static_cast<char*>(std::malloc(4));
        // ReadString is given no buffer size, so the third case, refused above for lack of room,
        // succeeds here. What decides is whether 3 characters really follow the length.
        EXPECT_EQ(file.ReadString(&text), c.bytes.size() >= 7 && c.bytes[0] == 3);
        // After a failure the pointer has to come back null, since a block left behind would be
        // compared with "abc". Whatever it holds is released by the test with free.
        if (text) {
            EXPECT_STREQ(text, "abc");
        }
        std::free(text);
    }
    CFileBuf closed;
    char* text = nullptr;
    EXPECT_FALSE(closed.ReadString(&text));
}

TEST_F(FileBufTest, CompressedFilesRoundTripAndPlainFilesReadAsThemselves)
{
    const Bytes text(5000, 'q');
    CFileBuf file;
    ASSERT_TRUE(file.Open("packed.bin", FILE_COMPRESSED | FILE_CREATE | FILE_WRITE));
    EXPECT_EQ(file.Write(text.data(), int32_t(text.size())), int32_t(text.size()));
    // Compressed output is collected until Close, which deflates it and creates the file, so
    // nothing is on disk yet.
    EXPECT_FALSE(Exists(m_Dir.Path("packed.bin")));
    EXPECT_TRUE(file.Close());
    const Bytes stored = ReadFile(m_Dir.Path("packed.bin"));
    // Nine bytes are the block header: a marker byte of 1 and two 32-bit sizes.
    ASSERT_GT(stored.size(), 9u);
    EXPECT_EQ(stored[0], 1);
    EXPECT_LT(stored.size(), 200u);

    ASSERT_TRUE(file.Open("packed.bin", FILE_COMPRESSED | FILE_READ));
    EXPECT_EQ(Content(file), text);

    WriteFile(m_Dir.Path("plain.txt"), "plain text");
    ASSERT_TRUE(file.Open("plain.txt", FILE_COMPRESSED | FILE_READ));
    // "p" is not the marker, so the file is read as it stands. The position must be back at 0, or
    // the byte looked at for the marker would be lost.
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(Content(file), "plain text");

    // A target that does not open is reported.
    ASSERT_TRUE(file.Open("No/Folder/packed.bin", FILE_COMPRESSED | FILE_CREATE | FILE_WRITE));
    file.Write("x", 1);
    // Open succeeded because the target is not touched before Close. A missing folder therefore
    // shows up here, and a caller has to check this result to know the data was stored.
    EXPECT_FALSE(file.Close());
    ASSERT_TRUE(file.Open("No/Folder/packed.bin", FILE_COMPRESSED | FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS));
    file.Write("x", 1);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileBufTest, OpenPolicyOnDisk)
{
    WriteFile(m_Dir.Path("a;b.txt"), "semicolon");
    WriteFile(m_Dir.Path("one.txt"), "one");
    CFileBuf file;
    // ';' is an ordinary character of a name, also for create-and-write.
    ASSERT_TRUE(file.Open("a;b.txt", FILE_READ));
    EXPECT_EQ(Content(file), "semicolon");
    ASSERT_TRUE(file.Open("x;y.txt", FILE_CREATE | FILE_WRITE));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(Exists(m_Dir.Path("x;y.txt")));

    ASSERT_TRUE(file.Open(m_Dir.Path("one.txt").c_str(), FILE_READ));
    // A name that starts at the file-system root is recognised without being asked for, and the
    // handle's flags gain both absolute bits.
    EXPECT_EQ(file.GetOpenFlags(), FILE_READ | FILE_ABSOLUTE | FILE_ABSOLUTE_NAME);
    EXPECT_FALSE(file.Open("C:\\one.txt", FILE_READ));
    // Flags that ask for neither reading nor writing are refused, and with FILE_NO_DISK the name
    // is not looked up on disk, the one place where it exists.
    EXPECT_FALSE(file.Open("one.txt", 0));
    EXPECT_FALSE(file.Open("one.txt", FILE_READ | FILE_NO_DISK));

    // An empty name fails and leaves the handle as it was.
    ASSERT_TRUE(file.Open("one.txt", FILE_READ));
    EXPECT_FALSE(file.Open("", FILE_READ));
    EXPECT_FALSE(file.Open(nullptr, FILE_READ));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_STREQ(file.GetName().GetText(), "one.txt");

    // The file is named "one.txt" on disk, so the lookup ignores case even where the disk does
    // not.
    ASSERT_TRUE(file.Open("ONE.TXT", FILE_READ | FILE_LOAD_TO_MEMORY));
    const void* direct = file.TakeDirect(3);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::memcmp(direct, "one", 3), 0);
    // The loaded block now belongs to the caller, who releases it with free; the handle is left
    // with size 0.
    void* block = file.DetachBuffer();
    ASSERT_NE(block, nullptr);
    std::free(block);
    EXPECT_EQ(file.GetSize(), 0);
}

TEST_F(FileBufTest, CopyReportsProgressAndFailsOnShortReads)
{
    CFileBuf empty, target;
    AttachMemory(empty);
    AttachMemory(target);
    ASSERT_TRUE(empty.CopyTo(target, RecordProgress));
    // An empty source still reports the start and the end, so there is no division by its size of
    // 0.
    EXPECT_EQ(g_Progress, (std::vector<float>{0.0f, 1.0f}));

    g_Progress.clear();
    CFileBuf big;
    AttachMemory(big, Bytes(1 << 20, 'b'));
    ASSERT_TRUE(big.CopyTo(target, RecordProgress));
    // The outer 0 and 1 are the pair an empty copy gives too. The inner 0 and 0.5 fit one report
    // at the start of each half of the 1 MiB source.
    EXPECT_EQ(g_Progress, (std::vector<float>{0.0f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(target.GetSize(), 1 << 20);

    // A source that gives fewer bytes than its size fails the copy, and the file that
    // was being made keeps what it held.
    WriteFile(m_Dir.Path("copy.txt"), "before");
    CFileBuf shortSource;
    auto* stream = new CShortStream;
    stream->Write("abc", 3);
    ASSERT_TRUE(shortSource.Attach(stream, FILE_READ));
    EXPECT_FALSE(shortSource.CopyTo(target));
    EXPECT_FALSE(shortSource.CopyToFile("copy.txt", 0));
    EXPECT_EQ(ReadFile(m_Dir.Path("copy.txt")), "before");

    WriteFile(m_Dir.Path("source.txt"), "source bytes");
    // "Sub" does not exist yet; the flag on the target side creates it. The last call below lacks
    // that flag and fails for its missing folder.
    EXPECT_TRUE(CFileSystem::CopyFile("source.txt", 0, "Sub/copy.txt", FILE_CREATE_FOLDERS));
    EXPECT_EQ(ReadFile(m_Dir.Path("Sub/copy.txt")), "source bytes");
    EXPECT_FALSE(CFileSystem::CopyFile("missing.txt", 0, "copy.txt", 0));
    EXPECT_FALSE(CFileSystem::CopyFile("source.txt", 0, "Missing/copy.txt", 0));
}

TEST(FileBufWhole, MoveBytesAndCompare)
{
    CFileBuf file;
    AttachMemory(file, "0123456789");
    // The arguments are target, source and count. Moving towards the end of the file is refused
    // and changes nothing.
    EXPECT_FALSE(file.MoveBytes(5, 2, 3));
    EXPECT_EQ(Content(file), "0123456789");
    // Copies the 3 bytes at offset 5, "567", over offsets 2 to 4; the bytes at the source stay in
    // place.
    EXPECT_TRUE(file.MoveBytes(2, 5, 3));
    EXPECT_EQ(Content(file), "0156756789");
    EXPECT_TRUE(file.MoveBytes(4, 4, 3));
    EXPECT_TRUE(file.MoveBytes(0, 9, 0));
    EXPECT_FALSE(file.MoveBytes(0, 8, 5)); // runs past the end

    CFileBuf same, other, none;
    AttachMemory(same, "0156756789");
    AttachMemory(other, "0156756780");
    EXPECT_TRUE(file.SameContents(same));
    EXPECT_FALSE(file.SameContents(other));
    // A handle with no stream equals nothing here, and it has no bytes to move either.
    EXPECT_FALSE(file.SameContents(none));
    EXPECT_FALSE(none.MoveBytes(0, 1, 1));
}

TEST(BlockCompressor, RoundTrips)
{
    struct Case { Bytes data; int level; uint32_t maxCompressed; };
    const Case cases[] = {{Bytes(), 6, 8}, {Bytes(1000, 'a'), 9, 40}, {Bytes("some text, some text"), 6, 40}};
    for (const Case& c : cases) {
        CFileBuf file;
        AttachMemory(file);
        ASSERT_TRUE(CBlockCompressor::Write(file, c.data.data(), uint32_t(c.data.size()), c.level));
        const Bytes stored = Content(file);
        ASSERT_GE(stored.size(), 9u);
        EXPECT_EQ(stored[0], 1);
        // Byte 0 is the marker, bytes 1 to 4 the length of the zlib stream, bytes 5 to 8 the
        // inflated length. The stream follows at byte 9, hence the subtraction.
        EXPECT_EQ(GetU32(stored, 1), stored.size() - 9);
        EXPECT_EQ(GetU32(stored, 5), c.data.size());
        EXPECT_LE(GetU32(stored, 1), c.maxCompressed);
        file.Seek(0);
        uint32_t size = 12345;
        void* block = CBlockCompressor::Read(file, &size);
        // Empty data reads back as a block of size 0, not as null, so null can stand for failure
        // alone.
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(size, c.data.size());
        EXPECT_EQ(Bytes(static_cast<char*>(block), size), c.data);
        std::free(block);
    }
}

TEST(BlockCompressor, DamagedBlocksReadAsNull)
{
    CFileBuf good;
    AttachMemory(good);
    const Bytes data(3000, 'z');
    ASSERT_TRUE(CBlockCompressor::Write(good, data.data(), uint32_t(data.size()), 9));
    const Bytes block = Content(good);
    Bytes header(9, '\0');
    header[0] = 1;
    struct Case { const char* what; Bytes bytes; int32_t position; };
    Bytes hugeSize = block;
    hugeSize[5] = hugeSize[6] = hugeSize[7] = hugeSize[8] = char(0xFF);
    Bytes wrongSize = block;
    // With the low byte first, 3000 is stored as B8 0B 00 00, so this makes the header claim 3001
    // bytes while the stream inflates to 3000.
    wrongSize[5] = char(uint8_t(wrongSize[5]) + 1);
    Bytes garbage = block;
    // The stream starts at byte 9, so these two lie inside the deflated data and the header stays
    // intact.
    garbage[12] = char(~garbage[12]);
    garbage[13] = char(~garbage[13]);
    Bytes longer = block;
    longer[1] = char(uint8_t(longer[1]) + 1);
    // A position of -1 means it is not checked. For marker 0 it must be 1: just the marker byte is
    // consumed, so a caller can step back and read the bytes as plain data.
    const Case cases[] = {
        {"marker 0", Bytes("\0abc", 4), 1},
        {"truncated", block.substr(0, block.size() - 1), -1},
        {"header only", block.substr(0, 5), -1},
        {"size beyond the ratio", hugeSize, -1},
        {"other size", wrongSize, -1},
        {"damaged stream", garbage, -1},
        {"compressed size past the end", longer, -1},
        {"empty compressed size", header, -1},
    };
    for (const Case& c : cases) {
        CFileBuf file;
        AttachMemory(file, c.bytes);
        uint32_t size = 777;
        EXPECT_EQ(CBlockCompressor::Read(file, &size), nullptr) << c.what;
        // A failed read leaves the caller's size as it was.
        EXPECT_EQ(size, 777u) << c.what;
        if (c.position >= 0) {
            EXPECT_EQ(file.Tell(), c.position) << c.what;
        }
    }
}

TEST(Crc32, MatchesTheZipChecksum)
{
    const Bytes text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc32(text.data(), uint32_t(text.size())), 0x414FA339u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    // The 43 bytes are fed as 10 and 33. Begin and End frame the updates, and the split must not
    // change the result.
    uint32_t running = Crc32Begin();
    running = Crc32Update(running, text.data(), 10);
    running = Crc32Update(running, text.data() + 10, uint32_t(text.size() - 10));
    EXPECT_EQ(Crc32End(running), 0x414FA339u);
}

} // namespace
