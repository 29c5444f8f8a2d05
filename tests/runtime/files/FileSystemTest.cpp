/*
 * Checks the static file system and its archive mount table against real files and archives made
 * in a temporary folder. The fixture clears the process-wide state, points the library path into
 * that folder and records progress texts. A test then puts its files in place before calling Init,
 * because that call finds and mounts the start-up archives, and compares what it reads with what
 * it wrote. Sources often hold different bytes under one name, so the bytes read tell which source
 * answered. The last test drives the mount table directly, without the fixture, and so has to
 * clear the shared table itself.
 */
#include "runtime/files/FileSystem.h"

#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/ProgressReporter.h"
#include "runtime/files/ScanSink.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/os/FileServices.h"

#include "tests/runtime/files/FilesTestSupport.h"
#include "tests/support/FifoReleaser.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zmtest;
using V = std::vector<std::string>;

// Packs name and content pairs into a zip in memory, keeping their order. The result is again
// Bytes, so it can be the content of an entry in another zip. Time and date stay at the
// CZipEntrySpec defaults, which the time checks below rely on.
Bytes Zip(const std::vector<std::pair<std::string, Bytes>>& files)
{
    std::vector<CZipEntrySpec> entries;
    for (const auto& file : files) {
        entries.push_back(CZipEntrySpec{});
        entries.back().m_Name = file.first;
        entries.back().m_Data = file.second;
    }
    return ZipBytes(entries);
}

// Keeps a copy of each progress text in call order, so a test can compare the whole sequence. It
// also fails the running test if the two numbers are ever other than 1 and 0.
class CRecordingReporter : public CProgressReporter
{
public:
    int32_t Report(const char* text, int32_t a, int32_t b) override
    {
        m_Texts.push_back(text);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 0);
        return 0;
    }
    V m_Texts;
};

// Gives each test a fresh folder and a cleared file system. The state behind CFileSystem is static
// and would otherwise carry mounts from one test into the next.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFileSystem::Reset();
        // The folder of this path is where the tests put the product and update archives. The
        // library itself need not exist: several tests never create it.
        CFileSystem::SetLibraryPath(m_Dir.Path("libZelmorantMolvix.so").c_str());
        CFileSystem::SetProgressReporter(&m_Reporter);
    }
    void TearDown() override
    {
        CFileSystem::Reset();
        CFileSystem::SetLibraryPath(nullptr);
        // TearDown runs before the fixture's members are destroyed, so the pointer to m_Reporter
        // is withdrawn while the object still lives.
        CFileSystem::SetProgressReporter(nullptr);
    }

    // Writes a file below the temporary folder, making its parent folders and replacing earlier
    // content.
    void Put(const std::string& name, const Bytes& bytes) { WriteFile(m_Dir.Path(name), bytes); }

    // The library folder of the lookup-order tests.
    void BuildLibraryFolder()
    {
        // The literal is split because E is a hex digit: written in one piece, the escape would
        // run on and take it in.
        Put("libZelmorantMolvix.so", "\x7F" "ELF not an archive");
        Put("Molvix.dat", Zip({{"shared.txt", "product"},
                               {"product.txt", "product only"},
                               {"Resources/both.txt", "archive both"},
                               {"Resources/only.txt", "archive only"},
                               {"Art/Icons.zip", Zip({{"i.txt", "nested icon"}})}}));
        // Written before A.zld, so the order of creation is the reverse of the name order in which
        // the lookup test expects the two to be mounted.
        Put("b.zld", Zip({{"shared.txt", "b zld"}, {"zld.txt", "b"}}));
        Put("A.zld", Zip({{"shared.txt", "a zld"}, {"zld.txt", "a"}, {"a-only.txt", "a"}}));
        Put("Molvix/Data.zip", Zip({{"x.txt", "data x"}, {"y.txt", "data y"}, {"Sub/z.txt", "data z"}}));
        // Covers Data/Sub/, a folder that Data.zip also has an entry in. This lets the lookup test
        // show that the deeper mount hides Sub/z.txt of the outer zip.
        Put("Molvix/Data/Sub.zip", Zip({{"x.txt", "sub x"}}));
        // A zip below Cache, whose entry the lookup test expects not to find as Cache/c/c.txt.
        Put("Molvix/Cache/c.zip", Zip({{"c.txt", "cache"}}));
        Put("Molvix/Resources/both.txt", "disk both");
        Put("Molvix/Resources/disk.txt", "disk");
    }

    static Bytes Read(const char* name, uint32_t flags = FILE_READ)
    {
        CFileBuf file;
        if (!file.Open(name, flags))
            return "<none>";
        // The buffer starts as zero bytes and its full length is returned, so a short read shows
        // up as a mismatch.
        Bytes bytes(size_t(file.GetSize()), '\0');
        file.Read(bytes.data(), int32_t(bytes.size()));
        return bytes;
    }

    // DOS stamps carry no time zone, so the zone is fixed to keep the time comparisons the same on
    // every machine.
    CTestEnvironmentVariable m_Zone{"TZ", "UTC0"};
    CTempFolder m_Dir;
    CRecordingReporter m_Reporter;
};

