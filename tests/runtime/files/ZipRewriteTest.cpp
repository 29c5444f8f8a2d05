#include "runtime/files/ZipArchive.h"

#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/files/Stream.h"
#include "runtime/files/ZipFormat.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace zmtest;

std::vector<CZipEntrySpec> Entries()
{
    std::vector<CZipEntrySpec> entries(3);
    const char* names[] = {"first.txt", "Folder/second.txt", "third.bin"};
    const char* data[] = {"one one one", "two", "three three three three"};
    for (size_t i = 0; i < 3; ++i) {
        entries[i].m_Name = names[i];
        entries[i].m_Data = data[i];
        entries[i].m_VersionMadeBy = uint16_t(20 + i);
        // Extra fields and comments in the directory, as zip tools write them.
        entries[i].m_CentralExtra = Bytes("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
        entries[i].m_LocalExtra = entries[i].m_CentralExtra;
        entries[i].m_Comment = "note";
    }
    return entries;
}

Bytes ReadEntry(CZipArchive& archive, const char* name)
{
    CStream* stream = archive.OpenEntry(name, FILE_READ);
    if (!stream)
        return "<none>";
    Bytes bytes(size_t(stream->GetSize()), '\0');
    stream->Read(bytes.data(), int32_t(bytes.size()));
    delete stream;
    return bytes;
}

bool Rewrite(CZipArchive& archive, const char* name, const Bytes& content)
{
    CStream* stream = archive.OpenEntry(name, FILE_CREATE | FILE_WRITE);
    if (!stream)
        return false;
    const bool wrote = stream->Write(content.data(), int32_t(content.size())) == int32_t(content.size());
    const bool closed = stream->Close();
    delete stream;
    return wrote && closed;
}

// The central directory as the file holds it, checked for the layout every archive the
// system writes must have.
struct CDirectoryView
{
    uint32_t m_Signature = 0;
    uint32_t m_Count = 0;
    uint32_t m_Offset = 0;
    uint32_t m_Size = 0;
};

CDirectoryView ViewDirectory(const Bytes& file)
{
    CDirectoryView view;
    const size_t end = file.size() - 22;
    view.m_Signature = GetU32(file, end);
    view.m_Count = GetU16(file, end + 10);
    view.m_Size = GetU32(file, end + 12);
    view.m_Offset = GetU32(file, end + 16);
    return view;
}

// A memory file that keeps a copy of its bytes at every flush, and can be made to
// refuse writes after a number of bytes.
class CWatchedFile : public CMemoryFile
{
public:
    std::vector<Bytes> m_Snapshots;
    int64_t m_WriteBudget = -1;

    int32_t Write(const void* data, int32_t count) override
    {
        if (m_WriteBudget >= 0) {
            if (m_WriteBudget < count) {
                const int32_t part = int32_t(m_WriteBudget);
                m_WriteBudget = 0;
                return part > 0 ? CMemoryFile::Write(data, part) : 0;
            }
            m_WriteBudget -= count;
        }
        return CMemoryFile::Write(data, count);
    }
    bool Flush() override
    {
        m_Snapshots.push_back(Bytes(reinterpret_cast<const char*>(GetData()), size_t(GetContentSize())));
        return true;
    }
    void SetSize(int32_t size) override { SetContentSize(size); }
};

class ZipRewriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFileSystem::SetDataRoot(m_Dir.Path().c_str());
    }
    void TearDown() override { CFileSystem::Reset(); }

    CTestEnvironmentVariable m_Zone{"TZ", "UTC0"};
    CTempFolder m_Dir;
};

