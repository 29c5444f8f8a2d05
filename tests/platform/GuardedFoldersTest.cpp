/*
 * Checks that a guarded folder refuses writes that would pass through a symbolic link or land
 * where an entry of the wrong kind stands, and that such a refusal is reported once. One fixture
 * sets up the guard and a neighbour folder outside it; two tables then plant an obstacle, try a
 * write and compare the tree before and after. Both tables use one dispatcher that turns a kind of
 * write into the platform call. The last tests show ordinary writes inside the guard and a link
 * outside it, which have to go through without a message.
 */
#include "platform/GuardedFolders.h"

#include "platform/DiskFileHandle.h"
#include "platform/DiskFileInfo.h"
#include "tests/runtime/files/FilesTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace zmtest;

// Everything below a folder, links not followed, with contents.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    std::error_code error;
    // The iterator does not enter linked folders by default. The link is asked about first,
    // because is_directory follows links and would call a link to a folder a folder. An error ends
    // the walk with what was gathered so far.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        contents[fs::relative(it->path(), folder).string()] =
            it->is_symlink() ? "link" : it->is_directory() ? "folder" : ReadFile(it->path().string());
    return contents;
}

bool CreateWrite(const std::string& path, const std::string& text)
{
    CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::CreateWrite);
    return file && PlatformWriteFile(file, text.data(), int32_t(text.size())) == int32_t(text.size()) &&
           PlatformCloseFile(file);
}

bool OpenReadWrite(const std::string& path)
{
    CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::ReadWrite);
    const bool opened = file && PlatformWriteFile(file, "X", 1) == 1;
    // The close stands first, so it runs whether or not the write succeeded. The write replaces
    // the first byte and leaves the rest, so "written" becomes "Xritten".
    return PlatformCloseFile(file) && opened;
}

std::string ReadThrough(const std::string& path)
{
    CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::Read);
    char text[64] = {};
    // A file that does not open gives an empty string, and no more than 64 bytes are asked for.
    const int32_t got = file ? PlatformReadFile(file, text, sizeof text) : 0;
    PlatformCloseFile(file);
    return std::string(text, size_t(got));
}

// A guarded folder "Shared" below base/, a neighbour's folder outside/ with a file and
// a temporary that a writer left when it died.
class GuardedFolder : public ::testing::Test
{
protected:
    GuardedFolder()
    {
        WriteFile(m_Dir.Path("outside/file.txt"), "outside");
        WriteFile(m_Dir.Path("outside/.file.txt.zm0123ABCD"), "left over");
        fs::create_directories(m_Dir.Path("base"));
        // The folder is guarded by name before it exists; tests then make it, or put a link or a
        // file there instead.
        PlatformGuardFolder(Shared().c_str());
        ZmAllowDebugOutput();
    }
    // The guards outlast the object that set them, so they are dropped here before the next test
    // guards a folder of its own.
    ~GuardedFolder() override { PlatformForgetGuardedFolders(); }

    std::string Shared(const std::string& name = "") const
    {
        return m_Dir.Path("base/Shared") + (name.empty() ? "" : "/" + name);
    }
    std::string Outside() const { return m_Dir.Path("outside"); }
    int LinesAbout(const std::string& link) const
    {
        int count = 0;
        // The whole line has to match, so a message about another path is not counted.
        for (const std::string& line : ZmDebugOutput())
            count += line == "ZelmorantMolvix: " + link +
                                 " is a symbolic link in a shared or staging folder; nothing is written through it.\n";
        return count;
    }

    CTempFolder m_Dir;
};

// One value for each kind of write tried, so that a table row can name it; a new one needs its own
// case in Write below, which otherwise returns false.
enum class EWrite
{
    CreateWrite,
    ReadWrite,
    CreateFolder,
    Remove,
    SetReadOnly,
    SetFileTimes,
};

bool Write(EWrite write, const std::string& path)
{
    // The time is a fixed one in the past and the read-only flag is on, so a call that reached a
    // file in outside/ would change what Status gathers.
    const uint64_t time = 132000000000000000ull;
    switch (write) {
    case EWrite::CreateWrite: return CreateWrite(path, "new");
    case EWrite::ReadWrite: return OpenReadWrite(path);
    case EWrite::CreateFolder: return PlatformCreateFolder(path.c_str());
    case EWrite::Remove: return PlatformRemoveFile(path.c_str());
    case EWrite::SetReadOnly: return PlatformSetReadOnly(path.c_str(), true);
    case EWrite::SetFileTimes: return PlatformSetFileTimes(path.c_str(), &time, &time);
    }
    return false;
}

// What a folder holds as stat tells it, links not followed: modes and times too.
std::map<std::string, std::string> Status(const std::string& folder)
{
    // Contents cannot see a changed mode or time, and two of the writes change just those, so this
    // gathers both as text for each entry.
    std::map<std::string, std::string> status;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        status[fs::relative(it->path(), folder).string()] =
            std::to_string(int(fs::symlink_status(it->path()).permissions())) + " " +
            std::to_string(fs::last_write_time(it->path(), error).time_since_epoch().count());
    return status;
}

