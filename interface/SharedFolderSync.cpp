#include "interface/SharedFolderSync.h"

#include "interface/ApiState.h"
#include "interface/AssetVersionInfo.h"
#include "interface/InstallFolders.h"
#include "interface/UpdateStaging.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/Stream.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/os/FileServices.h"

#include <cstdlib>
#include <memory>

namespace {

// A version record is a few lines; a larger entry is not one.
constexpr int32_t kMaxVersionRecordBytes = 64 * 1024;

struct CSetFiles
{
    CStr m_Names[2];
    uint32_t m_Count = 0;
};

// The installed files of a data set, in copy order.
CSetFiles FilesOf(const char* dataSet)
{
    CSetFiles files;
    if (CompareUpdateNames(dataSet, kProductDataSet) == 0)
        files.m_Names[files.m_Count++] = GetLibraryFileName();
    files.m_Names[files.m_Count++] = GetArchiveName(dataSet);
    return files;
}

CStr PathIn(const CStr& folder, const CStr& name) { return JoinUpdatePath(folder, name.GetText()); }

// A manifest that lists exactly the set's files.
bool ListsTheSet(const CUpdateManifest& manifest, const CSetFiles& files)
{
    if (manifest.m_FileCount != files.m_Count)
        return false;
    for (uint32_t i = 0; i < files.m_Count; ++i)
        if (!manifest.Find(files.m_Names[i].GetText()))
            return false;
    return true;
}

void ReportSetProblem(const char* dataSet, const CStr& folder, const char* what)
{
    CStr text;
    text.Format("the %s set in %s %s; nothing of it is used.", dataSet, folder.GetText(), what);
    ReportUpdateProblem(text);
}

// A set's file that a search finds but that does not open as a file: a folder, a FIFO
// or a device stands in its place. Said once; true when so.
bool IsNonFileInPlace(const char* dataSet, const CStr& folder, const CStr& name)
{
    const CStr path = PathIn(folder, name);
    if (CFileSystem::FileExists(path.GetText(), FILE_ABSOLUTE) || !FileExists(path.GetText()))
        return false;
    CStr what;
    what.Format("has something that is not a file in place of %s", name.GetText());
    ReportSetProblem(dataSet, folder, what.GetText());
    return true;
}

// The shared copy of a set: its signed manifest when that is valid and lists exactly
// the set's files, with the version that counts for the comparison (0 otherwise).
struct CSharedSet
{
    CStr m_Folder;
    CSignedManifest m_Signed;
    bool m_Valid = false;

