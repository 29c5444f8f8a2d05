/*
 * Tests CZipArchive from loading to lookup, listing and entry streams, on archives built in memory
 * and written to a temporary data root. Good archives must load and read back; damaged ones must
 * be refused, end the process or fail with a reason, depending on how they are attached. Lookups
 * and listings are held to one name order that folds ASCII case and reads a backslash as a slash.
 * The stream tests cover the handle shared through the archive as well as handles of their own.
 * The last tests load archives made by Python and Info-ZIP, so the reader is not checked against
 * the test builder alone.
 */
#include "runtime/files/ZipArchive.h"

#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/files/ScanSink.h"
#include "runtime/files/Stream.h"
#include "runtime/os/FileServices.h"

#include "tests/runtime/files/FilesTestSupport.h"
#include "tests/support/FileOpenCounter.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zmtest;

// 2025-01-01 12:00:00, the stamp the test archives carry, read as UTC.
constexpr uint64_t kEntryTime = 133802064000000000ull;

// The names mix upper and lower case so that lookups in another case mean something, and the third
// entry is empty to cover a stream of size 0. Tests rely on the order: index 1 is the entry that
// gets a compression method or a rival copy.
std::vector<CZipEntrySpec> ThreeEntries()
{
    std::vector<CZipEntrySpec> entries(3);
    entries[0].m_Name = "a.txt";
    entries[0].m_Data = "first entry";
    entries[1].m_Name = "Dir/B.txt";
    entries[1].m_Data = "second";
    entries[2].m_Name = "dir/c.TXT";
    entries[2].m_Data = "";
    return entries;
}

// Gives failures as marker texts, so one comparison in a test covers a missing entry, a short read
// and wrong bytes. The whole entry is asked for in a single read, and the stream is deleted before
// the result is judged.
Bytes ReadEntry(CZipArchive& archive, const char* name, uint32_t flags = FILE_READ)
{
    CStream* stream = archive.OpenEntry(name, flags);
    if (!stream)
        return "<none>";
    Bytes bytes(size_t(stream->GetSize()), '\0');
    const int32_t got = stream->Read(bytes.data(), int32_t(bytes.size()));
    delete stream;
    return got == int32_t(bytes.size()) ? bytes : "<short>";
}

// Runs the listing through the sink into a CFileList and copies the names out in list order, so
// tests check order and content together.
std::vector<std::string> Listed(CZipArchive& archive, const CFileSearchSpec& spec)
{
    CFileList list;
    CFileListScanSink sink(list);
    archive.List(sink, spec);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetNameText(i));
    return names;
}

class ZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFileSystem::SetDataRoot(m_Dir.Path().c_str());
    }
    void TearDown() override { CFileSystem::Reset(); }

    // Returns the full path for calls with FILE_ABSOLUTE. Tests that attach by bare name drop the
    // result and reach the same file through the data root.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        WriteFile(m_Dir.Path(name), bytes);
        return m_Dir.Path(name);
    }

    // DOS stamps carry no time zone, so their conversion depends on the process's zone. Fixing it
    // to UTC is what lets kEntryTime be a constant.
    CTestEnvironmentVariable m_Zone{"TZ", "UTC0"};
    CTempFolder m_Dir;
};

TEST_F(ZipArchiveTest, ArchivesThatLoad)
{
    struct Case { const char* what; Bytes bytes; int32_t entries; uint32_t signature; };
    // The literal is split because a hex escape takes in as many hex digits as follow, and the 'E'
    // of "ELF" is one.
    const Bytes program = "\x7F" "ELF pretend program bytes";
    // The third argument of BuildZip shifts the count in the end record away from the three real
    // entries. A count of 5 still loads the three that are there, while a count of 2 loads just
    // the first two, so the records end the loading in one case and the count in the other.
    const Case cases[] = {
        {"three entries", ZipBytes(ThreeEntries()), 3, kZipEndSignature},
        {"empty", ZipBytes({}), 0, kZipEndSignature},
        {"variant end signature", BuildZip(ThreeEntries(), "ZL\x05\x06").m_Bytes, 3, kZipVariantEndSignature},
        {"count above the records", BuildZip(ThreeEntries(), "PK\x05\x06", 2).m_Bytes, 3, kZipEndSignature},
        {"count below the records", BuildZip(ThreeEntries(), "PK\x05\x06", -1).m_Bytes, 2, kZipEndSignature},
        {"after a program", BuildZip(ThreeEntries(), "PK\x05\x06", 0, program).m_Bytes, 3, kZipEndSignature},
        {"after a program, own offsets", BuildZip(ThreeEntries(), "PK\x05\x06", 0, program, true).m_Bytes, 3,
         kZipEndSignature},
    };
    for (const Case& c : cases) {
        const std::string path = Write("ok.zip", c.bytes);
        CZipArchive archive;
        ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE)) << c.what;
        int32_t count = -1;
        ASSERT_TRUE(archive.GetEntryCount(count));
        EXPECT_EQ(count, c.entries) << c.what;
        EXPECT_EQ(archive.GetEndSignature(), c.signature) << c.what;
        // With the count one too low, dir/c.TXT is not loaded, so it is read back for archives of
        // three entries only.
        if (c.entries >= 2) {
            EXPECT_EQ(ReadEntry(archive, "A.TXT"), "first entry") << c.what;
            EXPECT_EQ(ReadEntry(archive, "dir\\b.txt"), "second") << c.what;
        }
        if (c.entries == 3) {
            EXPECT_EQ(ReadEntry(archive, "DIR/C.txt"), "") << c.what;
        }
        EXPECT_FALSE(archive.Exists("missing.txt")) << c.what;
        EXPECT_EQ(archive.OpenEntry("missing.txt", FILE_READ), nullptr) << c.what;
    }
}