TEST_F(FileSystemTest, StartUpMountsAndTheirLookupOrder)
{
    BuildLibraryFolder();
    CFileSystem::Init("Molvix", 0, false);
    EXPECT_TRUE(CFileSystem::AreArchivesMounted());
    EXPECT_EQ(std::string(CFileSystem::GetDataRoot().GetText()), m_Dir.Path("Molvix"));
    // The product archive, the two ".zld" files, and one root for the zips below the data root.
    EXPECT_EQ(CArchiveMountTable::GetInstance().GetRootCount(), 4u);
    // The texts are compared letter for letter and in order, so they must stay spelled exactly as
    // the reporter receives them.
    EXPECT_EQ(m_Reporter.m_Texts, (V{"Enumerating Zip Files", "Opening Zip Files and Retreiving File Lists",
                                     "Done Opening Zip Files and Retreiving File Lists"}));
    struct Case { const char* name; Bytes content; };
    const Case cases[] = {
        {"shared.txt", "b zld"},          // the last ".zld" in name order is the newest mount
        {"zld.txt", "b"},
        {"a-only.txt", "a"},
        {"product.txt", "product only"},
        {"Data/x.txt", "data x"},
        {"DATA/y.TXT", "data y"},
        {"Data/Sub/x.txt", "sub x"},      // the deepest mount over the name
        {"Data/Sub/z.txt", "<none>"},     // only Sub.zip is asked for Data/Sub/
        {"Art/Icons/i.txt", "nested icon"}, // a zip inside the product archive
        {"Resources/disk.txt", "disk"},
        {"Resources/both.txt", "disk both"},
        {"Cache/c/c.txt", "<none>"},
        {"Data\\x.txt", "<none>"},        // '\' names reach only archives mounted at "/"
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.name), c.content) << c.name;
}

TEST_F(FileSystemTest, TheProductArchiveChain)
{
    // Each case lists the files of its own folder, the content p.txt must then have, and whether
    // anything counts as mounted.
    struct Case { const char* what; std::vector<std::pair<std::string, Bytes>> files; Bytes product; bool mounted; };
    const Bytes program = "\x7F" "ELF the library's own bytes";
    // The first two cases hold two candidates each, so they fix the order of the chain: library,
    // then .ZIP, then .DAT. In the first, the zip is built alone and then put behind the program
    // bytes, so its offsets count from the start of the archive and not of the file.
    const Case cases[] = {
        {"appended to the library", {{"libZelmorantMolvix.so", program + Zip({{"p.txt", "library"}})},
                                     {"Molvix.ZIP", Zip({{"p.txt", "zip"}})}}, "library", true},
        {"the .ZIP before the .DAT", {{"Molvix.zip", Zip({{"p.txt", "zip"}})}, {"Molvix.DAT", Zip({{"p.txt", "dat"}})}},
         "zip", true},
        {"the .DAT in any case", {{"molvix.Dat", Zip({{"p.txt", "dat"}})}}, "dat", true},
        {"none", {{"libZelmorantMolvix.so", program}}, "<none>", false},
    };
    for (const Case& c : cases) {
        CTempFolder folder;
        for (const auto& file : c.files)
            WriteFile(folder.Path(file.first), file.second);
        // A second Init without a Reset ends the process, so each round has to clear the state
        // first.
        CFileSystem::Reset();
        CFileSystem::SetLibraryPath(folder.Path("libZelmorantMolvix.so").c_str());
        // The reporter collects over the whole test, while the last case compares the full list of
        // texts.
        m_Reporter.m_Texts.clear();
        CFileSystem::Init("Molvix", 2, false);
        EXPECT_EQ(CFileSystem::AreArchivesMounted(), c.mounted) << c.what;
        EXPECT_EQ(Read("p.txt"), c.product) << c.what;
        if (!c.mounted) {
            EXPECT_EQ(m_Reporter.m_Texts, (V{"Enumerating Zip Files", "No zip files found"}));
        }
    }
}

