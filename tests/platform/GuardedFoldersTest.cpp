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
    return PlatformCloseFile(file) && opened;
}

std::string ReadThrough(const std::string& path)
{
    CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::Read);
    char text[64] = {};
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
        PlatformGuardFolder(Shared().c_str());
        ZmAllowDebugOutput();
    }
    ~GuardedFolder() override { PlatformForgetGuardedFolders(); }

    std::string Shared(const std::string& name = "") const
    {
        return m_Dir.Path("base/Shared") + (name.empty() ? "" : "/" + name);
    }
    std::string Outside() const { return m_Dir.Path("outside"); }
    int LinesAbout(const std::string& link) const
    {
        int count = 0;
        for (const std::string& line : ZmDebugOutput())
            count += line == "ZelmorantMolvix: " + link +
                                 " is a symbolic link in a shared or staging folder; nothing is written through it.\n";
        return count;
    }

    CTempFolder m_Dir;
};

enum class EWrite
{
    CreateWrite,
    ReadWrite,
    CreateFolder,
    Remove,
};

struct CLinkCase
{
    const char* m_Name;
    const char* m_Link; // below the guarded folder's folder, pointing at outside/
    const char* m_Path; // what is written, below the same
    EWrite m_Write;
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
    fs::remove_all(link);
    const bool toFile = std::string(c.m_Path) == c.m_Link;
    if (toFile)
        fs::create_symlink(Outside() + "/file.txt", link);
    else
        fs::create_directory_symlink(Outside(), link);
    const auto before = Contents(Outside());
    const std::string path = m_Dir.Path(std::string("base/") + c.m_Path);

    bool done = false;
    switch (c.m_Write) {
    case EWrite::CreateWrite: done = CreateWrite(path, "new"); break;
    case EWrite::ReadWrite: done = OpenReadWrite(path); break;
    case EWrite::CreateFolder: done = PlatformCreateFolder(path.c_str()); break;
    case EWrite::Remove: done = PlatformRemoveFile(path.c_str()); break;
    }
    EXPECT_EQ(done, c.m_Done);
    EXPECT_EQ(Contents(Outside()), before);
    EXPECT_EQ(LinesAbout(link), c.m_Done ? 0 : 1);
    if (c.m_Done)
        return;
    // A second refusal says nothing more; reading still goes through.
    const std::string linked = toFile ? link : link + "/file.txt";
    EXPECT_FALSE(CreateWrite(linked, "again"));
    EXPECT_EQ(LinesAbout(link), 1);
    EXPECT_EQ(ReadThrough(linked), "outside");
}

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
        CLinkCase{"TheGuardedFolderItselfALink", "Shared", "Shared/file.txt", EWrite::CreateWrite, false},
        CLinkCase{"AFolderMadeInTheLinkedGuardedFolder", "Shared", "Shared/New", EWrite::CreateFolder, false}),
    [](const ::testing::TestParamInfo<CLinkCase>& info) { return std::string(info.param.m_Name); });

TEST_F(GuardedFolder, WritesWithoutLinksGoOnAndSweepTheirFolder)
{
    // A path spelled in another case and with ".." on the way is guarded too.
    ASSERT_TRUE(PlatformCreateFolder(Shared().c_str()));
    ASSERT_TRUE(PlatformCreateFolder((Shared() + "/Molvix").c_str()));
    WriteFile(Shared("Molvix/.old.dat.zm0123ABCD"), "left over");
    const std::string spelled = m_Dir.Path("base/SHARED/Other/../Molvix/Molvix.dat");
    fs::create_directories(m_Dir.Path("base/Shared/Other"));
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
    const std::string link = m_Dir.Path("base/loose.txt");
    fs::create_symlink(Outside() + "/file.txt", link);
    EXPECT_TRUE(CreateWrite(link, "through"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(Outside() + "/file.txt"), "through");
    EXPECT_EQ(ReadFile(Outside() + "/.file.txt.zm0123ABCD"), "left over");
    EXPECT_TRUE(ZmDebugOutput().empty());
}

} // namespace
