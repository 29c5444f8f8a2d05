#pragma once

#include "interface/UpdateManifest.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"

#include <cstddef>
#include <cstdint>

class CArchiveMountNode;
class CFileBuf;
class CZipArchive;

// What every update path shares: the trusted key, signed manifests, copies that check
// what they write, and the staged sets of "Update/".
//
// A data set D is installed in the library's folder as its files and, when signed, the
// manifest "D.manifest" with its signature "D.manifest.sig". The product set
// "Molvix" is the library file and "Molvix.dat"; "Application" and "Channel" are
// "Application.dat" and "Channel.dat". The key file beside the library holds the one
// public key that signs every release; without it no update is staged.
//
// A staged set in "Update/" is its files, the signed manifest that allowed it (D.manifest
// and D.manifest.sig) and, written last, the record "D.staged": a manifest (same
// layout, unsigned) of the staged files with their sizes and digests. A set without
// its record is none.
//
// Names are relative to the library's folder, the current folder during these calls.

constexpr char kUpdateKeyFile[] = "ZelmorantMolvix.pubkey";
constexpr char kManifestSuffix[] = ".manifest";
constexpr char kSignatureSuffix[] = ".manifest.sig";
constexpr char kStagedRecordSuffix[] = ".staged";
constexpr char kUpdateFolder[] = "Update";
constexpr char kBackupFolder[] = "Backup";
constexpr char kProductDataSet[] = "Molvix";
constexpr char kApplicationDataSet[] = "Application";
constexpr char kChannelDataSet[] = "Channel";

// Copies and reads of update files take their paths as given; copies create the
// target's folders and replace an existing target.
constexpr uint32_t kUpdateReadFlags = FILE_READ | FILE_ABSOLUTE;
constexpr uint32_t kUpdateWriteFlags = FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS | FILE_ABSOLUTE;

// The name part of the library's own file.
CStr GetLibraryFileName();
// "D.dat".
CStr GetArchiveName(const char* dataSet);
// Whether the name is a file of the data set's installed files (the library's name
// and "Molvix.dat" for the product), ignoring case.
bool IsDataSetFile(const char* dataSet, const char* name);

// The public key of the key file beside the library. Without a readable key updates
// are off: false, and the first such call of the process says so in the debugger
// output.
bool LoadUpdateKey(uint8_t key[kUpdatePublicKeyBytes]);

// A manifest with its exact text and signature.
struct CSignedManifest
{
    CUpdateManifest m_Manifest;
    char m_Text[kMaxUpdateManifestBytes + 1] = {};
    size_t m_TextSize = 0;
    uint8_t m_Signature[kUpdateSignatureBytes] = {};
};

enum class EManifestState
{
    Missing, // no manifest
    Invalid, // damaged, unsigned, signed with another key or for another data set
    Valid,
};

// Reads folder + "/" + D.manifest and its signature. Valid when the signature verifies
// with the key and the manifest names the data set; problem says what failed.
EManifestState ReadSignedManifest(const CStr& folder, const char* dataSet, const uint8_t key[kUpdatePublicKeyBytes],
                                  CSignedManifest& signedManifest, CStr* problem);
// The same check over bytes in memory.
EManifestState CheckSignedManifest(const void* text, size_t textSize, const void* signature, size_t signatureSize,
                                   const char* dataSet, const uint8_t key[kUpdatePublicKeyBytes],
                                   CSignedManifest& signedManifest, CStr* problem);
// The signed version of the installed data set: the version of its manifest in the
// library's folder when that is valid, else 0.
int32_t GetInstalledSignedVersion(const char* dataSet, const uint8_t key[kUpdatePublicKeyBytes]);
// The version an update of the data set must be above: the highest of the installed
// manifest's signed version, the installed archive's version record and the highest
// version ever installed, which the application's registry key keeps (see
// RegistryKeys.h) and which this raises to the installed one. Found once per process,
// and again after ForgetStagingFloors. origin (optional) receives where the floor came
// from, with its number, for the refusal's line: "the installed manifest's version
// 4", "the installed archive's recorded version 4" or "version 7, the highest
// installed before (the registry's HighestMolvixVersion)".
int32_t GetStagingFloor(const char* dataSet, const uint8_t key[kUpdatePublicKeyBytes], CStr* origin = nullptr);
// After the process installed a set itself.
void ForgetStagingFloors();

