/*
 * Serves glyphs from a prepared image sequence and falls back to TrueType rendering for codes the
 * sequence lacks. The first glyph request loads the sequence, finding it by the font's own file
 * name, and takes the font's ascent from it.
 */
#include "graphics/text/FontBitmap.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

namespace {

// ".FONT.TXT", the ending of a font file that the sequence's name leaves out.
constexpr unsigned kFontFileEndingLength = 9;

} // namespace

CFontBitmapData::CFontBitmapData() { InitDeclaredProperties(); }

CFontBitmapData::~CFontBitmapData() { ReleaseDeclaredProperties(); }

void CFontBitmapData::DeclareProperties(CPropertyDeclarer<CFontBitmapData>& d)
{
    // LoadGlyphSequence copies this loaded value into the font's ascent.
    d.NamedInt("Height Without Decenders", &CFontBitmapData::m_HeightWithoutDescenders, 0);
}

CFontBitmap::CFontBitmap() { InitDeclaredProperties(); }

// Only the sequence is freed here; the base destructor clears the fallback glyphs.
CFontBitmap::~CFontBitmap()
{
    delete m_pGlyphSequence;
    m_pGlyphSequence = nullptr;
    ReleaseDeclaredProperties();
}

void CFontBitmap::DeclareProperties(CPropertyDeclarer<CFontBitmap>& d)
{
    d.NamedInt("Bitmap/First ASCII",      &CFontBitmap::m_FirstCode,        32,    {0, 255});
    d.NamedInt("Bitmap/Last ASCII",       &CFontBitmap::m_LastCode,         125,   {0, 255});
    d.Byte    ("Load/Blended With Black", &CFontBitmap::m_BlendedWithBlack, false);
    d.Byte    ("Load/Fixed Width",        &CFontBitmap::m_FixedWidth,       false);
}

// A font file "Menu.FONT.TXT" has 13 characters; dropping the last 9 leaves "Menu", the sequence
// loaded from the same folder.
void CFontBitmap::LoadGlyphSequence()
{
    // Assigned before any step that can fail: a failed load leaves an object without loaded
    // frames, so GetGlyph falls back and does not retry the load each time.
    m_pGlyphSequence = new CFontBitmapData();
    if (!m_pGlyphSequence)
        return;
    m_pGlyphSequence->ResetToDefaults();
    CStr fileName;
    if (!FindFileNameForObject(this, fileName))
        return;
    CStr folder, name;
    CStr::SplitPath(fileName, &folder, &name);
    const unsigned length = name.GetLength();
    // A name no longer than the ending names no sequence.
    if (length <= kFontFileEndingLength)
        return;
    // The temporary copy keeps the source apart from the string being overwritten.
    name.AssignLeft(CStr(name), length - kFontFileEndingLength);
    // A nonzero height here keeps GetAscent from asking the TrueType face.
    if (m_pGlyphSequence->LoadCache(folder.GetText(), name.GetText()))
        m_Ascent = int32_t(m_pGlyphSequence->m_HeightWithoutDescenders);
}

// With a first code of 32, 'A' (65) is frame 33. The sequence keeps ownership of its frames; they
// never enter the base class's table, so clearing that cache leaves them alone.
CFrame* CFontBitmap::GetGlyph(uint32_t code)
{
    if (!m_pGlyphSequence)
        LoadGlyphSequence();
    // Codes below the first wrap around to large indexes, past the last code.
    const uint32_t index = code - m_FirstCode;
    if (m_pGlyphSequence && index <= m_LastCode && index < m_pGlyphSequence->GetFrameCount()) {
        // An entry inside the range can still be null, and then TrueType renders the character.
        if (CFrame* frame = m_pGlyphSequence->GetFrame(int32_t(index)))
            return frame;
    }
    return CFont::GetGlyph(code);
}

CClassDescriptor* CFontBitmapData::GetStaticDescriptor()
{
    return DescribeClass<CFontBitmapData, CSequence>("CFontBitmapData", 2.0f);
}

CClassDescriptor* CFontBitmap::GetStaticDescriptor()
{
    return DescribeClass<CFontBitmap, CFont>("CFontBitmap", 3.0f);
}

static CClassRegistrar s_DataRegistrar(CFontBitmapData::GetStaticDescriptor());
static CClassRegistrar s_Registrar(CFontBitmap::GetStaticDescriptor());
