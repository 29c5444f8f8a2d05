/*
 * Reads, verifies, copies and records the files of signed updates. A manifest is read with its
 * signature, parsed and verified against the key before it is handed out; its file entries then
 * steer the copies, which hash what they write and drop the new target on a mismatch. A staged set
 * is completed by its record, written last and removed first, so an interrupted run leaves no
 * record beside a partial set. One process-wide state remembers verified signatures, rejected
 * manifests, reported problems and version floors, which keeps checks repeated every frame cheap;
 * it takes no lock.
 */
#include "interface/UpdateStaging.h"

#include "interface/ApiState.h"
#include "interface/InstallFolders.h"
#include "interface/RegistryKeys.h"
#include "interface/SharedFolderSync.h"
#include "platform/GuardedFolders.h"
#include "platform/MessageBox.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/os/RegistryNumbers.h"
#include "runtime/strings/GrowArray.h"

#include <cstring>

namespace {

// Copies move this much at a time, so no file is ever read whole to be copied.
constexpr int32_t kCopyPieceBytes = 256 * 1024;
// Distinct problems remembered for the once-only reports.
constexpr uint32_t kMaxRememberedProblems = 64;

// The remembered answer of GetStagingFloor for one data set. The origin text is kept with the
// number so that a later call can still explain a refusal without reading the files again.
struct CStagingFloor
{
    CStr m_DataSet;
    int32_t m_Floor = 0;
    CStr m_Origin;
};

// Everything remembered between calls. A field added here must also be reset in ForgetUpdateState,
// or one test's state reaches the next.
struct CUpdateProcessState
{
    bool m_StagedInThisProcess = false;
    bool m_ReportedNoKey = false;
    CGrowArray<CStr> m_ReportedProblems;
    CGrowArray<CStr> m_RejectedManifests; // digests as hex text
    // Digests of (key, signature, manifest) that verified: the check of every frame
    // meets the same few manifests again and needs no second verification.
    CGrowArray<CStr> m_VerifiedSignatures;
    bool m_DiscardedStaleSets = false;
    CGrowArray<CStagingFloor> m_Floors;
};

UpdateStepHook g_StepHook = nullptr;

// The state is built on first use, so it does not depend on the order in which static objects of
// other files are constructed.
CUpdateProcessState& ProcessState()
{
    static CUpdateProcessState state;
    return state;
}

} // namespace

namespace {

CStr DigestText(const uint8_t digest[kSha256Bytes])
{
    // Two hex digits a byte make 64 for a digest; the formatter needs room for two characters
    // more, and the string takes just the 64.
    char text[2 * kSha256Bytes + 2];
    FormatUpdateHexText(digest, kSha256Bytes, text);
    return CStr(text, 2 * kSha256Bytes);
}

bool Remembers(const CGrowArray<CStr>& list, const CStr& digest)
{
    for (const CStr& entry : list)
        if (entry.Compare(digest) == 0)
            return true;
    return false;
}

// A full list drops the new entry. For signatures that costs a repeated verification and for
// rejected manifests a repeated copy attempt, but never a wrong answer.
void Remember(CGrowArray<CStr>& list, const CStr& digest)
{
    if (!Remembers(list, digest) && list.GetCount() < kMaxRememberedProblems)
        list.Add(digest);
}

// The remembered digest covers key, signature and text together, so a change to one of them forces
// a real verification. Key and signature have fixed lengths and come first, so the same bytes
// cannot be divided between the pieces in another way. Failures are not remembered: a bad
// signature is verified again at each call.
bool IsVerifiedSignature(const void* text, size_t size, const uint8_t signature[kUpdateSignatureBytes],
                         const uint8_t key[kUpdatePublicKeyBytes])
{
    CSha256 hash;
    hash.Update(key, kUpdatePublicKeyBytes);
    hash.Update(signature, kUpdateSignatureBytes);
    hash.Update(text, size);
    uint8_t digest[kSha256Bytes];
    hash.Finish(digest);
    const CStr digestText = DigestText(digest);
    CGrowArray<CStr>& verified = ProcessState().m_VerifiedSignatures;
    if (Remembers(verified, digestText))
        return true;
    if (!VerifyUpdateSignature(text, size, signature, key))
        return false;
    Remember(verified, digestText);
    return true;
}

} // namespace

