/*
 * Judges names by their text alone, without touching the disk. The folder test puts both its
 * arguments through the same component scan before it compares them, so a name that climbs out
 * with ".." is refused even when it begins with the folder.
 */
#include "runtime/files/DataName.h"

#include "runtime/strings/TextHelpers.h"

#include <cstring>

bool IsSafeDataName(const char* name) { return name && IsSafeDataName(name, unsigned(std::strlen(name))); }

bool IsSafeDataName(const char* name, unsigned length)
{
    if (!name || length == 0)
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return false;
    if (length >= 2 && name[1] == ':')
        return false;
    unsigned componentStart = 0;
    // One step runs past the last character so that the final component is tested too: in "a/.."
    // the ".." is caught at i = 4, with componentStart at 2.
    for (unsigned i = 0; i <= length; ++i) {
        const bool end = i == length;
        const unsigned char ch = end ? 0 : static_cast<unsigned char>(name[i]);
        if (!end && (ch < 0x20 || ch == 0x7F))
            return false;
        if (end || ch == '/' || ch == '\\') {
            if (i - componentStart == 2 && name[componentStart] == '.' && name[componentStart + 1] == '.')
                return false;
            componentStart = i + 1;
        }
    }
    return true;
}

bool IsDataNameInFolder(const char* name, const char* folder)
{
    if (!IsSafeDataName(name))
        return false;
    if (!folder || !*folder)
        return true;
    if (!IsSafeDataName(folder))
        return false;
    auto fold = [](char ch) { return ch == '\\' ? unsigned('/') : FoldLower(static_cast<unsigned char>(ch)); };
    size_t length = std::strlen(folder);
    while (length > 0 && (folder[length - 1] == '/' || folder[length - 1] == '\\'))
        --length;
    for (size_t i = 0; i < length; ++i)
        if (!name[i] || fold(name[i]) != fold(folder[i]))
            return false;
    // "maps" accepts "maps/x" but refuses "mapset" and "maps/".
    return (name[length] == '/' || name[length] == '\\') && name[length + 1] != 0;
}