    int32_t GetVersion() const { return m_Valid ? m_Signed.m_Manifest.m_Version : 0; }
};

bool HasAnyFileOf(const char* dataSet, const CStr& folder)
{
    const CSetFiles files = FilesOf(dataSet);
    for (uint32_t i = 0; i < files.m_Count; ++i)
        if (CFileSystem::FileExists(PathIn(folder, files.m_Names[i]).GetText(), FILE_ABSOLUTE))
            return true;
    return false;
}

EManifestState ReadSharedSet(const char* dataSet, const CStr& folder, const uint8_t* key, CSharedSet& shared)
{
    shared.m_Folder = folder;
    CStr problem;
    const EManifestState state = ReadSignedManifest(folder, dataSet, key, shared.m_Signed, &problem);
    if (state == EManifestState::Missing) {
        if (HasAnyFileOf(dataSet, folder))
            ReportSetProblem(dataSet, folder, "has no manifest");
    } else if (state == EManifestState::Invalid) {
        CStr what;
        what.Format("has a manifest that %s", problem.GetText());
        ReportSetProblem(dataSet, folder, what.GetText());
    } else if (!ListsTheSet(shared.m_Signed.m_Manifest, FilesOf(dataSet))) {
        ReportSetProblem(dataSet, folder, "has a manifest that does not list exactly the set's files");
    } else {
        shared.m_Valid = true;
    }
    return state;
}

// A signed version that its archive's own record contradicts would show the other
// number once installed.
bool RecordsTheSignedVersion(const char* dataSet, const CSignedManifest& signedManifest, const CStr& copied,
                             const CStr& origin)
{
    const int32_t archived = ReadArchivedVersion(copied, dataSet);
    if (archived == signedManifest.m_Manifest.m_Version)
        return true;
    CStr what;
    what.Format("is signed as version %d, but its archive's version record says %d", signedManifest.m_Manifest.m_Version,
                archived);
    ReportSetProblem(dataSet, origin, what.GetText());
    return false;
}

// Copies the files of a valid shared set into "Update/"; the record receives what was
// written. On failure nothing of the set stays in "Update/".
bool StageSharedSet(const char* dataSet, const CSharedSet& shared, CUpdateManifest& record)
{
    record = CUpdateManifest();
    record.SetDataSet(dataSet);
    record.m_Version = shared.m_Signed.m_Manifest.m_Version;
    const CSetFiles files = FilesOf(dataSet);
    const CStr update(kUpdateFolder);
    bool ok = true;
    bool asSigned = true;
    bool readable = true;
    for (uint32_t i = 0; i < files.m_Count && ok; ++i) {
        const CUpdateManifestFile* expected = shared.m_Signed.m_Manifest.Find(files.m_Names[i].GetText());
        const ECopyResult result =
            CopyCheckedFile(PathIn(shared.m_Folder, files.m_Names[i]).GetText(), PathIn(update, files.m_Names[i]).GetText(),
                            expected, &record, files.m_Names[i].GetText());
        ok = result == ECopyResult::Copied;
        asSigned = result != ECopyResult::NotAsSigned;
        readable = result != ECopyResult::Failed || !IsNonFileInPlace(dataSet, shared.m_Folder, files.m_Names[i]);
    }
    // The staged copy is the one checked: it is what was signed.
    const bool consistent = !ok || RecordsTheSignedVersion(dataSet, shared.m_Signed, update, shared.m_Folder);
    if (ok && consistent)
        return true;
    RemoveStagedSet(dataSet);
    if (!asSigned)
        ReportSetProblem(dataSet, shared.m_Folder, "has a file that is not the one its manifest signs");
    if (!asSigned || !consistent || !readable)
        RememberRejectedManifest(shared.m_Signed);
    return false;
}

void RemoveSharedSet(const char* dataSet, const CStr& folder)
{
    RemoveUpdateFile(folder, GetDataSetFileName(dataSet, kManifestSuffix).GetText());
    RemoveUpdateFile(folder, GetDataSetFileName(dataSet, kSignatureSuffix).GetText());
    const CSetFiles files = FilesOf(dataSet);
    for (uint32_t i = 0; i < files.m_Count; ++i)
        RemoveUpdateFile(folder, files.m_Names[i].GetText());
}

enum class EPublishResult
{
    Published,
    NotARelease, // the installed set is not one signed release: nothing is published
    Failed,
};

// Replaces the shared copy of a set with the installed one. The shared manifest goes
// first and comes back last, so a reader never finds a manifest over files that are
// not yet the ones it signs. A failure removes the shared copies.
EPublishResult PublishInstalledSet(const char* dataSet, const CStr& folder, const uint8_t* key)
{
    CSignedManifest installed;
    const CSetFiles files = FilesOf(dataSet);
    if (ReadSignedManifest(CStr(), dataSet, key, installed, nullptr) != EManifestState::Valid ||
        !ListsTheSet(installed.m_Manifest, files)) {
        CStr text;
        text.Format("the installed %s set is not published to %s: it is no signed release.", dataSet, folder.GetText());
        ReportUpdateProblem(text);
        return EPublishResult::NotARelease;
    }
    bool ok = RemoveUpdateFile(folder, GetDataSetFileName(dataSet, kManifestSuffix).GetText()) &&
              RemoveUpdateFile(folder, GetDataSetFileName(dataSet, kSignatureSuffix).GetText());
    for (uint32_t i = 0; i < files.m_Count; ++i) {
        const CUpdateManifestFile* expected = installed.m_Manifest.Find(files.m_Names[i].GetText());
        ok = CopyCheckedFile(files.m_Names[i].GetText(), PathIn(folder, files.m_Names[i]).GetText(), expected) ==
                 ECopyResult::Copied &&
             ok;
    }
    ok = ok && WriteSignedManifest(folder, installed);
    if (ok)
        return EPublishResult::Published;
    RemoveSharedSet(dataSet, folder);
    return EPublishResult::Failed;
}

// A valid shared set above the data set's floor that has not been found wanting
// before. One below it says so, and where the floor came from.
bool IsWorthStaging(const char* dataSet, const CSharedSet& shared, const uint8_t* key)
{
    // The floor is found first: finding it raises the registry's highest version.
    CStr origin;
    const int32_t floor = GetStagingFloor(dataSet, key, &origin);
    if (!shared.m_Valid || WasManifestRejected(shared.m_Signed))
        return false;
    if (shared.GetVersion() < floor) {
        CStr what;
        what.Format("is version %d, not above %s", shared.GetVersion(), origin.GetText());
        ReportSetProblem(dataSet, shared.m_Folder, what.GetText());
    }
    return shared.GetVersion() > floor;
}

void RemoveSyncStagedSets()
{
    RemoveStagedSet(kProductDataSet);
    RemoveStagedSet(kChannelDataSet);
}

bool CopyToBackup(const CStr& name)
{
    return CopyCheckedFile(name.GetText(), PathIn(CStr(kBackupFolder), name).GetText(), nullptr) == ECopyResult::Copied;
}

} // namespace