CStr JoinUpdatePath(const CStr& folder, const char* name)
{
    CStr path(folder);
    if (path.IsNotEmpty())
        path += '/';
    path += name;
    return path;
}

CStr GetDataSetFileName(const char* dataSet, const char* suffix)
{
    CStr name(dataSet);
    name += suffix;
    return name;
}

CStr GetLibraryFileName()
{
    CStr folder, name;
    CStr::SplitPath(CFileSystem::GetLibraryPath(), &folder, &name);
    return name;
}

CStr GetArchiveName(const char* dataSet) { return GetDataSetFileName(dataSet, ".dat"); }

bool IsGetDataSetFileName(const char* dataSet, const char* name)
{
    if (CompareUpdateNames(name, GetArchiveName(dataSet).GetText()) == 0)
        return true;
    // The library file belongs to the product set alone; for another data set its name is refused
    // even though the file lies in the same folder.
    return CompareUpdateNames(dataSet, kProductDataSet) == 0 && CompareUpdateNames(name, GetLibraryFileName().GetText()) == 0;
}

bool LoadUpdateKey(uint8_t key[kUpdatePublicKeyBytes])
{
    char text[kMaxUpdateHexFileBytes];
    size_t size = 0;
    const CStr path = CFileSystem::GetLibraryPathOf(kUpdateKeyFile);
    // The key is read from disk at each call and not kept, so a key file that appears or changes
    // while the process runs takes effect at the next call.
    if (ReadSmallFile(path.GetText(), text, sizeof text, size) && ParseUpdateHexText(text, size, key, kUpdatePublicKeyBytes))
        return true;
    CUpdateProcessState& state = ProcessState();
    if (!state.m_ReportedNoKey) {
        state.m_ReportedNoKey = true;
        CStr line;
        line.Format("ZelmorantMolvix: updates are off: no readable update key %s beside the library.\n", kUpdateKeyFile);
        PlatformDebugOutput(line.GetText());
    }
    return false;
}

// The checks run from cheap to costly, and the first that fails names the reason. The size test
// must come first, since the copy into m_Text relies on it. The data set is compared last, when
// the signature already vouches for the name: a valid manifest of one set must not pass for
// another. On success the problem text is left untouched.
EManifestState CheckSignedManifest(const void* text, size_t textSize, const void* signature, size_t signatureSize,
                                   const char* dataSet, const uint8_t key[kUpdatePublicKeyBytes],
                                   CSignedManifest& signedManifest, CStr* problem)
{
    CStr reason;
    if (textSize > kMaxUpdateManifestBytes || !ParseUpdateManifest(text, textSize, signedManifest.m_Manifest))
        reason = "is damaged";
    else if (!ParseUpdateHexText(signature, signatureSize, signedManifest.m_Signature, kUpdateSignatureBytes))
        reason = "has no readable signature";
    else if (!IsVerifiedSignature(text, textSize, signedManifest.m_Signature, key))
        reason = "is not signed with the update key";
    else if (CompareUpdateNames(signedManifest.m_Manifest.m_DataSet, dataSet) != 0)
        reason.Format("is signed for the data set %s", signedManifest.m_Manifest.m_DataSet);
    if (reason.IsNotEmpty()) {
        if (problem)
            *problem = reason;
        // Parsing may have filled the manifest before a later check failed. Resetting it keeps
        // unverified versions and file entries from a caller that goes on using the object.
        signedManifest.m_Manifest = CUpdateManifest();
        return EManifestState::Invalid;
    }
    // The exact bytes are kept because the signature covers them: WriteSignedManifest writes them
    // out again, and a manifest formatted anew might no longer verify. The text is at most
    // kMaxUpdateManifestBytes long and the buffer one byte longer, so the closing zero fits.
    std::memcpy(signedManifest.m_Text, text, textSize);
    signedManifest.m_Text[textSize] = 0;
    signedManifest.m_TextSize = textSize;
    return EManifestState::Valid;
}

