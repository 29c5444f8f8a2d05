/*
 * Fills in the criteria of a folder scan; both presets replace the folder, prefix, extensions and
 * the choice of files or folders, but keep the mode and the bare-names setting.
 */
#include "runtime/files/FileSearchSpec.h"

void CFileSearchSpec::AddExtension(const char* extension)
{
    if (m_ExtensionCount >= kMaxExtensions)
        return;
    if (!extension)
        extension = "";
    // One dot is dropped: ".zip" is stored as "zip".
    if (*extension == '.')
        ++extension;
    m_Extensions[m_ExtensionCount++] = extension;
}

void CFileSearchSpec::SetFolderAndExtension(const char* folder, const char* extension)
{
    m_ListFolders = false;
    SetFolder(folder);
    m_Prefix.Empty();
    m_ExtensionCount = 0;
    AddExtension(extension);
}

void CFileSearchSpec::SetSubfolders(const char* folder, bool dashOnly)
{
    m_ListFolders = true;
    SetFolder(folder);
    m_Prefix = dashOnly ? "-" : "";
    m_ExtensionCount = 0;
    AddExtension("");
}
