#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/strings/Str.h"

// One configuration value: a name and its text.
class CNameValuePair : public CObject
{
    ZM_DECLARE_CLASS(CNameValuePair);

public:
    CNameValuePair();
    ~CNameValuePair() override;

    CStr m_Name;
    CStr m_Value;
};