EManifestState ReadSignedManifest(const CStr& folder, const char* dataSet, const uint8_t key[kUpdatePublicKeyBytes],
                                  CSignedManifest& signedManifest, CStr* problem)
{
    const CStr manifestPath = JoinUpdatePath(folder, GetDataSetFileName(dataSet, kManifestSuffix).GetText());
    // One more byte than a manifest may have tells a long one from one that fits.
    char text[kMaxUpdateManifestBytes + 1];
    char signature[kMaxUpdateHexFileBytes];
    size_t textSize = 0, signatureSize = 0;
    if (!ReadSmallFile(manifestPath.GetText(), text, sizeof text, textSize)) {
        // Missing is kept for a manifest that is not there. One that exists but is too long or
        // does not read gets a size one above the limit, so that CheckSignedManifest calls it
        // damaged before it looks at the unfilled buffer.
        if (!CFileSystem::FileExists(manifestPath.GetText(), FILE_ABSOLUTE))
            return EManifestState::Missing;
        textSize = sizeof text;
    }
    const CStr signaturePath = JoinUpdatePath(folder, GetDataSetFileName(dataSet, kSignatureSuffix).GetText());
    // A signature that does not read counts as an empty one, so the manifest beside it comes out
    // as Invalid, not as Missing.
    if (!ReadSmallFile(signaturePath.GetText(), signature, sizeof signature, signatureSize))
        signatureSize = 0;
    return CheckSignedManifest(text, textSize, signature, signatureSize, dataSet, key, signedManifest, problem);
}

int32_t GetInstalledSignedVersion(const char* dataSet, const uint8_t key[kUpdatePublicKeyBytes])
{
    CSignedManifest installed;
    return ReadSignedManifest(CStr(), dataSet, key, installed, nullptr) == EManifestState::Valid
               ? installed.m_Manifest.m_Version
               : 0;
}

// The answer is remembered by data set name alone, not by key: the key of the first call decides
// until ForgetStagingFloors. A process that installs a set must call that, or it goes on comparing
// with the old version.
int32_t GetStagingFloor(const char* dataSet, const uint8_t key[kUpdatePublicKeyBytes], CStr* origin)
{
    CUpdateProcessState& state = ProcessState();
    for (const CStagingFloor& known : state.m_Floors) {
        if (CompareUpdateNames(known.m_DataSet.GetText(), dataSet) == 0) {
            if (origin)
                *origin = known.m_Origin;
            return known.m_Floor;
        }
    }
    const int32_t signedVersion = GetInstalledSignedVersion(dataSet, key);
    const int32_t archived = ReadArchivedVersion(CStr(), dataSet);
    const int32_t installed = signedVersion > archived ? signedVersion : archived;
    const CStr registryKey = GetApplicationRegistryKey(CApiState::GetInstance().m_ApplicationID);
    const CStr valueName = GetHighestVersionValueName(dataSet);
    bool found = false;
    const int32_t highest = int32_t(ReadRegistryDword(registryKey.GetText(), valueName.GetText(), &found));
    // A registry that takes no write leaves the floor to the installed files.
    if (installed > 0 && (!found || installed > highest))
        WriteRegistryDword(registryKey.GetText(), valueName.GetText(), uint32_t(installed));
    CStagingFloor floor;
    floor.m_DataSet = dataSet;
    // With a signed version 4, an archived 3 and a registry value of 7, installed is 4 and the
    // floor 7, so going back to 5 is refused although 5 is above the installed files. With a
    // registry value of 2 the floor is 4, and the registry has just been raised to 4. With nothing
    // found anywhere it is 0.
    floor.m_Floor = found && highest > installed ? highest : installed;
    // The installed files name the floor when they reach it; the registry only when it
    // remembers more than they hold.
    if (floor.m_Floor > installed)
        floor.m_Origin.Format("version %d, the highest installed before (the registry's %s)", floor.m_Floor,
                              valueName.GetText());
    else if (signedVersion == floor.m_Floor && signedVersion > 0)
        floor.m_Origin.Format("the installed manifest's version %d", floor.m_Floor);
    else if (archived == floor.m_Floor && archived > 0)
        floor.m_Origin.Format("the installed archive's recorded version %d", floor.m_Floor);
    else
        floor.m_Origin.Format("version %d, with nothing installed", floor.m_Floor);
    state.m_Floors.Add(floor);
    if (origin)
        *origin = floor.m_Origin;
    return floor.m_Floor;
}

