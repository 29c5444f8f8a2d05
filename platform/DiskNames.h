#pragma once

#include "runtime/strings/Str.h"

struct stat;

// Names on disk as the engine expects them: they compare ignoring case ('A'-'Z'
// folded), and '\' separates folders like '/'. A path component that does not exist
// exactly resolves to an entry of its folder that differs from it only in case (found
// in the folder's listing, see FolderListingCache.h); new files keep the case they are
// given. Relative paths resolve against the process's current folder.

// The path as the disk spells it: each component that exists in another case takes
// the disk's spelling; from the first missing component on, the path keeps the case
// it is given (a name to create). True when the whole path exists.
bool PlatformResolvePath(const char* path, CStr& resolved);

// Helpers of the disk services. A normalized path has '/' for every '\'.
CStr NormalizedDiskPath(const char* path);
// The folder part of a normalized path ("" for the current folder, "/" for the root).
CStr DiskFolderOf(const CStr& path);
const char* DiskNamePart(const CStr& path);
// "", "." and "..": components that name no entry of their folder's listing.
bool IsSpecialDiskComponent(const char* component, unsigned length);
// Name order of folder listings and search results: folded, then by bytes so that
// names differing only in case keep one fixed order.
int CompareDiskNames(const char* a, const char* b);
// PlatformResolvePath of a normalized path.
bool ResolveDiskPath(const CStr& normalized, CStr& out);
// The same for a normalized path known not to exist as given; the status of what it
// names is read when it exists.
bool ResolveMissingDiskPath(const CStr& normalized, CStr& out, struct stat* status = nullptr);
// Resolves the path and reads the status of what it names; false when nothing is there.
bool StatResolvedDiskPath(const char* path, CStr& resolved, struct stat& status);
// Makes the listing of the path's folder again on its next use (after a change).
void ForgetListingOfFolderOf(const CStr& path);
