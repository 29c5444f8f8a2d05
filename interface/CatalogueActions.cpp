/*
 * Fills catalogue controls of the current form with games taken from the API state. The front page
 * action walks the featured, other and top games and hands each ID to one of two binding helpers,
 * which look the control up by name and give it an action that shows that game. The filter action
 * only passes its index on to the state. Both are form actions whose classes are registered during
 * static initialisation.
 */
#include "interface/CatalogueActions.h"

#include "forms/ButtonControl.h"
#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "forms/ImageButtonControl.h"
#include "interface/ApiState.h"
#include "interface/GameActions.h"
#include "interface/MolvixApplicationInformation.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/FrameLibrary.h"

namespace {

CStr Decimal(uint32_t value)
{
    CStr text;
    text.Format("%u", value);
    return text;
}

} // namespace

void BindGameImageButton(const CStr& controlName, uint32_t applicationId)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    // With no host window the lookup is skipped, so a missing host and a missing control end the
    // same way: nothing is bound.
    CFormImageButtonControl* control = host ? host->FindControlOfClass<CFormImageButtonControl>(controlName) : nullptr;
    if (!control)
        return;
    // The picture's name comes from catalogue data: one the library lacks shows the
    // placeholder rather than ending the game.
    CStr picture = Decimal(applicationId);
    // Application 42 looks for the picture "42L".
    picture += "L";
    if (GetFrameLibrary().FindItem(picture) < 0)
        picture = "!None";
    control->SetDefaultImage(picture);
    control->SetAction(MakeShowGameAction(applicationId));
}

void BindGameButton(const CStr& controlName, uint32_t applicationId, const CStr* text)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    CFormButtonControl* control = host ? host->FindControlOfClass<CFormButtonControl>(controlName) : nullptr;
    if (!control)
        return;
    control->SetAction(MakeShowGameAction(applicationId));
    // Without a text the control keeps its caption, as the featured game's button does; only its
    // action is replaced.
    if (text)
        control->SetText(*text);
}

// The front page.

CFormActionDoFrontPageCustomization::CFormActionDoFrontPageCustomization() { InitDeclaredProperties(); }

CFormActionDoFrontPageCustomization::~CFormActionDoFrontPageCustomization() { ReleaseDeclaredProperties(); }

void CFormActionDoFrontPageCustomization::DeclareProperties(CPropertyDeclarer<CFormActionDoFrontPageCustomization>&) {}

bool CFormActionDoFrontPageCustomization::Execute()
{
    CApiState& state = CApiState::GetInstance();
    const uint32_t featured = state.GetFeaturedApplicationID();
    BindGameImageButton("FeaturedApplicationImageButton", featured);
    BindGameButton("FeaturedApplicationMoreInfoButton", featured);

    // Control names count from 1 and the state's lists from 0: "OtherGame1ImageButton" gets entry
    // 0.
    for (uint32_t i = 1; i <= 5; ++i) {
        CStr name;
        name.Format("OtherGame%uImageButton", i);
        BindGameImageButton(name, state.GetOtherApplicationID(i - 1));
    }
    for (uint32_t i = 1; i <= 10; ++i) {
        const uint32_t id = state.GetTopApplicationID(i - 1);
        const CMolvixApplicationInformation* game = state.FindApplicationInformation(id);
        const CStr title = game && game->m_GameDisplayName.IsNotEmpty() ? game->m_GameDisplayName : CStr("<NAME MISSING>");
        CStr text;
        // The title is put between two ampersands: for i = 3 and the title "Chess" the text is "3.
        // &Chess&".
        text.Format("%u. &", i);
        text += title;
        text += "&";
        CStr name;
        name.Format("TopGame%uButton", i);
        // The button is bound even when no record was found; clicking it then leaves the game
        // page's controls as they were, since ShowGameInformation returns early.
        BindGameButton(name, id, &text);
    }
    return true;
}

// The filter.

using CSelectFilter = CFormActionSelectCurrentFilterOnGameListScreen;

CSelectFilter::CFormActionSelectCurrentFilterOnGameListScreen() { InitDeclaredProperties(); }

CSelectFilter::~CFormActionSelectCurrentFilterOnGameListScreen() { ReleaseDeclaredProperties(); }

void CSelectFilter::DeclareProperties(CPropertyDeclarer<CSelectFilter>& d)
{
    d.NamedInt("Filter Index To Select", &CSelectFilter::m_FilterIndexToSelect, 0, {}, "The subset to show").Listed();
}

bool CSelectFilter::Execute()
{
    // The property is unsigned while the state takes a signed index, so the value is converted
    // without a range check here.
    CApiState::GetInstance().SelectApplicationFilter(int32_t(m_FilterIndexToSelect));
    return true;
}

// Descriptors.

CClassDescriptor* CFormActionDoFrontPageCustomization::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionDoFrontPageCustomization, CFormAction>("CFormActionDoFrontPageCustomization");
}
CClassDescriptor* CSelectFilter::GetStaticDescriptor()
{
    return DescribeFormClass<CSelectFilter, CFormAction>("CFormActionSelectCurrentFilterOnGameListScreen");
}

static CClassRegistrar s_FrontPageRegistrar(CFormActionDoFrontPageCustomization::GetStaticDescriptor());
static CClassRegistrar s_SelectFilterRegistrar(CSelectFilter::GetStaticDescriptor());
