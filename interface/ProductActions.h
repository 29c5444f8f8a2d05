#pragma once

#include "forms/FormAction.h"

#include <cstdint>

// The actions of the menu forms that reach into the library's own state and into the
// system: going back to the game, the mail-order form, the two product flags and
// minimising the game.

// Ends the menu session. Always true.
class CFormActionReturnToGame : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionReturnToGame);

public:
    CFormActionReturnToGame();
    ~CFormActionReturnToGame() override;
    bool Execute() override;
};

// Writes the mail-order form "Resources/Forms/Purchasing Form/Assets/MailOrderForm.txt",
// its tokens replaced, into a new file of the library's own temporary folder and opens
// it with the desktop's handler. False when the form is missing, the file cannot be
// written or the handler does not start; a file that was not opened is removed.
class CFormActionOpenPayByMailForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionOpenPayByMailForm);

public:
    CFormActionOpenPayByMailForm();
    ~CFormActionOpenPayByMailForm() override;
    bool Execute() override;

    static constexpr const char* kFormPath = "Resources/Forms/Purchasing Form/Assets/MailOrderForm.txt";
    // A form longer than this is not a mail-order form.
    static constexpr int32_t kMaxFormBytes = 1 << 20;
};

// Sets the AlwaysConnected flag and stores it in the registry ("AlwaysConnected"
// under the product key). True even when the registry could not take it.
class CFormActionSetAlwaysConnectedToInternetFlagState : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionSetAlwaysConnectedToInternetFlagState);

public:
    CFormActionSetAlwaysConnectedToInternetFlagState();
    ~CFormActionSetAlwaysConnectedToInternetFlagState() override;
    bool Execute() override;

    uint8_t m_NewState;
};

// The AlwaysConnected flag.
class CFormActionGetAlwaysConnectedToInternetFlagState : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionGetAlwaysConnectedToInternetFlagState);

public:
    CFormActionGetAlwaysConnectedToInternetFlagState();
    ~CFormActionGetAlwaysConnectedToInternetFlagState() override;
    bool Execute() override;
};

// Sets the LastWebAccessSuccess flag, for this run only. Always true.
class CFormActionSetLastWebAccessSuccessFlagState : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionSetLastWebAccessSuccessFlagState);

public:
    CFormActionSetLastWebAccessSuccessFlagState();
    ~CFormActionSetLastWebAccessSuccessFlagState() override;
    bool Execute() override;

    uint8_t m_NewState;
};

// The LastWebAccessSuccess flag.
class CFormActionGetLastWebAccessSuccessFlagState : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionGetLastWebAccessSuccessFlagState);

public:
    CFormActionGetLastWebAccessSuccessFlagState();
    ~CFormActionGetLastWebAccessSuccessFlagState() override;
    bool Execute() override;
};

// Brings the desktop to the front, which sends the full-screen game behind it. Always
// true.
class CFormActionMinimizeApplication : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionMinimizeApplication);

public:
    CFormActionMinimizeApplication();
    ~CFormActionMinimizeApplication() override;
    bool Execute() override;
};
