/*
 * Wraps dlopen and dlsym; the library pointer is dlopen's own handle under another type, and null
 * arguments give null.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

CPlatformSharedLibrary* PlatformLoadSharedLibrary(const char* name)
{
    if (!name || !*name)
        return nullptr;
    return static_cast<CPlatformSharedLibrary*>(dlopen(name, RTLD_NOW | RTLD_LOCAL));
}

void* PlatformFindSharedLibrarySymbol(CPlatformSharedLibrary* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}
