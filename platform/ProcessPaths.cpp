/*
 * Answers path questions from /proc, the dynamic loader, the environment and the file system. The
 * library's own path is found once, by a static object's constructor, and kept in a function-local
 * string that later queries copy and the setter overwrites. The temporary-file check first obtains
 * the private folder, so it can create that folder as a side effect.
 */
#include "platform/ProcessPaths.h"

#include "runtime/strings/Str.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool ReadExecutablePath(CStr* path)
{
    // readlink cuts a long target without an error, so a result that fills the buffer counts as
    // possibly cut and is retried at double the size, from 256 up to 32768 bytes.
    unsigned size = 256;
    for (int attempt = 0; attempt < 8; ++attempt, size *= 2) {
        char* buffer = path->GetEmptyBuffer(size);
        const ssize_t n = readlink("/proc/self/exe", buffer, size);
        if (n < 0) {
            path->ReleaseBuffer(0);
            return false;
        }
        if (unsigned(n) < size) {
            path->ReleaseBuffer(int(n));
            return true;
        }
    }
    path->ReleaseBuffer(0);
    return false;
}

bool ReadCurrentFolder(CStr* path)
{
    char* folder = getcwd(nullptr, 0);
    if (!folder)
        return false;
    path->Assign(folder);
    std::free(folder);
    return true;
}

// The file whose code holds this function. The program's own entry names it by
// whatever argv[0] was, so the program is asked for by its real path instead.
bool FindLibraryPath(CStr* path)
{
    Dl_info info = {};
    link_map* map = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(&FindLibraryPath), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return false;
    // The loader leaves l_name empty for the main program, which leads to the /proc lookup below.
    const char* name = map ? map->l_name : info.dli_fname;
    if (!name || !*name)
        return ReadExecutablePath(path);
    if (name[0] == '/') {
        path->Assign(name);
        return true;
    }
    CStr folder;
    if (!ReadCurrentFolder(&folder))
        return false;
    path->SetPath(folder.GetText(), name);
    return true;
}

CStr& LibraryPathAtLoad()
{
    // Built on first use, so it is ready for the capture object's constructor during static
    // initialisation.
    static CStr path;
    return path;
}

// A library loaded by a relative name must be found before the host changes folder.
struct CLibraryPathCapture
{
    CLibraryPathCapture() { FindLibraryPath(&LibraryPathAtLoad()); }
} g_LibraryPathCapture;

} // namespace

bool PlatformGetLibraryPath(CStr* path)
{
    // An empty string means the capture at load failed, so the search is tried again here.
    if (LibraryPathAtLoad().IsEmpty() && !FindLibraryPath(&LibraryPathAtLoad()))
        return false;
    *path = LibraryPathAtLoad();
    return true;
}

void PlatformSetLibraryPath(const char* path) { LibraryPathAtLoad().Assign(path); }

void PlatformGetProgramFilesFolder(CStr* folder, bool* isDefault)
{
    const char* named = std::getenv("ZELMORANTMOLVIX_PROGRAM_FILES_DIR");
    *isDefault = !named || named[0] != '/';
    *folder = *isDefault ? "/opt" : named;
}

bool PlatformGetExecutablePath(CStr* path)
{
    // The lookup writes into its argument even when it fails; a local keeps the caller's string
    // untouched.
    CStr found;
    if (!ReadExecutablePath(&found))
        return false;
    *path = found;
    return true;
}

bool PlatformGetCurrentFolder(CStr* path) { return ReadCurrentFolder(path); }

bool PlatformSetCurrentFolder(const char* path) { return path && *path && chdir(path) == 0; }

bool PlatformGetOwnTempFolder(CStr* folder)
{
    const char* base = std::getenv("TMPDIR");
    if (!base || base[0] != '/')
        base = "/tmp";
    unsigned baseLength = unsigned(std::strlen(base));
    // "/tmp/" becomes "/tmp", and "/" becomes empty, so user 1000 gets "/ZelmorantMolvix-1000"
    // there.
    while (baseLength > 0 && base[baseLength - 1] == '/')
        --baseLength;
    const uid_t user = geteuid();
    CStr path(base, baseLength);
    path.AppendFormat("/ZelmorantMolvix-%u", unsigned(user));

    if (mkdir(path.GetText(), 0700) != 0 && errno != EEXIST)
        return false;
    // A shared temporary folder lets anyone make this name first: take it only when
    // it is a real folder of our own, and close it to others.
    struct stat status = {};
    if (lstat(path.GetText(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != user)
        return false;
    // An existing folder with mode 0755 has 0055 left under the mask, so it is narrowed to 0700.
    if ((status.st_mode & 077) != 0 && chmod(path.GetText(), 0700) != 0)
        return false;
    *folder = path;
    return true;
}

bool PlatformResolveOwnTempFile(const char* path, CStr* resolved)
{
    CStr folder;
    if (!path || !*path || !PlatformGetOwnTempFolder(&folder))
        return false;
    // Both paths are resolved, so links in either cannot upset the prefix comparison.
    char* realFolder = realpath(folder.GetText(), nullptr);
    char* realFile = realpath(path, nullptr);
    bool inside = false;
    if (realFolder && realFile) {
        const size_t n = std::strlen(realFolder);
        struct stat status = {};
        // The '/' test keeps out siblings: "/tmp/ZelmorantMolvix-100/a" starts with
        // "/tmp/ZelmorantMolvix-10" but has '0' at that index.
        inside = std::strncmp(realFile, realFolder, n) == 0 && realFile[n] == '/' && stat(realFile, &status) == 0 &&
                 S_ISREG(status.st_mode);
        if (inside)
            resolved->Assign(realFile);
    }
    std::free(realFolder);
    std::free(realFile);
    return inside;
}
