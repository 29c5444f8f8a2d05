#pragma once

#include <cstdint>

// The flag word of every open call.
constexpr uint32_t FILE_CREATE = 0x1;               // with FILE_WRITE: create the file, or truncate it
constexpr uint32_t FILE_WRITE = 0x2;                // open for writing
constexpr uint32_t FILE_READ = 0x4;                 // open for reading
constexpr uint32_t FILE_OWN_ARCHIVE_HANDLE = 0x10;  // a zip entry stream opens its own handle on the archive
constexpr uint32_t FILE_ABSOLUTE = 0x20;            // the name as given: not below the data root, no archives
constexpr uint32_t FILE_NO_DISK = 0x40;             // never open a disk file
constexpr uint32_t FILE_ABSOLUTE_NAME = 0x80;       // added with FILE_ABSOLUTE to a name that is absolute
constexpr uint32_t FILE_CREATE_FOLDERS = 0x100;     // create missing folders when a disk file is created
constexpr uint32_t FILE_LOAD_TO_MEMORY = 0x200;     // read the whole file into memory at open
constexpr uint32_t FILE_ARCHIVE_FILE = 0x400;       // added by the zip reader when it opens an archive file
constexpr uint32_t FILE_COMPRESSED = 0x800;         // the file on disk is one compressed block
constexpr uint32_t FILE_CLEAR_READ_ONLY = 0x1000;   // clear the read-only attribute before writing
constexpr uint32_t FILE_LISTED_ONLY = 0x8000;       // an archive entry counts only when the last listing chose it
constexpr uint32_t FILE_UNTRUSTED_ARCHIVE = 0x10000; // an archive attached with it never ends the process (see CZipArchive)
constexpr uint32_t FILE_DERIVED = 0x20000;           // with FILE_CREATE: a file that need not survive a power loss (a
                                                     // cache made from other files, a probe removed at once), replaced
                                                     // whole on close but not synced (a power loss may lose it or cut
                                                     // it short)
