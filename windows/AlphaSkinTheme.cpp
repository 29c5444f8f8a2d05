/*
 * Declares a textured skin's settings to the property system and hands them to windows as fonts,
 * colours, distances and painters. ApplyTo reads the settings through GetOptions, which puts one
 * shared default object in place of missing options, and pushes the values into a window. SetScale
 * stores the menu's scale in the options and passes it on to the borders. ApplyTo multiplies
 * distances by that scale as it runs, so the scale has to be set before a window is themed. The
 * class registrars at the end run while the library's static objects are initialised.
 */
#include "windows/AlphaSkinTheme.h"

#include "graphics/frames/ColorPropertyDecl.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/properties/PropertyDeclarer.h"
#include "runtime/messages/Message.h"
#include "windows/AlphaPainters.h"
#include "windows/JWindow.h"

namespace {

// Registered while the library loads, as every message type is.
[[maybe_unused]] const int32_t g_RemoveButtonBorderType = GetRemoveButtonBorderMessageType();

// Zero and negative indices are turned away before the cast, since a negative number would become
// a huge unsigned one. In a library of 3 items, 1 and 2 reach GetItem, while -1, 0 and 3 give
// null, which the getters below take as "use the fallback".
CFont* FontAt(int32_t index)
{
    CResourceLibrary<CFont>& fonts = GetFontLibrary();
    if (index <= 0 || uint32_t(index) >= fonts.GetCount())
        return nullptr;
    return fonts.GetItem(index);
}

} // namespace

int32_t GetRemoveButtonBorderMessageType()
{
    // The function-local static registers the name on the first call and returns the same id
    // afterwards. Code that asks during static initialisation therefore gets a registered id,
    // whichever source file is initialised first.
    static const int32_t type = CMessage::RegisterType("Remove Button Border");
    return type;
}

// CAlphaSkinData

CAlphaSkinData::CAlphaSkinData() { InitDeclaredProperties(); }

CAlphaSkinData::~CAlphaSkinData() { ReleaseDeclaredProperties(); }

void CAlphaSkinData::DeclareProperties(CPropertyDeclarer<CAlphaSkinData>& d)
{
    using C = CAlphaSkinData;
    // The font settings hold indices into this library, not pointers, so they are looked up again
    // at each use by the getters.
    CResourceLibrary<CFont>* fonts = &GetFontLibrary();
    CClassDescriptor* alphaBorder = CAlphaSkinBorder::GetStaticDescriptor();
    CClassDescriptor* classicBorder = CClassicSkinBorder::GetStaticDescriptor();
    d.Choice("General Font",                                  &C::m_GeneralFont,          nullptr, fonts,  "Font of every window");
    d.Color ("Shortcut Key Highlight Color",                  &C::m_ShortcutKeyHighlightColor, {63,  154, 255, 255});
    d.Color ("Background Color",                              &C::m_BackgroundColor,           {0,   0,   0,   255});
    d.Color ("Select Color",                                  &C::m_SelectColor,               {101, 91,  85,  255});
    d.Choice("Static Text Control",                           &C::m_StaticTextFont,       nullptr, fonts,  "Font of static texts (none: the general font)");
    d.Choice("Window/Window Heading Font",                    &C::m_HeadingFont,          nullptr, fonts,  "Caption font of framed windows (none: the general font)");
    d.Int   ("Window/Window Heading Offset",                  &C::m_HeadingOffset,        0,       {},     "Caption y of framed windows, less 5");
    d.Int   ("Window/Space Between Controls",                 &C::m_SpaceBetweenControls, 8,       {},     "Spacing of windows").Unit("Pixels");
    d.Int   ("Window/Margin",                                 &C::m_Margin,               8,       {},     "Margin of windows").Unit("Pixels");
    d.Object("Window/Window Border",                          &C::m_pWindowBorder,        alphaBorder,     "Background and frame of framed windows");
    d.Object("ListBox/ListBox Border",                        &C::m_pListBoxBorder,       classicBorder,   "Border of list boxes");
    d.Object("Button/Button Border",                          &C::m_pButtonBorder,        classicBorder,   "Border of buttons");
    // The pressed and hover borders name no class here, unlike the three borders above, and code
    // that reads them has to allow for null.
    d.Object("Button/Pressed Button Border",                  &C::m_pPressedButtonBorder, nullptr,         "Border of pressed buttons");
    d.Object("Button/Hover Button Border",                    &C::m_pHoverButtonBorder,   nullptr,         "Border of buttons under the pointer");
    d.Int   ("Button/Space Around Text",                      &C::m_SpaceAroundText,      2,       {},     "Bevel units of buttons").Unit("Dialog Pixels");
    d.Byte  ("Button/Apply Button Text Offset When Pressed",  &C::m_ApplyButtonTextOffsetWhenPressed, true, "A pressed button's caption moves one pixel right and down");
}

