/*
 * Declares a catalogue filter as a label and an array of game ids, sets up and releases both
 * through the property system, and registers the class during static initialisation.
 */
#include "interface/MolvixApplicationSubset.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

using CSubset = CMolvixApplicationSubset;

CMolvixApplicationSubset::CMolvixApplicationSubset() { InitDeclaredProperties(); }

CMolvixApplicationSubset::~CMolvixApplicationSubset() { ReleaseDeclaredProperties(); }

void CMolvixApplicationSubset::DeclareProperties(CPropertyDeclarer<CMolvixApplicationSubset>& d)
{
    d.String     ("Subset Display Name", &CSubset::m_SubsetDisplayName, "",                               "Label of the filter").Listed();
    // The array holds ids only, not game records, so an id listed here is not checked against the
    // catalogue by this class.
    d.RecordArray("ApplicationID List",  &CSubset::m_ApplicationIDList, NamedIntElement("ApplicationID"), "Games of the filter").Listed().MemberName("m_ApplicationIDList");
}

CClassDescriptor* CMolvixApplicationSubset::GetStaticDescriptor()
{
    return DescribeClass<CMolvixApplicationSubset, CObject>("CMolvixApplicationSubset", 1.0f);
}

static CClassRegistrar s_Registrar(CMolvixApplicationSubset::GetStaticDescriptor());
