/*
 * Renders TrueType characters into frames on demand and keeps them in a table indexed by character
 * code. Width, ascent and line height are read from those frames and the open face, so measuring a
 * text also fills the table. The face is opened by the first glyph that needs it, with the family
 * and size then set; the setters these depend on empty the table and close the face. GetGlyph is
 * virtual, and the metrics go through it, so a derived font can supply glyphs and an ascent of its
 * own.
 */
#include "graphics/text/Font.h"

#include "blit/BlitTypeRegistry.h"
#include "graphics/frames/ColorPropertyDecl.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/text/FontFace.h"
#include "graphics/text/TrueTypeFontList.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "objects/lists/StaticNameList.h"
#include "objects/properties/PropertyDeclarer.h"
#include "runtime/files/FileList.h"
#include "runtime/strings/TextHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kTransparentMask = "Transparent Mask";

// The designed point size while the session scales fonts.
CFloatProperty* OriginalPointSizeDecl()
{
    static CFloatProperty* s_pDecl = [] {
        CFloatProperty* decl = FloatElement("OriginalPointSize", 12.0f, {0.0f, 200.0f});
        if (decl) {
            decl->SetUnit("Points");
            decl->SetStep(1.0f);
            CDynamicPropertyRegistrar registrar(decl, CFont::GetStaticDescriptor());
        }
        return decl;
    }();
    return s_pDecl;
}

// Conversion to the display depth without dithering, then the run-length encoding
// that depth selects.
CLoadFilter& GlyphLoadFilters()
{
    static CLoadFilter s_List;
    FillLoadFilterList(s_List, {kFilterConvertBitDepth, kFilterRunLengthEncode});
    return s_List;
}

} // namespace

CStaticNameList& GetJustificationNameList()
{
    // Code 0 is also Justify Left, so only the null name tells the last row from a real one.
    static const CStaticNameRow s_Rows[] = {
        {kJustifyLeft, "Justify Left", nullptr},
        {kJustifyCenter, "Justify Center", nullptr},
        {kJustifyRight, "Justify Right", nullptr},
        {0, nullptr, nullptr},
    };
    static CStaticNameList s_List(s_Rows);
    return s_List;
}

// If the allocation fails, the count stays 0 and GetGlyph builds the table when a glyph is first
// requested. Zeroed entries mean "not rendered yet".
CFont::CFont()
{
    InitDeclaredProperties();
    m_ppGlyphs = static_cast<CFrame**>(std::calloc(kInitialGlyphCount, sizeof(CFrame*)));
    if (m_ppGlyphs)
        m_GlyphCount = kInitialGlyphCount;
    CBlitTypeRegistry& registry = CBlitTypeRegistry::GetInstance();
    m_BlitTypeIndex = registry.Find(kTransparentMask);
    m_pBlitType = registry.GetBlitType(m_BlitTypeIndex);
}

CFont::~CFont()
{
    ClearTrueTypeGlyphs();
    std::free(m_ppGlyphs);
    m_ppGlyphs = nullptr;
    m_GlyphCount = 0;
    ReleaseDeclaredProperties();
}

// Family, size and capitals have setters that empty the glyph cache, because the rendered frames
// depend on them. The colour has none: a new colour reaches only glyphs rendered after it.
void CFont::DeclareProperties(CPropertyDeclarer<CFont>& d)
{
    d.Choice("Font Family",       &CFont::m_FontFamily,    "!default.ttf",     &GetTrueTypeFontList())
        .Setter(&CFont::SetFontFamily);
    d.Choice("Blit Type",         &CFont::m_BlitTypeIndex, kTransparentMask,   &CBlitTypeRegistry::GetInstance())
        .Setter(&CFont::SetBlitTypeIndex);
    d.Color("Generated Color",    &CFont::m_Color,         {255, 255, 255, 255});
    d.Float("Point Size",         &CFont::m_PointSize,     12.0f,              {3.0f, 72.0f})
        .Step(1.0f).Setter(&CFont::SetPointSize);
    d.Byte("Generate All Caps",   &CFont::m_AllCaps,       false)
        .Setter(&CFont::SetAllCaps);
}

void CFont::SetFontFamily(int32_t index)
{
    m_FontFamily = index;
    ClearGlyphCache();
}

void CFont::SetBlitTypeIndex(int32_t index)
{
    m_BlitTypeIndex = index;
    m_pBlitType = CBlitTypeRegistry::GetInstance().GetBlitType(index);
}

void CFont::SetPointSize(float size)
{
    ClearGlyphCache();
    m_PointSize = size;
}

void CFont::SetAllCaps(uint8_t on)
{
    ClearGlyphCache();
    m_AllCaps = on;
}

// Masks and then dispatches virtually, so a derived GetGlyph serves this too: 0x141 becomes 0x41,
// the glyph of 'A'.
CFrame* CFont::GetGlyph8(uint32_t code) { return GetGlyph(code & 0xFFu); }

CFrame* CFont::GetGlyph16(uint32_t code) { return GetGlyph(code & 0xFFFFu); }