struct CDamagedCase
{
    const char* m_What;
    Bytes m_Bytes;
};

// Each case starts from the same good archive and damages one thing, so a refusal points at one
// check. The cases are shared by the trusted and the untrusted tests.
std::vector<CDamagedCase> DamagedArchives()
{
    const CZipLayout good = BuildZip(ThreeEntries());
    const Bytes& b = good.m_Bytes;
    const size_t end = b.size() - 22;
    // Overwrites a little-endian field of the given width. The bytes come in by value, so the good
    // archive stays intact and patches can be chained on the result of another.
    auto patch = [](Bytes out, size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i)
            out[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
        return out;
    };
    auto patched = [&](size_t at, uint32_t value, int width) { return patch(b, at, value, width); };
    const size_t firstCentral = good.m_DirectoryOffset;
    // The comment is well formed: its length field says 5 and five bytes follow. It is refused all
    // the same, as the end record must be the last 22 bytes of the file.
    Bytes withComment = patched(end + 20, 5, 2) + "hello";
    // Offsets from the end record: 16 is the directory's offset. Offsets from a central header: 20
    // and 24 are the two sizes, 28 and 30 the name and extra lengths, 42 the local header's
    // offset. Where a size is meant to be too large both size fields get the same value; otherwise
    // the archive would already fail for sizes that differ. 0x90000000 is also more than a signed
    // 32-bit size can hold.
    return {
        {"cut by one byte", b.substr(0, b.size() - 1)},
        {"cut inside the directory", b.substr(0, firstCentral + 10) + b.substr(end)},
        {"not an archive", Bytes(300, 'x')},
        {"shorter than an end record", Bytes("PK\x05\x06", 4)},
        {"an empty file", Bytes()},
        {"a comment after the end record", withComment},
        {"directory offset past the end", patched(end + 16, uint32_t(b.size()), 4)},
        {"directory offset in the data", patched(end + 16, 3, 4)},
        {"64-bit directory offset", patched(end + 16, 0xFFFFFFFF, 4)},
        {"local offset in the directory", patched(firstCentral + 42, firstCentral, 4)},
        {"size past the data", patch(patched(firstCentral + 20, 5000, 4), firstCentral + 24, 5000, 4)},
        {"sizes differ", patched(firstCentral + 24, 3, 4)},
        {"huge size", patch(patched(firstCentral + 20, 0x90000000, 4), firstCentral + 24, 0x90000000, 4)},
        {"name runs into the end record", patched(firstCentral + 28, 2000, 2)},
        {"extra field runs into the end record", patched(firstCentral + 30, 0xFFFF, 2)},
        {"wrong signature between records", patched(firstCentral, 0x12345678, 4)},
    };
}

TEST_F(ZipArchiveTest, DamagedArchivesAreRefused)
{
    for (const CDamagedCase& c : DamagedArchives()) {
        const std::string path = Write("bad.zip", c.m_Bytes);
        CZipArchive archive;
        EXPECT_FALSE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE)) << c.m_What;
        int32_t count = 0;
        // A refused archive reports no count at all, which is different from the valid empty
        // archive with a count of 0.
        EXPECT_FALSE(archive.GetEntryCount(count)) << c.m_What;
        EXPECT_FALSE(archive.IsLoaded()) << c.m_What;
    }
}