CFont* CAlphaSkinData::GetGeneralFont() const
{
    CFont* font = FontAt(m_GeneralFont);
    return font ? font : g_DefaultWindowFont;
}

// The fallback has two steps. With this index at 0 and a general font index of 3 in a library of
// 5, item 3 is used; if the general index is unusable too, g_DefaultWindowFont is.
CFont* CAlphaSkinData::GetStaticTextFont() const
{
    CFont* font = FontAt(m_StaticTextFont);
    return font ? font : GetGeneralFont();
}

CFont* CAlphaSkinData::GetHeadingFont() const
{
    CFont* font = FontAt(m_HeadingFont);
    return font ? font : GetGeneralFont();
}

void CAlphaSkinData::SetScale(float scale)
{
    // Only the factor is stored and the distances keep their unscaled values, so repeated calls do
    // not compound. Borders receive the factor once per call, so a border put in later needs
    // another call.
    m_Scale = scale;
    for (CSkinBorder* border : {m_pWindowBorder.Get(), m_pListBoxBorder.Get(), m_pButtonBorder.Get(),
                                m_pPressedButtonBorder.Get(), m_pHoverButtonBorder.Get()})
        if (border)
            border->SetScale(scale);
}

CClassDescriptor* CAlphaSkinData::GetStaticDescriptor()
{
    return DescribeClass<CAlphaSkinData, CObject>("CAlphaSkinData", 1.0f);
}

// CJWindowAlphaTheme

CJWindowAlphaTheme::CJWindowAlphaTheme() { InitDeclaredProperties(); }

CJWindowAlphaTheme::~CJWindowAlphaTheme() { ReleaseDeclaredProperties(); }

void CJWindowAlphaTheme::DeclareProperties(CPropertyDeclarer<CJWindowAlphaTheme>& d)
{
    d.Object("Options", &CJWindowAlphaTheme::m_pOptions, CAlphaSkinData::GetStaticDescriptor(), "The skin's settings");
}

const CAlphaSkinData& CJWindowAlphaTheme::GetOptions() const
{
    // Built on first use and shared by all themes without options. It is const and SetScale does
    // not reach it, so its scale stays 1.
    static const CAlphaSkinData defaults;
    return m_pOptions ? *m_pOptions : defaults;
}

void CJWindowAlphaTheme::ApplyTo(CJWindow* window, CJWindow*)
{
    const CAlphaSkinData& options = GetOptions();
    window->SetFont(options.GetGeneralFont());
    window->SetHighlightColor(options.m_ShortcutKeyHighlightColor);
    window->SetBackgroundColor(options.m_BackgroundColor);
    // The select colour goes over as three channels, and its alpha is dropped.
    const CColor& select = options.m_SelectColor;
    window->SetSelectRGB(select.m_Red, select.m_Green, select.m_Blue);
    // The window receives finished numbers, not a link to the options. After a change of scale or
    // settings, ApplyTo has to run again for the window to follow.
    window->SetSpacing(options.Scaled(options.m_SpaceBetweenControls));
    window->SetMargin(options.Scaled(options.m_Margin));
}

void CJWindowAlphaTheme::SetScale(float scale)
{
    if (m_pOptions)
        m_pOptions->SetScale(scale);
}

CFrame* CJWindowAlphaTheme::GetBackgroundTexture(CJWindow*)
{
    const CSkinBorder* border = GetOptions().m_pWindowBorder.Get();
    return border ? border->GetBackgroundTexture() : nullptr;
}

CButtonPainter* CJWindowAlphaTheme::CreateButtonPainter(CJButton* button)
{
    // The caller owns the new painter; CJButton deletes it in its destructor.
    return new CAlphaButtonPainter(button, this);
}

CTextPainter* CJWindowAlphaTheme::CreateTextPainter(CJStaticText* text) { return new CAlphaTextPainter(text, this); }

CFramePainter* CJWindowAlphaTheme::CreateFramePainter(CJFramedWindow* window)
{
    return new CAlphaFramePainter(window, this);
}

CClassDescriptor* CJWindowAlphaTheme::GetStaticDescriptor()
{
    return DescribeClass<CJWindowAlphaTheme, CSkinTheme>("CJWindowAlphaTheme", 1.0f);
}

// Static objects of one source file are initialised from top to bottom, so the options class is
// registered before the theme that refers to it.
static CClassRegistrar s_AlphaSkinDataRegistrar(CAlphaSkinData::GetStaticDescriptor());
static CClassRegistrar s_AlphaThemeRegistrar(CJWindowAlphaTheme::GetStaticDescriptor());
