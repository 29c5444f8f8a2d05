/*
 * Supplies the base behaviour of form actions and the plain function that lets a window callback
 * run one, turning the action's success into 1 or 0.
 */
#include "forms/FormAction.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"

CFormAction::CFormAction() { InitDeclaredProperties(); }

CFormAction::~CFormAction() { ReleaseDeclaredProperties(); }

void CFormAction::DeclareProperties(CPropertyDeclarer<CFormAction>&) {}

void CFormAction::ReplaceText(const CStr&, const CStr&) {}

int32_t ExecuteFormAction(intptr_t action)
{
    // The integer must hold a CFormAction pointer that is still alive.
    return RunFormAction(reinterpret_cast<CFormAction*>(action)) ? 1 : 0;
}

CClassDescriptor* CFormAction::GetStaticDescriptor()
{
    return DescribeFormClass<CFormAction, CObject, EClassKind::Abstract>("CFormAction");
}

static CClassRegistrar s_Registrar(CFormAction::GetStaticDescriptor());
