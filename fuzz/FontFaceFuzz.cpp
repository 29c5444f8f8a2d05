// TrueType font files as a menu reads them: the input's font is a file of the data
// root's font list, opened by FreeType through the virtual file system as the face of
// a font of the chosen size; its glyphs are rendered, and a text is measured, wrapped
// and drawn with it. A file that is no font, or a face without a Unicode character
// map, ends in the face's fatal report, which ends the input.
//
// Input: the point size (a byte), a flag byte (bit 0: wide text), eight 16-bit code
// units of text (little-endian), then the font file.

#include "fuzz/FuzzSupport.h"

#include "graphics/frames/Color.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/text/FontFace.h"
#include "graphics/text/TrueTypeFontList.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace fuzz;

constexpr char kFontFile[] = "Resources/Fonts/Fuzz.ttf";

struct CFontData
{
    CProcessFolder m_Folder{"fonts"};
    int32_t m_Family = -1;

    CFontData()
    {
        EndInputsAtFatalReports();
        CFileSystem::SetDataRoot((m_Folder / "Molvix").c_str());
        WriteFile(m_Folder / "Molvix" / kFontFile, "");
        CFileSearchSpec spec;
        spec.SetFolderAndExtension("Resources/", "ttf");
        GetTrueTypeFontList().Fill(spec, 0);
        for (uint32_t i = 0; i < GetTrueTypeFontList().GetCount(); ++i)
            if (CStr(GetTrueTypeFontList().GetNameText(i)).Find("Fuzz.ttf") >= 0)
                m_Family = int32_t(i);
        if (m_Family < 0)
            std::abort();
        SetDisplayDepth(16);
    }
};

void RenderAlone(const std::u16string& text, float pointSize)
{
    std::unique_ptr<CFontFace> face(CFontFace::Open(kFontFile, pointSize));
    if (!face)
        return;
    CFrame glyph;
    for (char16_t code : text) {
        face->HasCharacter(code);
        face->RenderGlyph(glyph, code, CColor(255, 255, 255, 255));
    }
    face->GetSizeAscender();
    face->GetSizeDescent();
}

void LayOut(const CStr& text, float pointSize, int32_t family)
{
    CFont font;
    font.SetFontFamily(family);
    font.SetPointSize(pointSize);
    CFrame target;
    target.Create(160, 120, 16);
    font.GetAscent();
    font.GetLineHeight();
    font.GetTextWidth(text);
    font.DrawLine(&target, 4, 20, text, 0);
    font.DrawWrapped(&target, 0, 0, text, 60, 2, 0, 4, 0, 1, 0, 0);
    font.GetLayoutWidth(text, 60, 2, 0, 4, 0, 1, 0, 0);
    font.WrapToString(text, 40);
    font.ScalePointSize(0.5f);
    font.DrawLine(&target, 80, 60, text, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFontData fonts;
    CInput input(data, size);
    const float pointSize = float(1 + input.Byte() % 72);
    const bool wide = input.Byte() & 1;
    std::u16string units;
    for (int i = 0; i < 8; ++i)
        if (const uint16_t unit = input.Word())
            units.push_back(char16_t(unit));
    std::string file;
    while (!input.IsEmpty())
        file.push_back(char(input.Byte()));
    WriteFile(fonts.m_Folder / "Molvix" / kFontFile, file);

    CStr text;
    if (wide) {
        text = CStr(units.c_str(), unsigned(units.size()));
    } else {
        std::string narrow;
        for (char16_t unit : units)
            narrow.push_back(char(unit & 0xFF));
        text = CStr(narrow.c_str());
    }
    try {
        RenderAlone(units, pointSize);
        LayOut(text, pointSize, fonts.m_Family);
    } catch (const CFatalReport&) {
    }
    return 0;
}