int32_t ReadArchivedVersion(const CStr& folder, const char* dataSet)
{
    CStr entry("Resources/");
    entry += GetDataSetFileName(dataSet, ".version.txt");
    return ReadArchiveVersion(PathIn(folder, GetArchiveName(dataSet)).GetText(), entry.GetText());
}

int32_t ReadArchiveVersion(const char* archivePath, const char* entryName)
{
    CZipArchive archive;
    if (!AttachUntrustedArchive(archive, archivePath))
        return 0;
    CFileBuf entry;
    if (!entry.Attach(archive.OpenEntry(entryName, FILE_READ), FILE_READ))
        return 0;
    const int32_t size = entry.GetSize();
    if (size <= 0 || size > kMaxVersionRecordBytes)
        return 0;
    void* block = std::malloc(size_t(size));
    if (!block)
        return 0;
    if (entry.Read(block, size) != size) {
        std::free(block);
        return 0;
    }
    CPropertyFile file;
    file.SetSource(EPropertySource::Untrusted);
    file.Attach(new CMemoryFile(block, unsigned(size)), FILE_READ, true);
    std::unique_ptr<CObject> object(ReadObjectFromPropertyFile(file));
    if (!object || !object->IsKindOf(CAssetVersionInfo::GetStaticDescriptor()))
        return 0;
    return int32_t(static_cast<CAssetVersionInfo*>(object.get())->m_VersionNumber);
}

void DeleteFilesInFolder(const CStr& folder)
{
    CFileSearchSpec spec;
    CStr listed(folder);
    listed += '/';
    spec.SetFolderAndExtension(listed.GetText(), "");
    spec.SetMode(CFileSearchSpec::kModeFlat);
    CFileList files;
    files.Fill(spec, FILE_ABSOLUTE);
    for (uint32_t i = 0; i < files.GetCount(); ++i)
        if (CFileSystem::RemoveFile(files.GetNameText(i), FILE_ABSOLUTE))
            RunUpdateStepHook();
}

bool BackupInstalledFiles()
{
    const CStr backup(kBackupFolder);
    DeleteFilesInFolder(backup);
    const CSetFiles product = FilesOf(kProductDataSet);
    bool ok = true;
    for (uint32_t i = 0; i < product.m_Count; ++i)
        ok = CopyToBackup(product.m_Names[i]) && ok;
    // The installed manifests go with their files, so a restored backup keeps the
    // versions it had.
    for (const char* dataSet : {kProductDataSet, kApplicationDataSet, kChannelDataSet}) {
        const bool required = CompareUpdateNames(dataSet, kProductDataSet) == 0;
        if (!required) {
            const CStr archive = GetArchiveName(dataSet);
            if (CFileSystem::FileExists(archive.GetText(), FILE_ABSOLUTE))
                ok = CopyToBackup(archive) && ok;
        }
        for (const char* suffix : {kSignatureSuffix, kManifestSuffix}) {
            const CStr name = GetDataSetFileName(dataSet, suffix);
            if (CFileSystem::FileExists(name.GetText(), FILE_ABSOLUTE))
                ok = CopyToBackup(name) && ok;
        }
    }
    if (!ok)
        DeleteFilesInFolder(backup);
    return ok;
}

