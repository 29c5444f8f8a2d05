#pragma once

#include "forms/FormAction.h"
#include "objects/properties/RecordArrayProperty.h"

#include <cstdint>

// Runs its actions in order; succeeds when at least one did. With the exit flag the
// first failure ends the list with failure. An empty list fails.
class CMultipleActionsFormAction : public CFormAction
{
    ZM_DECLARE_CLASS(CMultipleActionsFormAction);

public:
    CMultipleActionsFormAction();
    ~CMultipleActionsFormAction() override;

    bool Execute() override;

    CRecordArray<CFormActionPtr> m_pActions;
    uint8_t m_ExitOnFailure;
};

// Runs "If", then "Then" on success or "Else" on failure.
class CIfFormAction : public CFormAction
{
    ZM_DECLARE_CLASS(CIfFormAction);

public:
    CIfFormAction();
    ~CIfFormAction() override;

    bool Execute() override;

    CFormActionPtr m_pIf;
    CFormActionPtr m_pThen;
    CFormActionPtr m_pElse;
    uint8_t m_FailWhenIfFails;
};
