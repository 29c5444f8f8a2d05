#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// A small persistent object that does one thing when executed and reports success.
// Pages, buttons, web controls and other actions hold their actions as owned object
// pointers; a null pointer is no action.
class CFormAction : public CObject
{
    ZM_DECLARE_CLASS(CFormAction);

public:
    CFormAction();
    ~CFormAction() override;

    // Replaces a substitution token in the action's own texts; most actions have none.
    virtual void ReplaceText(const CStr& name, const CStr& value);
    virtual bool Execute() = 0;
};

using CFormActionPtr = CObjectPtr<CFormAction>;

// The function of the callbacks through which windows run actions; the user value is
// the action. A null action does nothing and answers 0.
int32_t ExecuteFormAction(intptr_t action);

// Runs an action that may be null: false without one.
inline bool RunFormAction(CFormAction* action) { return action && action->Execute(); }