TEST_F(ZipRewriteTest, RewrittenEntriesGoLastAndEveryEntryStaysReadable)
{
    const std::vector<CZipEntrySpec> entries = Entries();
    for (const char* signature : {"PK\x05\x06", "ZL\x05\x06"}) {
        for (size_t which = 0; which < entries.size(); ++which) {
            const std::string path = m_Dir.Path("rewrite.zip");
            const CZipLayout before = BuildZip(entries, signature);
            WriteFile(path, before.m_Bytes);
            const Bytes content = "new content of " + entries[which].m_Name + std::string(100, '!');
            const char* name = entries[which].m_Name.c_str();
            {
                CZipArchive archive;
                ASSERT_TRUE(archive.Attach("rewrite.zip", true, "", true, 0));
                ASSERT_TRUE(Rewrite(archive, name, content)) << which;
                // The archive in memory follows at once.
                EXPECT_EQ(ReadEntry(archive, name), content);
                for (size_t i = 0; i < entries.size(); ++i) {
                    if (i != which) {
                        EXPECT_EQ(ReadEntry(archive, entries[i].m_Name.c_str()), entries[i].m_Data);
                    }
                }
            }
            CZipArchive reread;
            ASSERT_TRUE(reread.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE)) << which;
            ASSERT_EQ(reread.GetLoadedEntryCount(), 3u);
            EXPECT_EQ(ReadEntry(reread, name), content);
            for (size_t i = 0; i < entries.size(); ++i) {
                if (i != which) {
                    EXPECT_EQ(ReadEntry(reread, entries[i].m_Name.c_str()), entries[i].m_Data);
                }
            }
            EXPECT_EQ(reread.GetEndSignature(), GetU32(Bytes(signature, 4), 0));

            // The rewritten entry is last; the others did not move.
            const CZipEntry& last = reread.GetEntry(2);
            EXPECT_STREQ(last.m_Name.GetText(), name);
            EXPECT_EQ(last.m_Crc, ReferenceCrc32(content));
            EXPECT_EQ(last.m_Size, content.size());
            EXPECT_EQ(last.m_LocalOffset, before.m_Bytes.size());
            for (uint32_t i = 0; i < 2; ++i) {
                const CZipEntry& kept = reread.GetEntry(i);
                size_t original = 0;
                while (entries[original].m_Name != kept.m_Name.GetText())
                    ++original;
                EXPECT_EQ(kept.m_LocalOffset, before.m_LocalOffsets[original]);
            }

            const Bytes after = ReadFile(path);
            const CDirectoryView view = ViewDirectory(after);
            EXPECT_EQ(view.m_Count, 3u);
            EXPECT_EQ(size_t(view.m_Offset) + view.m_Size + 22, after.size());
            // The local header carries the version made by, and the directory no stale
            // extra or comment lengths.
            EXPECT_EQ(GetU16(after, last.m_LocalOffset + 4), last.m_VersionMadeBy);
            for (size_t at = view.m_Offset; at < size_t(view.m_Offset) + view.m_Size;) {
                ASSERT_EQ(GetU32(after, at), kZipCentralSignature);
                EXPECT_EQ(GetU16(after, at + 30), 0u);
                EXPECT_EQ(GetU16(after, at + 32), 0u);
                at += 46 + GetU16(after, at + 28);
            }
            if (signature[0] == 'P') {
                EXPECT_EQ(RunTool({"unzip", "-tq", path}), 0) << which;
            }
        }
    }
}

TEST_F(ZipRewriteTest, ArchivesMadeByInfoZipStayValidAfterRewrites)
{
    WriteFile(m_Dir.Path("src/a.txt"), "alpha");
    WriteFile(m_Dir.Path("src/Sub/b.txt"), "beta");
    WriteFile(m_Dir.Path("src/c.txt"), "gamma");
    ASSERT_EQ(RunTool({"zip", "-0", "-r", "-q", m_Dir.Path("tool.zip"), "."}, m_Dir.Path("src")), 0);
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach("tool.zip", true, "", true, 0));
    ASSERT_TRUE(Rewrite(archive, "a.txt", "ALPHA, longer now"));
    ASSERT_TRUE(Rewrite(archive, "Sub/b.txt", ""));
    ASSERT_TRUE(Rewrite(archive, "a.txt", "alpha again"));
    EXPECT_EQ(ReadEntry(archive, "a.txt"), "alpha again");
    EXPECT_EQ(ReadEntry(archive, "sub/B.txt"), "");
    EXPECT_EQ(ReadEntry(archive, "c.txt"), "gamma");
    EXPECT_EQ(RunTool({"unzip", "-tq", m_Dir.Path("tool.zip")}), 0);
    const std::string out = m_Dir.Path("out");
    std::filesystem::create_directories(out);
    ASSERT_EQ(RunTool({"unzip", "-q", m_Dir.Path("tool.zip"), "-d", out}), 0);
    EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha again");
    EXPECT_EQ(ReadFile(out + "/c.txt"), "gamma");
}

