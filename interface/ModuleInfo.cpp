#include "interface/ModuleInfo.h"

#include "platform/ProcessPaths.h"
#include "runtime/strings/Str.h"

namespace {

// Its address stands for the module: it lies inside the library, whatever loaded it.
const char g_ModuleMarker = 0;

// Runs while the library loads, before the game can call it.
__attribute__((constructor)) void OnLibraryLoad() { CModuleInfo::GetInstance().SetInstanceHandle(&g_ModuleMarker); }

} // namespace

CModuleInfo& CModuleInfo::GetInstance()
{
    // Two pointers and no destructor: it stays usable until the process ends.
    static CModuleInfo instance;
    return instance;
}

bool CModuleInfo::GetModuleFileName(CStr* path) const
{
    // The path of the module holding this code was taken at load, before the game could
    // change the current folder under a relative load name.
    CStr found;
    if (!m_pInstanceHandle || !PlatformGetLibraryPath(&found) || found.IsEmpty())
        return false;
    *path = found;
    return true;
}
