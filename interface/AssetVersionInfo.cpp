/*
 * Describes a version number and a free text as named properties of an object class, and registers
 * that class during static initialisation. The constructor sets the declared properties up and the
 * destructor releases them, so a new field also needs its declaration.
 */
#include "interface/AssetVersionInfo.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

CAssetVersionInfo::CAssetVersionInfo() { InitDeclaredProperties(); }

CAssetVersionInfo::~CAssetVersionInfo() { ReleaseDeclaredProperties(); }

void CAssetVersionInfo::DeclareProperties(CPropertyDeclarer<CAssetVersionInfo>& d)
{
    d.NamedInt("Version Number", &CAssetVersionInfo::m_VersionNumber, 0, {}, "Version of the data set").Listed();
    d.String  ("Info String",    &CAssetVersionInfo::m_InfoString,    "",     "Free text").Listed();
}

CClassDescriptor* CAssetVersionInfo::GetStaticDescriptor()
{
    return DescribeClass<CAssetVersionInfo, CObject>("CAssetVersionInfo", 0.0f);
}

static CClassRegistrar s_Registrar(CAssetVersionInfo::GetStaticDescriptor());
