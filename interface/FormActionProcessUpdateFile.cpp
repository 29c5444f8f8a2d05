#include "interface/FormActionProcessUpdateFile.h"

#include "forms/FormClass.h"
#include "interface/UpdatePackage.h"
#include "interface/UpdateStaging.h"
#include "objects/classes/ClassRegistry.h"
#include "runtime/files/FileSystem.h"

namespace {

constexpr char kPackageName[] = "Update/Update.zld";

// The web download control writes its file below the data root, while the package
// is staged from the library's folder: a package downloaded there is taken into the
// library's "Update/" first, replacing an older one. When it cannot be taken, no
// package is left in either place, so the staging fails as for a package that does
// not read.
void TakeDownloadedPackage()
{
    const CStr& root = CFileSystem::GetDataRoot();
    if (root.IsEmpty() || root == "." || root == "./")
        return;
    const CStr downloaded = CFileSystem::GetDiskPath(kPackageName, 0);
    if (!CFileSystem::FileExists(downloaded.GetText(), FILE_ABSOLUTE))
        return;
    if (CopyCheckedFile(downloaded.GetText(), kPackageName, nullptr) != ECopyResult::Copied)
        CFileSystem::RemoveFile(kPackageName, FILE_ABSOLUTE);
    CFileSystem::RemoveFile(downloaded.GetText(), FILE_ABSOLUTE);
}

} // namespace

using CProcessUpdate = CFormActionProcessUpdateFile;

CFormActionProcessUpdateFile::CFormActionProcessUpdateFile() { InitDeclaredProperties(); }

CFormActionProcessUpdateFile::~CFormActionProcessUpdateFile() { ReleaseDeclaredProperties(); }

void CFormActionProcessUpdateFile::DeclareProperties(CPropertyDeclarer<CFormActionProcessUpdateFile>& d)
{
    d.Object("No Update Required Action", &CProcessUpdate::m_pNoUpdateRequiredAction, nullptr, "Run when the package holds no update").Listed();
}

bool CFormActionProcessUpdateFile::Execute()
{
    TakeDownloadedPackage();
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
