/*
 * Turns a downloaded package of signed, partial archives into complete staged ones.
 * ProcessUpdatePackage loads the key, has ExtractNestedPackage check and copy out the sets that
 * are present, merges each with MergeUpdateArchive, backs up the installed files and finally
 * commits the sets. The steps share three CNestedPackage slots, one per data set, and the
 * extracted files in the update folder. The order matters: a manifest is checked before its nested
 * package is copied out, and the backup comes before the first commit. From extraction on, a
 * failed step ends in Fail, which clears the folder's files and the staged flag.
 */
#include "interface/UpdatePackage.h"

#include "interface/ApiState.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdateStaging.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/ScanSink.h"
#include "runtime/files/Stream.h"
#include "runtime/files/StoredZipWriter.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/files/ZipFormat.h"

#include <cstdint>

namespace {

constexpr char kPackagePath[] = "Update/Update.zld";
constexpr char kMountSuffix[] = "UniquePrefix123/";
constexpr char kNestedSuffix[] = ".upd";
constexpr char kExtractedSuffix[] = ".zld";
// A package holds three nested packages with their manifests and signatures; one of
// many more entries is no package of this system.
constexpr int32_t kMaxPackageEntries = 64;
// The whole merged archive must fit the 32-bit offsets of its records.
constexpr int64_t kMaxMergedArchiveBytes = INT32_MAX;

// ProcessUpdatePackage uses the same index for its nested slots and takes the library only at
// index 0, so the product has to stay first.
const char* const kPackageDataSets[] = {kProductDataSet, kApplicationDataSet, kChannelDataSet};

// One data set on its way through the steps. m_Present is set once the package is found to hold
// the set, before its manifest is checked; m_Signed comes from that check, m_Record from the
// merge, and m_Merged picks the sets that are committed.
struct CNestedPackage
{
    bool m_Present = false;
    CSignedManifest m_Signed;
    CUpdateManifest m_Record; // what was staged for the set
    bool m_Merged = false;
};

void ReportPackageProblem(const char* dataSet, const char* what)
{
    CStr text;
    text.Format("the update package's %s set %s; nothing of the package is staged.", dataSet, what);
    ReportUpdateProblem(text);
}

// A whole small member of the package; false when it is missing or larger.
bool ReadMember(CZipArchive& package, const CStr& name, char* buffer, size_t limit, size_t& size)
{
    // Stays 0 on every failure, which the reading of the signature relies on.
    size = 0;
    CFileBuf member;
    if (!member.Attach(package.OpenEntry(name.GetText(), FILE_READ), FILE_READ))
        return false;
    const int32_t length = member.GetSize();
    if (length < 0 || size_t(length) > limit || (length > 0 && member.Read(buffer, length) != length))
        return false;
    size = size_t(length);
    return true;
}

// Checks the nested package of the data set against its signed manifest and copies it
// to "Update/D.zld". False for a nested package that may not be used.
bool ExtractNestedPackage(CZipArchive& package, const char* dataSet, const uint8_t* key, CNestedPackage& nested)
{
    const CStr memberName = GetDataSetFileName(dataSet, kNestedSuffix);
    const CZipEntry* entry = package.FindEntry(memberName.GetText());
    // A package need not update every set. m_Present stays false and the result is true, so the
    // caller moves on to the next set.
    if (!entry)
        return true;
    nested.m_Present = true;
    char text[kMaxUpdateManifestBytes + 1];
    char signature[kMaxUpdateHexFileBytes];
    size_t textSize = 0, signatureSize = 0;
    if (!ReadMember(package, GetDataSetFileName(dataSet, kManifestSuffix), text, sizeof text, textSize)) {
        ReportPackageProblem(dataSet, "has no readable manifest");
        return false;
    }
    // The result is not tested: without a readable signature signatureSize is 0, and
    // CheckSignedManifest judges that and supplies the wording of the problem.
    ReadMember(package, GetDataSetFileName(dataSet, kSignatureSuffix), signature, sizeof signature, signatureSize);
    CStr problem;
    if (CheckSignedManifest(text, textSize, signature, signatureSize, dataSet, key, nested.m_Signed, &problem) !=
        EManifestState::Valid) {
        CStr what;
        what.Format("has a manifest that %s", problem.GetText());
        ReportPackageProblem(dataSet, what.GetText());
        return false;
    }
    const CUpdateManifest& manifest = nested.m_Signed.m_Manifest;
    const CUpdateManifestFile* file = manifest.Find(memberName.GetText());
    // The manifest has to list this nested package and nothing else; a second listed file would
    // otherwise go unnoticed, as only this member is extracted.
    if (manifest.m_FileCount != 1 || !file) {
        ReportPackageProblem(dataSet, "has a manifest that does not list exactly its nested package");
        return false;
    }
    CStr origin;
    // An equal version is refused too: with a floor of 7, version 7 fails and 8 passes.
    if (manifest.m_Version <= GetStagingFloor(dataSet, key, &origin)) {
        CStr what;
        what.Format("is version %d, not above %s", manifest.m_Version, origin.GetText());
        ReportPackageProblem(dataSet, what.GetText());
        return false;
    }
    CFileBuf member;
    if (!member.Attach(package.OpenEntry(memberName.GetText(), FILE_READ), FILE_READ))
        return false;
    const CStr target = JoinUpdatePath(CStr(kUpdateFolder), GetDataSetFileName(dataSet, kExtractedSuffix).GetText());
    // Passing the manifest's entry gives the copy the signed size and digest to compare with. Only
    // a mismatch is reported here; any other failed copy just returns false.
    const ECopyResult copied = CopyCheckedStream(member, target.GetText(), file);
    if (copied == ECopyResult::NotAsSigned)
        ReportPackageProblem(dataSet, "has a nested package that is not the one its manifest signs");
    return copied == ECopyResult::Copied;
}

// Lists the files below the mount path of one mounted archive into the list; names
// already listed (from a newer mount) are passed over.
void ListMountedFiles(const CArchiveMountNode* root, const CStr& mountPath, CFileList& files)
{
    // A null root means that the archive is not mounted; it adds nothing to the list.
    if (!root)
        return;
    const CArchiveMountNode* node =
        CArchiveMountTable::FindArchiveNode(mountPath.GetText(), const_cast<CArchiveMountNode*>(root));
    if (!node || !node->GetArchive())
        return;
    CFileSearchSpec spec;
    spec.SetFolderAndExtension(mountPath.GetText(), "");
    spec.SetMode(CFileSearchSpec::kModeAll);
    CFileListScanSink sink(files);
    node->GetArchive()->List(sink, spec);
}

CStream* OpenMounted(const CArchiveMountNode* root, const CStr& mountPath, const CStr& name)
{
    if (!root)
        return nullptr;
    const CArchiveMountNode* node =
        CArchiveMountTable::FindArchiveNode(mountPath.GetText(), const_cast<CArchiveMountNode*>(root));
    return node && node->GetArchive() ? node->GetArchive()->OpenEntry(name.GetText(), FILE_READ) : nullptr;
}

// The merge's view of its two mounts: the package first, then the installed archive.
struct CMergeSources
{
    // Both archives are mounted under this same path, so one name finds a file in either of them.
    CStr m_MountPath;
    const CArchiveMountNode* m_pPackage = nullptr;
    const CArchiveMountNode* m_pInstalled = nullptr;