TEST_F(FileSystemTest, UpdateArchiveNamesUpTo79Characters)
{
    // "./" and the name: 79 characters mount.
    const std::string name = std::string(73, 'u') + ".zld";
    Put(name, Zip({{"long.txt", "long"}}));
    CFileSystem::Init("Molvix", 0, true);
    EXPECT_EQ(Read("long.txt"), "long");
}

TEST_F(FileSystemTest, AnUpdateArchiveNameOf80CharactersIsFatal)
{
    // 74 letters and the 4 of ".zld" make 78, and the "./" in front brings the path to 80, one
    // above the limit.
    const std::string name = std::string(74, 'u') + ".zld";
    Put(name, Zip({{"long.txt", "long"}}));
    const std::string text = "\"./" + name + "\" is an illegal file name because it is more than 79 characters long";
    ZM_EXPECT_FATAL_REPORT(CFileSystem::Init("Molvix", 0, true), "Illegal file name", text.c_str());
}

// Opening a fifo for reading normally waits until a writer opens it. Fifos stand here in the
// places of a product archive, an update archive, a zip below the data root, a loose file and an
// archive mounted later, and none of them may stall the caller.
TEST_F(FileSystemTest, SpecialFilesInPlaceOfArchivesAndDataAreRefusedWithoutWaiting)
{
    Put("b.zld", Zip({{"b.txt", "b"}}));
    const char* fifos[] = {"Molvix.dat", "a.zld", "Molvix/Data.zip", "Molvix/Resources/item.txt", "Application.dat"};
    std::vector<std::unique_ptr<CFifoReleaser>> releasers;
    for (const char* name : fifos) {
        // mkfifo makes no parent folders, so they have to exist first.
        std::filesystem::create_directories(std::filesystem::path(m_Dir.Path(name)).parent_path());
        ASSERT_EQ(mkfifo(m_Dir.Path(name).c_str(), 0644), 0) << name;
        // Made only once the fifo exists. It bounds the wait, so that a blocked open ends as a
        // failed check and not as a hanging test.
        releasers.push_back(std::make_unique<CFifoReleaser>(m_Dir.Path(name), std::chrono::seconds(5)));
    }
    CFileSystem::Init("Molvix", 0, false);
    EXPECT_FALSE(CArchiveMountTable::GetInstance().Mount(m_Dir.Path("Application.dat").c_str(), true, false, "/", false,
                                                           FILE_ABSOLUTE));
    EXPECT_EQ(Read("Resources/item.txt"), "<none>");
    EXPECT_FALSE(CFileSystem::FileExists("Resources/item.txt", 0));
    // A true result counts as a fifo that somebody was waiting on.
    for (size_t i = 0; i < releasers.size(); ++i)
        EXPECT_FALSE(releasers[i]->Finish()) << fifos[i] << " held up the start";
    // Only the update archive that is a file mounted.
    EXPECT_EQ(CArchiveMountTable::GetInstance().GetRootCount(), 1u);
    EXPECT_EQ(Read("b.txt"), "b");
}

TEST_F(FileSystemTest, ASecondInitEndsTheProcess)
{
    CFileSystem::Init("Molvix", 1, true);
    // The second call runs in a child process, so its exit leaves the test process alive to go
    // through TearDown.
    EXPECT_EXIT(CFileSystem::Init("Molvix", 1, true), ::testing::ExitedWithCode(255), "");
}

