/*
 * Checks, on real files and in memory, that changing a zip archive in place keeps it readable,
 * whole and small. Most tests build an archive from Entries(), attach a CZipArchive, replace an
 * entry or append a member, then compare what that object returns with what a fresh attach or an
 * external unzip finds. New bytes go where the central directory stood and a new directory follows
 * them, so many checks are about offsets. Open streams matter throughout: readers block rewrites
 * and can hold back compaction, and a writer commits when it is closed or deleted unless it was
 * discarded first.
 */
#include "runtime/files/ZipArchive.h"

#include "platform/DiskSync.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/files/Stream.h"
#include "runtime/files/ZipFormat.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zmtest;

// Gives three small stored entries of 11, 3 and 23 bytes, one of them in a folder. Several tests
// use these sizes and this order directly, for instance a read of 23 bytes from third.bin, so
// changing the data here means changing them too.
std::vector<CZipEntrySpec> Entries()
{
    std::vector<CZipEntrySpec> entries(3);
    const char* names[] = {"first.txt", "Folder/second.txt", "third.bin"};
    const char* data[] = {"one one one", "two", "three three three three"};
    for (size_t i = 0; i < 3; ++i) {
        entries[i].m_Name = names[i];
        entries[i].m_Data = data[i];
        // The versions are 20, 21 and 22, so a header that picked up another entry's version shows
        // as a mismatch.
        entries[i].m_VersionMadeBy = uint16_t(20 + i);
        // Extra fields and comments in the directory, as zip tools write them.
        entries[i].m_CentralExtra = Bytes("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
        // The same nine bytes go into the local header: a two-byte id, a two-byte length of 5 and
        // five bytes of payload. The length is passed explicitly where they are built because they
        // contain zero bytes.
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
    // The buffer starts as zero bytes, so a short read shows up as a mismatch with the expected
    // text.
    Bytes bytes(size_t(stream->GetSize()), '\0');
    stream->Read(bytes.data(), int32_t(bytes.size()));
    delete stream;
    return bytes;
}

// Replaces an existing entry in one go. The commit happens in Close(), so its result counts as
// much as that of the write, and false also covers an open that the archive refused.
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
    // Counted from the first byte of the file, so that adding m_Size should land exactly on the
    // end record.
    uint32_t m_Offset = 0;
    uint32_t m_Size = 0;
};

// Picks the fields out of the last 22 bytes, the size of an end record without an archive comment.
// The file must hold at least that much, since the subtraction is unsigned and would wrap, and a
// trailing comment would shift every field.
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

// A memory file that keeps a copy of its bytes at every sync (what a power loss could
// leave), and can be made to fail: one write call, or every write that would make it
// longer than a limit (a full disk).
class CWatchedFile : public CMemoryFile
{
public:
    // One full copy of the content for each Sync() call, oldest first.
    std::vector<Bytes> m_Snapshots;
    int m_FailingWrite = -1; // counts down; the write that reaches 0 fails
    // Negative means no limit.
    int64_t m_SizeLimit = -1;

    // Copies the bytes, so the result outlives both later writes and the file itself.
    Bytes Content() const { return Bytes(reinterpret_cast<const char*>(GetData()), size_t(GetContentSize())); }
    int32_t Write(const void* data, int32_t count) override
    {
        // The failing write still stores half its bytes, like a write that was cut short: a
        // 22-byte record leaves 11 bytes behind. The counter then stands at -1, so later writes
        // succeed and the code under test can put the old bytes back.
        if (m_FailingWrite >= 0 && m_FailingWrite-- == 0)
            return count / 2 > 0 ? CMemoryFile::Write(data, count / 2) : 0;
        // Only growth counts as a full disk. Overwriting bytes the file already has is allowed
        // even beyond the limit, which is what makes restoring the old tail possible.
        if (m_SizeLimit >= 0 && int64_t(Tell()) + count > m_SizeLimit && int64_t(Tell()) + count > GetContentSize())
            return 0;
        return CMemoryFile::Write(data, count);
    }
    bool Sync() override
    {
        m_Snapshots.push_back(Content());
        return true;
    }
    // Cuts the content itself, so that Content() and the snapshots show the file after the cut.
    void SetSize(int32_t size) override { SetContentSize(size); }
};

int64_t FileSize(const std::string& path) { return int64_t(std::filesystem::file_size(path)); }

// What the archive at the path holds, read afresh.
std::vector<std::pair<std::string, Bytes>> Contents(const std::string& path)
{
    std::vector<std::pair<std::string, Bytes>> contents;
    CZipArchive archive;
    // An archive that can't be attached yields one marker pair, so a caller's size check fails
    // instead of the helper.
    if (!archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE))
        return {{"<not an archive>", ""}};
    for (uint32_t i = 0; i < archive.GetLoadedEntryCount(); ++i) {
        const std::string name = archive.GetEntry(i).m_Name.GetText();
        contents.push_back({name, ReadEntry(archive, name.c_str())});
    }
    // Sorting makes the result independent of directory order, which rewrites change. The order is
    // by byte value, so capitals come first: "Folder/second.txt", "first.txt", "third.bin". Tests
    // index the result on that basis.
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Gives each test its own temporary folder and makes it the data root, so a bare name such as
// "busy.zip" and m_Dir.Path("busy.zip") with FILE_ABSOLUTE reach the same file.
class ZipRewriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFileSystem::SetDataRoot(m_Dir.Path().c_str());
    }
    void TearDown() override { CFileSystem::Reset(); }

    // Pins the time zone to UTC, so that anything converted to local time comes out alike on every
    // machine.
    CTestEnvironmentVariable m_Zone{"TZ", "UTC0"};
    CTempFolder m_Dir;
};

