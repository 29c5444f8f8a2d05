/*
 * Combines form actions into sequences and branches, using the success value that each Execute
 * returns. Both classes here are actions themselves, so they can be nested in one another to any
 * shape the form data describes. Execute runs the children synchronously and passes one combined
 * result up to the caller. An absent child is handled here rather than through RunFormAction,
 * because it does not always count as failure.
 */
#include "forms/ControlFlowActions.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"

using CMultiple = CMultipleActionsFormAction;

CMultipleActionsFormAction::CMultipleActionsFormAction() { InitDeclaredProperties(); }

CMultipleActionsFormAction::~CMultipleActionsFormAction() { ReleaseDeclaredProperties(); }

void CMultipleActionsFormAction::DeclareProperties(CPropertyDeclarer<CMultipleActionsFormAction>& d)
{
    d.RecordArray("Action",                                  &CMultiple::m_pActions,      ObjectElement<CFormAction>("Action"), "The actions to run, in order").Listed();
    d.Byte       ("Exit As Soon As An Action Returns False", &CMultiple::m_ExitOnFailure, false,                                "Stop at the first action that fails").Listed();
}

bool CMultipleActionsFormAction::Execute()
{
    bool result = false;
    // A form replaced by one of these actions is deleted only after the tick, so the
    // list outlives the loop.
    for (uint32_t i = 0; i < m_pActions.GetCount(); ++i) {
        CFormAction* action = m_pActions[i].Get();
        // An empty slot is skipped and is neither success nor failure, so it does not trigger the
        // exit flag.
        if (!action)
            continue;
        const bool succeeded = action->Execute();
        // With the flag set, results true, false, true end at the second action and give false,
        // although the first succeeded. Without it all three run and the result is true.
        if (!succeeded && m_ExitOnFailure)
            return false;
        // The action has already run above, so the short-circuit here only merges results and
        // never skips an action.
        result = result || succeeded;
    }
    return result;
}

CIfFormAction::CIfFormAction() { InitDeclaredProperties(); }

CIfFormAction::~CIfFormAction() { ReleaseDeclaredProperties(); }

void CIfFormAction::DeclareProperties(CPropertyDeclarer<CIfFormAction>& d)
{
    d.Object("If",                              &CIfFormAction::m_pIf,             nullptr, "The condition, run first").Listed();
    d.Object("Then",                            &CIfFormAction::m_pThen,           nullptr, "Run when the condition succeeds").Listed();
    d.Object("Else",                            &CIfFormAction::m_pElse,           nullptr, "Run when the condition fails").Listed();
    d.Byte  ("Return failure if the If failes", &CIfFormAction::m_FailWhenIfFails, false,
             "Normally this action returns the result of the \"Else\" action when the \"If\" action fails.  Checking "
             "this box will make this action return false no matter what the result of the \"Else\" is when the "
             "\"If\" fails.   This option does not affect the result that is returns when the \"If\" succeeds").Listed();
}

bool CIfFormAction::Execute()
{
    // Without a condition neither branch runs.
    if (!m_pIf)
        return false;
    // A missing "Then" counts as success, so the condition's own success is passed on.
    if (m_pIf->Execute())
        return m_pThen ? m_pThen->Execute() : true;
    // "Else" runs even when m_FailWhenIfFails will discard its result, because its effects are
    // still wanted. A missing "Else" yields true: a failed condition with no "Else" gives true
    // with the flag clear and false with it set.
    const bool elseResult = m_pElse ? m_pElse->Execute() : true;
    return m_FailWhenIfFails ? false : elseResult;
}

CClassDescriptor* CMultipleActionsFormAction::GetStaticDescriptor()
{
    return DescribeFormClass<CMultipleActionsFormAction, CFormAction>(
        "CMultipleActionsFormAction", "Executes multiple form actions one after the other.");
}

CClassDescriptor* CIfFormAction::GetStaticDescriptor()
{
    return DescribeFormClass<CIfFormAction, CFormAction>(
        "CIfFormAction", "Executes actions conditionally based on the result of a 'try' action.");
}

static CClassRegistrar s_MultipleRegistrar(CMultipleActionsFormAction::GetStaticDescriptor());
static CClassRegistrar s_IfRegistrar(CIfFormAction::GetStaticDescriptor());
