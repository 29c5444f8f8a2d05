#pragma once

#include "forms/FormAction.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// The actions of the referral layout that fill its catalogue screens from the catalogue
// records: the front page and the filter of the game list (the game's own actions are
// in GameActions.h). Controls are found by name in the current form; a name the form
// lacks is skipped.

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