// Runs six cases, each of the three entries under both end signatures, starting from a newly built
// archive each time. The result is checked through the archive that did the rewrite, through a
// second one and in the raw bytes.
TEST_F(ZipRewriteTest, RewrittenEntriesGoLastAndEveryEntryStaysReadable)
{
    const std::vector<CZipEntrySpec> entries = Entries();
    for (const char* signature : {"PK\x05\x06", "ZL\x05\x06"}) {
        for (size_t which = 0; which < entries.size(); ++which) {
            const std::string path = m_Dir.Path("rewrite.zip");
            const CZipLayout before = BuildZip(entries, signature);
            WriteFile(path, before.m_Bytes);
            // Longer than any of the old data: for first.txt it is 15 + 9 + 100 = 124 bytes
            // against 11. The new entry therefore can't fit in its old place.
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
            // A rewrite keeps whichever end signature the archive came with.
            EXPECT_EQ(reread.GetEndSignature(), GetU32(Bytes(signature, 4), 0));

            // The rewritten entry is last, where the directory stood; the others did
            // not move.
            const CZipEntry& last = reread.GetEntry(2);
            EXPECT_STREQ(last.m_Name.GetText(), name);
            EXPECT_EQ(last.m_Crc, ReferenceCrc32(content));
            EXPECT_EQ(last.m_Size, content.size());
            EXPECT_EQ(last.m_LocalOffset, before.m_DirectoryOffset);
            for (uint32_t i = 0; i < 2; ++i) {
                const CZipEntry& kept = reread.GetEntry(i);
                size_t original = 0;
                // Directory positions shift when an entry moves to the end, so the original index
                // is found by name before the offsets are compared.
                while (entries[original].m_Name != kept.m_Name.GetText())
                    ++original;
                EXPECT_EQ(kept.m_LocalOffset, before.m_LocalOffsets[original]);
            }

            const Bytes after = ReadFile(path);
            const CDirectoryView view = ViewDirectory(after);
            EXPECT_EQ(view.m_Count, 3u);
            // The directory must end exactly where the 22-byte end record begins, and that record
            // must end the file, with no leftover bytes after either.
            EXPECT_EQ(size_t(view.m_Offset) + view.m_Size + 22, after.size());
            // The local header carries the version made by, and the directory no stale
            // extra or comment lengths.
            EXPECT_EQ(GetU16(after, last.m_LocalOffset + 4), last.m_VersionMadeBy);
            for (size_t at = view.m_Offset; at < size_t(view.m_Offset) + view.m_Size;) {
                ASSERT_EQ(GetU32(after, at), kZipCentralSignature);
                EXPECT_EQ(GetU16(after, at + 30), 0u);
                EXPECT_EQ(GetU16(after, at + 32), 0u);
                // A central header is 46 fixed bytes plus the name, whose length is at offset 28;
                // for third.bin that is 55. The extra and comment lengths are left out because
                // they were just checked to be zero, and otherwise the next signature check would
                // fail.
                at += 46 + GetU16(after, at + 28);
            }
            // Only the standard signature is given to unzip, which doesn't know the other one.
            if (signature[0] == 'P') {
                EXPECT_EQ(RunTool({"unzip", "-tq", path}), 0) << which;
            }
        }
    }
}

