#pragma once

#include "forms/FormAction.h"

// Stages the update package that a menu downloaded into "Update/Update.zld"
// (UpdatePackage.h): true when the package was staged, and the interface then reports
// that a system update is required. A package that says that no update is needed
// runs the "No Update Required Action" (its result does not count) and succeeds; a
// package that fails any check stages nothing and fails.
class CFormActionProcessUpdateFile : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionProcessUpdateFile);

public:
    CFormActionProcessUpdateFile();
    ~CFormActionProcessUpdateFile() override;

    bool Execute() override;

    CFormActionPtr m_pNoUpdateRequiredAction;
};
