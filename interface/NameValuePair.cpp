/*
 * Declares two texts, a name and its value, both empty by default, as the properties of one small
 * object, and registers the class, which CNameValuePairList uses as its element type.
 */
#include "interface/NameValuePair.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

CNameValuePair::CNameValuePair() { InitDeclaredProperties(); }

CNameValuePair::~CNameValuePair() { ReleaseDeclaredProperties(); }

void CNameValuePair::DeclareProperties(CPropertyDeclarer<CNameValuePair>& d)
{
    d.String("Name",  &CNameValuePair::m_Name,  "", "Name the game asks for");
    d.String("Value", &CNameValuePair::m_Value, "", "Text of the value");
}

CClassDescriptor* CNameValuePair::GetStaticDescriptor()
{
    return DescribeClass<CNameValuePair, CObject>("CNameValuePair", 0.0f);
}

static CClassRegistrar s_Registrar(CNameValuePair::GetStaticDescriptor());