TEST_F(ZipArchiveTest, UntrustedArchivesFailWithAReasonAndNeverEndTheProcess)
{
    std::vector<CDamagedCase> cases = DamagedArchives();
    std::vector<CZipEntrySpec> deflated = ThreeEntries();
    // Method 8 is deflate. The data itself stays as it is, since the method field alone decides.
    // This case is added here and not in DamagedArchives because a trusted attach ends the process
    // on it.
    deflated[1].m_Method = 8;
    cases.push_back({"a compressed entry", ZipBytes(deflated)});
    for (const CDamagedCase& c : cases) {
        const std::string path = Write("untrusted.zip", c.m_Bytes);
        CZipArchive archive;
        CStr reason;
        EXPECT_FALSE(archive.AttachUntrusted(path.c_str(), false, "", FILE_ABSOLUTE, &reason)) << c.m_What;
        EXPECT_TRUE(reason.IsNotEmpty()) << c.m_What;
        EXPECT_FALSE(archive.Exists("a.txt")) << c.m_What;
        // Lazily, the failure comes with the first use, as a plain "no".
        CZipArchive lazy;
        // A lazy attach does not look into the file yet, so it succeeds even for damaged bytes.
        // The flag given here decides how the later failure shows.
        ASSERT_TRUE(lazy.Attach(path.c_str(), false, "Data/", true, FILE_ABSOLUTE | FILE_UNTRUSTED_ARCHIVE));
        EXPECT_FALSE(lazy.Exists("Data/a.txt")) << c.m_What;
        EXPECT_EQ(lazy.OpenEntry("Data/a.txt", FILE_READ), nullptr) << c.m_What;
        EXPECT_TRUE(lazy.GetFailureReason().IsNotEmpty()) << c.m_What;
        EXPECT_FALSE(CArchiveMountTable::GetInstance().Mount(path.c_str(), true, false, "/", false,
                                                             FILE_ABSOLUTE | FILE_UNTRUSTED_ARCHIVE))
            << c.m_What;
    }
    // The mount table is one object for the whole process, so a failed mount that left its root
    // behind would reach into other tests.
    EXPECT_EQ(CArchiveMountTable::GetInstance().GetRootCount(), 0u);
    CStr reason;
    CZipArchive missing;
    EXPECT_FALSE(missing.AttachUntrusted(m_Dir.Path("missing.zip").c_str(), false, "", FILE_ABSOLUTE, &reason));
    EXPECT_STREQ(reason.GetText(), "the archive file does not open");
    CZipArchive compressed;
    Write("deflated.zip", ZipBytes(deflated));
    // The bare name without FILE_ABSOLUTE goes through the data root. The reason counts entries
    // from one, so index 1 is "entry 2".
    EXPECT_FALSE(compressed.AttachUntrusted("deflated.zip", false, "", 0, &reason));
    EXPECT_STREQ(reason.GetText(), "entry 2 is compressed (method 8)");
    // A good archive reads as it would trusted.
    const std::string good = Write("good.zip", ZipBytes(ThreeEntries()));
    CZipArchive trusted;
    ASSERT_TRUE(trusted.AttachUntrusted(good.c_str(), false, "", FILE_ABSOLUTE));
    EXPECT_EQ(ReadEntry(trusted, "dir/B.txt"), "second");
}

TEST_F(ZipArchiveTest, OfEntriesThatShareANameTheFirstInTheDirectoryWins)
{
    // The later copy's bytes come first in the file; the directory names it second.
    std::vector<CZipEntrySpec> entries = ThreeEntries();
    // Put at the front, the rival copy gets the first local record and the first central header.
    // The directory is then rearranged below without touching the local records.
    entries.insert(entries.begin(), CZipEntrySpec{});
    entries[0].m_Name = "DIR\\b.txt";
    entries[0].m_Data = "later copy";
    CZipLayout layout = BuildZip(entries);
    Bytes& b = layout.m_Bytes;
    const size_t first = layout.m_DirectoryOffset;
    const size_t firstLength = 46 + entries[0].m_Name.size();
    const size_t secondLength = 46 + entries[1].m_Name.size();
    const size_t thirdLength = 46 + entries[2].m_Name.size();
    // Directory order: a.txt, Dir/B.txt, DIR\b.txt, dir/c.TXT.
    Bytes reordered(b, 0, first);
    // The second and third headers move up, the first follows them, and the rest is copied as it
    // was, including the end record. The directory keeps its place, size and count, so the end
    // record still holds.
    reordered.append(b, first + firstLength, secondLength + thirdLength);
    reordered.append(b, first, firstLength);
    reordered.append(b, first + firstLength + secondLength + thirdLength, Bytes::npos);
    b = reordered;
    const std::string path = Write("twice.zip", b);
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    // Four records are in the directory but three are kept, because DIR\b.txt and Dir/B.txt are
    // the same name once case and slashes are folded.
    EXPECT_EQ(archive.GetLoadedEntryCount(), 3u);
    EXPECT_EQ(ReadEntry(archive, "dir/b.txt"), "second");
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("", "txt");
    spec.SetMode(0);
    EXPECT_EQ(Listed(archive, spec), (std::vector<std::string>{"a.txt", "Dir/B.txt", "dir/c.TXT"}));
}