TEST_F(FileSystemTest, ListingsChooseTheSourceThatOpensLater)
{
    BuildLibraryFolder();
    CFileSystem::Init("Molvix", 0, false);
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("Resources/", "txt");
    CFileList list;
    list.Fill(spec, 0);
    // The disk comes first; each name once.
    V names;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetNameText(i));
    EXPECT_EQ(names, (V{"Resources/both.txt", "Resources/disk.txt", "Resources/only.txt"}));
    // Entry 2 is Resources/only.txt, which only the product archive holds; its content "archive
    // only" is 12 bytes long.
    EXPECT_EQ(list.GetFileSize(2), 12u);
    EXPECT_EQ(Read("Resources/both.txt"), "disk both");
    EXPECT_EQ(Read("Resources/only.txt"), "archive only");
    // The archive entry was not the listed source: with the disk file gone, the name
    // falls through the disk to the archive.
    std::filesystem::remove(m_Dir.Path("Molvix/Resources/both.txt"));
    EXPECT_EQ(Read("Resources/both.txt"), "archive both");
    EXPECT_EQ(Read("Resources/both.txt", FILE_READ | FILE_NO_DISK), "archive both");

    CFileSearchSpec zips;
    zips.SetFolderAndExtension("", "zip");
    zips.SetMode(CFileSearchSpec::kModeAll);
    // Fill starts the list anew: the names expected below include nothing from the Resources
    // listing.
    list.Fill(zips, 0);
    names.clear();
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetNameText(i));
    // Names on the disk come first, the shallower before the deeper, and then the zip inside the
    // product archive. Cache/c.zip is not listed, although the folder Cache itself appears in the
    // listing below.
    EXPECT_EQ(names, (V{"Data.zip", "Data/Sub.zip", "Art/Icons.zip"}));

    CFileSearchSpec folders;
    folders.SetSubfolders("", false);
    folders.SetMode(CFileSearchSpec::kModeAll);
    list.Fill(folders, 0);
    names.clear();
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetNameText(i));
    // Cache, Data and Resources are disk folders, and Resources is listed once although the
    // product archive has it too. Data/Sub, Art and Art/Icons do not exist as disk folders; they
    // come from the archives.
    EXPECT_EQ(names, (V{"Cache", "Data", "Resources", "Data/Sub", "Art", "Art/Icons"}));
}

// Whether a handle's bytes come from an archive entry, whichever way it reads them,
// so that a file read from the disk is not saved into an archive.
TEST_F(FileSystemTest, AHandleTellsWhetherItReadsAnArchiveEntry)
{
    BuildLibraryFolder();
    CFileSystem::Init("Molvix", 0, false);
    for (const uint32_t flags : {FILE_READ, FILE_READ | FILE_LOAD_TO_MEMORY, FILE_READ | FILE_COMPRESSED}) {
        SCOPED_TRACE(flags);
        CFileBuf file;
        ASSERT_TRUE(file.Open("Resources/both.txt", flags));
        EXPECT_FALSE(file.IsArchiveEntry()) << "the disk's";
        ASSERT_TRUE(file.Open("Resources/only.txt", flags));
        EXPECT_TRUE(file.IsArchiveEntry());
        // The handle still reads an archive entry at this point, so Attach has to replace the
        // answer and not keep the old one.
        EXPECT_TRUE(file.Attach(new CMemoryFile, FILE_READ));
        EXPECT_FALSE(file.IsArchiveEntry());
        EXPECT_FALSE(file.Open("Resources/none.txt", flags));
        EXPECT_FALSE(file.IsArchiveEntry());
    }
}

// Whether opens and listings ask the archives is settled by what Init mounted. A later mount does
// not change that, yet the direct archive queries, ArchiveFileExists and GetFileTime, do see it.
TEST_F(FileSystemTest, ArchivesMountedLaterAreNotOpenedWhileNothingMountedAtStart)
{
    Put("Application.dat", Zip({{"app.txt", "application"}}));
    CFileSystem::Init("Molvix", 0, false);
    EXPECT_FALSE(CFileSystem::AreArchivesMounted());
    ASSERT_TRUE(CArchiveMountTable::GetInstance().Mount(m_Dir.Path("Application.dat").c_str(), true, false, "/", false,
                                                          FILE_ABSOLUTE));
    EXPECT_FALSE(CFileSystem::AreArchivesMounted());
    EXPECT_EQ(Read("app.txt"), "<none>");
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("", "txt");
    CFileList list;
    EXPECT_EQ(list.Fill(spec, 0), 0);
    EXPECT_TRUE(CFileSystem::ArchiveFileExists("app.txt", 0));
    EXPECT_EQ(CFileSystem::GetFileTime("app.txt", 0, 4), DosTimeToFileTime(0x5A21, 0x6000));
}