enum class ECopyResult
{
    Copied,
    // The source's size or digest is not the expected one.
    NotAsSigned,
    Failed,
};

// Copies a disk file through a replacing write, with its digest taken on the way. With
// an expected file, the copy takes the target's place only when size and digest are
// the expected ones. A failed copy leaves the target as it was, never part of a copy;
// whoever copies a set removes what a failed set leaves. The digest and size written
// go to the record, under the record name, when one is given.
ECopyResult CopyCheckedFile(const char* source, const char* target, const CUpdateManifestFile* expected,
                            CUpdateManifest* record = nullptr, const char* recordName = nullptr);
// The same from an open source, read from its position to its end.
ECopyResult CopyCheckedStream(CFileBuf& source, const char* target, const CUpdateManifestFile* expected,
                              CUpdateManifest* record = nullptr, const char* recordName = nullptr);
// The size and digest of a disk file, read in pieces; false when it does not read.
bool DigestFile(const char* path, uint32_t& size, uint8_t digest[kSha256Bytes]);
// Writes bytes through a replacing write; a failure leaves the target as it was.
bool WriteWholeFile(const char* target, const void* data, size_t size);
// Reads a whole small file (at most limit bytes) into the buffer; false when it is
// missing, larger or unreadable.
bool ReadSmallFile(const char* path, void* buffer, size_t limit, size_t& size);

// folder + "/" + name (the name alone for an empty folder); D + suffix.
CStr JoinUpdatePath(const CStr& folder, const char* name);
CStr GetDataSetFileName(const char* dataSet, const char* suffix);
// Writes the signature, then the manifest, into the folder.
bool WriteSignedManifest(const CStr& folder, const CSignedManifest& signedManifest);

// Removes folder + "/" + name, path as given; true when nothing is left there.
bool RemoveUpdateFile(const CStr& folder, const char* name);
// Removes the data set's staged set from "Update/": the record first, then the signed
// manifest and the set's files.
void RemoveStagedSet(const char* dataSet);
// Writes the signed manifest into "Update/", then the record of the staged files.
bool CommitStagedSet(const CSignedManifest& authority, const CUpdateManifest& stagedFiles);

// Archives from outside (the shared folder, downloads) open through these, so that a
// damaged one is a failed update and never the end of the game: an unmounted archive
// object (with the reason when it does not read), or a new mount root (null when the
// archive does not mount).
bool AttachUntrustedArchive(CZipArchive& archive, const char* path, CStr* reason = nullptr);
const CArchiveMountNode* MountUntrustedArchive(const char* path, const char* mountPath);

// The shared install folder, "Update/" and "Backup/" become guarded folders (see
// GuardedFolders.h): nothing below them is written through a symbolic link. Every
// path that writes there calls this first.
void GuardUpdateFolders();

// A set staged by this process stays until the game restarts.
bool IsUpdateStagedInThisProcess();
void SetUpdateStagedInThisProcess(bool staged);

// One debugger-output line per distinct text and process, so that a check that fails
// on every frame says so once.
void ReportUpdateProblem(const CStr& text);

// Shared manifests whose files were found not to be what they sign: not copied again
// while the process lives, so a damaged shared set costs one check, not one a frame.
bool WasManifestRejected(const CSignedManifest& signedManifest);
void RememberRejectedManifest(const CSignedManifest& signedManifest);

// True for the first call of the process: the update paths then discard what an
// earlier run left in "Update/" without applying it. Later sets are this process's own.
bool DiscardStaleStagedSetsOnce();

// Called at every step of the update paths that changes a file: before and after a
// copy takes its target's place, after each write and removal. Tests stop the process
// there; null (the default) does nothing.
using UpdateStepHook = void (*)();
void SetUpdateStepHook(UpdateStepHook hook);
void RunUpdateStepHook();

// Forgets what the process remembers of updates (tests).
void ForgetUpdateState();
