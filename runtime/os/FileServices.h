#pragma once

// runtime/os/: the engine's operating-system services, one header each: file and folder
// services (here), the module folder (ModuleFolder.h), registry numbers
// (RegistryNumbers.h), settings files (SettingsFiles.h), the shell and the browser
// (DesktopShell.h), timers (Timers.h), MulDivPow2 (MulDiv.h), the pointer probe
// (PointerProbe.h), the engine window (EngineWindow.h), RunInitializer; besides them
// paths (PathHelpers.h), locks (MutexLock.h), fatal reports (FatalError.h), processor
// identification (CpuInfo.h), localisable strings (LocalisableString.h,
// TranslationTable.h) and the version line (DllVersion.h).

#include <cstdint>

// File and folder services and time stamps. Paths are 8-bit texts in which '\' and
// '/' both separate folders; names compare ignoring case. Times are 64-bit FILETIME
// values (100 ns units since 1601-01-01 UTC).

// Size of the buffers that hold a path and its terminator.
constexpr unsigned kPathBufferSize = 260;

// Selectors of ReadFileTime and the mask bits of WriteFileTime.
constexpr uint32_t kFileTimeCreation = 1;
constexpr uint32_t kFileTimeAccess = 2;
constexpr uint32_t kFileTimeWrite = 4;

// True when a file search for the name or pattern (wildcards '*' and '?') finds
// anything.
bool FileExists(const char* nameOrPattern);
// An existing file or folder: not read-only. A missing one: its folder (up to the last
// separator, else the current folder) exists, even when empty, and takes new files.
// A name spelled in another case than the disk's counts as missing.
bool CanWriteFile(const char* path);
// Creates the folder and every missing folder above it, top down. True when the last
// attempt created the folder; false when it already existed or could not be made.
bool CreateFolderPath(const char* folderPath);
// The read-only attribute (the owner's write bit); false for a missing file.
bool IsReadOnly(const char* path);
// Sets or clears the read-only attribute of an existing file or folder.
void SetReadOnly(const char* path, bool readOnly);
// The creation (which 1), last access (2) or last write time (otherwise) of an
// existing file; 0 when there is none or it is a folder. Without a recorded birth
// time the creation time is the last write time.
uint64_t ReadFileTime(const char* path, int which);
// Sets the last access (mask bit 2) and last write time (bit 4) of an existing file
// that may be written to the one time. Creation times (bit 1) cannot be set on this
// system; the bit is ignored. True on success.
bool WriteFileTime(const char* path, uint32_t timeLow, uint32_t timeHigh, uint32_t mask);
// Creates a new empty file with a unique name made from the prefix in the system's
// temporary folder and writes its path to out, which holds kPathBufferSize
// characters. False when no file could be made or its path does not fit.
bool MakeTempFileName(char* out, const char* prefix);

// The DOS stamp read as local time, as a UTC FILETIME; 0 for a stamp that names no
// valid time.
uint64_t DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime);
// The UTC FILETIME converted to local time, then to DOS date and time words. Times
// outside the years 1980 to 2107 give the first or the last stamp there is.
void FileTimeToDosTime(uint64_t fileTime, uint16_t* dosDate, uint16_t* dosTime);
// The current UTC clock time as DOS date and time words, without the conversion to
// local time that FileTimeToDosTime makes.
void GetDosDateTimeNow(uint16_t* dosDate, uint16_t* dosTime);
