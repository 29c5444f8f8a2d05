#pragma once

#include "runtime/strings/Str.h"

struct CUpdateManifest;

// Update packages. A downloaded package "Update/Update.zld" is a zip archive holding,
// for each data set D it updates ("Molvix", "Application", "Channel"), the nested
// package "D.upd" (a zip of the set's changed files, for "Molvix" maybe the library
// too) with its signed manifest "D.manifest" and signature "D.manifest.sig"; the
// manifest names the data set, the version and "D.upd" with its size and digest. A
// package of at most one entry means that no update is needed.
//
// Each nested package is checked before anything of it is used: the signature with
// the update key beside the library, the digest and size of "D.upd", and a version
// above the installed signed version of D. It is then merged with the installed
// archive "D.dat" into a complete new "Update/D.dat", the library is taken out of the
// product package, the installed files are backed up, and each merged set is staged
// with the package's manifest (UpdateStaging.h). Names are relative to the library's
// folder, the current folder during these calls.

enum class EUpdatePackageResult
{
    // Nothing staged; "Update/" holds nothing of the package.
    Failed,
    // The package says that no update is needed; it is removed.
    NoUpdateRequired,
    // Every set of the package is staged and the installed files are backed up.
    Staged,
};

// What the update-file action does, up to the action it runs when no update is
// needed: the caller runs that for NoUpdateRequired. Clears and, on success, sets the
// interface's system-update-required flag.
EUpdatePackageResult ProcessUpdatePackage();

// Merges the installed "D.dat" with the extracted nested package "Update/D.zld" into
// "Update/D.dat" (the package's files replacing those of the same name), taking the
// library out of the package into "Update/" when asked. True when there is no nested
// package for the data set. The record receives the files written, with their sizes
// and digests. Everything mounted is unmounted again; on failure nothing written
// stays.
bool MergeUpdateArchive(const CStr& dataSet, bool takeLibrary, CUpdateManifest& record);
