/*
 * Finds what a path names on disk whatever case it is written in. A normalized path is first tried
 * with one stat, so a correctly spelled one costs no listing lookup. Only after a miss is it
 * resolved component by component through the shared folder listing cache, starting below the
 * deepest folder that exists as given.
 */
#include "platform/DiskNames.h"

#include "platform/FolderListing.h"
#include "platform/FolderListingCache.h"
#include "runtime/strings/TextHelpers.h"

#include <sys/stat.h>

#include <cstring>

namespace {

// The empty path is answered first because its length minus one would wrap.
int LastSlash(const CStr& path) { return path.IsEmpty() ? -1 : path.FindChar('/', path.GetLength() - 1, false); }

} // namespace

int CompareDiskNames(const char* a, const char* b)
{
    const int folded = CompareTextNoCase(a, b);
    return folded != 0 ? folded : std::strcmp(a, b);
}

bool IsSpecialDiskComponent(const char* component, unsigned length)
{
    return length == 0 || (length == 1 && component[0] == '.') ||
           (length == 2 && component[0] == '.' && component[1] == '.');
}

CStr NormalizedDiskPath(const char* path)
{
    CStr out(path ? path : "");
    out.ReplaceChar('\\', '/');
    return out;
}

CStr DiskFolderOf(const CStr& path)
{
    const int last = LastSlash(path);
    if (last < 0)
        return CStr();
    // For "/a" the slash itself is the folder; cutting before it would give "", which means the
    // current folder.
    if (last == 0)
        return CStr("/");
    return path.Mid(0, unsigned(last));
}

const char* DiskNamePart(const CStr& path)
{
    const int last = LastSlash(path);
    return path.GetText() + (last < 0 ? 0 : last + 1);
}

// From the deepest folder above the path that exists as given, each further component
// is looked up in its folder's listing.
bool ResolveMissingDiskPath(const CStr& path, CStr& out, struct stat* status)
{
    const char* p = path.GetText();
    const unsigned length = path.GetLength();
    struct stat st;
    int start = -1; // index of the '/' that ends the exact prefix, -1 for none
    bool haveFolderStamp = false;
    CFolderStamp folderStamp;
    // With only "/data/maps" on disk, "/Data/maps/a.txt" fails at "/Data/maps" and "/Data" and
    // stops at "/": start is 0 and the walk begins at "Data".
    for (int i = int(length) - 1; i >= 0; --i) {
        if (p[i] != '/')
            continue;
        const CStr prefix = i == 0 ? CStr("/") : CStr(p, unsigned(i));
        if (stat(prefix.GetText(), &st) == 0 && S_ISDIR(st.st_mode)) {
            start = i;
            haveFolderStamp = true;
            folderStamp = FolderStampOf(st);
            break;
        }
    }
    CStr resolved;
    unsigned pos = 0;
    if (start >= 0) {
        resolved.Assign(p, unsigned(start) + 1);
        pos = unsigned(start) + 1;
    }
    CFolderListingCache& listings = CFolderListingCache::GetInstance();
    // The bound includes length so that a path ending in '/' gets one last, empty component; it
    // counts as special, adds nothing, and the slash is kept.
    while (pos <= length) {
        unsigned end = pos;
        while (end < length && p[end] != '/')
            ++end;
        const bool last = end >= length;
        const char* component = p + pos;
        const unsigned componentLength = end - pos;
        // The folder searched: what is resolved so far, without its trailing '/'.
        CStr folder(resolved);
        // A lone "/" stays, since stripping it would turn the root into the current folder.
        if (folder.GetLength() > 1 && folder.GetByteAt(folder.GetLength() - 1) == '/')
            folder.Delete(folder.GetLength() - 1, 1);
        CStr actual;
        if (IsSpecialDiskComponent(component, componentLength)) {
            resolved.Append(component, componentLength);
        } else if (listings.Find(folder.GetText(), haveFolderStamp ? &folderStamp : nullptr, component, componentLength,
                                 actual)) {
            resolved.Append(actual);
        } else {
            // Missing: the rest keeps the case it is given.
            resolved.Append(component, length - pos);
            out = resolved;
            return false;
        }
        // The stamp describes only the exact prefix, so folders further down are looked up without
        // one.
        haveFolderStamp = false;
        if (last)
            break;
        resolved += '/';
        pos = end + 1;
    }
    out = resolved;
    // Components such as ".." were copied without a lookup, so this stat decides whether the whole
    // path exists. It is also the only place that fills the caller's status.
    return stat(out.GetText(), status ? status : &st) == 0;
}

bool ResolveDiskPath(const CStr& path, CStr& out)
{
    struct stat st;
    if (path.IsEmpty()) {
        out.Empty();
        return false;
    }
    if (stat(path.GetText(), &st) == 0) {
        out = path;
        return true;
    }
    return ResolveMissingDiskPath(path, out);
}

void ForgetListingOfFolderOf(const CStr& path) { CFolderListingCache::GetInstance().Forget(DiskFolderOf(path).GetText()); }

bool StatResolvedDiskPath(const char* path, CStr& resolved, struct stat& st)
{
    const CStr normalized = NormalizedDiskPath(path);
    if (normalized.IsEmpty())
        return false;
    if (stat(normalized.GetText(), &st) == 0) {
        resolved = normalized;
        return true;
    }
    return ResolveMissingDiskPath(normalized, resolved, &st);
}

bool PlatformResolvePath(const char* path, CStr& resolved) { return ResolveDiskPath(NormalizedDiskPath(path), resolved); }