TEST_F(FileSystemTest, ANameNoArchiveHoldsIsAnsweredByTheNewestArchiveOverIt)
{
    Put("Molvix.dat", Zip({{"old.txt", "old"}}));
    Put("new.zld", Zip({{"new.txt", "new"}}));
    CFileSystem::Init("Molvix", 0, true);
    // new.zld is the newer mount but lacks this name, so the search has to go on to the product
    // archive.
    EXPECT_TRUE(CFileSystem::ArchiveFileExists("old.txt", 0));
    EXPECT_EQ(CFileSystem::GetFileTime("old.txt", 0, 4), DosTimeToFileTime(0x5A21, 0x6000));
    EXPECT_FALSE(CFileSystem::ArchiveFileExists("none.txt", 0));
    // The time of a name nobody holds is the newest archive file's own time.
    EXPECT_EQ(CFileSystem::GetFileTime("none.txt", 0, 4), ReadFileTime(m_Dir.Path("new.zld").c_str(), 4));
    EXPECT_EQ(Read("old.txt"), "old");
    EXPECT_TRUE(CFileSystem::FileExists("OLD.TXT", 0));
    EXPECT_FALSE(CFileSystem::FileExists("none.txt", 0));
}

TEST_F(FileSystemTest, FactsOfAnArchivedNameComeFromTheArchiveThatHoldsIt)
{
    // Each archive holds names of its own, stamped on a day of its own; the disk
    // folders over the names exist, so a wrong answer would send writes to the disk.
    struct Archive { std::string file; const char* entry; const char* name; uint16_t day; bool writable; };
    // The entry is the name inside the archive and the name is what callers ask for. They differ
    // only for Data.zip, which is mounted at Data/, so its data.txt becomes Data/data.txt. It is
    // also the only writable one.
    const Archive archives[] = {
        {"Molvix.dat", "Resources/product.txt", "Resources/product.txt", 1, false},
        {"A.zld", "Resources/a.txt", "Resources/a.txt", 2, false},
        {"b.zld", "Resources/b.txt", "Resources/b.txt", 3, false},
        {"Molvix/Data.zip", "data.txt", "Data/data.txt", 4, true},
        {"Application.dat", "Resources/app.txt", "Resources/app.txt", 5, false},
        {"Channel.dat", "Resources/channel.txt", "Resources/channel.txt", 6, false},
    };
    // The second round adds one more archive on top, so an answer taken from the newest mount
    // instead of the holder would change between rounds.
    for (const bool withChannel : {false, true}) {
        SCOPED_TRACE(withChannel ? "with the channel archive" : "without the channel archive");
        CTempFolder folder;
        for (const Archive& a : archives) {
            CZipEntrySpec entry;
            entry.m_Name = a.entry;
            // The content is the archive's own file name, so a read shows which archive served it.
            entry.m_Data = a.file;
            // The low five bits of a DOS date are the day, and they are zero in 0x5A20. Day 4 of
            // Data.zip gives 0x5A24.
            entry.m_Date = uint16_t(0x5A20 + a.day);
            WriteFile(folder.Path(a.file), ZipBytes({entry}));
        }
        WriteFile(folder.Path("Molvix/Resources/loose.txt"), "loose");
        WriteFile(folder.Path("Molvix/Data/loose.txt"), "loose");
        CFileSystem::Reset();
        CFileSystem::SetLibraryPath(folder.Path("libZelmorantMolvix.so").c_str());
        CFileSystem::Init("Molvix", 0, false);
        for (const char* late : {"Application.dat", "Channel.dat"}) {
            if (withChannel || std::string(late) != "Channel.dat") {
                ASSERT_TRUE(CArchiveMountTable::GetInstance().Mount(folder.Path(late).c_str(), true, false, "/", false,
                                                                    FILE_ABSOLUTE));
            }
        }
        for (const Archive& a : archives) {
            if (!withChannel && a.file == "Channel.dat")
                continue;
            EXPECT_TRUE(CFileSystem::ArchiveFileExists(a.name, 0)) << a.name;
            EXPECT_EQ(CFileSystem::GetFileTime(a.name, 0, 4), DosTimeToFileTime(uint16_t(0x5A20 + a.day), 0x6000))
                << a.name;
            EXPECT_EQ(CFileSystem::CanWrite(a.name, 0), a.writable) << a.name;
            EXPECT_EQ(Read(a.name), a.file) << a.name;
        }
    }
}

