/*
 * Checks the functions that write a stored zip piece by piece, both against the byte layout and by
 * reading the result back. The caller drives the order: local records first, with their offsets
 * and CRCs kept, then the central entries that repeat those values, then the end record with the
 * entry count and the directory's offset. A shared helper does this for two members, and the tests
 * pick fields out of the bytes it returns. The finished archive must also load in CZipArchive and
 * pass unzip.
 */
#include "runtime/files/StoredZipWriter.h"

#include "runtime/files/FileBuf.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/os/FileServices.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr uint64_t kTime = 133500000000000000ull; // 2024-01-21, whole seconds

const uint8_t* At(const std::string& bytes, size_t offset) { return reinterpret_cast<const uint8_t*>(bytes.data() + offset); }

// Writes an archive of two members, "a.txt" read from disk below a prefix and "b.bin"
// from memory, as the merge writes them.
std::string WriteTwoMembers(const CTestTempFolder& folder, bool variant)
{
    folder.WriteFile("Src/a.txt", "alpha");
    const std::string path = folder.File("out.zip");
    CFileBuf output;
    EXPECT_TRUE(output.Open(path.c_str(), FILE_CREATE | FILE_WRITE | FILE_ABSOLUTE));
    // The prefix says SRC where the name says Src, so the member comes down to "a.txt" through a
    // comparison that ignores case.
    const CStr prefix((folder.Path() + "/SRC/").c_str());
    const CStr name((folder.Path() + "/Src/a.txt").c_str());
    uint32_t crcA = 0, crcB = 0;
    EXPECT_TRUE(WriteZipLocalEntry(output, prefix, name, 5, kTime, FILE_ABSOLUTE, crcA));
    // The offset is the stream position before the record is written. The first record takes 30 +
    // 5 + 5 = 40 bytes, so this is 40; the second takes 30 + 5 + 2 = 37, and the directory starts
    // at 77.
    const uint32_t offsetB = uint32_t(output.Tell());
    EXPECT_TRUE(WriteZipLocalRecord(output, "b.bin", "\x01\x02", 2, kTime, crcB));
    const uint32_t directory = uint32_t(output.Tell());
    EXPECT_TRUE(WriteZipCentralEntry(output, prefix, name, 5, kTime, 0, crcA));
    EXPECT_TRUE(WriteZipCentralEntry(output, CStr(), CStr("b.bin"), 2, kTime, offsetB, crcB));
    EXPECT_TRUE(WriteZipEndRecord(output, 2, directory, variant));
    EXPECT_TRUE(output.Close());
    return ZmReadFile(path);
}

