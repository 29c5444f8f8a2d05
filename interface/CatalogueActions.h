#pragma once

#include "forms/FormAction.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFormAction;

// The actions of the referral layout that fill its catalogue screens from the catalogue
// records: the front page, the chosen game's page "Game Info" and the filter of the
// game list. Controls are found by name in the current form; a name the form lacks is
// skipped.

// Binds the front page: the featured game, five other games as pictures and ten top
// games as numbered text buttons. Always true.
class CFormActionDoFrontPageCustomization : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionDoFrontPageCustomization);

public:
    CFormActionDoFrontPageCustomization();
    ~CFormActionDoFrontPageCustomization() override;
    bool Execute() override;
};

// Fills "Game Info" with the game of "ApplicationID To Display". Always true.
class CFormActionSelectCurrentGameOnGameInformationScreen : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionSelectCurrentGameOnGameInformationScreen);

public:
    CFormActionSelectCurrentGameOnGameInformationScreen();
    ~CFormActionSelectCurrentGameOnGameInformationScreen() override;
    bool Execute() override;

    uint32_t m_ApplicationIDToDisplay;
};

// Selects the filter "Filter Index To Select" and shows its games. Always true.
class CFormActionSelectCurrentFilterOnGameListScreen : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionSelectCurrentFilterOnGameListScreen);

public:
    CFormActionSelectCurrentFilterOnGameListScreen();
    ~CFormActionSelectCurrentFilterOnGameListScreen() override;
    bool Execute() override;

    uint32_t m_FilterIndexToSelect;
};

// The image-button control of that name shows the game's picture ("<ID>L" of the
// Frames library, "!None" when the library lacks it) and shows the game when clicked.
void BindGameImageButton(const CStr& controlName, uint32_t applicationId);
// The button control of that name shows the game when clicked and, with a text, shows
// the text.
void BindGameButton(const CStr& controlName, uint32_t applicationId, const CStr* text = nullptr);

// The session-owned action that fills "Game Info" with the game and switches to it.
CFormAction* MakeShowGameAction(uint32_t applicationId);
// The session-owned action that opens the game's download page.
CFormAction* MakeDownloadAction(uint32_t applicationId);
// The link of the manager record's pieces for the game: URL Root + URL Redirect
// Addition + the addition, tokens substituted, then every "<%ChosenApplicationID%>"
// replaced by the ID.
CStr BuildGameLink(const CStr& addition, uint32_t applicationId);