TEST_F(FileSystemTest, WritesRewriteEntriesOfWritableArchivesOnly)
{
    BuildLibraryFolder();
    CFileSystem::Init("Molvix", 0, false);
    EXPECT_TRUE(CFileSystem::CanWrite("Data/x.txt", 0));
    EXPECT_FALSE(CFileSystem::CanWrite("shared.txt", 0)); // a read-only mount
    EXPECT_TRUE(CFileSystem::CanWrite("Data/new.txt", 0)); // a disk file in an existing folder

    CFileBuf file;
    ASSERT_TRUE(file.Open("Data/x.txt", FILE_CREATE | FILE_WRITE));
    file.WriteText("rewritten x");
    EXPECT_TRUE(file.Close());
    // The write went into Data.zip: no loose file appeared beside it.
    EXPECT_FALSE(Exists(m_Dir.Path("Molvix/Data/x.txt")));
    EXPECT_EQ(Read("Data/x.txt"), "rewritten x");
    // An outside tool tests the rewritten archive, so the check does not rest on the code that
    // wrote it. It needs unzip on PATH, as RunTool returns -1 without it.
    EXPECT_EQ(RunTool({"unzip", "-tq", m_Dir.Path("Molvix/Data.zip")}), 0);

    // Names the archives do not hold, and writes without create, go to the disk.
    ASSERT_TRUE(file.Open("Data/new.txt", FILE_CREATE | FILE_WRITE));
    file.WriteText("on disk");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(m_Dir.Path("Molvix/Data/new.txt")), "on disk");
    // Data.zip holds y.txt, but without FILE_CREATE the write looks on the disk, where there is no
    // such file to open.
    EXPECT_FALSE(file.Open("Data/y.txt", FILE_WRITE));
    // No archive holds the name, so only a new disk file could serve, and FILE_NO_DISK rules that
    // out.
    EXPECT_FALSE(file.Open("Data/none.txt", FILE_CREATE | FILE_WRITE | FILE_NO_DISK));
    // A read-only archive's entry is written to the disk instead.
    ASSERT_TRUE(file.Open("shared.txt", FILE_CREATE | FILE_WRITE));
    file.WriteText("disk shared");
    EXPECT_TRUE(file.Close());
    // CanWrite gave false for this name above, yet the open with FILE_CREATE succeeds, because it
    // makes a separate file below the data root.
    EXPECT_EQ(ReadFile(m_Dir.Path("Molvix/shared.txt")), "disk shared");
}

// A leading slash or backslash, a drive letter or FILE_ABSOLUTE makes a name count as given. It is
// then looked up on the disk alone, even where an archive holds the same name.
TEST_F(FileSystemTest, NamesTakenAsGivenNeverReachTheArchives)
{
    BuildLibraryFolder();
    CFileSystem::Init("Molvix", 0, false);
    EXPECT_EQ(Read("/shared.txt"), "<none>");
    EXPECT_EQ(Read("\\shared.txt"), "<none>");
    EXPECT_EQ(Read("C:\\shared.txt"), "<none>");
    EXPECT_EQ(Read("shared.txt", FILE_READ | FILE_ABSOLUTE), "<none>");
    EXPECT_EQ(Read(m_Dir.Path("Molvix/Resources/disk.txt").c_str()), "disk");
    // The time of a missing file is 0 here, whereas a relative name that nobody holds gets the
    // time of the newest archive over it.
    EXPECT_EQ(CFileSystem::GetFileTime(m_Dir.Path("missing").c_str(), FILE_ABSOLUTE, 4), 0u);
}

TEST_F(FileSystemTest, DiskTimesAndRemoval)
{
    BuildLibraryFolder();
    CFileSystem::Init("Molvix", 0, false);
    const uint64_t stamp = 132592839671234567ull;
    ASSERT_TRUE(CFileSystem::SetFileTime("Resources/disk.txt", stamp, 0, 4));
    EXPECT_EQ(CFileSystem::GetFileTime("Resources/disk.txt", 0, 4), stamp);
    EXPECT_EQ(CFileSystem::GetFileTime("zld.txt", 0, 4), DosTimeToFileTime(0x5A21, 0x6000));
    // The product archive holds it: the entry's own time.
    EXPECT_EQ(CFileSystem::GetFileTime("Resources/only.txt", 0, 4), DosTimeToFileTime(0x5A21, 0x6000));
    // Times can be set and files removed on the disk only. This name exists just as an entry of
    // the product archive, so both calls fail and the entry stays readable.
    EXPECT_FALSE(CFileSystem::SetFileTime("Resources/only.txt", stamp, 0, 4));
    EXPECT_TRUE(CFileSystem::RemoveFile("Resources/disk.txt", 0));
    EXPECT_FALSE(Exists(m_Dir.Path("Molvix/Resources/disk.txt")));
    EXPECT_FALSE(CFileSystem::RemoveFile("Resources/only.txt", 0));
    EXPECT_EQ(Read("Resources/only.txt"), "archive only");
}

