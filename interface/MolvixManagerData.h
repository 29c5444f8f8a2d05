#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// The pieces of the web links the menus build (root, redirect, then what is linked)
// and the support contacts, from the "managerinfo.txt" file "ZMManagerData". Each
// text may hold substitution tokens.
class CMolvixManagerData : public CObject
{
    ZM_DECLARE_CLASS(CMolvixManagerData);

public:
    CMolvixManagerData();
    ~CMolvixManagerData() override;

    uint32_t m_ManagerInformationVersion;
    CStr m_UrlRoot;
    CStr m_UrlPurchaseAddition;
    CStr m_UrlRedirectAddition;
    CStr m_UrlRedirectPayOnlineAutoAddition;
    CStr m_UrlRedirectQuickPayFormAddition;
    CStr m_UrlRedirectQuickPaySubmitAddition;
    CStr m_UrlRedirectUpdateClientAddition;
    CStr m_UrlRedirectDownloadApplicationAddition;
    CStr m_UrlRedirectDownloadFeaturedApplicationAddition;
    CStr m_UrlRedirectApplicationWebSiteAddition;
    CStr m_UrlRedirectFeaturedApplicationWebSiteAddition;
    CStr m_UrlRedirectMolvixWebSiteAddition;
    CStr m_PhoneSalesNumber;
    CStr m_PurchaseSupportEmailAddress;
    CStr m_PurchaseSupportWebLink;
};