struct CLinkCase
{
    const char* m_Name;
    const char* m_Link; // below the guarded folder's folder, pointing at outside/
    const char* m_Path; // what is written, below the same
    EWrite m_Write;
    // True for removing the link itself, where a single name goes and nothing is reported.
    bool m_Done; // the write happened (without reaching outside/)
};

class LinkInAGuardedFolder : public GuardedFolder, public ::testing::WithParamInterface<CLinkCase>
{
};

TEST_P(LinkInAGuardedFolder, IsNeverWrittenThroughAndSaidOnce)
{
    const CLinkCase& c = GetParam();
    fs::create_directories(Shared());
    const std::string link = m_Dir.Path(std::string("base/") + c.m_Link);
    // This clears the link's place, which is the guarded folder just made when the link is to
    // stand for Shared itself.
    fs::remove_all(link);
    // Writing to the link's own path calls for a link to a file; a longer path, such as
    // Shared/Molvix/new.txt below Shared/Molvix, needs a link to a folder.
    const bool toFile = std::string(c.m_Path) == c.m_Link;
    if (toFile)
        fs::create_symlink(Outside() + "/file.txt", link);
    else
        fs::create_directory_symlink(Outside(), link);
    const auto before = Contents(Outside());
    const auto statusBefore = Status(Outside());
    const std::string path = m_Dir.Path(std::string("base/") + c.m_Path);

    EXPECT_EQ(Write(c.m_Write, path), c.m_Done);
    EXPECT_EQ(Contents(Outside()), before);
    EXPECT_EQ(Status(Outside()), statusBefore);
    EXPECT_EQ(LinesAbout(link), c.m_Done ? 0 : 1);
    // The link is gone after a removal, so there is nothing left to refuse or to read through.
    if (c.m_Done)
        return;
    // A second refusal says nothing more; reading still goes through.
    const std::string linked = toFile ? link : link + "/file.txt";
    EXPECT_FALSE(CreateWrite(linked, "again"));
    EXPECT_EQ(LinesAbout(link), 1);
    EXPECT_EQ(ReadThrough(linked), "outside");
}

// The last argument takes the test's name from the row, so the names have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkInAGuardedFolder,
    ::testing::Values(
        CLinkCase{"FileReplacedThroughALink", "Shared/Molvix.dat", "Shared/Molvix.dat", EWrite::CreateWrite, false},
        CLinkCase{"FileOpenedForWritingThroughALink", "Shared/Molvix.dat", "Shared/Molvix.dat", EWrite::ReadWrite, false},
        // Removing a name never follows it: the link goes, its file stays.
        CLinkCase{"LinkRemoved", "Shared/Molvix.dat", "Shared/Molvix.dat", EWrite::Remove, true},
        CLinkCase{"FileInALinkedFolder", "Shared/Molvix", "Shared/Molvix/file.txt", EWrite::CreateWrite, false},
        CLinkCase{"NewFileInALinkedFolder", "Shared/Molvix", "Shared/Molvix/new.txt", EWrite::CreateWrite, false},
        CLinkCase{"FolderInALinkedFolder", "Shared/Molvix", "Shared/Molvix/New", EWrite::CreateFolder, false},
        CLinkCase{"RemovalInALinkedFolder", "Shared/Molvix", "Shared/Molvix/file.txt", EWrite::Remove, false},
        CLinkCase{"FileOpenedInALinkedFolder", "Shared/Molvix", "Shared/Molvix/file.txt", EWrite::ReadWrite, false},
        CLinkCase{"ModeSetThroughALink", "Shared/Molvix.dat", "Shared/Molvix.dat", EWrite::SetReadOnly, false},
        CLinkCase{"TimesSetThroughALink", "Shared/Molvix.dat", "Shared/Molvix.dat", EWrite::SetFileTimes, false},
        CLinkCase{"ModeSetInALinkedFolder", "Shared/Molvix", "Shared/Molvix/file.txt", EWrite::SetReadOnly, false},
        CLinkCase{"TimesSetInALinkedFolder", "Shared/Molvix", "Shared/Molvix/file.txt", EWrite::SetFileTimes, false},
        CLinkCase{"TheGuardedFolderItselfALink", "Shared", "Shared/file.txt", EWrite::CreateWrite, false},
        CLinkCase{"AFolderMadeInTheLinkedGuardedFolder", "Shared", "Shared/New", EWrite::CreateFolder, false}),
    [](const ::testing::TestParamInfo<CLinkCase>& info) { return std::string(info.param.m_Name); });