TEST_F(ZipArchiveTest, NamesThatLeaveTheirFolderAreLeftOut)
{
    std::vector<CZipEntrySpec> entries(8);
    // Left out are names with a ".." folder, a leading slash of either kind, a drive letter or a
    // control character. In "..fine/x..txt" the dots are part of longer names, so it stays.
    const char* names[] = {"../evil.txt", "/abs.txt", "\\abs.txt", "C:x.txt", "a/../../x.txt", "ctl\x01.txt",
                           "kept/ok.txt", "..fine/x..txt"};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].m_Name = names[i];
        entries[i].m_Data = "data";
    }
    entries.push_back(CZipEntrySpec{});
    // The explicit length of 8 keeps the zero byte and what follows; without it the name would end
    // at "nul".
    entries.back().m_Name = std::string("nul\0.txt", 8);
    const std::string path = Write("names.zip", ZipBytes(entries));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    int32_t count = 0;
    ASSERT_TRUE(archive.GetEntryCount(count));
    // Nine entries go in and two remain. The others do not make the archive fail, and the count
    // covers what was kept, not what the directory holds.
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(archive.Exists("kept/ok.txt"));
    EXPECT_TRUE(archive.Exists("..fine/x..txt"));
    EXPECT_FALSE(archive.Exists("../evil.txt"));
    // A refused name is dropped whole, not trimmed to the part behind "../".
    EXPECT_FALSE(archive.Exists("evil.txt"));
}

TEST_F(ZipArchiveTest, ALazyArchiveThatProvesDamagedEndsTheProcess)
{
    Write("bad.zip", Bytes(100, 'x'));
    CZipArchive archive;
    // Attaching lazily succeeds on a hundred bytes that are no archive; the fatal report comes
    // from the first lookup. The same bytes with FILE_UNTRUSTED_ARCHIVE would give a plain "no"
    // instead.
    ASSERT_TRUE(archive.Attach("bad.zip", false, "", true, 0));
    ZM_EXPECT_FATAL_REPORT(archive.Exists("a.txt"), "FATAL ERROR IN ZIP",
                           "There is something wrong with bad.zip.  It may be an empty or damaged archive.");
}

TEST_F(ZipArchiveTest, ACompressedEntryEndsTheProcess)
{
    std::vector<CZipEntrySpec> entries = ThreeEntries();
    entries[1].m_Method = 8;
    Write("deflated.zip", ZipBytes(entries));
    CZipArchive archive;
    // This attach is not lazy, so the directory is read at once and the process ends inside Attach
    // itself.
    ZM_EXPECT_FATAL_REPORT(archive.Attach("deflated.zip", false, "", false, 0), "Compressed Zip File Found",
                           "deflated.zip has been created using an unsupported type of compression.  All zip archives "
                           "must be created with compression set to none or a type of compression supported by the "
                           "game engine.");
}

TEST_F(ZipArchiveTest, TheMountPrefixGatesEveryLookup)
{
    const std::string path = Write("data.zip", ZipBytes(ThreeEntries()));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "Data/", false, FILE_ABSOLUTE));
    EXPECT_TRUE(archive.Exists("Data/a.txt"));
    EXPECT_TRUE(archive.Exists("data/DIR/b.txt"));
    EXPECT_FALSE(archive.Exists("Other/a.txt"));
    EXPECT_FALSE(archive.Exists("a.txt"));
    // The prefix includes its slash, so the folder's bare name does not match it.
    EXPECT_FALSE(archive.Exists("Data"));
    EXPECT_EQ(ReadEntry(archive, "DATA/A.TXT"), "first entry");
    EXPECT_EQ(archive.GetTime("Data/a.txt"), kEntryTime);
    // A missing name in the archive's folders takes the archive file's own time.
    const uint64_t fileTime = CFileSystem::GetFileTime(path.c_str(), FILE_ABSOLUTE, 4);
    // GetTime answers 0 for a name outside the prefix, so a file time of 0 would make the next two
    // expectations impossible to tell apart.
    EXPECT_NE(fileTime, 0u);
    EXPECT_EQ(archive.GetTime("Data/none.txt"), fileTime);
    EXPECT_EQ(archive.GetTime("Other/a.txt"), 0u);

    CZipArchive root;
    ASSERT_TRUE(root.Attach(path.c_str(), false, "/", false, FILE_ABSOLUTE));
    // A prefix of "/" is reduced to an empty one, and names are then looked up as they stand in
    // the archive.
    EXPECT_TRUE(root.GetMountPrefix().IsEmpty());
    EXPECT_TRUE(root.Exists("a.txt"));
}