TEST_F(ZipRewriteTest, RewritingIsRefusedWhileBusyOrReadOnly)
{
    WriteFile(m_Dir.Path("busy.zip"), ZipBytes(Entries()));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach("busy.zip", true, "", true, 0));
    for (uint32_t flags : {FILE_READ, FILE_READ | FILE_OWN_ARCHIVE_HANDLE}) {
        CStream* reader = archive.OpenEntry("third.bin", flags);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(archive.OpenEntry("first.txt", FILE_CREATE | FILE_WRITE), nullptr);
        delete reader;
    }
    CStream* writer = archive.OpenEntry("first.txt", FILE_CREATE | FILE_WRITE);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(archive.OpenEntry("third.bin", FILE_CREATE | FILE_WRITE), nullptr);
    // Readers see what the archive holds until the new content is committed.
    EXPECT_EQ(ReadEntry(archive, "first.txt"), "one one one");
    writer->Write("1", 1);
    delete writer;
    EXPECT_EQ(ReadEntry(archive, "first.txt"), "1");
    EXPECT_EQ(archive.OpenEntry("missing.txt", FILE_CREATE | FILE_WRITE), nullptr);

    CZipArchive readOnly;
    ASSERT_TRUE(readOnly.Attach("busy.zip", false, "", true, 0));
    EXPECT_EQ(readOnly.OpenEntry("first.txt", FILE_CREATE | FILE_WRITE), nullptr);
    bool writable = true;
    EXPECT_TRUE(readOnly.CanWrite("first.txt", writable));
    EXPECT_FALSE(writable);
    EXPECT_TRUE(archive.CanWrite("first.txt", writable));
    EXPECT_TRUE(writable);
    EXPECT_FALSE(archive.CanWrite("missing.txt", writable));

    // A discarded rewrite leaves the archive as it was.
    const Bytes before = ReadFile(m_Dir.Path("busy.zip"));
    writer = archive.OpenEntry("third.bin", FILE_CREATE | FILE_WRITE);
    ASSERT_NE(writer, nullptr);
    writer->Write("lost", 4);
    writer->Discard();
    delete writer;
    EXPECT_EQ(ReadFile(m_Dir.Path("busy.zip")), before);
    EXPECT_EQ(ReadEntry(archive, "third.bin"), "three three three three");
}

TEST_F(ZipRewriteTest, TheArchiveHasAWholeDirectoryAtEveryMoment)
{
    std::vector<CZipEntrySpec> entries = Entries();
    const CZipLayout old = BuildZip(entries);
    const int32_t oldSize = int32_t(old.m_Bytes.size());
    // The tail of a rewrite of the first entry: its new bytes, then the directory.
    CZipEntry moved;
    moved.m_Name = "first.txt";
    moved.m_VersionMadeBy = 20;
    moved.m_VersionNeeded = 10;
    moved.m_Size = moved.m_CompressedSize = 7;
    moved.m_Crc = ReferenceCrc32("changed");
    moved.m_LocalOffset = uint32_t(oldSize);
    CMemoryFile tail;
    ASSERT_TRUE(AppendZipLocalHeader(tail, moved, "first.txt"));
    tail.Write("changed", 7);
    const uint32_t directoryOffset = uint32_t(oldSize + tail.GetSize());
    for (size_t i = 1; i < entries.size(); ++i) {
        CZipEntry kept;
        kept.m_VersionMadeBy = 20;
        kept.m_VersionNeeded = 10;
        kept.m_Size = kept.m_CompressedSize = uint32_t(entries[i].m_Data.size());
        kept.m_Crc = ReferenceCrc32(entries[i].m_Data);
        kept.m_LocalOffset = old.m_LocalOffsets[i];
        ASSERT_TRUE(AppendZipCentralHeader(tail, kept, entries[i].m_Name.c_str()));
    }
    ASSERT_TRUE(AppendZipCentralHeader(tail, moved, "first.txt"));
    const uint32_t directorySize = uint32_t(oldSize + tail.GetSize()) - directoryOffset;
    ASSERT_TRUE(AppendZipEndRecord(tail, kZipEndSignature, 3, directorySize, directoryOffset));

    auto* watched = new CWatchedFile;
    watched->Write(old.m_Bytes.data(), oldSize);
    CFileBuf file;
    ASSERT_TRUE(file.Attach(watched, FILE_READ | FILE_WRITE));
    ASSERT_TRUE(CommitZipTail(file, oldSize, tail.GetData(), tail.GetSize()));
    ASSERT_EQ(watched->m_Snapshots.size(), 3u);
    for (size_t s = 0; s < watched->m_Snapshots.size(); ++s) {
        WriteFile(m_Dir.Path("moment.zip"), watched->m_Snapshots[s]);
        CZipArchive archive;
        ASSERT_TRUE(archive.Attach(m_Dir.Path("moment.zip").c_str(), false, "", false, FILE_ABSOLUTE)) << s;
        EXPECT_EQ(ReadEntry(archive, "first.txt"), s + 1 < watched->m_Snapshots.size() ? "one one one" : "changed") << s;
        EXPECT_EQ(ReadEntry(archive, "third.bin"), "three three three three") << s;
    }

    // A write that fails part of the way leaves the old archive, byte for byte.
    for (int64_t budget : std::vector<int64_t>{0, 10, 22, 40, tail.GetSize()}) {
        auto* failing = new CWatchedFile;
        failing->Write(old.m_Bytes.data(), oldSize);
        failing->m_WriteBudget = budget;
        CFileBuf failingFile;
        ASSERT_TRUE(failingFile.Attach(failing, FILE_READ | FILE_WRITE));
        EXPECT_FALSE(CommitZipTail(failingFile, oldSize, tail.GetData(), tail.GetSize())) << budget;
        EXPECT_EQ(Bytes(reinterpret_cast<const char*>(failing->GetData()), size_t(failing->GetContentSize())), old.m_Bytes)
            << budget;
    }
}

