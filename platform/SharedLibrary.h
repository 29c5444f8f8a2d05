#pragma once

// Code libraries loaded at run time, by name. A loaded library stays loaded until the
// process ends: callers keep pointers into it and nothing ever unloads it.
struct CPlatformSharedLibrary;

// A name with a '/' is loaded from that path; any other name is searched as the
// system loader searches. All references are bound at load and the library's symbols
// stay private to it. Null when it cannot be loaded.
CPlatformSharedLibrary* PlatformLoadSharedLibrary(const char* name);

// The address of an exported symbol; null when the library has none of that name.
void* PlatformFindSharedLibrarySymbol(CPlatformSharedLibrary* library, const char* name);