TEST_F(ZipArchiveTest, EntryStreamsStayInsideTheirEntry)
{
    const std::string path = Write("s.zip", ZipBytes(ThreeEntries()));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    // Both kinds of stream, on the archive's handle and on a handle of their own, have to keep the
    // same limits.
    for (uint32_t flags : {FILE_READ, FILE_READ | FILE_OWN_ARCHIVE_HANDLE}) {
        CStream* stream = archive.OpenEntry("a.txt", flags);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(archive.GetOpenStreamCount(), 1);
        EXPECT_EQ(stream->GetSize(), 11);
        char buffer[32] = {};
        EXPECT_TRUE(stream->Seek(6));
        // "first entry" has 11 bytes, so from position 6 there are 5 left. The request for 32
        // stops there although the file goes on with other records.
        EXPECT_EQ(stream->Read(buffer, 32), 5);
        EXPECT_STREQ(buffer, "entry");
        EXPECT_EQ(stream->Read(buffer, 1), 0);
        EXPECT_EQ(stream->Tell(), 11);
        EXPECT_TRUE(stream->Seek(11));
        // Seeking to 11, the end, is accepted as an absolute position, but a relative move that
        // ends there is refused, even by 0. Code that steps through an entry has to expect this
        // difference.
        EXPECT_FALSE(stream->SeekRelative(0));
        EXPECT_FALSE(stream->Seek(12));
        EXPECT_FALSE(stream->Seek(-1));
        EXPECT_TRUE(stream->SeekRelative(-11));
        EXPECT_FALSE(stream->SeekRelative(-1));
        EXPECT_EQ(stream->Tell(), 0);
        EXPECT_EQ(stream->Write("x", 1), 0);
        CStr line;
        EXPECT_TRUE(stream->ReadLine(line));
        EXPECT_STREQ(line.GetText(), "first entry");
        // The entry has no line end, so its end closes the one line and the next call finds
        // nothing.
        EXPECT_FALSE(stream->ReadLine(line));
        delete stream;
        EXPECT_EQ(archive.GetOpenStreamCount(), 0);
    }
    // A stream outlives its archive without reading freed memory.
    CStream* stream = archive.OpenEntry("a.txt", FILE_READ);
    ASSERT_NE(stream, nullptr);
    archive.Close();
    char c;
    // After Close the stream reads 0 bytes, but it is still the caller's to delete.
    EXPECT_EQ(stream->Read(&c, 1), 0);
    delete stream;
}