void ForgetStagingFloors() { ProcessState().m_Floors.FreeStorage(); }

// The size stays 0 on every failure. An empty file succeeds with size 0, and one of exactly limit
// bytes still fits. No closing zero is added, so callers must go by the size.
bool ReadSmallFile(const char* path, void* buffer, size_t limit, size_t& size)
{
    size = 0;
    CFileBuf file;
    if (!file.Open(path, kUpdateReadFlags))
        return false;
    const int32_t length = file.GetSize();
    if (length < 0 || size_t(length) > limit)
        return false;
    if (length > 0 && file.Read(buffer, length) != length)
        return false;
    size = size_t(length);
    return true;
}

ECopyResult CopyCheckedFile(const char* source, const char* target, const CUpdateManifestFile* expected,
                            CUpdateManifest* record, const char* recordName)
{
    CFileBuf from;
    // A source that does not open is Failed, not NotAsSigned: nothing has been learnt about its
    // contents, so the manifest is not to blame.
    if (!from.Open(source, kUpdateReadFlags))
        return ECopyResult::Failed;
    return CopyCheckedStream(from, target, expected, record, recordName);
}

// Two flags run side by side: ok stops the work at the first failure, while asSigned turns false
// only when the size or digest contradicts the expected file. The result can thus tell a wrong
// source from a disk that failed.
ECopyResult CopyCheckedStream(CFileBuf& from, const char* target, const CUpdateManifestFile* expected,
                              CUpdateManifest* record, const char* recordName)
{
    // Only the rest of the source counts: a stream of 1000 bytes standing at 200 gives a size of
    // 800, and the expected size is compared with that.
    const int32_t start = from.Tell();
    const int32_t size = start >= 0 ? from.GetSize() - start : -1;
    // The expected size is known before a byte is copied.
    bool asSigned = size < 0 || !expected || uint32_t(size) == expected->m_Size;
    bool ok = size >= 0 && asSigned;
    CFileBuf to;
    // The target is opened only after the size check, so a source of the wrong size creates
    // neither folders nor a file.
    ok = ok && to.Open(target, kUpdateWriteFlags);
    CSha256 hash;
    uint8_t* piece = ok ? new uint8_t[kCopyPieceBytes] : nullptr;
    ok = ok && piece;
    // A source of 600 KiB moves as pieces of 256, 256 and 88 KiB. The digest is taken from the
    // same buffer that is written, so it describes the copy, not a second reading of the source.
    for (int32_t done = 0; ok && done < size;) {
        const int32_t count = size - done < kCopyPieceBytes ? size - done : kCopyPieceBytes;
        ok = from.Read(piece, count) == count && to.Write(piece, count) == count;
        hash.Update(piece, size_t(count));
        done += count;
    }
    delete[] piece;
    uint8_t digest[kSha256Bytes];
    hash.Finish(digest);
    // The source may have grown while it was copied.
    uint8_t extra = 0;
    ok = ok && from.Read(&extra, 1) == 0;
    if (ok && expected && !MatchesUpdateFile(*expected, uint64_t(size), digest)) {
        asSigned = false;
        ok = false;
    }
    RunUpdateStepHook();
    // Close puts the finished copy in the target's place and can itself fail; Discard drops it and
    // leaves the old target. The digest must be settled before this point.
    if (ok) {
        ok = to.Close();
    } else if (to.IsOpen()) {
        to.Discard();
    }
    RunUpdateStepHook();
    if (ok && record)
        ok = record->AddFile(recordName ? recordName : target, uint32_t(size), digest);
    if (ok)
        return ECopyResult::Copied;
    return asSigned ? ECopyResult::Failed : ECopyResult::NotAsSigned;
}

