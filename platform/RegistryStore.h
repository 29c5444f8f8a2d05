#pragma once

// platform/: our own layer in place of the operating-system services the engine was
// written against. Locale-free numbers (CLocale.h); stores: the registry hives (here),
// INI files (IniFile.h), regular and lock files (RegularFile.h, LockFile.h, their lines
// in StoreText.h), crash-safe replacement (FileReplacement.h), guarded folders
// (GuardedFolders.h, their walk in plain types in GuardedWalk.h); the disk: handles
// (DiskFileHandle.h), attributes, times, syncs, searches (DiskFileInfo.h, FileTimes.h,
// DiskSync.h, FileSearch.h), names (DiskNames.h) and the folder listings they are found
// in (FolderListingCache.h; a listing in FolderListing.h, its watch in FolderWatches.h),
// file identities and watches (FileIdentity.h, WatchedFiles.h);
// the process: paths, shell, clock, mutex, window state, probes, shared libraries
// (ProcessPaths.h, Shell.h, Clock.h, RecursiveMutex.h, WindowState.h, CpuId.h,
// MemoryProbe.h, HeapTrim.h, SharedLibrary.h); sinks and the clipboard (MessageBox.h,
// Clipboard.h). The HTTP module is in wininet/, its entry points in InternetApi.h.

#include <cstdint>

class CStr;

// The system registry's stand-in: persistent, file-backed hives of keys holding typed
// values (32-bit numbers and strings). Key paths separate their keys with '\'; keys and
// value names compare ignoring case and keep the case they were first written with. A
// null or empty value name is the key's default value. Every operation reads the hive
// file afresh, and every change rewrites it whole and atomically, so other processes
// see either the old or the new hive.
//
// The hives live in the folder named by ZELMORANTMOLVIX_REGISTRY_DIR, by default
// $HOME/.config/ZelmorantMolvix/registry. A hive file whose owner-write permission is
// cleared is read-only (also for root): writes to it fail. Anything but a regular file
// in the place of a hive (a FIFO, a device, a folder) is neither read nor written.
enum class ERegistryHive : uint8_t
{
    ClassesRoot,
    CurrentUser,
    LocalMachine,
};

class CRegistryStore
{
public:
    CRegistryStore() = delete;

    // False when no folder can be named (no variable and no home folder).
    static bool GetFolder(CStr* folder);
    // The hive's file in the folder.
    static bool GetHivePath(ERegistryHive hive, CStr* path);

    // True when the key or any key below it exists.
    static bool KeyExists(ERegistryHive hive, const char* keyPath);

    // The value's first 4 bytes, whatever its type: a number as it is, a string as its
    // bytes and terminator when they fit in 4 bytes (zero-extended); a longer string
    // does not read. isOverride tells whether the value carries the override mark.
    static bool ReadDword(ERegistryHive hive, const char* keyPath, const char* valueName, uint32_t* value,
                          bool* isOverride = nullptr);
    // A string value only.
    static bool ReadString(ERegistryHive hive, const char* keyPath, const char* valueName, CStr* text);

    // Creates the folder, hive and key as needed. The override mark flags a value that
    // was written here in place of another hive's.
    static bool WriteDword(ERegistryHive hive, const char* keyPath, const char* valueName, uint32_t value,
                           bool isOverride = false);
    static bool WriteString(ERegistryHive hive, const char* keyPath, const char* valueName, const char* text);

    // True when the value is absent afterwards.
    static bool DeleteValue(ERegistryHive hive, const char* keyPath, const char* valueName);
};