// Streams of their own handle (a font face's) read the file apart from the shared one.
// While the archive file is held open, the streams opened in that time share one such
// handle, which outlives the archive's close; otherwise each opens the file itself.
TEST_F(ZipArchiveTest, StreamsOfTheirOwnHandleShareOneWhileTheFileIsHeld)
{
    const std::string path = Write("held.zip", ZipBytes(ThreeEntries()));
    // Counts the recorded opens of this one archive path; other files opened meanwhile do not
    // matter.
    const auto opensOf = [&](const COpenCounter& counter) {
        return std::count(counter.m_Opened.begin(), counter.m_Opened.end(), path);
    };
    // Seeks to the start first, so the same stream can be read again and again, also after another
    // stream has moved a shared handle.
    const auto readAll = [](CStream* stream) {
        Bytes bytes(size_t(stream->GetSize()), '\0');
        return stream->Seek(0) && stream->Read(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size())
                   ? bytes
                   : "<short>";
    };
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        auto archive = std::make_unique<CZipArchive>();
        ASSERT_TRUE(archive->Attach(path.c_str(), false, "", true, FILE_ABSOLUTE));
        archive->HoldFileOpen(held);
        // This read makes the lazy archive load before the counter exists, so opens for loading
        // are not counted.
        EXPECT_EQ(ReadEntry(*archive, "a.txt"), "first entry");
        COpenCounter counter;
        std::unique_ptr<CStream> first(archive->OpenEntry("a.txt", FILE_READ | FILE_OWN_ARCHIVE_HANDLE));
        std::unique_ptr<CStream> second(archive->OpenEntry("Dir/B.txt", FILE_READ | FILE_OWN_ARCHIVE_HANDLE));
        ASSERT_TRUE(first && second);
        // Reads taking turns each find their own bytes.
        EXPECT_EQ(readAll(second.get()), "second");
        EXPECT_EQ(readAll(first.get()), "first entry");
        EXPECT_EQ(ReadEntry(*archive, "Dir/B.txt"), "second");
        // Not held: one open for each of the two streams and one for ReadEntry make 3. Held:
        // ReadEntry uses the file that is already open, and the two streams share a single extra
        // handle, which makes 1.
        EXPECT_EQ(opensOf(counter), held ? 1 : 3);
        // With the archive gone, the streams have to live on their own handle; a stream on the
        // archive's handle would read 0 bytes from here on.
        archive.reset();
        EXPECT_EQ(readAll(first.get()), "first entry");
        first.reset();
        second.reset();
    }

    // Letting go of the file: the next stream opens it again.
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", true, FILE_ABSOLUTE));
    archive.HoldFileOpen(true);
    std::unique_ptr<CStream> kept(archive.OpenEntry("a.txt", FILE_READ | FILE_OWN_ARCHIVE_HANDLE));
    ASSERT_TRUE(kept);
    archive.HoldFileOpen(false);
    COpenCounter counter;
    // The counter starts after HoldFileOpen(false), so the handle of "kept" is not in it. The one
    // open is this stream's, and "kept" still reads from the old handle afterwards.
    EXPECT_EQ(ReadEntry(archive, "a.txt", FILE_READ | FILE_OWN_ARCHIVE_HANDLE), "first entry");
    EXPECT_EQ(readAll(kept.get()), "first entry");
    EXPECT_EQ(opensOf(counter), 1);
}

TEST_F(ZipArchiveTest, ListingsOfFilesAndFolders)
{
    std::vector<CZipEntrySpec> entries;
    // '-' and '.' sort before '/', so "Resources-old/" and "Resources.txt" come close to the
    // folder "Resources/" in name order without belonging to it. A listing that matched the name
    // without its slash would take them in.
    for (const char* name : {"Resources/", "Resources-old/x.txt", "Resources/x.txt", "Resources/Sub/y.TXT",
                             "Resources/-old/z.txt", "Resources/-x.txt", "Resources/Sub/Deep/w.dat", "Other/q.txt",
                             "Resources.txt"})
        entries.push_back(StoredEntry(name, "x"));
    const std::string path = Write("list.zip", ZipBytes(entries));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    using V = std::vector<std::string>;
    struct Case { int32_t mode; const char* extension; bool folders; bool bare; V names; };
    // For files, mode 1 leaves out the folder that starts with '-' but keeps the file "-x.txt";
    // modes 0 and 2 list both. For folders, mode 2 stops at the first level. The extension works
    // with or without its dot and in either case. Resources/Sub has no entry of its own and is
    // found through the files in it. Bare names keep the order of their full paths, which is why
    // "w.dat" from Sub/Deep stands before "y.TXT" from Sub.
    const Case cases[] = {
        {1, "txt", false, false, {"Resources/-x.txt", "Resources/Sub/y.TXT", "Resources/x.txt"}},
        {0, ".TXT", false, false, {"Resources/-old/z.txt", "Resources/-x.txt", "Resources/Sub/y.TXT", "Resources/x.txt"}},
        {2, "txt", false, false, {"Resources/-old/z.txt", "Resources/-x.txt", "Resources/Sub/y.TXT", "Resources/x.txt"}},
        {1, "", false, true, {"-x.txt", "w.dat", "y.TXT", "x.txt"}},
        {0, "", true, false, {"Resources/-old", "Resources/Sub", "Resources/Sub/Deep"}},
        {1, "", true, false, {"Resources/-old", "Resources/Sub", "Resources/Sub/Deep"}},
        {2, "", true, true, {"-old", "Sub"}},
    };
    for (const Case& c : cases) {
        CFileSearchSpec spec;
        if (c.folders)
            spec.SetSubfolders("Resources/", false);
        else
            spec.SetFolderAndExtension("Resources/", c.extension);
        spec.SetMode(c.mode);
        spec.SetBareNames(c.bare);
        EXPECT_EQ(Listed(archive, spec), c.names) << c.mode << " " << c.extension << " " << c.folders;
    }
    CFileSearchSpec dashed;
    // The second argument narrows the result to folders whose names start with '-'.
    dashed.SetSubfolders("Resources/", true);
    dashed.SetMode(0);
    EXPECT_EQ(Listed(archive, dashed), (V{"Resources/-old"}));
}

