/*
 * Ties the fields of one record of link pieces and support contacts to named properties. The
 * constructor and destructor hand their work to InitDeclaredProperties and
 * ReleaseDeclaredProperties, so DeclareProperties is the one place here where a field is given a
 * name and a default. GetStaticDescriptor describes the class as a child of CObject, and the
 * static registrar passes that description on during start-up.
 */
#include "interface/MolvixManagerData.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

using CData = CMolvixManagerData;

// The class gives no member an initialiser, so a start value for the plain integer
// m_ManagerInformationVersion can come only from this call.
CMolvixManagerData::CMolvixManagerData() { InitDeclaredProperties(); }

CMolvixManagerData::~CMolvixManagerData() { ReleaseDeclaredProperties(); }

// A field added to the class needs its own line here, or it stays outside the declared properties.
// The quoted text is the property's name and is independent of the C++ member, so a member can be
// renamed freely while a changed quoted name is a different property.
void CMolvixManagerData::DeclareProperties(CPropertyDeclarer<CMolvixManagerData>& d)
{
    d.NamedInt("Manager Information Version",                          &CData::m_ManagerInformationVersion,                      0, {}, "Version of this record").Listed();
    d.String  ("URL Root",                                             &CData::m_UrlRoot,                                        "",    "First piece of every link").Listed();
    d.String  ("URL Purchase Addition",                                &CData::m_UrlPurchaseAddition,                            "",    "Purchase page").Listed();
    d.String  ("URL Redirect Addition",                                &CData::m_UrlRedirectAddition,                            "",    "Second piece of every redirect link").Listed();
    d.String  ("URL Redirect Pay Online Auto Addition",                &CData::m_UrlRedirectPayOnlineAutoAddition,               "",    "Online payment").Listed();
    d.String  ("URL Redirect Quick Pay Form Addition",                 &CData::m_UrlRedirectQuickPayFormAddition,                "",    "Quick payment form").Listed();
    d.String  ("URL Redirect Quick Pay Submit Addition",               &CData::m_UrlRedirectQuickPaySubmitAddition,              "",    "Quick payment submission").Listed();
    d.String  ("URL Redirect Update Client Addition",                  &CData::m_UrlRedirectUpdateClientAddition,                "",    "Client update").Listed();
    d.String  ("URL Redirect Download Application Addition",           &CData::m_UrlRedirectDownloadApplicationAddition,         "",    "A game's download").Listed();
    d.String  ("URL Redirect Download Featured Application Addition",  &CData::m_UrlRedirectDownloadFeaturedApplicationAddition, "",    "The featured game's download").Listed();
    d.String  ("URL Redirect Application Web Site Addition",           &CData::m_UrlRedirectApplicationWebSiteAddition,          "",    "A game's web page").Listed();
    d.String  ("URL Redirect Featured Application Web Site Addition",  &CData::m_UrlRedirectFeaturedApplicationWebSiteAddition,  "",    "The featured game's web page").Listed();
    d.String  ("URL Redirect Molvix Web Site Addition",                &CData::m_UrlRedirectMolvixWebSiteAddition,               "",    "The publisher's web site").Listed();
    d.String  ("Phone Sales Number",                                   &CData::m_PhoneSalesNumber,                               "",    "Orders by phone").Listed();
    d.String  ("Purchase Support Email Address",                       &CData::m_PurchaseSupportEmailAddress,                    "",    "Support by mail").Listed();
    d.String  ("Purchase Support Web Link",                            &CData::m_PurchaseSupportWebLink,                         "",    "Support on the web").Listed();
}

CClassDescriptor* CMolvixManagerData::GetStaticDescriptor()
{
    return DescribeClass<CMolvixManagerData, CObject>("CMolvixManagerData", 1.0f);
}

// Built during static initialisation, whose order between source files the language leaves open,
// so GetStaticDescriptor must not count on static objects of another file being ready.
static CClassRegistrar s_Registrar(CMolvixManagerData::GetStaticDescriptor());
