#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CStaticNameList;

// What the order server does with a posted form: the menu's next step.
enum ENavigationMode : int32_t
{
    kNavigationReturnToOrderForm = 0,
    kNavigationClosePurchaseWindow = 1,
    kNavigationAutoRepost = 2,
};

// The names of the navigation modes ("Return To Order Form", ...).
CStaticNameList& GetNavigationModeList();

// The order server's reply to a posted form, sent as property text: a message for
// the user and the navigation mode.
class CPurchaseRequestResponse : public CObject
{
    ZM_DECLARE_CLASS(CPurchaseRequestResponse);

public:
    CPurchaseRequestResponse();
    ~CPurchaseRequestResponse() override;

    // Reads a reply body (its bytes, without terminator) as text from outside: null
    // for a body that does not begin with the class name (compared with case), that
    // does not read, or that describes anything but one of these objects. The caller
    // owns the result.
    static CPurchaseRequestResponse* ReadReply(const void* body, uint32_t size);

    CStr m_NewWindowTitle;
    CStr m_MessageFromServer;
    int32_t m_NavigationMode;
    uint32_t m_WebFormPage;
};
