#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// The version of one data set (the product, the application or the channel), one per
// "version.txt" file.
class CAssetVersionInfo : public CObject
{
    ZM_DECLARE_CLASS(CAssetVersionInfo);

public:
    CAssetVersionInfo();
    ~CAssetVersionInfo() override;

    uint32_t m_VersionNumber;
    CStr m_InfoString;
};
