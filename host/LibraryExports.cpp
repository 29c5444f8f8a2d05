/*
 * Fills a table of function pointers from a library the caller has already opened, with one dlsym
 * lookup for each exported name. The lookups share one template that takes the pointer type from
 * the table's field, so a field and its cast cannot drift apart.
 */
#include "host/LibraryExports.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

template <typename T>
bool Resolve(void* library, const std::string& libraryName, const char* name, T* function)
{
    *function = reinterpret_cast<T>(dlsym(library, name));
    // A missing name leaves null in the caller's field and is reported here, so the caller only
    // has to combine the results.
    if (!*function)
        std::fprintf(stderr, "zm-host: %s has no function %s\n", libraryName.c_str(), name);
    return *function != nullptr;
}

} // namespace

bool ResolveExports(void* library, const std::string& libraryName, CExports* exports)
{
    bool ok = true;
    // Uses &= rather than a short-circuiting &&, so the lookups go on after a failure and one run
    // names all the missing functions.
    const auto resolve = [&](const char* name, auto* function) { ok &= Resolve(library, libraryName, name, function); };
    resolve("zmdll_Initialize", &exports->Initialize);
    resolve("zmdll_ShutDown", &exports->ShutDown);
    resolve("zmdll_EnterMenuSession", &exports->EnterMenuSession);
    resolve("zmdll_IsTheMenuSessionComplete", &exports->IsTheMenuSessionComplete);
    resolve("zmdll_DrawNextFrameIntoBuffer", &exports->DrawNextFrameIntoBuffer);
    resolve("zmdll_GetNumberOfRectsToUpdate", &exports->GetNumberOfRectsToUpdate);
    resolve("zmdll_GetUpdateRect", &exports->GetUpdateRect);
    resolve("zmdll_HandleWindowsMessage", &exports->HandleWindowsMessage);
    resolve("zmdll_SetPalette", &exports->SetPalette);
    resolve("zmdll_GetValueAsString", &exports->GetValueAsString);
    resolve("zmdll_GetValueAsInt", &exports->GetValueAsInt);
    resolve("zmdll_GetValueAsFloat", &exports->GetValueAsFloat);
    resolve("zmdll_GetLastErrorInformation", &exports->GetLastErrorInformation);
    resolve("zmdll_GetDLLVersionAsString", &exports->GetDLLVersionAsString);
    resolve("zmdll_GetDLLVersionAsInt", &exports->GetDLLVersionAsInt);
    resolve("zmdll_IsASystemUpdateRequired", &exports->IsASystemUpdateRequired);
    return ok;
}
