/*
 * Describes a game's catalogue record to the property system. DeclareProperties ties each property
 * name to a member with its default, the constructor and destructor hand the set-up and release of
 * those members to the declared properties, and the registrar at the end registers the class
 * descriptor during static initialisation.
 */
#include "interface/MolvixApplicationInformation.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

using CInfo = CMolvixApplicationInformation;

// m_ApplicationID has no initialiser in the class, so it relies on this call and the default of 0
// declared below.
CMolvixApplicationInformation::CMolvixApplicationInformation() { InitDeclaredProperties(); }

CMolvixApplicationInformation::~CMolvixApplicationInformation() { ReleaseDeclaredProperties(); }

// The quoted names are separate from the member names, so renaming a member leaves its property
// name unchanged. A new member needs a row here to take part in the declared set-up and release.
void CMolvixApplicationInformation::DeclareProperties(CPropertyDeclarer<CMolvixApplicationInformation>& d)
{
    d.String  ("Game Display Name",              &CInfo::m_GameDisplayName,              "",     "Title of the game").Listed();
    d.NamedInt("ApplicationID",                  &CInfo::m_ApplicationID,                0, {},  "Identifier of the game").Listed();
    d.String  ("Application Description Short",  &CInfo::m_ApplicationDescriptionShort,  "",     "Two lines at most").Listed();
    d.String  ("Application Description Medium", &CInfo::m_ApplicationDescriptionMedium, "",     "A paragraph").Listed();
    d.String  ("Application Description Long",   &CInfo::m_ApplicationDescriptionLong,   "",     "The game page's text").Listed();
    d.String  ("Bitmap Name",                    &CInfo::m_BitmapName,                   "",     "Picture of the game").Listed();
    d.String  ("Developer Logo Bitmap Name",     &CInfo::m_DeveloperLogoBitmapName,      "",     "Picture of the developer").Listed();
    d.String  ("ESRB Bitmap Name",               &CInfo::m_EsrbBitmapName,               "",     "Picture of the rating").Listed();
    d.String  ("Developer Information",          &CInfo::m_DeveloperInformation,         "",     "About the developer").Listed();
    d.String  ("Machine Requirements",           &CInfo::m_MachineRequirements,          "",     "What the game needs").Listed();
    // Size and price are held as text, so nothing here parses them or checks their format.
    d.String  ("Download Size",                  &CInfo::m_DownloadSize,                 "",     "Free text").Listed();
    d.String  ("Price",                          &CInfo::m_Price,                        "",     "Free text").Listed();
}

CClassDescriptor* CMolvixApplicationInformation::GetStaticDescriptor()
{
    return DescribeClass<CMolvixApplicationInformation, CObject>("CMolvixApplicationInformation", 1.0f);
}

static CClassRegistrar s_Registrar(CMolvixApplicationInformation::GetStaticDescriptor());
