#include "interface/CatalogueActions.h"

#include "forms/ButtonControl.h"
#include "forms/ControlFlowActions.h"
#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "forms/FormStringActions.h"
#include "forms/ImageButtonControl.h"
#include "forms/NavigationActions.h"
#include "interface/ApiState.h"
#include "interface/InterfaceLibraries.h"
#include "interface/ReferralListControls.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/FrameLibrary.h"

namespace {

CStr Decimal(uint32_t value)
{
    CStr text;
    text.Format("%u", value);
    return text;
}

CMolvixManagerData* ManagerData()
{
    CResourceLibrary<CMolvixManagerData>& library = GetManagerInformationLibrary();
    return library.GetItem(library.FindOrDie("ZMManagerData"));
}

// A browser action for the link, owned by the session.
CFormAction* MakeLinkAction(const CStr& link)
{
    auto* action = new CFormActionLaunchWebBrowser();
    action->m_Url = link;
    CApiState::GetInstance().AddSessionObject(action);
    return action;
}

void BindLinkButton(CFormHostWindow& host, const char* controlName, const CStr& link)
{
    if (CFormButtonControl* button = host.FindControlOfClass<CFormButtonControl>(controlName))
        button->SetAction(MakeLinkAction(link));
}

} // namespace

CStr BuildGameLink(const CStr& addition, uint32_t applicationId)
{
    const CMolvixManagerData* manager = ManagerData();
    CStr link;
    if (!manager)
        return link;
    link = manager->m_UrlRoot;
    link += manager->m_UrlRedirectAddition;
    link += addition;
    if (const CFormHostWindow* host = CFormHostWindow::GetInstance())
        host->SubstituteTokens(link);
    link.ReplaceAll("<%ChosenApplicationID%>", Decimal(applicationId));
    return link;
}

CFormAction* MakeShowGameAction(uint32_t applicationId)
{
    auto* select = new CFormActionSelectCurrentGameOnGameInformationScreen();
    select->m_ApplicationIDToDisplay = applicationId;
    auto* page = new CFormActionSwitchPage();
    page->m_PageToSwitchTo = "Game Info";
    auto* both = new CMultipleActionsFormAction();
    both->m_pActions.Add(CFormActionPtr(select));
    both->m_pActions.Add(CFormActionPtr(page));
    CApiState::GetInstance().AddSessionObject(both);
    return both;
}

CFormAction* MakeDownloadAction(uint32_t applicationId)
{
    const CMolvixManagerData* manager = ManagerData();
    return MakeLinkAction(BuildGameLink(manager ? manager->m_UrlRedirectDownloadApplicationAddition : CStr(), applicationId));
}

void BindGameImageButton(const CStr& controlName, uint32_t applicationId)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    CFormImageButtonControl* control = host ? host->FindControlOfClass<CFormImageButtonControl>(controlName) : nullptr;
    if (!control)
        return;
    // The picture's name comes from catalogue data: one the library lacks shows the
    // placeholder rather than ending the game.
    CStr picture = Decimal(applicationId);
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
    if (text)
        control->SetText(*text);
}

void CApiState::ShowGameInformation(uint32_t applicationId)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    const CMolvixApplicationInformation* game = FindApplicationInformation(applicationId);
    if (!host || !game)
        return;
    host->SetPictureControlImage("Application Image", game->m_BitmapName);
    host->SetPictureControlImage("Developer Image", game->m_DeveloperLogoBitmapName);
    host->SetPictureControlImage("ESRB Image", game->m_EsrbBitmapName);
    host->SetStaticControlText("Developer Information", game->m_DeveloperInformation);
    host->SetStaticControlText("Requirements", game->m_MachineRequirements);
    host->SetStaticControlText("Application Title", game->m_GameDisplayName);
    host->SetStaticControlText("Application Title2", game->m_GameDisplayName);
    host->SetStaticControlText("Application Description", game->m_ApplicationDescriptionLong);
    host->SetStaticControlText("Download Size", game->m_DownloadSize);
    host->SetStaticControlText("Price", game->m_Price);

    const CMolvixManagerData* manager = ManagerData();
    if (!manager)
        return;
    BindLinkButton(*host, "GameInfoDownloadButton",
                   BuildGameLink(manager->m_UrlRedirectDownloadApplicationAddition, applicationId));
    BindLinkButton(*host, "GameInfoWebPageButton",
                   BuildGameLink(manager->m_UrlRedirectApplicationWebSiteAddition, applicationId));
}

void CApiState::SelectApplicationFilter(int32_t subsetIndex)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (!host)
        return;
    // Controls of that name but of other classes are left alone.
    if (auto* filters = host->FindControlOfClass<CFormReferralFilterListControl>("Filter List"))
        filters->SetSelectedIndex(subsetIndex);
    if (auto* games = host->FindControlOfClass<CFormReferralApplicationListControl>("Application List"))
        games->SetSubsetIndex(subsetIndex);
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
        text.Format("%u. &", i);
        text += title;
        text += "&";
        CStr name;
        name.Format("TopGame%uButton", i);
        BindGameButton(name, id, &text);
    }
    return true;
}

// The chosen game and the filter.

using CSelectGame = CFormActionSelectCurrentGameOnGameInformationScreen;
using CSelectFilter = CFormActionSelectCurrentFilterOnGameListScreen;

CSelectGame::CFormActionSelectCurrentGameOnGameInformationScreen() { InitDeclaredProperties(); }

CSelectGame::~CFormActionSelectCurrentGameOnGameInformationScreen() { ReleaseDeclaredProperties(); }

void CSelectGame::DeclareProperties(CPropertyDeclarer<CSelectGame>& d)
{
    d.NamedInt("ApplicationID To Display", &CSelectGame::m_ApplicationIDToDisplay, 1, {}, "The game to show").Listed();
}

bool CSelectGame::Execute()
{
    CApiState::GetInstance().ShowGameInformation(m_ApplicationIDToDisplay);
    return true;
}

CSelectFilter::CFormActionSelectCurrentFilterOnGameListScreen() { InitDeclaredProperties(); }

CSelectFilter::~CFormActionSelectCurrentFilterOnGameListScreen() { ReleaseDeclaredProperties(); }

void CSelectFilter::DeclareProperties(CPropertyDeclarer<CSelectFilter>& d)
{
    d.NamedInt("Filter Index To Select", &CSelectFilter::m_FilterIndexToSelect, 0, {}, "The subset to show").Listed();
}

bool CSelectFilter::Execute()
{
    CApiState::GetInstance().SelectApplicationFilter(int32_t(m_FilterIndexToSelect));
    return true;
}

// Descriptors.

CClassDescriptor* CFormActionDoFrontPageCustomization::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionDoFrontPageCustomization, CFormAction>("CFormActionDoFrontPageCustomization");
}
CClassDescriptor* CSelectGame::GetStaticDescriptor()
{
    return DescribeFormClass<CSelectGame, CFormAction>("CFormActionSelectCurrentGameOnGameInformationScreen");
}
CClassDescriptor* CSelectFilter::GetStaticDescriptor()
{
    return DescribeFormClass<CSelectFilter, CFormAction>("CFormActionSelectCurrentFilterOnGameListScreen");
}

static CClassRegistrar s_FrontPageRegistrar(CFormActionDoFrontPageCustomization::GetStaticDescriptor());
static CClassRegistrar s_SelectGameRegistrar(CSelectGame::GetStaticDescriptor());
static CClassRegistrar s_SelectFilterRegistrar(CSelectFilter::GetStaticDescriptor());
