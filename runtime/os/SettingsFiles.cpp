/*
 * Stores whole numbers as text in INI files. Reads and writes both resolve the file's name first,
 * so they reach the same file however its case is given.
 */
#include "runtime/os/SettingsFiles.h"

#include "platform/DiskNames.h"
#include "platform/IniFile.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

namespace {

// The file as the disk spells it; a missing file keeps the spelling it is given.
CStr SettingsFilePath(const char* file)
{
    CStr resolved;
    PlatformResolvePath(file, resolved);
    return resolved;
}

} // namespace

bool WriteIniInt(const char* file, const char* section, const char* key, int32_t value)
{
    if (!file)
        return false;
    CStr text;
    text.Format("%d", value);
    // The temporary path lives until the whole statement ends, so its text stays valid during the
    // call.
    return CIniFile::WriteValue(SettingsFilePath(file).GetText(), section, key, text.GetText());
}

int32_t ReadIniInt(const char* file, const char* section, const char* key, int32_t defaultValue)
{
    CStr text;
    // Text without digits passes this test and gives 0, while empty text gives the default.
    if (!file || !CIniFile::ReadValue(SettingsFilePath(file).GetText(), section, key, &text) || text.IsEmpty())
        return defaultValue;
    return ParseIntText(text.GetText());
}
