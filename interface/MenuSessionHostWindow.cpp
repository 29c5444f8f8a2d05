/*
 * Builds the form window of a menu session and prepares what it draws with. The constructor takes
 * its size from the root window, rescales the shared fonts, skins, pointer and scroll bars,
 * installs the pointer shapes, registers the substitution tokens and then loads the layout for the
 * menu type. Token values are gathered from the API state, the manager record and the installed
 * versions. The scaled resources live in shared libraries and singletons, so scaling reaches every
 * user of them, not just this window.
 */
#include "interface/MenuSessionHostWindow.h"

#include "interface/ApiState.h"
#include "interface/InstalledVersions.h"
#include "interface/InterfaceLibraries.h"
#include "interface/VersionQueries.h"
#include "interface/ZelmorantMolvix.h"
#include "graphics/text/Font.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"
#include "windows/ScrollBar.h"
#include "windows/SkinThemeLibrary.h"

namespace {

constexpr char kManagerRecord[] = "ZMManagerData";
constexpr char kReferralLayout[] = "ZMReferralLayout";
constexpr char kPurchasingLayout[] = "ZMPurchasingLayout";
// Scroll bars are drawn half as large again as the rest of the menu.
constexpr float kScrollBarScaleFactor = 1.5f;

// Pairs a cursor id with the sequence that draws it. The constructor walks the table and looks up
// each name with FindOrDie, so a new row needs a sequence of that name to be present.
struct CCursorShape
{
    int32_t m_Id;
    const char* m_pSequence;
};
constexpr CCursorShape kCursorShapes[] = {{0, "MousePointer"}, {1, "MouseText"}, {23, "MouseFinger"}};

// The record is looked up by name on each call and returned by reference, without a copy.
// FindOrDie deals with a missing record, so callers make no check of their own.
CMolvixManagerData& ManagerRecord()
{
    CResourceLibrary<CMolvixManagerData>& library = GetManagerInformationLibrary();
    return *library.GetItem(library.FindOrDie(kManagerRecord));
}

// The 64-bit parameter keeps unsigned 32-bit ids positive: 4294967295 is written as "4294967295",
// where a 32-bit signed value would give "-1".
CStr Decimal(int64_t value)
{
    CStr text;
    text.Format("%lld", static_cast<long long>(value));
    return text;
}

int32_t RootWidth(const CIntRect& rect) { return rect.right - rect.left; }
int32_t RootHeight(const CIntRect& rect) { return rect.bottom - rect.top; }

// Without a root window the result is an empty rectangle, which gives a width and height of 0
// instead of a null dereference.
CIntRect RootRect()
{
    const CScreenWindow* root = CApiState::GetInstance().m_pRootWindow;
    return root ? root->GetRect() : CIntRect{0, 0, 0, 0};
}

} // namespace

