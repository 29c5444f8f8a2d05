#pragma once

class CStr;

// Paths of the running process: the file that holds the engine's code, the host
// program, the current folder and the engine's own temporary folder. Each answer is
// an absolute path; false (and the out string untouched) when the system gives none.

// The loaded library, or the program itself when the engine is linked into it. Taken
// while the library loads, before the host can change the current folder.
bool PlatformGetLibraryPath(CStr* path);
// A tool that links the engine and runs it on a game folder names the library file
// it stands in for (an absolute path); later answers of PlatformGetLibraryPath give it.
void PlatformSetLibraryPath(const char* path);
bool PlatformGetExecutablePath(CStr* path);

// The machine's program-files folder, for where the registry names none: the absolute
// folder that ZELMORANTMOLVIX_PROGRAM_FILES_DIR names, else "/opt" (isDefault then
// true). A relative or empty value is not taken.
void PlatformGetProgramFilesFolder(CStr* folder, bool* isDefault);

bool PlatformGetCurrentFolder(CStr* path);
bool PlatformSetCurrentFolder(const char* path);

// The folder for the engine's temporary files: "ZelmorantMolvix-<user id>" in $TMPDIR
// (when it names an absolute folder) or /tmp. Made on first use, readable by its user
// only; refused when it is a link or belongs to someone else.
bool PlatformGetOwnTempFolder(CStr* folder);

// True when the path names an existing regular file inside the own temporary folder
// (after following links); resolved receives its real path.
bool PlatformResolveOwnTempFile(const char* path, CStr* resolved);