    // Unmounts on every way out of MergeUpdateArchive, including the early returns; a mount that
    // failed is null and is skipped.
    ~CMergeSources()
    {
        CArchiveMountTable& table = CArchiveMountTable::GetInstance();
        if (m_pPackage)
            table.Unmount(m_pPackage);
        if (m_pInstalled)
            table.Unmount(m_pInstalled);
    }

    // The package is asked first, so its file replaces an installed one of the same name. This
    // order has to match the order of listing in MergeUpdateArchive, because ReadListedFile
    // expects the size that was listed.
    CStream* Open(const CStr& name) const
    {
        CStream* stream = OpenMounted(m_pPackage, m_MountPath, name);
        return stream ? stream : OpenMounted(m_pInstalled, m_MountPath, name);
    }
};

// Reads one listed file whole, at its listed size.
uint8_t* ReadListedFile(const CMergeSources& sources, const CStr& name, uint32_t size)
{
    CFileBuf file;
    if (!file.Attach(sources.Open(name), FILE_READ) || file.GetSize() != int32_t(size))
        return nullptr;
    // At least one byte is allocated, so an empty file also yields a buffer. The caller deletes
    // it.
    uint8_t* data = new uint8_t[size > 0 ? size : 1];
    if (data && size > 0 && file.Read(data, int32_t(size)) != int32_t(size)) {
        delete[] data;
        return nullptr;
    }
    return data;
}

// Writes the merged archive; false as soon as a listed file does not read or the
// output does not take it.
bool WriteMergedArchive(CFileBuf& output, const CMergeSources& sources, CFileList& files, const CStr& library)
{
    const uint32_t count = files.GetCount();
    // Both arrays go by listing index. The slot of a skipped library is never filled, so the
    // second loop has to apply isMember again before it reads one.
    uint32_t* offsets = new uint32_t[count > 0 ? count : 1];
    uint32_t* crcs = new uint32_t[count > 0 ? count : 1];
    bool ok = offsets && crcs;
    // The library is no member of the archive: it is staged beside it.
    auto isMember = [&](uint32_t i) { return library.IsEmpty() || files.GetName(i).CompareNoCase(library) != 0; };
    uint32_t written = 0;
    for (uint32_t i = 0; ok && i < count; ++i) {
        if (!isMember(i))
            continue;
        // Taken before the record is written, because the central entry has to point to the start
        // of the local record.
        const int32_t offset = output.Tell();
        uint8_t* data = offset >= 0 ? ReadListedFile(sources, files.GetName(i), files.GetFileSize(i)) : nullptr;
        ok = data && WriteZipLocalRecord(output, GetZipMemberName(sources.m_MountPath, files.GetName(i)).GetText(), data,
                                         files.GetFileSize(i), files.GetFileTime(i), crcs[i]);
        delete[] data;
        offsets[i] = uint32_t(offset);
        ++written;
    }
    const int32_t directory = output.Tell();
    ok = ok && directory >= 0;
    for (uint32_t i = 0; ok && i < count; ++i)
        if (isMember(i))
            ok = WriteZipCentralEntry(output, sources.m_MountPath, files.GetName(i), files.GetFileSize(i),
                                      files.GetFileTime(i), offsets[i], crcs[i]);
    // Counts the members written, not the files listed; the two differ when the library is left
    // out.
    ok = ok && WriteZipEndRecord(output, written, uint32_t(directory), false);
    delete[] offsets;
    delete[] crcs;
    return ok;
}

// Bounds the listing before anything of it is read: the entry count of one archive
// and the sizes of its records.
bool IsMergeable(CFileList& files)
{
    if (files.GetCount() == 0 || files.GetCount() > kZipMaxEntries)
        return false;
    int64_t total = 0;
    for (uint32_t i = 0; i < files.GetCount(); ++i) {
        const uint32_t size = files.GetFileSize(i);
        if (size > kMaxStoredZipMemberBytes)
            return false;
        // Each name is counted twice, once for the local record and once for the central entry.
        // The sum is 64-bit, since it may pass the 32-bit limit before it is compared.
        total += int64_t(kZipLocalHeaderSize + kZipCentralHeaderSize) + 2 * int64_t(files.GetName(i).GetLength()) + size;
    }
    return total + kZipEndRecordSize <= kMaxMergedArchiveBytes;
}

void RemovePackageFiles()
{
    CFileSystem::RemoveFile(kPackagePath, FILE_ABSOLUTE);
}

EUpdatePackageResult Fail()
{
    // Whatever was staged before is gone with the folder's files.
    DeleteFilesInFolder(CStr(kUpdateFolder));
    SetUpdateStagedInThisProcess(false);
    return EUpdatePackageResult::Failed;
}

} // namespace

