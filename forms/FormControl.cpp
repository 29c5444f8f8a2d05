/*
 * Carries the behaviour that form controls share: building and tearing down window trees, finding
 * controls by name, scaling and placing. CreateWindowTree passes the theme, container and scale
 * down the tree, and each control keeps the scale for its later layouts. PlaceWindow turns the
 * authored position into pixels and then shifts it by the window's real size. Sizes and positions
 * come from form data, so the arithmetic saturates instead of overflowing. The free functions at
 * the end do the scaling and text replacement for the controls.
 */
#include "forms/FormControl.h"

#include "forms/FormAction.h"
#include "forms/FormClass.h"
#include "forms/FormTheme.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/lists/StaticNameList.h"
#include "windows/JWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// How many menus, per side, sizes from form data may reach.
constexpr int32_t kMenusPerAuthoredSide = 4;

struct CSizeBound
{
    int32_t m_Width;
    int32_t m_Height;
};

// The largest width and height, in pixels, that form data may make at the scale.
CSizeBound AuthoredSizeBound(float scale)
{
    // The limit is scaled like the sizes it is compared with, so it allows the same authored size
    // at any ordinary scale.
    int32_t width = kMenusPerAuthoredSide * kMenuDesignWidth;
    int32_t height = kMenusPerAuthoredSide * kMenuDesignHeight;
    ScaleIntByFactor(scale, width);
    ScaleIntByFactor(scale, height);
    return {width, height};
}

} // namespace

CStaticNameList& GetPositionMethodList()
{
    // The row with a null name closes the table. Both statics are made on first call, so the list
    // is available even during static initialisation.
    static const CStaticNameRow s_Rows[] = {
        {kPositionTopLeft, "Position Top Left", nullptr},
        {kPositionCenter, "Position Center", nullptr},
        {kPositionTopRight, "Position Top Right", nullptr},
        {kPositionTopCenter, "Position Top Center", nullptr},
        {0, nullptr, nullptr},
    };
    static CStaticNameList s_List(s_Rows);
    return s_List;
}

CFormControl::CFormControl() { InitDeclaredProperties(); }

CFormControl::~CFormControl() { ReleaseDeclaredProperties(); }

void CFormControl::DeclareProperties(CPropertyDeclarer<CFormControl>& d)
{
    d.Choice     ("Position Method",  &CFormControl::m_PositionMethod,  "Position Top Left", &GetPositionMethodList(),                  "Which point of the window the control position names").Listed();
    d.IntPair    ("Control Position", &CFormControl::m_ControlPosition, {0, 0},                                                          "Reference point inside the container, unscaled").Listed();
    d.String     ("Control Name",     &CFormControl::m_ControlName,     "",                                                              "The name pages and actions find the control by").Listed();
    d.RecordArray("Child Controls",   &CFormControl::m_ChildControls,   ObjectElement<CFormControl>("Child Control"),                    "Controls built inside this control's window").Listed();
    d.String     ("Theme To Use",     &CFormControl::m_ThemeToUse,      "",                                                              "Skin theme of this control and everything below it").Listed();
}

void CFormControl::ReplaceText(const CStr& name, const CStr& value)
{
    // The base has no token text of its own to change; overrides handle theirs and then call this
    // to reach the children.
    for (uint32_t i = 0; i < m_ChildControls.GetCount(); ++i)
        if (CFormControl* child = m_ChildControls[i].Get())
            child->ReplaceText(name, value);
}

void CFormControl::CreateWindowTree(CJWindow* themeParent, CJWindow* container, float scale)
{
    // Windows take their theme when they are built, so the theme window may go as soon
    // as the subtree stands.
    std::unique_ptr<CJWindow> themeWindow(m_ThemeToUse.IsNotEmpty() ? NewFormThemeWindow(m_ThemeToUse) : nullptr);
    // When the named theme yields nothing, the caller's theme stays in force. The parameter is
    // changed locally, so siblings of this control keep the outer theme.
    if (themeWindow && themeWindow->GetTheme())
        themeParent = themeWindow.get();
    // Set before the window is built, because CreateControlWindow may call Layout, which scales
    // with it.
    m_Scale = scale;
    CJWindow* window = CreateControlWindow(themeParent, container);
    // Children are built inside whatever CreateControlWindow returned; a control without a window
    // of its own can return the container.
    for (uint32_t i = 0; i < m_ChildControls.GetCount(); ++i)
        if (CFormControl* child = m_ChildControls[i].Get())
            child->CreateWindowTree(themeParent, window, scale);
}

void CFormControl::DestroyWindowTree()
{
    DestroyControlWindow();
    // Children are visited too, since controls such as the edit box save their content in their
    // own DestroyControlWindow.
    for (uint32_t i = 0; i < m_ChildControls.GetCount(); ++i)
        if (CFormControl* child = m_ChildControls[i].Get())
            child->DestroyWindowTree();
}