// Starts from an archive the zip tool wrote rather than one the test support built, and needs both
// zip and unzip to be installed.
TEST_F(ZipRewriteTest, ArchivesMadeByInfoZipStayValidAfterRewrites)
{
    WriteFile(m_Dir.Path("src/a.txt"), "alpha");
    WriteFile(m_Dir.Path("src/Sub/b.txt"), "beta");
    WriteFile(m_Dir.Path("src/c.txt"), "gamma");
    // The option -0 stores the files without compression. Running inside src makes the entry names
    // relative to it, as in "Sub/b.txt".
    ASSERT_EQ(RunTool({"zip", "-0", "-r", "-q", m_Dir.Path("tool.zip"), "."}, m_Dir.Path("src")), 0);
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach("tool.zip", true, "", true, 0));
    ASSERT_TRUE(Rewrite(archive, "a.txt", "ALPHA, longer now"));
    // Rewriting to nothing must leave an entry of size zero, not remove it.
    ASSERT_TRUE(Rewrite(archive, "Sub/b.txt", ""));
    // The second rewrite of a.txt starts from an entry that has already moved once, with another
    // rewritten entry behind it.
    ASSERT_TRUE(Rewrite(archive, "a.txt", "alpha again"));
    EXPECT_EQ(ReadEntry(archive, "a.txt"), "alpha again");
    // Spelled in another case on purpose, since lookups ignore case.
    EXPECT_EQ(ReadEntry(archive, "sub/B.txt"), "");
    EXPECT_EQ(ReadEntry(archive, "c.txt"), "gamma");
    EXPECT_EQ(RunTool({"unzip", "-tq", m_Dir.Path("tool.zip")}), 0);
    const std::string out = m_Dir.Path("out");
    std::filesystem::create_directories(out);
    ASSERT_EQ(RunTool({"unzip", "-q", m_Dir.Path("tool.zip"), "-d", out}), 0);
    EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha again");
    EXPECT_EQ(ReadFile(out + "/c.txt"), "gamma");
}

// Covers who may hold an archive open at once: readers keep a writer out, a writer keeps a second
// writer out, but readers may still open beside a writer.
TEST_F(ZipRewriteTest, RewritingIsRefusedWhileBusyOrReadOnly)
{
    WriteFile(m_Dir.Path("busy.zip"), ZipBytes(Entries()));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach("busy.zip", true, "", true, 0));
    // A reader with its own handle blocks a rewrite just as one that shares the archive's file
    // does.
    for (uint32_t flags : {FILE_READ, FILE_READ | FILE_OWN_ARCHIVE_HANDLE}) {
        CStream* reader = archive.OpenEntry("third.bin", flags);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(archive.OpenEntry("first.txt", FILE_CREATE | FILE_WRITE), nullptr);
        // Deleting the reader lifts the block; without it the writer opened after the loop would
        // be refused.
        delete reader;
    }
    CStream* writer = archive.OpenEntry("first.txt", FILE_CREATE | FILE_WRITE);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(archive.OpenEntry("third.bin", FILE_CREATE | FILE_WRITE), nullptr);
    // Readers see what the archive holds until the new content is committed.
    EXPECT_EQ(ReadEntry(archive, "first.txt"), "one one one");
    writer->Write("1", 1);
    // Deleting the writer without calling Close() still commits, as the next read shows.
    delete writer;
    EXPECT_EQ(ReadEntry(archive, "first.txt"), "1");
    // FILE_CREATE replaces an entry but doesn't add one under a new name; adding goes through
    // AddMember or OpenArchiveMember.
    EXPECT_EQ(archive.OpenEntry("missing.txt", FILE_CREATE | FILE_WRITE), nullptr);

    CZipArchive readOnly;
    ASSERT_TRUE(readOnly.Attach("busy.zip", false, "", true, 0));
    EXPECT_EQ(readOnly.OpenEntry("first.txt", FILE_CREATE | FILE_WRITE), nullptr);
    // Starts as true so that the check below proves CanWrite stored false.
    bool writable = true;
    // The return value says whether the entry was found, and the second argument whether it may be
    // written. A read-only archive therefore answers true and sets false, while a missing entry
    // answers false.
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
    // Has to come before the delete, which would otherwise commit the four bytes.
    writer->Discard();
    delete writer;
    EXPECT_EQ(ReadFile(m_Dir.Path("busy.zip")), before);
    EXPECT_EQ(ReadEntry(archive, "third.bin"), "three three three three");
}