bool MergeUpdateArchive(const CStr& dataSet, bool takeLibrary, CUpdateManifest& record)
{
    const CStr update(kUpdateFolder);
    const CStr extracted = JoinUpdatePath(update, GetDataSetFileName(dataSet.GetText(), kExtractedSuffix).GetText());
    if (!CFileSystem::FileExists(extracted.GetText(), FILE_ABSOLUTE))
        return true;
    CMergeSources sources;
    sources.m_MountPath = GetDataSetFileName(dataSet.GetText(), kMountSuffix);
    sources.m_pInstalled = MountUntrustedArchive(GetArchiveName(dataSet.GetText()).GetText(), sources.m_MountPath.GetText());
    // A nested package that was extracted and does not mount is a failed update.
    sources.m_pPackage = MountUntrustedArchive(extracted.GetText(), sources.m_MountPath.GetText());
    if (!sources.m_pPackage)
        return false;
    record = CUpdateManifest();
    record.SetDataSet(dataSet.GetText());

    const CStr libraryName = GetLibraryFileName();
    const CStr stagedLibrary = JoinUpdatePath(update, libraryName.GetText());
    const CStr archiveName = GetArchiveName(dataSet.GetText());
    const CStr target = JoinUpdatePath(update, archiveName.GetText());
    // Nothing of a merge that fails stays behind.
    auto fail = [&]() {
        CFileSystem::RemoveFile(target.GetText(), FILE_ABSOLUTE);
        if (record.Find(libraryName.GetText()))
            CFileSystem::RemoveFile(stagedLibrary.GetText(), FILE_ABSOLUTE);
        return false;
    };
    CStr library(sources.m_MountPath);
    library += libraryName;
    if (takeLibrary) {
        CFileBuf stream;
        // A missing library is no failure: when the stream does not attach, the copy is skipped
        // and the merge goes on.
        if (stream.Attach(sources.Open(library), FILE_READ) &&
            CopyCheckedStream(stream, stagedLibrary.GetText(), nullptr, &record, libraryName.GetText()) !=
                ECopyResult::Copied)
            return fail();
    }

    CFileList files;
    // The package is listed first because names already in the list are passed over; its size and
    // time then stand for a file that both archives hold.
    ListMountedFiles(sources.m_pPackage, sources.m_MountPath, files);
    ListMountedFiles(sources.m_pInstalled, sources.m_MountPath, files);
    if (!IsMergeable(files))
        return fail();
    CFileBuf output;
    if (!output.Open(target.GetText(), kUpdateWriteFlags))
        return fail();
    const bool written = WriteMergedArchive(output, sources, files, takeLibrary ? library : CStr());
    RunUpdateStepHook();
    // If the write failed, Close is not called and the output is still open; it is discarded
    // before fail removes the file.
    if (!written || !output.Close()) {
        if (output.IsOpen())
            output.Discard();
        return fail();
    }
    RunUpdateStepHook();
    uint32_t size = 0;
    uint8_t digest[kSha256Bytes];
    // The digest is taken from the closed file, so the record describes what was stored rather
    // than what was meant to be written.
    if (!DigestFile(target.GetText(), size, digest) || !record.AddFile(archiveName.GetText(), size, digest))
        return fail();
    RemoveUpdateFile(CStr(), extracted.GetText());
    return true;
}

