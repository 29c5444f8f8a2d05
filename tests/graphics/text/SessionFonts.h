#pragma once

// The system's DejaVu fonts (package fonts-dejavu-core) as a data root's TrueType
// fonts, listed as a menu session lists them.

#include "graphics/frames/DisplayDepth.h"
#include "graphics/text/TrueTypeFontList.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"

#include <filesystem>
#include <string>

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// Copies the DejaVu font file of that name to the target path; false when the
// system has no such file or the copy fails.
inline bool CopyDejaVuFont(const char* name, const std::string& target)
{
    std::error_code error;
    std::filesystem::copy_file(std::string(kDejaVuFolder) + name, target, error);
    return !error;
}

// The TrueType files under the data root's "Resources/" listed in the font list,
// with the display depth of a menu session (16 bits).
inline void ListSessionFonts()
{
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("Resources/", "ttf");
    GetTrueTypeFontList().Fill(spec, 0);
    SetDisplayDepth(16);
}