// Each listed file carries its own entry's time, however the stamps of the entries
// before it run (several alike, then another, then the first again; dates and times).
TEST_F(ZipArchiveTest, ListingsCarryEachEntrysTime)
{
    struct CStamp
    {
        const char* m_Name;
        uint16_t m_Date;
        uint16_t m_Time;
    };
    // 0x5A21 and 0x6000 are 2025-01-01 and 12:00:00 in DOS form. The lowest time step is two
    // seconds, so c.txt is two seconds later, and e.txt is a day later. The names are in listing
    // order, so index i of the list matches index i here.
    const CStamp stamps[] = {{"Resources/a.txt", 0x5A21, 0x6000}, {"Resources/b.txt", 0x5A21, 0x6000},
                             {"Resources/c.txt", 0x5A21, 0x6001}, {"Resources/d.txt", 0x5A21, 0x6000},
                             {"Resources/e.txt", 0x5A22, 0x6000}, {"Resources/f.txt", 0x5A21, 0x6000}};
    std::vector<CZipEntrySpec> entries;
    for (const CStamp& stamp : stamps) {
        entries.push_back(StoredEntry(stamp.m_Name, "x"));
        entries.back().m_Date = stamp.m_Date;
        entries.back().m_Time = stamp.m_Time;
    }
    const std::string path = Write("times.zip", ZipBytes(entries));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("Resources/", "txt");
    CFileList list;
    CFileListScanSink sink(list);
    archive.List(sink, spec);
    // An assertion and not an expectation, because the loop below uses the list's index on the
    // stamps array.
    ASSERT_EQ(list.GetCount(), std::size(stamps));
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetFileTime(i), DosTimeToFileTime(stamps[i].m_Date, stamps[i].m_Time)) << list.GetNameText(i);
}

TEST_F(ZipArchiveTest, OnlyTheFirstSourceOfANameIsMarkedListed)
{
    const std::string path = Write("mark.zip", ZipBytes(ThreeEntries()));
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    // No listing has run yet, so FILE_LISTED_ONLY refuses an entry that does exist.
    EXPECT_EQ(archive.OpenEntry("a.txt", FILE_READ | FILE_LISTED_ONLY), nullptr);
    CFileList list;
    list.AddItem("A.txt", 1, 1); // found on disk first
    CFileListScanSink sink(list);
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("", "txt");
    spec.SetMode(0);
    archive.List(sink, spec);
    // One item from disk and two from the archive. The archive's a.txt meets "A.txt" already in
    // the list, is not added and so is not marked, which the next open confirms.
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(archive.OpenEntry("a.txt", FILE_READ | FILE_LISTED_ONLY), nullptr);
    EXPECT_EQ(ReadEntry(archive, "dir/b.txt", FILE_READ | FILE_LISTED_ONLY), "second");
}