EUpdatePackageResult ProcessUpdatePackage()
{
    CApiState& state = CApiState::GetInstance();
    // Cleared before anything can fail, so that the flag is set again only after a complete run.
    state.m_SystemUpdateRequired = false;
    uint8_t key[kUpdatePublicKeyBytes];
    if (!LoadUpdateKey(key)) {
        RemovePackageFiles();
        return EUpdatePackageResult::Failed;
    }
    GuardUpdateFolders();
    CNestedPackage nested[3];
    {
        // The block ends the archive's life before the package file is removed below; merging
        // needs only the extracted copies.
        CZipArchive package;
        int32_t count = 0;
        CStr reason;
        if (!AttachUntrustedArchive(package, kPackagePath, &reason) || !package.GetEntryCount(count)) {
            package.Close();
            CStr text;
            text.Format("the update package %s does not read (%s); nothing of it is staged.", kPackagePath,
                        reason.GetText());
            ReportUpdateProblem(text);
            RemovePackageFiles();
            return EUpdatePackageResult::Failed;
        }
        if (count <= 1) {
            package.Close();
            RemovePackageFiles();
            return EUpdatePackageResult::NoUpdateRequired;
        }
        bool ok = count <= kMaxPackageEntries;
        bool extracted = false;
        for (int i = 0; ok && i < 3; ++i) {
            ok = ExtractNestedPackage(package, kPackageDataSets[i], key, nested[i]);
            extracted = extracted || nested[i].m_Present;
        }
        // A package of several entries that holds none of the three nested packages fails as well;
        // it is not taken for one that says no update is needed.
        if (!ok || !extracted)
            return Fail();
    }
    RemovePackageFiles();

    // The product first: it may carry the library.
    for (int i : {0, 2, 1}) {
        // MergeUpdateArchive also returns true for a set without an extracted package, so m_Merged
        // is taken from m_Present and not from that result.
        nested[i].m_Merged = nested[i].m_Present;
        if (!MergeUpdateArchive(CStr(kPackageDataSets[i]), i == 0, nested[i].m_Record))
            return Fail();
    }
    // Every merge has succeeded by now and no set is committed yet, so a failed backup stops the
    // update before any commit.
    if (!BackupInstalledFiles())
        return Fail();
    for (const CNestedPackage& set : nested) {
        if (!set.m_Merged)
            continue;
        CUpdateManifest record = set.m_Record;
        // MergeUpdateArchive starts a fresh record, whose version is 0; the signed manifest's
        // version is put in before the commit.
        record.m_Version = set.m_Signed.m_Manifest.m_Version;
        if (!CommitStagedSet(set.m_Signed, record))
            return Fail();
    }
    SetUpdateStagedInThisProcess(true);
    state.m_SystemUpdateRequired = true;
    return EUpdatePackageResult::Staged;
}
