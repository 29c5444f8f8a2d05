#include "interface/FormActionProcessUpdateFile.h"

#include "forms/FormClass.h"
#include "interface/UpdatePackage.h"
#include "objects/classes/ClassRegistry.h"

using CProcessUpdate = CFormActionProcessUpdateFile;

CFormActionProcessUpdateFile::CFormActionProcessUpdateFile() { InitDeclaredProperties(); }

CFormActionProcessUpdateFile::~CFormActionProcessUpdateFile() { ReleaseDeclaredProperties(); }

void CFormActionProcessUpdateFile::DeclareProperties(CPropertyDeclarer<CFormActionProcessUpdateFile>& d)
{
    d.Object("No Update Required Action", &CProcessUpdate::m_pNoUpdateRequiredAction, nullptr, "Run when the package holds no update").Listed();
}

bool CFormActionProcessUpdateFile::Execute()
{
    const EUpdatePackageResult result = ProcessUpdatePackage();
    if (result == EUpdatePackageResult::NoUpdateRequired) {
        RunFormAction(m_pNoUpdateRequiredAction.Get());
        return true;
    }
    return result == EUpdatePackageResult::Staged;
}

CClassDescriptor* CFormActionProcessUpdateFile::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionProcessUpdateFile, CFormAction>("CFormActionProcessUpdateFile");
}

static CClassRegistrar s_Registrar(CFormActionProcessUpdateFile::GetStaticDescriptor());