CFrame* CFont::GetGlyph(uint32_t code)
{
    if (code > kMaxGlyphCode)
        return nullptr;
    // Grows to just past the requested code: the first table holds codes 0 to 254, so code 255
    // makes it 256 entries. The new tail is zeroed, and if the allocation fails the old table
    // stays in use.
    if (code >= m_GlyphCount) {
        auto* grown = static_cast<CFrame**>(std::calloc(code + 1, sizeof(CFrame*)));
        if (!grown)
            return nullptr;
        if (m_ppGlyphs)
            std::memcpy(grown, m_ppGlyphs, m_GlyphCount * sizeof(CFrame*));
        std::free(m_ppGlyphs);
        m_ppGlyphs = grown;
        m_GlyphCount = code + 1;
    }
    if (CFrame* cached = m_ppGlyphs[code])
        return cached;

    // Glyphs are generated opaque; this changes the stored colour itself, not a copy.
    m_Color.SetRgba(m_Color.m_Red, m_Color.m_Green, m_Color.m_Blue, 255);
    // Only 'a' to 'z' change: the menus' fonts upper-case plain ASCII.
    const uint32_t rendered = m_AllCaps ? FoldUpper(code) : code;
    // One face serves all glyphs until the cache is cleared. After a failed open m_pFace stays
    // null, so the next uncached glyph tries again.
    if (!m_pFace) {
        CFileList& fonts = GetTrueTypeFontList();
        const char* fileName = m_FontFamily >= 0 && uint32_t(m_FontFamily) < fonts.GetCount()
                                   ? fonts.GetNameText(uint32_t(m_FontFamily))
                                   : "";
        m_pFace = CFontFace::Open(fileName, m_PointSize);
        if (!m_pFace)
            return nullptr;
    }
    auto* glyph = new CFrame();
    if (!glyph)
        return nullptr;
    if (!m_pFace->RenderGlyph(*glyph, rendered, m_Color)) {
        delete glyph;
        return nullptr;
    }
    // Stored under the requested code, not the rendered one: with all caps on, 'a' and 'A' each
    // own a frame showing the same letter.
    m_ppGlyphs[code] = glyph;
    m_FirstGlyph = std::min(m_FirstGlyph, code);
    GlyphLoadFilters().ApplyAll(*glyph);
    return glyph;
}

void CFont::ClearGlyphCache() { ClearTrueTypeGlyphs(); }

// Frames handed out earlier are deleted here, so callers must not keep glyph pointers across a
// change of family, size or capitals. The ascent belongs to the closed face and is measured again
// on demand.
void CFont::ClearTrueTypeGlyphs()
{
    m_Ascent = 0;
    if (m_pFace) {
        m_pFace->Close();
        delete m_pFace;
        m_pFace = nullptr;
    }
    for (uint32_t i = 0; i < m_GlyphCount; ++i) {
        delete m_ppGlyphs[i];
        m_ppGlyphs[i] = nullptr;
    }
    // Lies past any table size, so GetLineHeight's bounds test fails until a glyph is cached.
    m_FirstGlyph = UINT32_MAX;
}

int32_t CFont::GetCharWidth(uint32_t code)
{
    CFrame* glyph = GetPrintableGlyph(code);
    return glyph ? glyph->GetWidth() : 0;
}

// Asks the face about the folded code, since that is the character drawn. With no face open, the
// glyph came from a derived class and counts as the font's own.
bool CFont::HasGlyph(uint32_t code)
{
    if (!GetPrintableGlyph(code))
        return false;
    // The glyph rendered first, so the face is open.
    return !m_pFace || m_pFace->HasCharacter(m_AllCaps ? FoldUpper(code) : code);
}

CFrame* CFont::GetPrintableGlyph(uint32_t code) { return code < kFirstPrintableCode ? nullptr : GetGlyph(code); }

// Zero stands for "not known yet". Requesting 'A' either opens the face or lets a derived class
// load its glyphs and set m_Ascent itself, so the field is tested again before the face is asked.
int32_t CFont::GetAscent()
{
    if (m_Ascent == 0) {
        GetGlyph8('A');
        if (m_Ascent == 0 && m_pFace)
            m_Ascent = m_pFace->GetAscender();
    }
    return m_Ascent;
}

int32_t CFont::GetLineHeight()
{
    // The ascent first: it caches the glyph of 'A', so a fresh font answers as it will
    // later, and a layout measured first is as tall as it is drawn.
    const int32_t ascent = GetAscent();
    // The ascent plus the origin of the cached glyph with the lowest code.
    if (m_FirstGlyph < m_GlyphCount && m_ppGlyphs[m_FirstGlyph])
        return m_ppGlyphs[m_FirstGlyph]->GetOriginY() + ascent;
    return ascent;
}

int32_t CFont::GetPointSize() const { return int32_t(std::ceil(m_PointSize)); }

// With a designed size of 12, a factor of 1.5 gives 18 and a later factor of 2 gives 24, not 36.
// An unchanged size skips the setter, which would discard all rendered glyphs.
void CFont::ScalePointSize(float factor)
{
    const CFloatProperty* original = OriginalPointSizeDecl();
    float designed = m_PointSize;
    if (original) {
        if (HasDynamicValue(original))
            designed = original->GetDynamicValue(this);
        else
            original->SetDynamicValue(this, m_PointSize);
    }
    const float size = factor * designed;
    if (size != m_PointSize)
        SetPointSize(size);
}

CClassDescriptor* CFont::GetStaticDescriptor() { return DescribeClass<CFont, CObject>("CFont", 13.0f); }

static CClassRegistrar s_Registrar(CFont::GetStaticDescriptor());
// Initialised for its side effect: the property is declared at start-up, after the class
// registration above, rather than at the first scaling.
static const CFloatProperty* s_pOriginalPointSize = OriginalPointSizeDecl();
