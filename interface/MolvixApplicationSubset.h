#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/RecordArrayProperty.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// One filter of the catalogue: its label and the games it shows.
class CMolvixApplicationSubset : public CObject
{
    ZM_DECLARE_CLASS(CMolvixApplicationSubset);

public:
    CMolvixApplicationSubset();
    ~CMolvixApplicationSubset() override;

    CStr m_SubsetDisplayName;
    CRecordArray<uint32_t> m_ApplicationIDList;
};
