/*
 * Describes three kinds of window border to the property and class systems and draws nothing
 * itself. Each border class lists its settings in DeclareProperties, with name, member and
 * default, and pairs InitDeclaredProperties in the constructor with ReleaseDeclaredProperties in
 * the destructor. The two derived classes add their settings to the background texture and colour
 * of the base. CSkinTextureCheck limits which frames the background texture accepts, and the
 * registrars at the end take the three descriptors during static initialisation.
 */
#include "windows/SkinBorder.h"

#include "graphics/frames/ColorPropertyDecl.h"
#include "graphics/frames/Frame.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/properties/PropertyDeclarer.h"

namespace {

// A function-local object: descriptors may be built from other files' static
// initialisers before this file's run.
const CSkinTextureCheck& SkinTextureCheck()
{
    // Lives until the program exits, so the address given to ValueCheck stays valid.
    static const CSkinTextureCheck check;
    return check;
}

} // namespace

// CSkinBorder

CSkinBorder::CSkinBorder() { InitDeclaredProperties(); }

// C++ runs base constructors first and destructors in reverse, so a derived border makes the
// base's initialising call before its own and the base's releasing call after it.
CSkinBorder::~CSkinBorder() { ReleaseDeclaredProperties(); }

void CSkinBorder::DeclareProperties(CPropertyDeclarer<CSkinBorder>& d)
{
    CFrameLibrary* frames = &GetFrameLibrary();
    d.Choice("Texture/Background Texture", &CSkinBorder::m_BackgroundTexture, nullptr, frames,
             "Tiled over the background; a power of two wide and high, not run-length encoded")
        .ValueCheck(&SkinTextureCheck());
    d.Color("Background Color", &CSkinBorder::m_BackgroundColor, {255, 255, 255, 24},
            "Filled over the background when there is no texture");
}

CFrame* CSkinBorder::GetPicture(int32_t index)
{
    CFrameLibrary& frames = GetFrameLibrary();
    // Index 0 and negative ones mean no picture, so with 5 frames in the library 1 to 4 can be
    // fetched. The sign is tested before the cast, which would turn a negative index into a huge
    // number.
    if (index <= 0 || uint32_t(index) >= frames.GetCount())
        return nullptr;
    return frames.GetItem(index);
}

CClassDescriptor* CSkinBorder::GetStaticDescriptor()
{
    // Marked abstract as the shared base; the two derived descriptors name this class as their
    // second template argument.
    return DescribeClass<CSkinBorder, CObject, EClassKind::Abstract>("CSkinBorder", 1.0f);
}

// CClassicSkinBorder

CClassicSkinBorder::CClassicSkinBorder() { InitDeclaredProperties(); }

CClassicSkinBorder::~CClassicSkinBorder() { ReleaseDeclaredProperties(); }

void CClassicSkinBorder::DeclareProperties(CPropertyDeclarer<CClassicSkinBorder>& d)
{
    using C = CClassicSkinBorder;
    d.Int  ("Texture Margin",     &C::m_TextureMargin,    0,                    {}, "Inset of the background").Unit("Pixels");
    // By default the top pair is white and the bottom pair black, which looks like a raised edge
    // lit from above.
    d.Color("Top Outer Color",    &C::m_TopOuterColor,    {255, 255, 255, 24});
    d.Color("Top Inner Color",    &C::m_TopInnerColor,    {255, 255, 255, 24});
    d.Color("Bottom Inner Color", &C::m_BottomInnerColor, {0,   0,   0,   128});
    d.Color("Bottom Outer Color", &C::m_BottomOuterColor, {0,   0,   0,   128});
}

CClassDescriptor* CClassicSkinBorder::GetStaticDescriptor()
{
    return DescribeClass<CClassicSkinBorder, CSkinBorder>("CClassicSkinBorder", 1.0f);
}

// CAlphaSkinBorder

CAlphaSkinBorder::CAlphaSkinBorder() { InitDeclaredProperties(); }

CAlphaSkinBorder::~CAlphaSkinBorder() { ReleaseDeclaredProperties(); }