// Drives ReplaceZipTail directly with hand-built pieces, on a memory file that records each sync
// and can fail on demand. That allows a look at every state a power loss could leave, and at what
// remains after each possible write error.
TEST_F(ZipRewriteTest, TheArchiveHasAWholeDirectoryAtEveryMoment)
{
    // The literal is split because E is a hexadecimal digit and would otherwise be taken into the
    // escape.
    const Bytes program = "\x7F" "ELF pretend program bytes";
    // The shift is the length of what stands before the archive when its stored offsets count from
    // its own start: 26 for the pretend program, 0 for the plain archive.
    struct Layout { const char* what; CZipLayout zip; int32_t shift; };
    const Layout layouts[] = {
        {"plain", BuildZip(Entries()), 0},
        {"after a program, own offsets", BuildZip(Entries(), "PK\x05\x06", 0, program, true), int32_t(program.size())},
    };
    for (const Layout& layout : layouts) {
        const CZipLayout& old = layout.zip;
        const Bytes& oldBytes = old.m_Bytes;
        // The position in the file where the old directory starts and the new tail will be
        // written.
        const int32_t at = int32_t(old.m_DirectoryOffset);
        // The tail of a rewrite of the first entry: its new bytes where the directory
        // stood, then the directory with offsets from the start of the file.
        CZipEntry moved;
        moved.m_VersionMadeBy = 20;
        moved.m_VersionNeeded = 10;
        // Both sizes are 7, the length of "changed", because the content is stored uncompressed.
        moved.m_Size = moved.m_CompressedSize = 7;
        moved.m_Crc = ReferenceCrc32("changed");
        moved.m_LocalOffset = uint32_t(at);
        CMemoryFile header;
        ASSERT_TRUE(AppendZipLocalHeader(header, moved, "first.txt"));
        CMemoryFile directory;
        const std::vector<CZipEntrySpec> entries = Entries();
        // Starts at 1 because entry 0 is the rewritten one, which is added last with its new
        // offset. The kept entries retain their old offsets.
        for (size_t i = 1; i < entries.size(); ++i) {
            CZipEntry kept;
            kept.m_VersionMadeBy = 20;
            kept.m_VersionNeeded = 10;
            kept.m_Size = kept.m_CompressedSize = uint32_t(entries[i].m_Data.size());
            kept.m_Crc = ReferenceCrc32(entries[i].m_Data);
            kept.m_LocalOffset = old.m_LocalOffsets[i];
            ASSERT_TRUE(AppendZipCentralHeader(directory, kept, entries[i].m_Name.c_str()));
        }
        ASSERT_TRUE(AppendZipCentralHeader(directory, moved, "first.txt"));
        // The new directory follows the new local header and its seven bytes of content. With 30
        // fixed header bytes, a nine-byte name and no extra field, that is at + 46.
        const uint32_t directoryOffset = uint32_t(at + header.GetSize() + 7);
        // The directory's size is taken before the call appends to the same buffer, so it doesn't
        // include the end record itself.
        ASSERT_TRUE(AppendZipEndRecord(directory, kZipEndSignature, 3, uint32_t(directory.GetSize()), directoryOffset));
        // The pieces only point into the two buffers, which must stay alive and unchanged for as
        // long as the pieces are used.
        const CZipTailPiece pieces[] = {{header.GetData(), header.GetSize()},
                                        {reinterpret_cast<const uint8_t*>("changed"), 7},
                                        {directory.GetData(), directory.GetSize()}};
        // The last 22 bytes of the old file are its end record. ReplaceZipTail compares them with
        // the file to make sure it is still the archive that was read.
        const uint8_t* oldEnd = reinterpret_cast<const uint8_t*>(oldBytes.data()) + oldBytes.size() - 22;
        const int32_t newSize = at + header.GetSize() + 7 + directory.GetSize();

        // The file takes over the watched stream; its bytes afterwards go to `after`.
        auto replace = [&](CWatchedFile* watched, Bytes& after) {
            // This fill is itself a write, so it uses up one step of m_FailingWrite.
            watched->Write(oldBytes.data(), int32_t(oldBytes.size()));
            CFileBuf file;
            file.Attach(watched, FILE_READ | FILE_WRITE);
            const bool ok = ReplaceZipTail(file, at, oldEnd, layout.shift, pieces, 3);
            // Copied here because the file owns the watched stream, which is gone once the lambda
            // returns.
            after = watched->Content();
            return ok;
        };
        auto* watched = new CWatchedFile;
        std::vector<Bytes> snapshots;
        {
            CFileBuf keep;
            keep.Attach(watched, FILE_READ | FILE_WRITE);
            watched->Write(oldBytes.data(), int32_t(oldBytes.size()));
            ASSERT_TRUE(ReplaceZipTail(keep, at, oldEnd, layout.shift, pieces, 3)) << layout.what;
            // Taken inside the block, while the file that owns the stream still exists.
            snapshots = watched->m_Snapshots;
            EXPECT_EQ(watched->GetContentSize(), newSize) << layout.what;
        }
        // Every synced moment is a whole archive: the old content until the cut.
        ASSERT_GE(snapshots.size(), 3u);
        for (size_t s = 0; s < snapshots.size(); ++s) {
            WriteFile(m_Dir.Path("moment.zip"), snapshots[s]);
            CZipArchive archive;
            ASSERT_TRUE(archive.Attach(m_Dir.Path("moment.zip").c_str(), false, "", false, FILE_ABSOLUTE))
                << layout.what << " " << s;
            // Only the last sync comes after the file is cut to its new length. At each earlier
            // one the archive must still open with the old directory and the old text.
            const bool last = s + 1 == snapshots.size();
            EXPECT_EQ(ReadEntry(archive, "first.txt"), last ? "changed" : "one one one") << layout.what << " " << s;
            EXPECT_EQ(ReadEntry(archive, "third.bin"), "three three three three") << layout.what << " " << s;
            EXPECT_EQ(ReadEntry(archive, "Folder/second.txt"), "two") << layout.what << " " << s;
        }

        // A write that fails at any step leaves the old archive, byte for byte.
        Bytes after;
        // The loop has no fixed count: it moves the failure one write further each round and ends
        // when the replacement makes fewer writes than that and succeeds.
        for (int failing = 0;; ++failing) {
            auto* failingFile = new CWatchedFile;
            // For the first round this is 1: the fill brings it to 0, and the first write of the
            // replacement then fails.
            failingFile->m_FailingWrite = failing + 1; // the first write puts the old bytes in
            if (replace(failingFile, after))
                break; // past the last write
            EXPECT_EQ(after, oldBytes) << layout.what << " write " << failing;
        }
        // The three limits allow no growth, a little growth, and exactly the final size. Even the
        // last must fail, because the temporary copy of the directory needs room beyond the end of
        // the new tail.
        for (int64_t limit : {int64_t(oldBytes.size()), int64_t(oldBytes.size()) + 30, int64_t(newSize)}) {
            auto* full = new CWatchedFile;
            full->m_SizeLimit = limit;
            EXPECT_FALSE(replace(full, after)) << layout.what << " " << limit;
            EXPECT_EQ(after, oldBytes) << layout.what << " " << limit;
        }
        // Not the archive that was read: nothing is written.
        Bytes other = oldBytes;
        // The last byte belongs to the end record, so the file no longer matches oldEnd although
        // its length and entries are the same.
        other[other.size() - 1] = 9;
        auto* changed = new CWatchedFile;
        changed->Write(other.data(), int32_t(other.size()));
        CFileBuf changedFile;
        changedFile.Attach(changed, FILE_READ | FILE_WRITE);
        EXPECT_FALSE(ReplaceZipTail(changedFile, at, oldEnd, layout.shift, pieces, 3));
        EXPECT_EQ(changed->Content(), other);
    }
}

