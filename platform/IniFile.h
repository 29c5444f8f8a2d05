#pragma once

class CStr;

// Settings files in the INI form that the system's private profile calls read and
// write: "[Section]" lines, then "Key=Value" lines that belong to the section above
// them. Sections and keys compare ignoring case ('A'-'Z'), and the first section and
// the first key of a name are the ones read and written. Every call reads the file
// afresh; a write rewrites it whole and crash-safely, keeping every other line as it
// is. Anything but a regular file at the path (a FIFO, a device, a folder) is neither
// read nor written, and neither is a file above 1 MB.
class CIniFile
{
public:
    CIniFile() = delete;

    // The value of the key, without the blanks around it; false when the file, the
    // section or the key is missing.
    static bool ReadValue(const char* path, const char* section, const char* key, CStr* value);

    // Makes the file, the section and the key as needed and sets the value. A
    // read-only file (its owner-write permission cleared) is made writable. False for
    // a section that is empty or holds ']', a key that is empty, holds '=' or starts
    // with '[' or ';', and for control characters in any of the three.
    static bool WriteValue(const char* path, const char* section, const char* key, const char* value);
};
