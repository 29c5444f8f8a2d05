/*
 * Declares an ordered array of CNameValuePair objects as the single property of the list and
 * registers the class.
 */
#include "interface/NameValuePairList.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

CNameValuePairList::CNameValuePairList() { InitDeclaredProperties(); }

CNameValuePairList::~CNameValuePairList() { ReleaseDeclaredProperties(); }

void CNameValuePairList::DeclareProperties(CPropertyDeclarer<CNameValuePairList>& d)
{
    // Elements are whole objects held through CObjectPtr, so each entry brings the properties that
    // CNameValuePair declares for itself.
    d.RecordArray("Name Value Pair List", &CNameValuePairList::m_List, ObjectElement<CNameValuePair>("Name Value Pair"),
                  "The values, first ones first").MemberName("m_List");
}

CClassDescriptor* CNameValuePairList::GetStaticDescriptor()
{
    return DescribeClass<CNameValuePairList, CObject>("CNameValuePairList", 0.0f);
}

static CClassRegistrar s_Registrar(CNameValuePairList::GetStaticDescriptor());