TEST_F(FileSystemTest, ArchiveEntriesOpenLikeFiles)
{
    // A compressed block stored as an entry, read through the same flags as on disk.
    CFileBuf packer;
    ASSERT_TRUE(packer.Open(m_Dir.Path("packed.bin").c_str(), FILE_COMPRESSED | FILE_CREATE | FILE_WRITE));
    packer.WriteText("unpacked text");
    // Closed before ReadFile below takes the packed bytes, so that the file is complete on the
    // disk by then.
    ASSERT_TRUE(packer.Close());
    Put("Molvix.dat", Zip({{"packed.bin", ReadFile(m_Dir.Path("packed.bin"))}, {"plain.txt", "plain text"}}));
    CFileSystem::Init("Molvix", 2, true);

    EXPECT_EQ(Read("packed.bin", FILE_READ | FILE_COMPRESSED), "unpacked text");
    // FILE_COMPRESSED also accepts an entry that is not packed and returns its bytes unchanged.
    EXPECT_EQ(Read("plain.txt", FILE_READ | FILE_COMPRESSED), "plain text");
    CFileBuf file;
    ASSERT_TRUE(file.Open("PLAIN.txt", FILE_READ | FILE_LOAD_TO_MEMORY));
    const void* direct = file.TakeDirect(5);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(Bytes(static_cast<const char*>(direct), 5), "plain");
    ASSERT_TRUE(file.Open("plain.txt", FILE_READ | FILE_OWN_ARCHIVE_HANDLE));
    CFileBuf second;
    ASSERT_TRUE(second.Open("plain.txt", FILE_READ));
    char a[5] = {}, b[5] = {};
    EXPECT_EQ(file.Read(a, 5), 5);
    // Both handles are open on one entry and must keep their own positions. With a shared position
    // this read would return " text" and not "plain".
    EXPECT_EQ(second.Read(b, 5), 5);
    EXPECT_EQ(Bytes(a, 5), Bytes(b, 5));
    EXPECT_TRUE(CFileSystem::FileExists("plain.txt", 0));
    EXPECT_FALSE(CFileSystem::FileExists("plain.txt", FILE_ABSOLUTE));
}

// A name no listing chose resolves to the disk file first; when the disk lacks it, the
// disk is not asked again, yet a file made just before by any process wins at once.
TEST_F(FileSystemTest, AnUnlistedMemberGivesWayAtOnceToADiskFileMadeByAnyone)
{
    Put("Molvix.dat", Zip({{"Cold/a.txt", "archive"},
                           {"Deep/er/b.txt", "archive"},
                           {"Case/c.txt", "archive"},
                           {"Lib/d.txt", "archive"},
                           {"Own/e.txt", "archive"}}));
    // Makes the data root exist while the folders of the archived names are still missing from it.
    Put("Molvix/Main.txt", "data root");
    CFileSystem::Init("Molvix", 2, true);
    // Returns an action that writes the file from a forked child, so this process gets no notice
    // of it through its own calls. The path is captured by value because the action runs long
    // after this call has returned.
    const auto byChild = [this](const std::string& path) {
        return [this, path] { ASSERT_EQ(RunInChild([&] { WriteFile(m_Dir.Path(path), "disk"); return 0; }), 0); };
    };
    struct Case { std::string name; uint32_t flags; Bytes before; std::function<void()> write; };
    const Case cases[] = {
        {"Cold/a.txt", FILE_READ, "archive", byChild("Molvix/Cold/a.txt")},
        {"Deep/er/b.txt", FILE_READ, "archive", byChild("Molvix/Deep/er/b.txt")},
        {"Case/c.txt", FILE_READ, "archive", byChild("Molvix/CASE/C.TXT")},
        {"Lib/d.txt", FILE_READ, "archive", byChild("Lib/d.txt")}, // found beside the library
        {"Own/e.txt", FILE_READ, "archive", [] {
             CFileBuf file;
             // The folder Own is not on the disk yet, hence FILE_CREATE_FOLDERS. The product
             // archive is a read-only mount, so the file goes to the disk.
             ASSERT_TRUE(file.Open("Own/e.txt", FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS));
             file.WriteText("disk");
             ASSERT_TRUE(file.Close());
         }},
        {"Nowhere/f.txt", FILE_READ, "<none>", byChild("Molvix/Nowhere/f.txt")},
        {m_Dir.Path("Given/g.txt"), FILE_READ | FILE_ABSOLUTE, "<none>", byChild("Given/g.txt")},
    };
    for (const Case& c : cases) {
        // Repeated reads give the file system the chance to remember that the disk lacks the name.
        // The write that follows must still win on the very next read.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(Read(c.name.c_str(), c.flags), c.before) << c.name;
        c.write();
        EXPECT_EQ(Read(c.name.c_str(), c.flags), "disk") << c.name;
    }
}