bool SyncWithSharedInstallFolder()
{
    // What this process staged stays until the game restarts: the game has not yet
    // applied it.
    if (IsUpdateStagedInThisProcess())
        return true;
    uint8_t key[kUpdatePublicKeyBytes];
    if (!LoadUpdateKey(key))
        return false;
    GuardUpdateFolders();
    // A set staged by an earlier run and not applied is discarded, once: every later
    // set is this process's, held above or removed where it failed. A download into
    // "Update/" and what a package left there stay.
    if (DiscardStaleStagedSetsOnce())
        RemoveSyncStagedSets();

    CSharedSet product;
    ReadSharedSet(kProductDataSet, GetSharedProductFolder(), key, product);
    const int32_t installedProduct = GetInstalledSignedVersion(kProductDataSet, key);
    CUpdateManifest productRecord;
    bool productStaged = false;
    if (IsWorthStaging(kProductDataSet, product, key)) {
        if (!StageSharedSet(kProductDataSet, product, productRecord))
            return false;
        productStaged = true;
    } else if (product.GetVersion() < installedProduct &&
               PublishInstalledSet(kProductDataSet, product.m_Folder, key) == EPublishResult::Failed) {
        return false;
    }

    CSharedSet channel;
    ReadSharedSet(kChannelDataSet, GetSharedChannelFolder(CApiState::GetInstance().m_ChannelID), key, channel);
    const int32_t installedChannel = GetInstalledSignedVersion(kChannelDataSet, key);
    CUpdateManifest channelRecord;
    bool channelStaged = false;
    if (IsWorthStaging(kChannelDataSet, channel, key))
        channelStaged = StageSharedSet(kChannelDataSet, channel, channelRecord);
    else if (channel.GetVersion() < installedChannel)
        PublishInstalledSet(kChannelDataSet, channel.m_Folder, key);
    if (!productStaged && !channelStaged)
        return false;

    // Each staged set becomes one only with its record, written after the backup.
    bool ok = BackupInstalledFiles();
    ok = ok && (!productStaged || CommitStagedSet(product.m_Signed, productRecord));
    ok = ok && (!channelStaged || CommitStagedSet(channel.m_Signed, channelRecord));
    if (!ok) {
        RemoveSyncStagedSets();
        return false;
    }
    SetUpdateStagedInThisProcess(true);
    return true;
}

void CopyChannelArchiveFromSharedFolder()
{
    const CStr archive = GetArchiveName(kChannelDataSet);
    if (CFileSystem::FileExists(archive.GetText(), FILE_ABSOLUTE))
        return;
    const CStr folder = GetSharedChannelFolder(CApiState::GetInstance().m_ChannelID);
    if (!CFileSystem::FileExists(PathIn(folder, archive).GetText(), FILE_ABSOLUTE)) {
        IsNonFileInPlace(kChannelDataSet, folder, archive);
        return;
    }
    uint8_t key[kUpdatePublicKeyBytes];
    if (!LoadUpdateKey(key))
        return;
    GuardUpdateFolders();
    CSharedSet shared;
    ReadSharedSet(kChannelDataSet, folder, key, shared);
    if (!shared.m_Valid)
        return;
    const ECopyResult copied = CopyCheckedFile(PathIn(folder, archive).GetText(), archive.GetText(),
                                               shared.m_Signed.m_Manifest.Find(archive.GetText()));
    if (copied == ECopyResult::NotAsSigned)
        ReportSetProblem(kChannelDataSet, folder, "has a file that is not the one its manifest signs");
    if (copied != ECopyResult::Copied)
        return;
    if (!RecordsTheSignedVersion(kChannelDataSet, shared.m_Signed, CStr(), folder)) {
        CFileSystem::RemoveFile(archive.GetText(), FILE_ABSOLUTE);
        return;
    }
    // The installed set's manifest follows its file, so its version is the signed one.
    WriteSignedManifest(CStr(), shared.m_Signed);
    ForgetStagingFloors();
}