// The order of entry names: ASCII letters folded, '\\' read as '/'.
int ReferenceNameOrder(const std::string& a, const std::string& b)
{
    // The backslash is replaced before the case is folded, and the cast to uint8_t keeps
    // characters above 127 from turning negative and sorting first.
    const auto fold = [](char ch) {
        const unsigned u = uint8_t(ch == '\\' ? '/' : ch);
        return u >= 'A' && u <= 'Z' ? u + 32 : u;
    };
    // A name that has run out counts as 0, so the shorter one sorts first: "dir" against "dir/a"
    // differs at index 3, 0 against '/', and gives -1. The loop needs no bound, as it returns when
    // both have ended.
    for (size_t i = 0;; ++i) {
        const unsigned x = i < a.size() ? fold(a[i]) : 0, y = i < b.size() ? fold(b[i]) : 0;
        if (x != y || x == 0)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
}

TEST_F(ZipArchiveTest, LookupsOfNamesThatShareBeginningsOfEveryLength)
{
    // Every name of up to four characters of "aB/" that does not end in '/', some of
    // them stored; each one of up to five is looked up, also in other cases and with '\\'.
    const std::vector<std::string> all = AllNamesOf("aB/", 5);
    std::vector<CZipEntrySpec> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < all.size(); i += 2) {
        const std::string& name = all[i];
        // Names that start with '/' would be left out at loading, and the count below would then
        // not match. The alphabet has one case of each letter, so no two stored names fold to the
        // same one.
        if (name.size() < 5 && name.back() != '/' && name[0] != '/') {
            names.push_back(name);
            entries.push_back(StoredEntry(name, name));
        }
    }
    // The directory order is turned around, so lookups cannot succeed just because the entries
    // arrived sorted.
    std::reverse(entries.begin(), entries.end());
    const std::string path = Write("names.zip", BuildZip(entries).m_Bytes);
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    ASSERT_EQ(archive.GetLoadedEntryCount(), names.size());
    std::vector<std::string> asked = all;
    asked.push_back("");
    for (const std::string& name : names) {
        // Swaps the case of both letters and turns each slash around: "aB/a" is asked for as
        // "Ab\A" and has to find the stored spelling.
        std::string other = name;
        for (char& ch : other)
            ch = ch == '/' ? '\\' : ch == 'a' ? 'A' : ch == 'B' ? 'b' : ch;
        asked.push_back(other);
    }
    for (const std::string& name : asked) {
        const std::string* held = nullptr;
        for (const std::string& n : names)
            if (ReferenceNameOrder(n, name) == 0)
                held = &n;
        // The number of stored names below the one asked for is its place in sorted order.
        // FindEntry must report that place for missing names too, 0 for the empty name.
        const int32_t below = int32_t(std::count_if(names.begin(), names.end(), [&](const std::string& n) {
            return ReferenceNameOrder(n, name) < 0;
        }));
        for (int again = 0; again < 2; ++again) { // the same name twice in a row
            int32_t firstNotBelow = -1;
            const CZipEntry* entry = archive.FindEntry(name.c_str(), &firstNotBelow);
            ASSERT_EQ(entry ? std::string(entry->m_Name.GetText()) : "<none>", held ? *held : "<none>") << name;
            ASSERT_EQ(firstNotBelow, below) << name;
        }
    }
}

TEST_F(ZipArchiveTest, ArchivesMadeByPython)
{
    const std::string path = m_Dir.Path("python.zip");
    const char* script = "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                         "    z.writestr('Forms/', '')\n"
                         "    z.writestr('Forms/Main.guiform.txt', 'Class CForm\\r\\nName Main\\r\\n')\n"
                         "    z.writestr('Images/pic.bin', bytes(range(256)) * 40)\n"
                         "    z.writestr('Empty.txt', '')\n";
    // Running with -c makes the path sys.argv[1]. The test needs python3 on the machine, and the
    // doubled backslashes in the script leave the line ends for Python to expand.
    ASSERT_EQ(RunTool({"python3", "-c", script, path}), 0);
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE));
    int32_t count = 0;
    ASSERT_TRUE(archive.GetEntryCount(count));
    // The folder entry "Forms/" counts as an entry here, but the file listing at the end of the
    // test leaves it out.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ReadEntry(archive, "forms/main.GUIFORM.txt"), "Class CForm\r\nName Main\r\n");
    // 256 × 40 = 10240 bytes with each byte value in them, so a read that changed line ends or
    // stopped at a zero byte would show.
    Bytes pattern;
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b)
            pattern += char(b);
    EXPECT_EQ(ReadEntry(archive, "Images/pic.bin"), pattern);
    EXPECT_EQ(ReadEntry(archive, "Empty.txt"), "");
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("", "");
    spec.SetMode(0);
    EXPECT_EQ(Listed(archive, spec), (std::vector<std::string>{"Empty.txt", "Forms/Main.guiform.txt", "Images/pic.bin"}));
}

TEST_F(ZipArchiveTest, ArchivesMadeByInfoZip)
{
    // Info-ZIP writes extra fields of different lengths into the local and the central
    // headers, so the bytes start where the local header says.
    WriteFile(m_Dir.Path("src/Resources/a.txt"), "alpha text\n");
    WriteFile(m_Dir.Path("src/Resources/Sub/b.bin"), Bytes(5000, 'b'));
    // -0 stores without compression, which the reader requires. Running inside src makes the names
    // start at "Resources/".
    ASSERT_EQ(RunTool({"zip", "-0", "-r", "-q", m_Dir.Path("info.zip"), "Resources"}, m_Dir.Path("src")), 0);
    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(m_Dir.Path("info.zip").c_str(), false, "", false, FILE_ABSOLUTE));
    EXPECT_EQ(ReadEntry(archive, "Resources/a.txt"), "alpha text\n");
    EXPECT_EQ(ReadEntry(archive, "resources/sub/B.BIN"), Bytes(5000, 'b'));
    // The recursive run also writes entries for the folders, and such an entry is found under its
    // name with the closing slash.
    EXPECT_TRUE(archive.Exists("Resources/Sub/"));
}

} // namespace
