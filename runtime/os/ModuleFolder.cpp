/*
 * Keeps one library path for the process and falls back to the host program's path while it is
 * empty. Both GetModulePath forms and the change of folder go through that same choice.
 */
#include "runtime/os/ModuleFolder.h"

#include "platform/ProcessPaths.h"
#include "runtime/strings/Str.h"

#include <cstring>

namespace {

CStr& StoredModulePath()
{
    // Built on first use, so the constructor of a static object elsewhere can already store a
    // path.
    static CStr path;
    return path;
}

} // namespace

void SetModulePath(const char* path) { StoredModulePath().Assign(path); }

bool GetModulePath(CStr* path)
{
    if (StoredModulePath().IsNotEmpty()) {
        *path = StoredModulePath();
        return true;
    }
    return PlatformGetExecutablePath(path);
}

bool GetModulePath(char* buffer, unsigned size)
{
    CStr path;
    if (!buffer || size == 0 || !GetModulePath(&path))
        return false;
    // A longer path is cut, not refused: with size 4, "abcdef" gives "abc" and the terminator.
    unsigned n = path.GetLength();
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buffer, path.GetText(), n);
    buffer[n] = 0;
    return true;
}

void SetCurrentFolderToModuleFolder()
{
    // The whole path is used: a folder deeper than the system's old 259-character
    // limit still resolves to the right place.
    CStr path;
    if (!GetModulePath(&path) || path.IsEmpty())
        return;
    int cut = path.FindChar('\\', path.GetLength() - 1, false);
    if (cut < 0)
        cut = path.FindChar('/', path.GetLength() - 1, false);
    if (cut < 0)
        return;
    // The separator stays, so "C:\a.dll" (cut is 2) gives the root "C:\" and not "C:".
    path.AssignLeft(path, unsigned(cut) + 1);
    PlatformSetCurrentFolder(path.GetText());
}
