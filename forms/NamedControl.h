#pragma once

#include "forms/FormHostWindow.h"
#include "runtime/strings/Str.h"

// The control of that name and class (or one derived from it) in the current form of
// the form host; null without a host, for an empty or unknown name and for a control
// of another class, so data can never make an action use one control as another.
template <typename T>
T* FindFormControlOfClass(const CStr& name)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    return host && name.IsNotEmpty() ? host->FindControlOfClass<T>(name) : nullptr;
}