// Appends two members through CFileBuf, each in its own open and close, and checks both the
// directory fields and the raw layout.
TEST_F(ZipRewriteTest, MembersAreAppendedWhereTheDirectoryStood)
{
    const std::string path = m_Dir.Path("append.zip");
    const CZipLayout before = BuildZip(Entries());
    WriteFile(path, before.m_Bytes);
    // The second name has the same last part as "Folder/second.txt" but another path, so it must
    // become a new entry: 3 + 2 = 5.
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
    // WriteLine ends the line with a carriage return and a line feed, which count in the size and
    // the checksum.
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
    // The first member takes the place of the old directory; the second one goes after it.
    EXPECT_EQ(member->m_LocalOffset, before.m_DirectoryOffset);

    const Bytes after = ReadFile(path);
    const CDirectoryView view = ViewDirectory(after);
    EXPECT_EQ(view.m_Signature, kZipVariantEndSignature);
    EXPECT_EQ(size_t(view.m_Offset) + view.m_Size + 22, after.size());
    // An appended member has the version needed, 10, in its local header, unlike a rewritten
    // entry, whose local header repeats the version made by.
    EXPECT_EQ(GetU16(after, member->m_LocalOffset + 4), 10u);
    // With the standard signature the archive is a zip file any tool reads.
    Bytes standard = after;
    // Only the four signature bytes change and the length stays the same, so the offsets remain
    // right.
    standard.replace(standard.size() - 22, 4, "PK\x05\x06");
    WriteFile(m_Dir.Path("standard.zip"), standard);
    EXPECT_EQ(RunTool({"unzip", "-tq", m_Dir.Path("standard.zip")}), 0);
}

