#pragma once

// runtime/files/: streams (Stream.h, DiskFile.h, MemoryFile.h), file handles and open
// flags (FileBuf.h, OpenFlags.h), compressed blocks and CRC-32 (BlockCompressor.h),
// searches, sinks, file lists and the disk walk (FileSearchSpec.h, ScanSink.h,
// FileList.h, DiskWalk.h, ProgressReporter.h), zip archives read and written
// (ZipFormat.h, ZipArchive.h with its directory read in ZipArchiveDirectory.cpp and its
// writing in ZipArchiveWriting.cpp, ZipEntryStream.h, ZipMemberWriter.h,
// StoredZipWriter.h), the mount table (ArchiveMountTable.h), the virtual file system
// (here) and the check of names from data (DataName.h).

#include "runtime/files/FileBuf.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFileSearchSpec;
class CProgressReporter;
class CScanSink;

// The virtual file system: names relative to one data root folder, found loose on
// disk or inside the zip archives of the mount table. Global state: the data root and
// whether the start-up mounts mounted anything. Relative names that are not below the
// data root (the start-up archives, a name's fallback on disk) are found in the
// library's folder: the folder of the path given to SetLibraryPath, or the current
// folder while none is given.
class CFileSystem
{
public:
    // The library's own file; the product archive may be appended to it.
    static void SetLibraryPath(const char* libraryFile);
    static const CStr& GetLibraryPath();
    // The name joined to the library's folder (the name itself without one).
    static CStr GetLibraryPathOf(const char* name);
    // The library's folder with its last separator, or empty when none is given.
    static const CStr& GetLibraryFolder();

    // Mounts the start-up archives with the data root named rootName: in archive mode
    // 0 the ".zld" files of the library's folder and the product archive, in mode 2
    // the product archive only, then (unless skipZipScan) every zip file below the
    // data root. A second call ends the process.
    static void Init(const char* rootName, int archiveMode, bool skipZipScan);

    static const CStr& GetDataRoot();
    // Sets the data root directly (tools and tests; Init sets it otherwise).
    static void SetDataRoot(const char* root);
    static bool AreArchivesMounted();
    static const char* GetCacheFolderName() { return "Cache"; }

    // Lists files or folders on disk, then in the archives (newest mount first), into
    // the sink; the sink keeps the first source of each name. Returns the sink's count.
    static int32_t ListFiles(CScanSink& sink, const CFileSearchSpec& spec, uint32_t flags);
    // Deletes the disk file (archive entries are never removed).
    static bool RemoveFile(const char* name, uint32_t flags);
    // True when the name opens for reading through the open policy.
    static bool FileExists(const char* name, uint32_t flags);
    // True when the mount table holds the name; the disk is not asked.
    static bool ArchiveFileExists(const char* name, uint32_t flags);
    // An archive entry: whether its archive may be rewritten; otherwise whether the
    // disk file may be written (see CanWriteFile).
    static bool CanWrite(const char* name, uint32_t flags);
    // The disk file's time (creation for which 1, last access for 2, last write
    // otherwise), else the mount table's time for the name; 0 when neither has it.
    static uint64_t GetFileTime(const char* name, uint32_t flags, int which);
    // Sets the disk file's times picked by the mask (see WriteFileTime).
    static bool SetFileTime(const char* name, uint64_t time, uint32_t flags, uint32_t mask);
    // Copies the whole source into the target, which is created or truncated.
    static bool CopyFile(const char* source, uint32_t sourceFlags, const char* target, uint32_t targetFlags,
                         FileProgressFunction progress = nullptr);

    // The disk path of a name: joined to the data root, or as given with FILE_ABSOLUTE.
    static CStr GetDiskPath(const char* name, uint32_t flags);

    // Receives the texts of Init; null gives the process's null reporter back.
    static void SetProgressReporter(CProgressReporter* reporter);

    // Returns to the state before Init: unmounts every archive and forgets the data
    // root (tests).
    static void Reset();

    // Marks that an archive mounted (the start-up mounts).
    static void SetArchivesMountedFlag();

private:
    static void SetArchivesMounted(bool mounted);
};