TEST(ArchiveMountTable, FoldersFindTheirNodes)
{
    CArchiveMountTable& table = CArchiveMountTable::GetInstance();
    // The table is one shared instance and this test has no fixture, so it is emptied here and
    // again at the end.
    table.UnmountAll();
    CTempFolder dir;
    WriteFile(dir.Path("a.zip"), Zip({{"x", "x"}}));
    const std::string path = dir.Path("a.zip");
    ASSERT_TRUE(table.Mount(path.c_str(), true, false, "Data/", true, FILE_ABSOLUTE));
    // Passing false as the second argument adds the mount to the existing root, which is why the
    // three mounts leave a single root.
    ASSERT_TRUE(table.Mount(path.c_str(), false, false, "Data/Sub/", true, FILE_ABSOLUTE));
    ASSERT_TRUE(table.Mount(path.c_str(), false, false, "Art/Icons/", true, FILE_ABSOLUTE));
    // A failed mount in an existing root keeps its nodes; a new root goes.
    EXPECT_FALSE(table.Mount(dir.Path("none.zip").c_str(), false, false, "Gone/", false, FILE_ABSOLUTE));
    EXPECT_FALSE(table.Mount(dir.Path("none.zip").c_str(), true, false, "/", false, FILE_ABSOLUTE));
    ASSERT_EQ(table.GetRootCount(), 1u);
    CArchiveMountNode* root = table.GetRoot(0);
    // The children are Data, Art and Gone: the failed mount leaves its node behind. Sub and Icons
    // hang one level lower.
    EXPECT_EQ(root->GetChildCount(), 3u);
    // For one folder, archiveNode is the deepest node on the way that has an archive, and node is
    // the exact match. "data/sub/deeper/" thus gives Data/Sub and null, and "Art/" gives null and
    // Art, since nothing is mounted at Art itself.
    struct Case { const char* folder; const char* archiveNode; const char* node; };
    // Only text closed by a '/' counts as a folder, so "Data" without one, and the name with
    // backslashes, both resolve to the root.
    const Case cases[] = {
        {"Data/Sub/", "Data/Sub", "Data/Sub"},
        {"data/sub/deeper/", "Data/Sub", nullptr},
        {"Data/", "Data", "Data"},
        {"Data", nullptr, "<root>"},
        {"", nullptr, "<root>"},
        {"Art/", nullptr, "Art"},
        {"Art/Icons/x/", "Art/Icons", nullptr},
        {"Other/", nullptr, nullptr},
        {"Data\\Sub\\", nullptr, "<root>"},
    };
    for (const Case& c : cases) {
        CArchiveMountNode* archiveNode = CArchiveMountTable::FindArchiveNode(c.folder, root);
        CArchiveMountNode* node = CArchiveMountTable::FindNode(c.folder, root);
        EXPECT_EQ(archiveNode ? std::string(archiveNode->GetPath().GetText()) : "null",
                  c.archiveNode ? c.archiveNode : "null")
            << c.folder;
        // The root is shown as "<root>" and a missing node as "null", so the two cannot be
        // confused in the comparison.
        const std::string nodePath = !node ? "null" : node == root ? "<root>" : node->GetPath().GetText();
        EXPECT_EQ(nodePath, c.node ? c.node : "null") << c.folder;
    }
    table.UnmountAll();
}

} // namespace