// Guards against lookups that remember an earlier answer: a name found, or not found, before a
// write must give the new answer after it, including when someone else changed the file.
TEST_F(ZipRewriteTest, LookupsFollowEveryWrite)
{
    const std::string path = m_Dir.Path("lookups.zip");
    WriteFile(path, BuildZip(Entries()).m_Bytes);
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), true, "", false, FILE_ABSOLUTE));
    // Each name is looked up just before the write that changes what it finds, or
    // where it stands among the names.
    EXPECT_EQ(archive.FindEntry("Added.txt"), nullptr);
    ASSERT_NE(archive.FindEntry("third.bin"), nullptr);
    const Bytes added = "added member";
    ASSERT_TRUE(archive.AddMember("Added.txt", reinterpret_cast<const uint8_t*>(added.data()), int32_t(added.size())));
    ASSERT_NE(archive.FindEntry("third.bin"), nullptr);
    // The entry is looked up again after each write instead of keeping the earlier pointer, since
    // a write changes the directory it points into.
    const CZipEntry* entry = archive.FindEntry("Added.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_Size, added.size());
    ASSERT_NE(archive.FindEntry("first.txt"), nullptr);
    ASSERT_TRUE(Rewrite(archive, "first.txt", "rewritten"));
    entry = archive.FindEntry("first.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_Size, 9u);
    EXPECT_EQ(ReadEntry(archive, "first.txt"), "rewritten");
    EXPECT_EQ(ReadEntry(archive, "Added.txt"), added);
    EXPECT_EQ(ReadEntry(archive, "Folder/second.txt"), "two");
    EXPECT_EQ(ReadEntry(archive, "third.bin"), "three three three three");
    // Another writer adds names in front of it; the directory is read again.
    for (const char* member : {"Aa.txt", "Ab.txt"}) {
        // Writes through a separate file object, so the attached archive isn't told. Both names
        // sort before "Added.txt", which moves all the other names along by two.
        CFileBuf other;
        ASSERT_TRUE(other.OpenArchiveMember(path.c_str(), member));
        other.WriteText(member);
        ASSERT_TRUE(other.Close());
    }
    CStream* stream = archive.OpenEntry("third.bin", FILE_READ | FILE_OWN_ARCHIVE_HANDLE);
    ASSERT_NE(stream, nullptr);
    // The size of the unchanged third entry; a position remembered from before the two additions
    // would give another entry's size.
    EXPECT_EQ(stream->GetSize(), 23);
    delete stream;
    EXPECT_EQ(ReadEntry(archive, "Ab.txt"), "Ab.txt");
}

// Tries names that could lead outside the target folder, names that are malformed or too long, and
// targets that are no archive, missing or read-only. The same CFileBuf is used all along, so a
// refused open must leave it usable.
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
    // Write permission is restored so that the open below can succeed and only the discard is
    // tested.
    std::filesystem::permissions(path, std::filesystem::perms(0644));

    ASSERT_TRUE(file.OpenArchiveMember(path.c_str(), "x.txt"));
    file.WriteText("dropped");
    file.Discard();
    EXPECT_EQ(ReadFile(path), archive);
}

TEST_F(ZipRewriteTest, OfEntriesThatShareANameARewriteLeavesOnlyTheNewOne)
{
    // Two entries named alike (in another case, as tools may write them): the first in
    // the directory is the one read, and a rewrite replaces both.
    std::vector<CZipEntrySpec> entries = Entries();
    entries.push_back(CZipEntrySpec{});
    entries.back().m_Name = "FIRST.TXT";
    entries.back().m_Data = "the later copy";
    WriteFile(m_Dir.Path("twice.zip"), ZipBytes(entries));
    {
        CZipArchive archive;
        ASSERT_TRUE(archive.Attach("twice.zip", true, "", true, 0));
        EXPECT_EQ(ReadEntry(archive, "first.txt"), "one one one");
        ASSERT_TRUE(Rewrite(archive, "first.txt", "rewritten"));
        EXPECT_EQ(ReadEntry(archive, "first.txt"), "rewritten");
        EXPECT_EQ(ReadEntry(archive, "FIRST.TXT"), "rewritten");
    }
    // Four entries went in, two were replaced by one, so three remain. Contents() lists duplicates
    // separately, so a surviving second copy would show in the count.
    const auto contents = Contents(m_Dir.Path("twice.zip"));
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0], (std::pair<std::string, Bytes>{"Folder/second.txt", "two"}));
    EXPECT_EQ(contents[1], (std::pair<std::string, Bytes>{"first.txt", "rewritten"}));
    EXPECT_EQ(RunTool({"unzip", "-tq", m_Dir.Path("twice.zip")}), 0);

    // A member added under a name the archive holds replaces it as well.
    CFileBuf file;
    // Differs from the stored name in both the slash and the case, yet counts as the same name.
    // The entry takes the new spelling, as the last check shows.
    ASSERT_TRUE(file.OpenArchiveMember(m_Dir.Path("twice.zip").c_str(), "Folder\\SECOND.txt"));
    file.WriteText("appended");
    ASSERT_TRUE(file.Close());
    const auto appended = Contents(m_Dir.Path("twice.zip"));
    ASSERT_EQ(appended.size(), 3u);
    EXPECT_EQ(appended[0], (std::pair<std::string, Bytes>{"Folder\\SECOND.txt", "appended"}));
}

