#pragma once

#include "runtime/strings/Str.h"

#include <cstdint>

// What a folder scan looks for: a folder (relative to the data root, ending in '/',
// empty for the root), a name prefix, up to five extensions (an empty one matches
// every name), a recursion mode, files or folders, names with or without their folder.
class CFileSearchSpec
{
public:
    static constexpr int32_t kModeAll = 0;       // the folder and every folder below it
    static constexpr int32_t kModeSkipDashed = 1; // the same, but not into folders named "-..."
    static constexpr int32_t kModeFlat = 2;      // the folder only
    static constexpr int32_t kMaxExtensions = 5;

    CFileSearchSpec() = default;

    // Stored without a leading '.'; a sixth is ignored.
    void AddExtension(const char* extension);
    // Files of one extension in the folder.
    void SetFolderAndExtension(const char* folder, const char* extension);
    // Folders of the folder; with dashOnly, only those named "-...".
    void SetSubfolders(const char* folder, bool dashOnly);
    void SetFolder(const char* folder) { m_Folder = folder ? folder : ""; }
    void SetPrefix(const char* prefix) { m_Prefix = prefix ? prefix : ""; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    void SetListFolders(bool listFolders) { m_ListFolders = listFolders; }
    void SetBareNames(bool bareNames) { m_BareNames = bareNames; }

    int32_t GetMode() const { return m_Mode; }
    bool ListsFolders() const { return m_ListFolders; }
    bool WantsBareNames() const { return m_BareNames; }
    const CStr& GetFolder() const { return m_Folder; }
    const CStr& GetPrefix() const { return m_Prefix; }
    int32_t GetExtensionCount() const { return m_ExtensionCount; }
    const CStr& GetExtension(int32_t index) const { return m_Extensions[index]; }

private:
    int32_t m_Mode = kModeSkipDashed;
    bool m_ListFolders = false;
    bool m_BareNames = false;
    CStr m_Folder;
    CStr m_Prefix;
    int32_t m_ExtensionCount = 0;
    CStr m_Extensions[kMaxExtensions];
};
