/*
 * Declares the properties of a catalogue list: an array of subset objects, a featured game id and
 * two arrays of plain ids. Construction and destruction go through these declarations, and a
 * static registrar registers the class.
 */
#include "interface/MolvixApplicationList.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

using CList = CMolvixApplicationList;

CMolvixApplicationList::CMolvixApplicationList() { InitDeclaredProperties(); }

CMolvixApplicationList::~CMolvixApplicationList() { ReleaseDeclaredProperties(); }

void CMolvixApplicationList::DeclareProperties(CPropertyDeclarer<CMolvixApplicationList>& d)
{
    // The elements are objects, unlike the id arrays below, so the element declaration names their
    // class as well as their label.
    d.RecordArray("Application Subset List",  &CList::m_List,                   ObjectElement<CMolvixApplicationSubset>("Application Subset"), "Filters of the catalogue").Listed().MemberName("m_List");
    d.NamedInt   ("Featured ApplicationID",   &CList::m_FeaturedApplicationID,  0, {},                                                         "Game of the front page").Listed();
    d.RecordArray("Top ApplicationID List",   &CList::m_TopApplicationIDList,   NamedIntElement("Top ApplicationID"),                          "Top games").Listed().MemberName("m_TopApplicationIDList");
    d.RecordArray("Other ApplicationID List", &CList::m_OtherApplicationIDList, NamedIntElement("Other ApplicationID"),                        "Other games").Listed().MemberName("m_OtherApplicationIDList");
}

CClassDescriptor* CMolvixApplicationList::GetStaticDescriptor()
{
    return DescribeClass<CMolvixApplicationList, CObject>("CMolvixApplicationList", 1.0f);
}

// Runs during static initialisation, so the descriptor is fetched through a function and not from
// another static object whose order might differ.
static CClassRegistrar s_Registrar(CMolvixApplicationList::GetStaticDescriptor());
