/*
 * Builds the actions and links behind a game's buttons and fills the game information page.
 * MakeShowGameAction pairs an action that selects a game with one that switches to the page; when
 * it runs, the selection reaches CApiState::ShowGameInformation, which copies the record into the
 * named controls and binds the download and web page buttons. The links come from the manager data
 * through BuildGameLink. Actions created here are handed to the session, which owns them.
 */
#include "interface/GameActions.h"

#include "forms/ButtonControl.h"
#include "forms/ControlFlowActions.h"
#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "forms/FormStringActions.h"
#include "forms/NavigationActions.h"
#include "interface/ApiState.h"
#include "interface/InterfaceLibraries.h"
#include "objects/classes/ClassRegistry.h"

namespace {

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
    // The action is made only once the button is found, so a form without it adds nothing to the
    // session.
    if (CFormButtonControl* button = host.FindControlOfClass<CFormButtonControl>(controlName))
        button->SetAction(MakeLinkAction(link));
}

} // namespace

CStr BuildGameLink(const CStr& addition, uint32_t applicationId)
{
    const CMolvixManagerData* manager = GetManagerData();
    CStr link;
    if (!manager)
        return link;
    link = manager->m_UrlRoot;
    link += manager->m_UrlRedirectAddition;
    link += addition;
    // The host's tokens are replaced first and the ID last, so an ID placeholder that a
    // substituted value brings in is filled too. Without a host only the ID is replaced: for game
    // 42, "id=<%ChosenApplicationID%>" becomes "id=42".
    if (const CFormHostWindow* host = CFormHostWindow::GetInstance())
        host->SubstituteTokens(link);
    CStr id;
    id.Format("%u", applicationId);
    link.ReplaceAll("<%ChosenApplicationID%>", id);
    return link;
}

CFormAction* MakeShowGameAction(uint32_t applicationId)
{
    auto* select = new CFormActionSelectCurrentGameOnGameInformationScreen();
    select->m_ApplicationIDToDisplay = applicationId;
    auto* page = new CFormActionSwitchPage();
    page->m_PageToSwitchTo = "Game Info";
    auto* both = new CMultipleActionsFormAction();
    // The selection is added ahead of the page switch. Both are held by the combined action's
    // list, so only the combined action goes to the session.
    both->m_pActions.Add(CFormActionPtr(select));
    both->m_pActions.Add(CFormActionPtr(page));
    CApiState::GetInstance().AddSessionObject(both);
    return both;
}

CFormAction* MakeDownloadAction(uint32_t applicationId)
{
    const CMolvixManagerData* manager = GetManagerData();
    // Without manager data the link is empty, but the caller still gets an action and not null.
    return MakeLinkAction(BuildGameLink(manager ? manager->m_UrlRedirectDownloadApplicationAddition : CStr(), applicationId));
}

void CApiState::ShowGameInformation(uint32_t applicationId)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    const CMolvixApplicationInformation* game = FindApplicationInformation(applicationId);
    // Checked before any control is touched: an unknown game leaves the page showing what it
    // showed before.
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

    // The texts and pictures are already set at this point. Without manager data only the two link
    // buttons are left out, and they keep whatever action they had.
    const CMolvixManagerData* manager = GetManagerData();
    if (!manager)
        return;
    BindLinkButton(*host, "GameInfoDownloadButton",
                   BuildGameLink(manager->m_UrlRedirectDownloadApplicationAddition, applicationId));
    BindLinkButton(*host, "GameInfoWebPageButton",
                   BuildGameLink(manager->m_UrlRedirectApplicationWebSiteAddition, applicationId));
}

using CSelectGame = CFormActionSelectCurrentGameOnGameInformationScreen;

CSelectGame::CFormActionSelectCurrentGameOnGameInformationScreen() { InitDeclaredProperties(); }

CSelectGame::~CFormActionSelectCurrentGameOnGameInformationScreen() { ReleaseDeclaredProperties(); }

void CSelectGame::DeclareProperties(CPropertyDeclarer<CSelectGame>& d)
{
    d.NamedInt("ApplicationID To Display", &CSelectGame::m_ApplicationIDToDisplay, 1, {}, "The game to show").Listed();
}

bool CSelectGame::Execute()
{
    // An ID with no record is not reported: the action succeeds all the same.
    CApiState::GetInstance().ShowGameInformation(m_ApplicationIDToDisplay);
    return true;
}

CClassDescriptor* CSelectGame::GetStaticDescriptor()
{
    return DescribeFormClass<CSelectGame, CFormAction>("CFormActionSelectCurrentGameOnGameInformationScreen");
}

static CClassRegistrar s_SelectGameRegistrar(CSelectGame::GetStaticDescriptor());
