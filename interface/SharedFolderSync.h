#pragma once

#include "runtime/strings/Str.h"

#include <cstdint>

// Exchange of the library and its archives with the shared install folder, where the
// games of one machine keep the newest signed release of each data set, and the
// backups made before an update is staged. Names are relative to the current folder,
// the library's folder during the calls that use them. Only sets whose signed
// manifests verify with the update key beside the library are staged, published or
// copied (see UpdateStaging.h); without the key nothing is.

// Compares the signed versions of the product set and of the channel's set with the
// shared copies: a newer shared set is staged in "Update/", an older one is replaced
// by the installed set when that is a signed release. True when a set was staged and
// the installed files backed up, and while a set staged earlier in this process waits
// for the game to restart.
bool SyncWithSharedInstallFolder();

// When the library's folder has no "Channel.dat", copies the signed shared channel
// set of the channel in use, if there is one.
void CopyChannelArchiveFromSharedFolder();

// Copies the installed library, "Molvix.dat", and where present "Application.dat",
// "Channel.dat" and the installed manifests into "Backup/", emptied first. False, with
// "Backup/" emptied again, when a copy fails.
bool BackupInstalledFiles();

// Removes every file directly inside the folder; sub-folders stay.
void DeleteFilesInFolder(const CStr& folder);

// The "Version Number" of the version record stored in an archive under the entry
// name; 0 when the archive, the entry or the record does not read.
int32_t ReadArchiveVersion(const char* archivePath, const char* entryName);
// The version record of a data set's archive in the folder ("" is the current one):
// "Resources/D.version.txt" in "D.dat".
int32_t ReadArchivedVersion(const CStr& folder, const char* dataSet);
