#pragma once

#include "forms/FormAction.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// The actions of one game of the catalogue, which a row of the game list and the
// buttons of the front page run: showing the game on "Game Info" and opening its
// download page. The actions made here are the session's (CApiState's session objects).

// Fills "Game Info" with the game of "ApplicationID To Display"
// (CApiState::ShowGameInformation, which this file defines). Always true.
class CFormActionSelectCurrentGameOnGameInformationScreen : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionSelectCurrentGameOnGameInformationScreen);

public:
    CFormActionSelectCurrentGameOnGameInformationScreen();
    ~CFormActionSelectCurrentGameOnGameInformationScreen() override;
    bool Execute() override;

    uint32_t m_ApplicationIDToDisplay;
};

// The action that fills "Game Info" with the game and switches to it.
CFormAction* MakeShowGameAction(uint32_t applicationId);
// The action that opens the game's download page.
CFormAction* MakeDownloadAction(uint32_t applicationId);
// The link of the manager record's pieces for the game: URL Root + URL Redirect
// Addition + the addition, tokens substituted, then every "<%ChosenApplicationID%>"
// replaced by the ID.
CStr BuildGameLink(const CStr& addition, uint32_t applicationId);
