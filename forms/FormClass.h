#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/properties/PropertyDeclarer.h"

// The one declaration pattern of the form classes (forms, controls, actions): a
// descriptor of declared version 1.0 built on first request through DescribeClass,
// with the class's help text, and a registrar at the end of the class's .cpp:
//
//     CClassDescriptor* CIfFormAction::GetStaticDescriptor()
//     {
//         return DescribeFormClass<CIfFormAction, CFormAction>("CIfFormAction", "Executes actions ...");
//     }
//     static CClassRegistrar s_Registrar(CIfFormAction::GetStaticDescriptor());
template <typename T, typename Base, EClassKind Kind = EClassKind::Concrete>
CClassDescriptor* DescribeFormClass(const char* name, const char* help = nullptr)
{
    // No static of its own: a property table may ask for its own class's descriptor
    // while DescribeClass is still building it.
    CClassDescriptor* descriptor = DescribeClass<T, Base, Kind>(name, 1.0f);
    if (help && descriptor->GetHelpText().IsEmpty())
        descriptor->SetHelpText(help);
    return descriptor;
}
