#pragma once

class CStr;

// The library's folder and the current folder. Paths are 8-bit text in which '\' and
// '/' both separate folders; failures show only in the results.

// Stores the library's path.
void SetModulePath(const char* path);
// The stored library path, else the host program's path: at most size - 1 characters
// and a terminator. False when there is no room or no path.
bool GetModulePath(char* buffer, unsigned size);
// The same, whole.
bool GetModulePath(CStr* path);
// Sets the current folder to the module path (or, with none stored, the host
// program's path) cut after its last '\' or, when it has none, its last '/'. Nothing
// changes when no path can be found or it has no separator.
void SetCurrentFolderToModuleFolder();
