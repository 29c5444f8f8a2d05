#pragma once

// In-process fixtures of the update services: a game folder that is the current folder
// while a test runs (the library's folder during the calls), with the library's file
// name, a shared install folder offered as the machine's program-files folder, and
// signed release sets written into either.

#include "tests/support/SignedRelease.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr char kTestLibraryName[] = "libZelmorantMolvix.so";
constexpr int32_t kTestChannel = 7;

// How a set's manifest is written.
enum class ESigning
{
    Valid,
    Missing,  // files only
    WrongKey, // signed with another key
    Tampered, // signed, then a file changed
};

class CUpdateFolders
{
public:
    CUpdateFolders();
    ~CUpdateFolders();
    CUpdateFolders(const CUpdateFolders&) = delete;
    CUpdateFolders& operator=(const CUpdateFolders&) = delete;

    std::string Game() const { return m_Root.File("game"); }
    std::string Game(const std::string& name) const { return Game() + "/" + name; }
    std::string SharedProduct() const { return m_Root.File("ProgramFiles/ZelmorantMolvix/Molvix"); }
    std::string SharedChannel() const;
    std::string ProgramFiles() const { return m_Root.File("ProgramFiles"); }
    const CTestSigningKey& Key() const { return m_Key; }

    // Writes the set's files into the folder, as version: the archive holds a version
    // record of the archived version (the version unless told otherwise) and a file
    // whose text names the set, version and folder; the product's library names the
    // same. Then signs them as told.
    void WriteSet(const std::string& folder, const std::string& dataSet, int32_t version, ESigning signing = ESigning::Valid,
                  int32_t archivedVersion = -1, size_t padding = 0) const;

    // The names of the files directly in a folder below the game folder, sorted.
    std::vector<std::string> FilesIn(const std::string& folder) const;
    // The version of a folder's signed manifest of the set; 0 without one.
    int32_t ManifestVersion(const std::string& folder, const std::string& dataSet) const;
    // Every file of the game folder (not below it) with its contents.
    std::map<std::string, std::string> Snapshot() const;

private:
    CTestTempFolder m_Root;
    CTestSigningKey m_Key;
    std::string m_PreviousFolder;
};

// A stored zip archive of the data set's files: its version record and more.
std::string ArchiveOf(const std::string& dataSet, int32_t archivedVersion,
                      const std::vector<std::pair<std::string, std::string>>& more = {});

// The archive with every entry marked deflated in its local and central headers.
std::string MarkedCompressed(std::string zip);
// The debugger-output lines of the running test that hold the text.
int CountDebugLinesWith(const std::string& text);

// Everything below a folder, links not followed: each entry's path relative to it with
// its contents (a folder's and a link's are "<folder>" and "-> target").
std::map<std::string, std::string> FolderContents(const std::string& folder);

// Where a link stands in a hostile install: a neighbour's link in place of a shared file
// or folder, or of the game's own "Update/" or "Backup/".
enum class ELinkPlace
{
    SharedArchive,       // the shared product folder's Molvix.dat
    SharedProductFolder, // the shared product folder
    SharedInstallFolder, // the shared install folder itself
    UpdateFolder,        // the game's Update/
    BackupFolder,        // the game's Backup/
};

// A neighbour's outside folder: a file of a user's, and a leftover temporary no sweep
// may take.
void WriteOutsideFolder(const std::string& outside);
// Puts the link in place in the install of that game folder and program-files folder,
// pointing into the outside folder (at its file for the archive); returns the link's
// path.
std::string PlantLink(ELinkPlace place, const std::string& programFiles, const std::string& game,
                      const std::string& outside);
