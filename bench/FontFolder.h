#pragma once

// A data root for the benchmarks that draw text: a temporary folder whose
// "Resources/Fonts/!default.ttf" is DejaVu Sans, listed as the TrueType fonts, with
// the display depth of a menu session (16 bits). Removed when it goes.

#include "graphics/frames/DisplayDepth.h"
#include "graphics/text/Font.h"
#include "graphics/text/TrueTypeFontList.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSystem.h"

#include <filesystem>
#include <random>
#include <string>

class CBenchFontFolder
{
public:
    explicit CBenchFontFolder(const char* name)
    {
        namespace fs = std::filesystem;
        m_Folder = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_Folder / "Molvix/Resources/Fonts");
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                      m_Folder / "Molvix/Resources/Fonts/!default.ttf", fs::copy_options::overwrite_existing);
        CFileSystem::Reset();
        CFileSystem::SetDataRoot((m_Folder / "Molvix").string().c_str());
        LoadTrueTypeFontList();
        SetDisplayDepth(16);
    }
    ~CBenchFontFolder()
    {
        GetTrueTypeFontList().RemoveAll();
        CFileSystem::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    CBenchFontFolder(const CBenchFontFolder&) = delete;
    CBenchFontFolder& operator=(const CBenchFontFolder&) = delete;

private:
    std::filesystem::path m_Folder;
};

// DejaVu Sans at a size, over a data root of its own.
class CBenchFont
{
public:
    CBenchFont(const char* folderName, float pointSize) : m_Folder(folderName)
    {
        m_Font.SetFontFamily(0);
        m_Font.SetPointSize(pointSize);
    }
    CFont& Font() { return m_Font; }

private:
    CBenchFontFolder m_Folder;
    CFont m_Font;
};