// Checks the size bound after every one of 100 rewrites and not just at the end, since it's the
// compaction along the way that keeps it.
TEST_F(ZipRewriteTest, ArchivesStayWithinTwiceTheirLiveBytes)
{
    const std::string path = m_Dir.Path("grow.zip");
    WriteFile(path, ZipBytes(Entries()));
    {
        CZipArchive archive;
        ASSERT_TRUE(archive.Attach("grow.zip", true, "", true, 0));
        for (int i = 0; i < 100; ++i) {
            // The number of plus signs runs through 0, 5, 10 and so on up to 30, so new content is
            // sometimes longer and sometimes shorter than the old.
            const Bytes content = "rewrite " + std::to_string(i) + std::string(size_t(i % 7) * 5, '+');
            ASSERT_TRUE(Rewrite(archive, i % 2 ? "first.txt" : "third.bin", content)) << i;
            EXPECT_LE(FileSize(path), 2 * archive.GetLiveSize()) << i;
        }
        // The last round is i = 99, which is odd and so writes first.txt, with 99 % 7 = 1 group of
        // five plus signs.
        EXPECT_EQ(ReadEntry(archive, "first.txt"), "rewrite 99" + std::string(5, '+'));
        EXPECT_EQ(ReadEntry(archive, "Folder/second.txt"), "two");
    }
    EXPECT_EQ(Contents(path).size(), 3u);
    EXPECT_EQ(RunTool({"unzip", "-tq", path}), 0);

    // Members added one by one leave nothing dead behind them.
    const std::string members = m_Dir.Path("members.zip");
    // An archive with no entries, so everything in the final file comes from the appends.
    WriteFile(members, ZipBytes({}));
    for (int i = 0; i < 60; ++i) {
        CFileBuf file;
        ASSERT_TRUE(file.OpenArchiveMember(members.c_str(), ("Update/m" + std::to_string(i) + ".txt").c_str()));
        file.WriteText("member text");
        ASSERT_TRUE(file.Close()) << i;
    }
    CZipArchive added;
    ASSERT_TRUE(added.Attach(members.c_str(), false, "", false, FILE_ABSOLUTE));
    EXPECT_EQ(added.GetLoadedEntryCount(), 60u);
    // Exact equality, not a bound: each append overwrites the old directory, and no earlier member
    // is replaced.
    EXPECT_EQ(FileSize(members), added.GetLiveSize());
}

TEST_F(ZipRewriteTest, CompactionWaitsForStreamsThatShareTheArchiveFile)
{
    const std::string path = m_Dir.Path("busy.zip");
    std::vector<CZipEntrySpec> entries = Entries();
    // Makes this entry far larger than the rest together, so replacing it leaves more than half of
    // the file dead.
    entries[2].m_Data = Bytes(3000, 'z');
    WriteFile(path, ZipBytes(entries));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach("busy.zip", true, "", true, 0));
    // Streams opened while the rewrite is under way: one shares the archive's file,
    // one (as fonts do) has a handle of its own.
    CStream* writer = archive.OpenEntry("third.bin", FILE_CREATE | FILE_WRITE);
    // The writer has to be opened before the two readers, as an open reader would make the archive
    // refuse it.
    ASSERT_NE(writer, nullptr);
    CStream* shared = archive.OpenEntry("Folder/second.txt", FILE_READ);
    CStream* own = archive.OpenEntry("first.txt", FILE_READ | FILE_OWN_ARCHIVE_HANDLE);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(own, nullptr);
    writer->Write("small now", 9);
    ASSERT_TRUE(writer->Close());
    delete writer;
    // The old 3,000 bytes are dead, but nothing moves while the shared stream reads.
    EXPECT_GT(FileSize(path), 2 * archive.GetLiveSize());
    char bytes[16] = {};
    EXPECT_EQ(shared->Read(bytes, 16), 3);
    EXPECT_STREQ(bytes, "two");
    delete shared;
    // Its close let the archive compact; the other stream reads on in the old file.
    EXPECT_EQ(FileSize(path), archive.GetLiveSize());
    std::memset(bytes, 0, sizeof bytes);
    EXPECT_TRUE(own->Seek(4));
    // From offset 4 of the 11 bytes, 7 are left. Compaction renames a new file into place, so a
    // handle opened earlier still reads the old one at its old offsets.
    EXPECT_EQ(own->Read(bytes, 16), 7);
    EXPECT_STREQ(bytes, "one one");
    // Busy: no rewrite while it is open.
    EXPECT_EQ(archive.OpenEntry("first.txt", FILE_CREATE | FILE_WRITE), nullptr);
    delete own;
    EXPECT_EQ(ReadEntry(archive, "Folder/second.txt"), "two");
    EXPECT_EQ(ReadEntry(archive, "third.bin"), "small now");
    ASSERT_TRUE(Rewrite(archive, "first.txt", "1"));
    const auto contents = Contents(path);
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[1], (std::pair<std::string, Bytes>{"first.txt", "1"}));
    EXPECT_EQ(contents[2], (std::pair<std::string, Bytes>{"third.bin", "small now"}));
}

