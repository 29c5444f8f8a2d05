/*
 * Builds a temporary install for the update tests and points the process at it through the current
 * folder, the library path, a registry value and the CApiState singleton. Release sets are then
 * written into it as plain files plus a signed manifest, optionally spoiled in a chosen way. Other
 * helpers read folders, manifests and debugger output back as simple values that a test can
 * compare. Because the redirected state is global to the process, only one CUpdateFolders should
 * live at a time, and its destructor puts the current folder back.
 */
#include "tests/interface/UpdateTestSupport.h"

#include "interface/ApiState.h"
#include "interface/FrameUpdateCheck.h"
#include "interface/UpdateManifest.h"
#include "interface/UpdateStaging.h"
#include "platform/RegistryStore.h"
#include "runtime/files/FileSystem.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/StoredZip.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders first, since a stream cannot, and replaces any earlier contents.
void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

// The version record is the first entry, and the extra entries keep the order they were given in.
std::string ArchiveOf(const std::string& dataSet, int32_t archivedVersion,
                      const std::vector<std::pair<std::string, std::string>>& more)
{
    std::vector<std::pair<std::string, std::string>> entries = {
        {"Resources/" + dataSet + ".version.txt", VersionRecordText(archivedVersion)}};
    entries.insert(entries.end(), more.begin(), more.end());
    return MakeStoredZip(entries);
}

// Only the method field changes and the data stays stored, so the headers promise deflate (method
// 8) over bytes that are not deflated. The field sits 8 bytes into a local header and 10 bytes
// into a central one.
std::string MarkedCompressed(std::string zip)
{
    // The limit of 12 bytes keeps the furthest write, at + 10, inside the string; an archive
    // shorter than that is returned unchanged.
    for (size_t at = 0; at + 12 <= zip.size(); ++at) {
        const std::string signature = zip.substr(at, 4);
        if (signature == std::string("PK\x03\x04", 4))
            zip[at + 8] = 8;
        else if (signature == std::string("PK\x01\x02", 4))
            zip[at + 10] = 8;
    }
    return zip;
}

// Each line adds 0 or 1, so a line that holds the text twice still counts once.
int CountDebugLinesWith(const std::string& text)
{
    int count = 0;
    for (const std::string& line : ZmDebugOutput())
        count += line.find(text) != std::string::npos;
    return count;
}

std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    std::error_code error;
    // The error code replaces exceptions: a folder that does not exist gives an empty map, and an
    // error on the way ends the walk with what was gathered so far.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        // The link test has to come first, because is_directory follows links and would report a
        // link to a folder as a plain folder.
        if (it->is_symlink())
            contents[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            contents[name] = "<folder>";
        else
            contents[name] = ZmReadFile(it->path().string());
    }
    return contents;
}

void WriteOutsideFolder(const std::string& outside)
{
    WriteText(outside + "/precious.dat", "a user's own file");
    WriteText(outside + "/.precious.dat.zm0123ABCD", "what a dead writer left");
}

std::string PlantLink(ELinkPlace place, const std::string& programFiles, const std::string& game,
                      const std::string& outside)
{
    // Spells out the same layout as SharedProduct() and SharedChannel(), because this helper gets
    // bare paths and no fixture; the two must be kept in step.
    const std::string shared = programFiles + "/ZelmorantMolvix";
    std::string link;
    switch (place) {
    case ELinkPlace::SharedArchive:
        link = shared + "/Molvix/Molvix.dat";
        break;
    case ELinkPlace::SharedProductFolder:
        link = shared + "/Molvix";
        break;
    case ELinkPlace::SharedInstallFolder:
        link = shared;
        break;
    case ELinkPlace::UpdateFolder:
        link = game + "/Update";
        break;
    case ELinkPlace::BackupFolder:
        link = game + "/Backup";
        break;
    }
    std::error_code error;
    // Whatever stood at the link's place goes first, with all its contents, because creating a
    // link over an existing path fails. The error is ignored, as there may be nothing to remove.
    fs::remove_all(link, error);
    fs::create_directories(fs::path(link).parent_path());
    if (place == ELinkPlace::SharedArchive)
        fs::create_symlink(outside + "/precious.dat", link);
    else
        fs::create_directory_symlink(outside, link);
    return link;
}