TEST(StoredZipWriter, WritesTheRecordsFieldByField)
{
    CTestTempFolder folder;
    const std::string zip = WriteTwoMembers(folder, false);
    uint16_t date = 0, time = 0;
    FileTimeToDosTime(kTime, &date, &time);
    // The first local header: version 10, no flags, stored, the stamp, the CRC of
    // "alpha", its size twice, the name without the prefix, no extra field.
    ASSERT_GE(zip.size(), 30u + 5 + 5);
    EXPECT_EQ(GetLittle32(At(zip, 0)), 0x04034B50u);
    EXPECT_EQ(GetLittle16(At(zip, 4)), 10);
    EXPECT_EQ(GetLittle16(At(zip, 6)), 0);
    EXPECT_EQ(GetLittle16(At(zip, 8)), 0);
    EXPECT_EQ(GetLittle16(At(zip, 10)), time);
    EXPECT_EQ(GetLittle16(At(zip, 12)), date);
    EXPECT_EQ(GetLittle32(At(zip, 14)), 0xD0E0396Au) << "CRC-32 of \"alpha\"";
    EXPECT_EQ(GetLittle32(At(zip, 18)), 5u);
    EXPECT_EQ(GetLittle32(At(zip, 22)), 5u);
    EXPECT_EQ(GetLittle16(At(zip, 26)), 5);
    EXPECT_EQ(GetLittle16(At(zip, 28)), 0);
    EXPECT_EQ(zip.substr(30, 10), "a.txtalpha");
    // The first central header follows both local records (40 and 37 bytes).
    const size_t central = 40 + 37;
    EXPECT_EQ(GetLittle32(At(zip, central)), 0x02014B50u);
    EXPECT_EQ(GetLittle16(At(zip, central + 4)), 42);
    EXPECT_EQ(GetLittle16(At(zip, central + 6)), 10);
    EXPECT_EQ(GetLittle32(At(zip, central + 16)), 0xD0E0396Au);
    EXPECT_EQ(GetLittle16(At(zip, central + 28)), 5);
    EXPECT_EQ(GetLittle16(At(zip, central + 30)), 0);
    EXPECT_EQ(GetLittle16(At(zip, central + 32)), 0);
    EXPECT_EQ(GetLittle32(At(zip, central + 38)), 0u);
    EXPECT_EQ(GetLittle32(At(zip, central + 42)), 0u);
    // The first central header is 46 bytes plus its 5 byte name, so the second one starts 51 bytes
    // on, and its local offset lies 42 bytes into it.
    EXPECT_EQ(GetLittle32(At(zip, central + 46 + 5 + 42)), 40u) << "the second entry's local header";
    // The end record: two entries, the directory's size and offset, no comment.
    const size_t end = zip.size() - 22;
    EXPECT_EQ(GetLittle32(At(zip, end)), 0x06054B50u);
    EXPECT_EQ(GetLittle16(At(zip, end + 8)), 2);
    EXPECT_EQ(GetLittle16(At(zip, end + 10)), 2);
    // Two central headers of 51 bytes make 102, and 77 + 102 = 179 is where the end record starts
    // in a file of 201 bytes.
    EXPECT_EQ(GetLittle32(At(zip, end + 12)), uint32_t(end - central));
    EXPECT_EQ(GetLittle32(At(zip, end + 16)), uint32_t(central));
    EXPECT_EQ(GetLittle16(At(zip, end + 20)), 0);

    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(folder.File("out.zip").c_str(), false, "", false, FILE_ABSOLUTE));
    int32_t count = 0;
    EXPECT_TRUE(archive.GetEntryCount(count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(archive.Exists("A.TXT"));
    const std::string command = "unzip -tq " + folder.File("out.zip") + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(StoredZipWriter, TheVariantSignatureIsTheWritersChoice)
{
    CTestTempFolder folder;
    const std::string zip = WriteTwoMembers(folder, true);
    // In little-endian order this is the bytes 5A 4C 05 06, "ZL" in place of the usual "PK".
    EXPECT_EQ(GetLittle32(At(zip, zip.size() - 22)), 0x06054C5Au);
}

TEST(StoredZipWriter, AFileOfAnotherSizeIsNotWritten)
{
    CTestTempFolder folder;
    const std::string source = folder.WriteFile("a.txt", "alpha");
    CFileBuf output;
    ASSERT_TRUE(output.Open(folder.File("out.zip").c_str(), FILE_CREATE | FILE_WRITE | FILE_ABSOLUTE));
    uint32_t crc = 0;
    // The file holds five bytes where the caller promises six. The size stands in the header ahead
    // of the data, so the mismatch has to be found before the first byte goes out.
    EXPECT_FALSE(WriteZipLocalEntry(output, CStr(), CStr(source.c_str()), 6, kTime, FILE_ABSOLUTE, crc));
    EXPECT_FALSE(WriteZipLocalEntry(output, CStr(), CStr(folder.File("missing").c_str()), 0, kTime, FILE_ABSOLUTE, crc));
    EXPECT_EQ(output.Tell(), 0) << "nothing of a file that does not read is written";
    // 0x10000 entries do not fit the 16-bit count fields, which end at 65535; the call fails
    // instead of storing the low bits, 0.
    EXPECT_FALSE(WriteZipEndRecord(output, 0x10000, 0, false));
}

TEST(StoredZipWriter, TheMemberNameDropsThePrefixIgnoringCase)
{
    EXPECT_STREQ(GetZipMemberName(CStr("MolvixUniquePrefix123/"), CStr("molvixuniqueprefix123/Resources/a.txt")).GetText(),
                 "Resources/a.txt");
    EXPECT_STREQ(GetZipMemberName(CStr("Other/"), CStr("Resources/a.txt")).GetText(), "Resources/a.txt");
}

} // namespace