TEST_F(ZipRewriteTest, RewritesAndCompactionsReachTheStorageDevice)
{
    const std::string path = m_Dir.Path("synced.zip");
    std::vector<CZipEntrySpec> entries = Entries();
    entries[0].m_Data = Bytes(2000, 'a');
    WriteFile(path, ZipBytes(entries));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach("synced.zip", true, "", true, 0));
    // The counter covers the whole process, so the test compares differences.
    uint64_t before = PlatformGetSyncCount();
    ASSERT_TRUE(Rewrite(archive, "third.bin", "x"));
    // The copy of the directory, the end record naming it, the new tail, the cut.
    EXPECT_EQ(PlatformGetSyncCount() - before, 4u);
    // Kept to show that the next rewrite makes the file smaller. This first one left only 23 dead
    // bytes of content, too few to start a compaction.
    const int64_t size = FileSize(path);
    before = PlatformGetSyncCount();
    // The 2,000 dead bytes of the old copy make the archive compact itself: the new
    // file is synced, renamed into place and its folder synced.
    ASSERT_TRUE(Rewrite(archive, "first.txt", "y"));
    EXPECT_EQ(PlatformGetSyncCount() - before, 4u + 2u);
    EXPECT_LT(FileSize(path), size);
    EXPECT_EQ(FileSize(path), archive.GetLiveSize());
}

// The archive is reached through the mount table under the prefix "Data/", while another object
// changes the same file by its path.
TEST_F(ZipRewriteTest, AMountedArchiveFollowsAnotherWriter)
{
    const std::string path = m_Dir.Path("Data.zip");
    std::vector<CZipEntrySpec> entries = Entries();
    entries[0].m_Data = Bytes(4000, 'o');
    WriteFile(path, ZipBytes(entries));
    CArchiveMountTable& table = CArchiveMountTable::GetInstance();
    ASSERT_TRUE(table.Mount("Data.zip", true, true, "Data/", true, 0));
    // A read before the other writer starts shows that the mount works with the directory as it
    // was.
    CStream* stream = table.Open("Data/third.bin", FILE_READ);
    ASSERT_NE(stream, nullptr);
    delete stream;
    // Another writer replaces the big entry twice, so the file is compacted beneath
    // the mounted archive, whose directory no longer fits it.
    for (const char* content : {"new first", "newer first"}) {
        CFileBuf member;
        ASSERT_TRUE(member.OpenArchiveMember(path.c_str(), "first.txt"));
        member.WriteText(content);
        ASSERT_TRUE(member.Close());
    }
    CFileBuf reader;
    reader.Attach(table.Open("Data/first.txt", FILE_READ), FILE_READ);
    CStr line;
    // The member has no line ending, so the line ends with the data.
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_STREQ(line.GetText(), "newer first");
    // The reader must be closed before the rewrite below, which an open stream on the archive
    // would block.
    reader.Close();
    stream = table.Open("Data/third.bin", FILE_READ | FILE_OWN_ARCHIVE_HANDLE);
    ASSERT_NE(stream, nullptr);
    char bytes[32] = {};
    EXPECT_EQ(stream->Read(bytes, 32), 23);
    EXPECT_STREQ(bytes, "three three three three");
    delete stream;
    // The mounted archive rewrites on top of what the other writer left.
    stream = table.Open("Data/Folder/second.txt", FILE_CREATE | FILE_WRITE);
    ASSERT_NE(stream, nullptr);
    stream->Write("2", 1);
    ASSERT_TRUE(stream->Close());
    delete stream;
    const auto contents = Contents(path);
    ASSERT_EQ(contents.size(), 3u);
    // In sorted order this is Folder/second.txt, followed by first.txt. Both changes are there, so
    // the mounted archive didn't write back its older directory.
    EXPECT_EQ(contents[0].second, "2");
    EXPECT_EQ(contents[1].second, "newer first");
}

} // namespace