void CAlphaSkinBorder::DeclareProperties(CPropertyDeclarer<CAlphaSkinBorder>& d)
{
    using C = CAlphaSkinBorder;
    // One library supplies the choices for every picture below. Unlike the base's background
    // texture, none of them has a ValueCheck, so the power-of-two rule does not apply to masks,
    // highlights and decals.
    CFrameLibrary* frames = &GetFrameLibrary();
    d.Choice("Texture/Top Left Alpha",              &C::m_TopLeftAlpha,             nullptr, frames, "Mask of the background's corner");
    d.Choice("Texture/Top Right Alpha",             &C::m_TopRightAlpha,            nullptr, frames, "Mask of the background's corner");
    d.Choice("Texture/Bottom Left Alpha",           &C::m_BottomLeftAlpha,          nullptr, frames, "Mask of the background's corner");
    d.Choice("Texture/Bottom Right Alpha",          &C::m_BottomRightAlpha,         nullptr, frames, "Mask of the background's corner");
    d.Int   ("Texture/Left Side Offset",            &C::m_LeftSideOffset,           0,       {},     "How far the background reaches out").Unit("Pixels");
    d.Int   ("Texture/Top Side Offset",             &C::m_TopSideOffset,            0,       {},     "How far the background reaches out").Unit("Pixels");
    d.Int   ("Texture/Right Side Offset",           &C::m_RightSideOffset,          0,       {},     "How far the background reaches out").Unit("Pixels");
    d.Int   ("Texture/Bottom Side Offset",          &C::m_BottomSideOffset,         0,       {},     "How far the background reaches out").Unit("Pixels");
    d.Choice("Frame/Top Left Highlight",            &C::m_TopLeftHighlight,         nullptr, frames, "Corner; without it no frame is drawn");
    d.Choice("Frame/Top Center Highlight",          &C::m_TopCenterHighlight,       nullptr, frames, "Edge, tiled");
    d.Choice("Frame/Top Right Highlight",           &C::m_TopRightHighlight,        nullptr, frames, "Corner");
    d.Choice("Frame/Center Left Highlight",         &C::m_CenterLeftHighlight,      nullptr, frames, "Edge, tiled");
    d.Choice("Frame/Center Right Highlight",        &C::m_CenterRightHighlight,     nullptr, frames, "Edge, tiled");
    d.Choice("Frame/Bottom Left Highlight",         &C::m_BottomLeftHighlight,      nullptr, frames, "Corner");
    d.Choice("Frame/Bottom Center Highlight",       &C::m_BottomCenterHighlight,    nullptr, frames, "Edge, tiled");
    d.Choice("Frame/Bottom Right Highlight",        &C::m_BottomRightHighlight,     nullptr, frames, "Corner");
    d.Byte  ("Frame/Overlap Corners",               &C::m_OverlapCorners,           false,           "Edges run under the corners");
    // The property name and the member are spelled differently and are tied together only by this
    // line, so a change to one does not carry over to the other.
    d.Int   ("Frame/Top Overlap Ammount",           &C::m_TopOverlapAmount,         0,       {},     "The top edge reaches this far under both top corners");
    d.Choice("Frame/Special Top Right Highlight",   &C::m_SpecialTopRightHighlight, nullptr, frames, "Corner of a window with a close button");
    d.Choice("Decals/Top Center Decal",             &C::m_TopCenterDecal,           nullptr, frames, "At the middle of the top edge")
        .OldName("Title Plate");
    d.Choice("Decals/Bottom Center Decal",          &C::m_BottomCenterDecal,        nullptr, frames, "At the middle of the bottom edge");
    d.Choice("Decals/Left Center Decal",            &C::m_LeftCenterDecal,          nullptr, frames, "At the middle of the left edge");
    d.Choice("Decals/Right Center Decal",           &C::m_RightCenterDecal,         nullptr, frames, "At the middle of the right edge");
}

CClassDescriptor* CAlphaSkinBorder::GetStaticDescriptor()
{
    return DescribeClass<CAlphaSkinBorder, CSkinBorder>("CAlphaSkinBorder", 1.0f);
}

// CSkinTextureCheck

bool CSkinTextureCheck::IsTileable(const CFrame& frame)
{
    const int32_t width = frame.GetWidth();
    const int32_t height = frame.GetHeight();
    // Shifting 1 by the logarithm gives the size back only for exact powers of two: 64 has
    // logarithm 6 and 1 << 6 is 64, while no shift yields 100. The sizes are tested first, so no
    // logarithm is asked of an empty frame.
    return (frame.GetFlags() & kFrameEncodingMask) == 0 && width > 0 && height > 0 &&
           (1 << frame.GetWidthLog2()) == width && (1 << frame.GetHeightLog2()) == height;
}

bool CSkinTextureCheck::Accepts(CListInterface& list, int32_t index) const
{
    CObject* object = list.GetItemObject(index);
    // Each test relies on the one before: null is ruled out before the kind is asked, and the kind
    // is confirmed before the cast to CFrame.
    return object && object->IsKindOf(CFrame::GetStaticDescriptor()) && IsTileable(*static_cast<CFrame*>(object));
}

// Statics of one source file are initialised in order of definition, so the base is handed over
// before the two classes that name it as parent.
static CClassRegistrar s_SkinBorderRegistrar(CSkinBorder::GetStaticDescriptor());
static CClassRegistrar s_ClassicSkinBorderRegistrar(CClassicSkinBorder::GetStaticDescriptor());
static CClassRegistrar s_AlphaSkinBorderRegistrar(CAlphaSkinBorder::GetStaticDescriptor());