// Appends to both arrays without clearing them, so they should arrive empty or equally long. A
// name and its value share an index, which is how the constructor pairs them again.
void CollectMenuSessionTokens(CGrowArray<CStr>& names, CGrowArray<CStr>& values)
{
    const CApiState& state = CApiState::GetInstance();
    const CMolvixManagerData& manager = ManagerRecord();
    const CInstalledVersions& versions = CInstalledVersions::GetInstance();
    const uint32_t featuredId = state.GetFeaturedApplicationID();
    // Without a record for the featured game its texts are empty.
    const CMolvixApplicationInformation* featured = state.FindApplicationInformation(featuredId);
    // A named const CStr gives both arms of the conditionals below the same type, so they yield a
    // reference and make no temporary copy.
    const CStr none;
    CStr price;
    // Two decimals are always written: a price of 5 becomes "$5.00".
    price.Format("$%.2f", double(state.m_ApplicationPrice));

    // Adding through this one helper keeps the two arrays in step.
    const auto add = [&names, &values](const char* name, const CStr& value) {
        names.Add(CStr(name));
        values.Add(value);
    };
    add("<%ApplicationName%>", state.m_ApplicationName);
    add("<%ApplicationID%>", Decimal(state.m_ApplicationID));
    add("<%ApplicationPrice%>", price);
    add("<%URLRoot%>", manager.m_UrlRoot);
    add("<%URLPurchaseAddition%>", manager.m_UrlPurchaseAddition);
    add("<%URLRedirectAddition%>", manager.m_UrlRedirectAddition);
    add("<%URLRedirectPayOnlineAutoAddition%>", manager.m_UrlRedirectPayOnlineAutoAddition);
    add("<%URLRedirectQuickPayFormAddition%>", manager.m_UrlRedirectQuickPayFormAddition);
    add("<%URLRedirectQuickPaySubmitAddition%>", manager.m_UrlRedirectQuickPaySubmitAddition);
    add("<%URLRedirectUpdateClientAddition%>", manager.m_UrlRedirectUpdateClientAddition);
    add("<%URLRedirectDownloadApplicationAddition%>", manager.m_UrlRedirectDownloadApplicationAddition);
    add("<%URLRedirectDownloadFeaturedApplicationAddition%>", manager.m_UrlRedirectDownloadFeaturedApplicationAddition);
    add("<%URLRedirectApplicationWebSiteAddition%>", manager.m_UrlRedirectApplicationWebSiteAddition);
    add("<%URLRedirectFeaturedApplicationWebSiteAddition%>", manager.m_UrlRedirectFeaturedApplicationWebSiteAddition);
    add("<%URLRedirectMolvixWebSiteAddition%>", manager.m_UrlRedirectMolvixWebSiteAddition);
    add("<%PhoneSalesNumber%>", manager.m_PhoneSalesNumber);
    add("<%PurchaseSupportEmail%>", manager.m_PurchaseSupportEmailAddress);
    add("<%PurchaseSupportWebLink%>", manager.m_PurchaseSupportWebLink);
    add("<%MolvixVersionNumber%>", versions.GetMolvixVersionText());
    add("<%ApplicationVersionNumber%>", versions.GetApplicationVersionText());
    add("<%ChannelVersionNumber%>", versions.GetChannelVersionText());
    add("<%FeaturedApplicationID%>", Decimal(featuredId));
    add("<%FeaturedApplicationName%>", featured ? featured->m_GameDisplayName : none);
    add("<%FeaturedApplicationBitmapName%>", featured ? featured->m_BitmapName : none);
    add("<%FeaturedApplicationDescriptionShort%>", featured ? featured->m_ApplicationDescriptionShort : none);
    add("<%FeaturedApplicationDescriptionMedium%>", featured ? featured->m_ApplicationDescriptionMedium : none);
    add("<%FeaturedApplicationDescriptionLong%>", featured ? featured->m_ApplicationDescriptionLong : none);
    add("<%LibVersionNumber%>", Decimal(state.m_LibVersion));
    add("<%BuildVersionNumber%>", Decimal(ZM_GetDLLVersionAsInt()));
}

// The scroll bars get their own factor on top of the scale: at 1.5 the fonts, skins and pointer
// use 1.5 and the scroll bars 2.25.
void ScaleMenuSessionResources(float scale)
{
    CResourceLibrary<CFont>& fonts = GetFontLibrary();
    const uint32_t fontCount = fonts.GetCount();
    for (uint32_t i = 0; i < fontCount; ++i) {
        // An index below the count can still give a null item, which is skipped.
        if (CFont* font = fonts.GetItem(int32_t(i)))
            font->ScalePointSize(scale);
    }
    CResourceLibrary<CSkinTheme>& skins = GetSkinThemeLibrary();
    const uint32_t skinCount = skins.GetCount();
    for (uint32_t i = 0; i < skinCount; ++i) {
        if (CSkinTheme* skin = skins.GetItem(int32_t(i)))
            skin->SetScale(scale);
    }
    CMouseState::GetInstance().SetCursorScale(scale);
    SetScrollBarScale(scale * kScrollBarScaleFactor);
}

// The base class is built before the body runs, so the root window's size is read before anything
// is scaled.
CMenuSessionHostWindow::CMenuSessionHostWindow(CJWindow* themeWindow, uint16_t menuType, float scale)
    : CFormHostWindow(themeWindow, RootWidth(RootRect()), RootHeight(RootRect()), scale)
{
    ScaleMenuSessionResources(scale);

    CSequenceLibrary& sequences = GetSequenceLibrary();
    for (const CCursorShape& shape : kCursorShapes)
        SetCursorFrame(shape.m_Id, sequences.GetItem(sequences.FindOrDie(shape.m_pSequence)));

    // The values are a snapshot taken here, registered before LoadForm so that the layout's tokens
    // are already known when it loads.
    CGrowArray<CStr> names;
    CGrowArray<CStr> values;
    CollectMenuSessionTokens(names, values);
    for (uint32_t i = 0; i < names.GetCount(); ++i)
        AddToken(names[i], values[i]);

    const bool referral = menuType == ZM_MENU_TYPE_REFERRAL;
    LoadForm(referral ? kReferralLayout : kPurchasingLayout, CStr());
    if (referral) {
        ManagerRecord();
        // Filter 0 is selected after the referral layout has loaded; a purchasing session leaves
        // the selected filter alone.
        CApiState::GetInstance().SelectApplicationFilter(0);
    }
}

// Nothing is scaled back here: the shared fonts, skins, pointer and scroll bars keep the session's
// scale after the window is gone.
CMenuSessionHostWindow::~CMenuSessionHostWindow() = default;