CFormControl* CFormControl::FindControlByName(const CStr& name)
{
    if (name.IsEmpty())
        return nullptr;
    // The control is tested before its children, and case is ignored: "OK" finds "ok". With
    // duplicate names the first in that order wins.
    if (m_ControlName.CompareNoCase(name) == 0)
        return this;
    for (uint32_t i = 0; i < m_ChildControls.GetCount(); ++i)
        if (CFormControl* child = m_ChildControls[i].Get())
            if (CFormControl* found = child->FindControlByName(name))
                return found;
    return nullptr;
}

int32_t CFormControl::Scaled(int32_t value) const { return ScaledByFactor(m_Scale, value); }

int32_t CFormControl::ScaledWidth(int32_t value) const
{
    // Only the upper end is limited; a negative value passes through.
    return std::min(Scaled(value), AuthoredSizeBound(m_Scale).m_Width);
}

int32_t CFormControl::ScaledHeight(int32_t value) const
{
    return std::min(Scaled(value), AuthoredSizeBound(m_Scale).m_Height);
}

bool CFormControl::CanMakePicture(int32_t width, int32_t height) const
{
    const CSizeBound bound = AuthoredSizeBound(m_Scale);
    // Unlike ScaledWidth and ScaledHeight, this refuses an oversized picture instead of shrinking
    // it, and refuses zero or negative sides.
    return width > 0 && height > 0 && width <= bound.m_Width && height <= bound.m_Height;
}

void CFormControl::PlaceWindow(CJWindow* window) const
{
    int32_t x = Scaled(m_ControlPosition.m_First);
    int32_t y = Scaled(m_ControlPosition.m_Second);
    // Reads the window's current size, so caption and width changes that affect it belong before
    // this call.
    ApplyPositionMethod(window, m_PositionMethod, x, y);
    window->SetPosition(x, y);
}

void ScaleIntByFactor(float scale, int32_t& value)
{
    // Truncation is towards zero: 5 at scale 1.5 gives 7 and -5 gives -7. The product is checked
    // as a double because converting NaN or an out-of-range value to int32_t is undefined.
    const double product = std::trunc(double(value) * double(scale));
    if (std::isnan(product))
        value = 0;
    else if (product >= double(std::numeric_limits<int32_t>::max()))
        value = std::numeric_limits<int32_t>::max();
    else if (product <= double(std::numeric_limits<int32_t>::min()))
        value = std::numeric_limits<int32_t>::min();
    else
        value = int32_t(product);
}

int32_t ScaledByFactor(float scale, int32_t value)
{
    ScaleIntByFactor(scale, value);
    return value;
}

// On entry x and y name the reference point in pixels; on return they are the window's top left
// corner.
void ApplyPositionMethod(const CJWindow* window, int32_t method, int32_t& x, int32_t& y)
{
    // Authored positions reach the ends of the 32-bit range: the corner saturates.
    const int64_t w = window->GetWidth();
    const int64_t h = window->GetHeight();
    switch (method) {
    case kPositionCenter:
        // Halves round down: x 400 with width 101 gives 400 - 50 = 350.
        x = SaturateToInt32(x - w / 2);
        y = SaturateToInt32(y - h / 2);
        break;
    case kPositionTopRight:
        // Only x moves, since the reference point is already on the top edge.
        x = SaturateToInt32(x - w);
        break;
    case kPositionTopCenter:
        x = SaturateToInt32(x - w / 2);
        break;
    default:
        break;
    }
}

void DecodeTextEscapes(CStr& text)
{
    static const struct
    {
        const char* m_pEscape;
        char m_Code;
    } s_Escapes[] = {{"\\n", '\n'}, {"\\t", '\t'}, {"\\r", '\r'}, {"\\b", '\b'}, {"\\f", '\f'}};
    // Each escape is two characters, a backslash and a letter, and becomes one: "a\nb" shrinks
    // from four characters to three. Decoding a text twice can change it again, so callers decode
    // a fresh copy.
    for (const auto& escape : s_Escapes)
        if (text.Find(escape.m_pEscape) >= 0)
            text.ReplaceAll(escape.m_pEscape, CStr(char16_t(escape.m_Code), 1));
}

void ReplaceTokenInText(CStr& text, const CStr& name, const CStr& value)
{
    // An empty name is no token and leaves the text alone.
    if (name.IsNotEmpty() && text.Find(name) >= 0)
        text.ReplaceAll(name, value);
}

void ReplaceTokenInAction(CFormAction* action, const CStr& name, const CStr& value)
{
    if (action)
        action->ReplaceText(name, value);
}

CClassDescriptor* CFormControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormControl, CObject, EClassKind::Abstract>("CFormControl");
}

// Runs during static initialisation and hands the registry the descriptor, which is built on first
// request.
static CClassRegistrar s_Registrar(CFormControl::GetStaticDescriptor());