// The order matters: the current folder is noted before it changes, and the game folder must exist
// before chdir can enter it.
CUpdateFolders::CUpdateFolders()
{
    char buffer[PATH_MAX];
    // If getcwd fails the name stays empty, which tells the destructor that there is no folder to
    // return to.
    m_PreviousFolder = getcwd(buffer, sizeof buffer) ? buffer : "";
    fs::create_directories(Game());
    EXPECT_EQ(chdir(Game().c_str()), 0);
    CFileSystem::SetLibraryPath(Game(kTestLibraryName).c_str());
    // The registry value makes the temporary ProgramFiles folder the machine's, so shared installs
    // are looked for there.
    EXPECT_TRUE(CRegistryStore::WriteString(ERegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                            "ProgramFilesDir", ProgramFiles().c_str()));
    CApiState::GetInstance().m_ChannelID = kTestChannel;
    CApiState::GetInstance().m_SystemUpdateRequired = false;
    // Staging and comparison results are remembered across calls in the process; without this a
    // test could start with those of the one before.
    ForgetUpdateState();
    ForgetSharedFolderComparison();
    WriteUpdateKey(m_Key, Game());
    ZmAllowDebugOutput();
}

// The body runs before m_Root is destroyed, so the process has already left the temporary folder
// when that member goes.
CUpdateFolders::~CUpdateFolders()
{
    ForgetUpdateState();
    ForgetSharedFolderComparison();
    CFileSystem::SetLibraryPath("");
    if (!m_PreviousFolder.empty()) {
        EXPECT_EQ(chdir(m_PreviousFolder.c_str()), 0);
    }
}

std::string CUpdateFolders::SharedChannel() const
{
    return m_Root.File("ProgramFiles/ZelmorantMolvix/Channels/" + std::to_string(kTestChannel));
}

void CUpdateFolders::WriteSet(const std::string& folder, const std::string& dataSet, int32_t version, ESigning signing,
                              int32_t archivedVersion, size_t padding) const
{
    // For example, version 4 of Molvix written into the game folder is tagged "Molvix 4 from
    // game", so a test can tell from a copied file which folder it came from.
    const std::string tag = dataSet + " " + std::to_string(version) + " from " + fs::path(folder).filename().string();
    std::vector<std::string> files;
    if (dataSet == "Molvix") {
        WriteText(folder + "/" + kTestLibraryName, "library " + tag + std::string(padding, 'L'));
        files.push_back(kTestLibraryName);
    }
    // A negative archivedVersion means the same as version. Passing 3 with version 4 gives an
    // archive whose record disagrees with its manifest.
    WriteText(folder + "/" + dataSet + ".dat",
              ArchiveOf(dataSet, archivedVersion < 0 ? version : archivedVersion,
                        {{"Resources/Tag.txt", tag}, {"Resources/Padding.bin", std::string(padding, 'P')}}));
    // The archive is added last, so files.back() is the .dat for each data set, which the Tampered
    // case relies on.
    files.push_back(dataSet + ".dat");
    switch (signing) {
    case ESigning::Valid:
        SignSet(m_Key, folder, dataSet, version, files);
        break;
    case ESigning::Missing:
        break;
    case ESigning::WrongKey:
        SignSet(CTestSigningKey(), folder, dataSet, version, files);
        break;
    case ESigning::Tampered:
        SignSet(m_Key, folder, dataSet, version, files);
        // Appending after signing leaves the manifest as it was while the archive has grown by
        // eight bytes.
        WriteText(folder + "/" + files.back(), ZmReadFile(folder + "/" + files.back()) + "tampered");
        break;
    }
}

std::vector<std::string> CUpdateFolders::FilesIn(const std::string& folder) const
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that does not exist gives an empty list, not an exception. Directory order is
    // unspecified, hence the sort below.
    for (const fs::directory_entry& entry : fs::directory_iterator(Game(folder), error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Any state other than Valid gives 0, so a missing manifest and a rejected one look alike to the
// caller.
int32_t CUpdateFolders::ManifestVersion(const std::string& folder, const std::string& dataSet) const
{
    CSignedManifest signedManifest;
    return ReadSignedManifest(CStr(folder.c_str()), dataSet.c_str(), m_Key.m_Public, signedManifest, nullptr) ==
                   EManifestState::Valid
               ? signedManifest.m_Manifest.m_Version
               : 0;
}

std::map<std::string, std::string> CUpdateFolders::Snapshot() const
{
    std::map<std::string, std::string> files;
    // This iterator throws if the folder cannot be read; the constructor has already created it.
    for (const fs::directory_entry& entry : fs::directory_iterator(Game()))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ZmReadFile(entry.path().string());
    return files;
}
