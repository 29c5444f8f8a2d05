/*
 * Stores a referenced object in a slot if its class fits, and provides a shared receiver that
 * refuses every object. The refusal rests on a placeholder class that has a descriptor but no
 * instances, so the kind test in Receive fails.
 */
#include "objects/classes/ReferenceReceiver.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

void CReferenceReceiver::Receive(CObject* object)
{
    // A null or unfitting object overwrites the slot with null, so an earlier reference does not
    // survive.
    CObject* accepted = object && object->IsKindOf(m_pRequiredClass) ? object : nullptr;
    if (m_pSlot)
        *m_pSlot = accepted;
}

CReferenceReceiver& CReferenceReceiver::GetDefault()
{
    // The slot is static because the receiver keeps its address for as long as it exists.
    static CObject* s_pNothing = nullptr;
    static CReferenceReceiver s_Default(&s_pNothing, CClassThatCanNotBeConstructedOrDerivedFrom::GetStaticDescriptor());
    return s_Default;
}

CClassThatCanNotBeConstructedOrDerivedFrom::CClassThatCanNotBeConstructedOrDerivedFrom() { InitDeclaredProperties(); }

CClassThatCanNotBeConstructedOrDerivedFrom::~CClassThatCanNotBeConstructedOrDerivedFrom()
{
    ReleaseDeclaredProperties();
}

void CClassThatCanNotBeConstructedOrDerivedFrom::DeclareProperties(
    CPropertyDeclarer<CClassThatCanNotBeConstructedOrDerivedFrom>&)
{
}

CClassDescriptor* CClassThatCanNotBeConstructedOrDerivedFrom::GetStaticDescriptor()
{
    return DescribeClass<CClassThatCanNotBeConstructedOrDerivedFrom, CObject, EClassKind::Abstract>(
        "CClassThatCanNotBeConstructedOrDerivedFrom", 0.0f);
}

static CClassRegistrar s_Registrar(CClassThatCanNotBeConstructedOrDerivedFrom::GetStaticDescriptor());