struct CStandInCase
{
    const char* m_Name;
    const char* m_Folder; // made below the guarded folder's folder
    const char* m_File;   // written there in place of a folder
    const char* m_Path;   // what is written
    const char* m_Said;   // the path the line names, and how it ends
    const char* m_Why;
};

class StandInInAGuardedFolder : public GuardedFolder, public ::testing::WithParamInterface<CStandInCase>
{
};

// A folder where a file is written, or a file where a folder belongs (the guarded
// folder itself a file, as "Update" can be): the write is refused and said once.
TEST_P(StandInInAGuardedFolder, IsRefusedAndSaidOnce)
{
    const CStandInCase& c = GetParam();
    // An empty m_Folder names base/ itself, which is already there, so the call changes nothing.
    fs::create_directories(m_Dir.Path(std::string("base/") + c.m_Folder));
    if (*c.m_File)
        WriteFile(m_Dir.Path(std::string("base/") + c.m_File), "a file");
    const auto before = Contents(m_Dir.Path("base"));
    const std::string path = m_Dir.Path(std::string("base/") + c.m_Path);
    const std::string line = "ZelmorantMolvix: " + m_Dir.Path(std::string("base/") + c.m_Said) + " " + c.m_Why + "\n";
    // Three kinds of write go to the same path, yet one line is expected in all, so the report is
    // limited by the entry in the way and not by the kind of write.
    for (EWrite write : {EWrite::CreateWrite, EWrite::ReadWrite, EWrite::CreateFolder}) {
        SCOPED_TRACE(int(write));
        EXPECT_FALSE(Write(write, path));
    }
    EXPECT_EQ(Contents(m_Dir.Path("base")), before);
    EXPECT_EQ(ZmDebugOutput(), std::vector<std::string>{line});
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandInInAGuardedFolder,
    ::testing::Values(
        CStandInCase{"AFolderInAFilesPlace", "Shared/Molvix.dat", "", "Shared/Molvix.dat", "Shared/Molvix.dat",
                     "in a shared or staging folder is not a regular file; nothing takes its place."},
        CStandInCase{"AFileInAFoldersPlace", "Shared", "Shared/Molvix", "Shared/Molvix/Molvix.dat", "Shared/Molvix",
                     "in a shared or staging folder is not a folder; nothing is written below it."},
        CStandInCase{"TheGuardedFolderAFile", "", "Shared", "Shared/Molvix.dat", "Shared",
                     "in a shared or staging folder is not a folder; nothing is written below it."}),
    [](const ::testing::TestParamInfo<CStandInCase>& info) { return std::string(info.param.m_Name); });

TEST_F(GuardedFolder, WritesWithoutLinksGoOnAndSweepTheirFolder)
{
    // A path spelled in another case and with ".." on the way is guarded too.
    ASSERT_TRUE(PlatformCreateFolder(Shared().c_str()));
    ASSERT_TRUE(PlatformCreateFolder((Shared() + "/Molvix").c_str()));
    WriteFile(Shared("Molvix/.old.dat.zm0123ABCD"), "left over");
    const std::string spelled = m_Dir.Path("base/SHARED/Other/../Molvix/Molvix.dat");
    // Other has to exist, since the path goes into it before ".." leads back out.
    fs::create_directories(m_Dir.Path("base/Shared/Other"));
    // Making a file in this folder also removes the leftover beside it, which the check after the
    // next one shows.
    EXPECT_TRUE(CreateWrite(spelled, "written"));
    EXPECT_EQ(ReadFile(Shared("Molvix/Molvix.dat")), "written");
    EXPECT_FALSE(Exists(Shared("Molvix/.old.dat.zm0123ABCD")));
    EXPECT_TRUE(OpenReadWrite(Shared("Molvix/Molvix.dat")));
    EXPECT_EQ(ReadFile(Shared("Molvix/Molvix.dat")), "Xritten");
    EXPECT_TRUE(PlatformRemoveFile(Shared("Molvix/Molvix.dat").c_str()));
    EXPECT_FALSE(Exists(Shared("Molvix/Molvix.dat")));
    EXPECT_TRUE(ZmDebugOutput().empty());
}

// Outside the guarded folders a link in a file's place is written through, as a
// loose file installed as a link expects; the folder it leads into is not swept.
TEST_F(GuardedFolder, ElsewhereALinkIsWrittenThroughWithoutSweepingWhereItLeads)
{
    // The link lies in base/ beside Shared and not below it, so the guard does not cover it.
    const std::string link = m_Dir.Path("base/loose.txt");
    fs::create_symlink(Outside() + "/file.txt", link);
    EXPECT_TRUE(CreateWrite(link, "through"));
    // The link is still a link afterwards, so the bytes went into its target and no new file took
    // its place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(Outside() + "/file.txt"), "through");
    EXPECT_EQ(ReadFile(Outside() + "/.file.txt.zm0123ABCD"), "left over");
    EXPECT_TRUE(ZmDebugOutput().empty());
}

} // namespace
