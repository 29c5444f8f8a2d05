#pragma once

#include "forms/FormAction.h"

#include <cstdint>

// Checks of an edit box before an order is sent, in this order: the minimum length,
// the maximum length, the legal characters (when set, the only ones allowed) and the
// required characters (each must occur). The first check that fails runs its action
// and fails; an illegal or missing character is also written over the first "%c" of
// its warning text. Characters compare exactly, on wide text as on narrow.
class CFormActionValidateFormEditControlGeneral : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionValidateFormEditControlGeneral);

public:
    CFormActionValidateFormEditControlGeneral();
    ~CFormActionValidateFormEditControlGeneral() override;
    bool Execute() override;

    CStr m_EditControlName;
    CStr m_LegalCharacters;
    CStr m_RequiredCharacters;
    uint32_t m_MinimumLength;
    uint32_t m_MaximumLength;
    CStr m_IllegalWarningControlName;
    CStr m_MissingWarningControlName;
    CFormActionPtr m_pEmptyAction;
    CFormActionPtr m_pTooShortAction;
    CFormActionPtr m_pTooLongAction;
    CFormActionPtr m_pIllegalCharacterAction;
    CFormActionPtr m_pMissingCharacterAction;
};

// Fails, running "No Selection Action", while the choice box shows its first entry
// (the prompt).
class CFormActionValidateFormChoiceBoxControlGeneral : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionValidateFormChoiceBoxControlGeneral);

public:
    CFormActionValidateFormChoiceBoxControlGeneral();
    ~CFormActionValidateFormChoiceBoxControlGeneral() override;
    bool Execute() override;

    CStr m_ChoiceBoxControlName;
    CFormActionPtr m_pNoSelectionAction;
};