// Size and digest are filled in even when reading fails, so they mean something only when the
// result is true. An empty file succeeds, with the digest of no bytes.
bool DigestFile(const char* path, uint32_t& size, uint8_t digest[kSha256Bytes])
{
    CFileBuf file;
    if (!file.Open(path, kUpdateReadFlags))
        return false;
    const int32_t length = file.GetSize();
    uint8_t* piece = length >= 0 ? new uint8_t[kCopyPieceBytes] : nullptr;
    bool ok = piece != nullptr;
    CSha256 hash;
    for (int32_t done = 0; ok && done < length;) {
        const int32_t count = length - done < kCopyPieceBytes ? length - done : kCopyPieceBytes;
        ok = file.Read(piece, count) == count;
        hash.Update(piece, size_t(count));
        done += count;
    }
    delete[] piece;
    hash.Finish(digest);
    size = uint32_t(length);
    return ok;
}

bool WriteWholeFile(const char* target, const void* data, size_t size)
{
    CFileBuf to;
    // Write takes a signed 32-bit count, hence the upper limit on the size. With no data the write
    // is skipped and an empty file results.
    bool ok = size <= size_t(INT32_MAX) && to.Open(target, kUpdateWriteFlags) &&
              (size == 0 || to.Write(data, int32_t(size)) == int32_t(size));
    if (ok)
        ok = to.Close();
    else if (to.IsOpen())
        to.Discard();
    RunUpdateStepHook();
    return ok;
}

bool RemoveUpdateFile(const CStr& folder, const char* name)
{
    const CStr path = JoinUpdatePath(folder, name);
    if (CFileSystem::RemoveFile(path.GetText(), FILE_ABSOLUTE))
        RunUpdateStepHook();
    // The answer comes from looking again, not from the removal's own result, so a file that was
    // never there counts as removed.
    return !CFileSystem::FileExists(path.GetText(), FILE_ABSOLUTE);
}

void RemoveStagedSet(const char* dataSet)
{
    const CStr folder(kUpdateFolder);
    // Once the record is gone the set counts as none, so stopping after any later step leaves only
    // stray files, not a set that looks complete.
    RemoveUpdateFile(folder, GetDataSetFileName(dataSet, kStagedRecordSuffix).GetText());
    RemoveUpdateFile(folder, GetDataSetFileName(dataSet, kManifestSuffix).GetText());
    RemoveUpdateFile(folder, GetDataSetFileName(dataSet, kSignatureSuffix).GetText());
    RemoveUpdateFile(folder, GetArchiveName(dataSet).GetText());
    if (CompareUpdateNames(dataSet, kProductDataSet) == 0)
        RemoveUpdateFile(folder, GetLibraryFileName().GetText());
}

// If the signature fails to write, the manifest is not attempted. Stopping between the two over an
// older pair leaves the old manifest with the new signature, which reads as Invalid rather than as
// a signed set.
bool WriteSignedManifest(const CStr& folder, const CSignedManifest& signedManifest)
{
    const char* dataSet = signedManifest.m_Manifest.m_DataSet;
    char signature[2 * kUpdateSignatureBytes + 2];
    FormatUpdateHexText(signedManifest.m_Signature, kUpdateSignatureBytes, signature);
    return WriteWholeFile(JoinUpdatePath(folder, GetDataSetFileName(dataSet, kSignatureSuffix).GetText()).GetText(),
                          signature, 2 * kUpdateSignatureBytes + 1) &&
           WriteWholeFile(JoinUpdatePath(folder, GetDataSetFileName(dataSet, kManifestSuffix).GetText()).GetText(),
                          signedManifest.m_Text, signedManifest.m_TextSize);
}

