#pragma once

// Names that come from data (archive directories, listings, property values, download
// targets) may name only a place below the folder they are resolved against.

// False for an empty name, an absolute one (a leading '/' or '\'), one with a drive
// ("x:..."), one with a ".." component, and one holding a control character (below
// 0x20, or 0x7F). '/' and '\' both separate components.
bool IsSafeDataName(const char* name);
bool IsSafeDataName(const char* name, unsigned length);

// A safe data name that lies inside the folder (a folder of the data root, itself a
// safe name, or "" for the whole root): the folder and a separator begin it, compared
// ignoring case with '\' taken as '/'.
bool IsDataNameInFolder(const char* name, const char* folder);