TEST_F(ZipRewriteTest, MembersAreAppendedBehindEverythingTheArchiveHeld)
{
    const std::string path = m_Dir.Path("append.zip");
    const CZipLayout before = BuildZip(Entries());
    WriteFile(path, before.m_Bytes);
    for (const char* member : {"New/member.txt", "second.txt"}) {
        CFileBuf file;
        ASSERT_TRUE(file.OpenArchiveMember(path.c_str(), member));
        file.WriteLine("appended line");
        ASSERT_TRUE(file.Close()) << member;
    }
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    ASSERT_EQ(archive.GetLoadedEntryCount(), 5u);
    EXPECT_EQ(archive.GetEndSignature(), kZipVariantEndSignature);
    EXPECT_EQ(ReadEntry(archive, "new/MEMBER.txt"), "appended line\r\n");
    EXPECT_EQ(ReadEntry(archive, "second.txt"), "appended line\r\n");
    for (const CZipEntrySpec& e : Entries())
        EXPECT_EQ(ReadEntry(archive, e.m_Name.c_str()), e.m_Data);
    const CZipEntry* member = archive.FindEntry("New/member.txt");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->m_VersionMadeBy, 42);
    EXPECT_EQ(member->m_VersionNeeded, 10);
    EXPECT_EQ(member->m_Time, 0);
    EXPECT_EQ(member->m_Date, 0);
    EXPECT_EQ(member->m_Crc, ReferenceCrc32("appended line\r\n"));
    EXPECT_GE(member->m_LocalOffset, before.m_Bytes.size());

    const Bytes after = ReadFile(path);
    const CDirectoryView view = ViewDirectory(after);
    EXPECT_EQ(view.m_Signature, kZipVariantEndSignature);
    EXPECT_EQ(size_t(view.m_Offset) + view.m_Size + 22, after.size());
    EXPECT_EQ(GetU16(after, member->m_LocalOffset + 4), 10u);
    // With the standard signature the archive is a zip file any tool reads.
    Bytes standard = after;
    standard.replace(standard.size() - 22, 4, "PK\x05\x06");
    WriteFile(m_Dir.Path("standard.zip"), standard);
    EXPECT_EQ(RunTool({"unzip", "-tq", m_Dir.Path("standard.zip")}), 0);
}

TEST_F(ZipRewriteTest, AppendingIsRefusedForUnsafeNamesAndNonArchives)
{
    const std::string path = m_Dir.Path("append.zip");
    const Bytes archive = ZipBytes(Entries());
    WriteFile(path, archive);
    WriteFile(m_Dir.Path("plain.txt"), Bytes(100, 'p'));
    CFileBuf file;
    for (const char* member : {"../escape.txt", "/abs.txt", "C:drive.txt", "", "bad\x01.txt"})
        EXPECT_FALSE(file.OpenArchiveMember(path.c_str(), member)) << member;
    EXPECT_FALSE(file.OpenArchiveMember(path.c_str(), std::string(256, 'n').c_str()));
    EXPECT_FALSE(file.OpenArchiveMember(m_Dir.Path("plain.txt").c_str(), "x.txt"));
    EXPECT_FALSE(file.OpenArchiveMember(m_Dir.Path("missing.zip").c_str(), "x.txt"));
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    EXPECT_FALSE(file.OpenArchiveMember(path.c_str(), "x.txt"));
    std::filesystem::permissions(path, std::filesystem::perms(0644));

    ASSERT_TRUE(file.OpenArchiveMember(path.c_str(), "x.txt"));
    file.WriteText("dropped");
    file.Discard();
    EXPECT_EQ(ReadFile(path), archive);
}

} // namespace