// The set's files must already be in the folder, because the record written here declares them
// complete. The record is formatted before anything is written: one that does not fit gives size
// 0, and the folder is left untouched.
bool CommitStagedSet(const CSignedManifest& authority, const CUpdateManifest& stagedFiles)
{
    const CStr folder(kUpdateFolder);
    char record[kMaxUpdateManifestBytes + 1];
    const size_t recordSize = FormatUpdateManifest(stagedFiles, record, sizeof record);
    const CStr recordName = GetDataSetFileName(authority.m_Manifest.m_DataSet, kStagedRecordSuffix);
    return recordSize > 0 && WriteSignedManifest(folder, authority) &&
           WriteWholeFile(JoinUpdatePath(folder, recordName.GetText()).GetText(), record, recordSize);
}

void GuardUpdateFolders()
{
    PlatformGuardFolder(GetSharedInstallFolder().GetText());
    // Relative: the current folder is the library's.
    PlatformGuardFolder(kUpdateFolder);
    PlatformGuardFolder(kBackupFolder);
}

bool IsUpdateStagedInThisProcess() { return ProcessState().m_StagedInThisProcess; }

void SetUpdateStagedInThisProcess(bool staged) { ProcessState().m_StagedInThisProcess = staged; }

// Whole texts are compared, so a message with a changing number in it counts as new each time.
// Once 64 texts are remembered, further ones are still printed, but at every call.
void ReportUpdateProblem(const CStr& text)
{
    CUpdateProcessState& state = ProcessState();
    for (const CStr& reported : state.m_ReportedProblems)
        if (reported.Compare(text) == 0)
            return;
    if (state.m_ReportedProblems.GetCount() < kMaxRememberedProblems)
        state.m_ReportedProblems.Add(text);
    CStr line("ZelmorantMolvix: ");
    line += text;
    line += '\n';
    PlatformDebugOutput(line.GetText());
}

namespace {

// The digest identifies a manifest by its exact text, so a shared set published again with another
// manifest is tried afresh.
CStr ManifestDigestText(const CSignedManifest& signedManifest)
{
    uint8_t digest[kSha256Bytes];
    Sha256(signedManifest.m_Text, signedManifest.m_TextSize, digest);
    return DigestText(digest);
}

} // namespace

bool WasManifestRejected(const CSignedManifest& signedManifest)
{
    return Remembers(ProcessState().m_RejectedManifests, ManifestDigestText(signedManifest));
}

void RememberRejectedManifest(const CSignedManifest& signedManifest)
{
    Remember(ProcessState().m_RejectedManifests, ManifestDigestText(signedManifest));
}

// The flag is set by asking, not by the work done: the caller that gets true must discard the
// stale sets itself, as nobody else will be told to.
bool DiscardStaleStagedSetsOnce()
{
    CUpdateProcessState& state = ProcessState();
    const bool first = !state.m_DiscardedStaleSets;
    state.m_DiscardedStaleSets = true;
    return first;
}

bool AttachUntrustedArchive(CZipArchive& archive, const char* path, CStr* reason)
{
    return archive.AttachUntrusted(path, false, "", FILE_ABSOLUTE, reason);
}

const CArchiveMountNode* MountUntrustedArchive(const char* path, const char* mountPath)
{
    CArchiveMountTable& table = CArchiveMountTable::GetInstance();
    if (!table.Mount(path, true, false, mountPath, false, FILE_ABSOLUTE | FILE_UNTRUSTED_ARCHIVE))
        return nullptr;
    // A successful mount is taken to have added its root at the end of the table, so the last root
    // is the new one.
    return table.GetRoot(table.GetRootCount() - 1);
}

void SetUpdateStepHook(UpdateStepHook hook) { g_StepHook = hook; }

void RunUpdateStepHook()
{
    if (g_StepHook)
        g_StepHook();
}

// Only memory is cleared: staged files and the registry's highest version stay, and so does the
// step hook.
void ForgetUpdateState()
{
    CUpdateProcessState& state = ProcessState();
    state.m_StagedInThisProcess = false;
    state.m_ReportedNoKey = false;
    state.m_ReportedProblems.FreeStorage();
    state.m_RejectedManifests.FreeStorage();
    state.m_VerifiedSignatures.FreeStorage();
    state.m_DiscardedStaleSets = false;
    state.m_Floors.FreeStorage();
}
