#pragma once

#include "interface/MolvixApplicationSubset.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "objects/properties/RecordArrayProperty.h"

#include <cstdint>

// The catalogue's filters, its featured game and the games of its front page, one per
// "applicationlist.txt" file. The list owns its subsets.
class CMolvixApplicationList : public CObject
{
    ZM_DECLARE_CLASS(CMolvixApplicationList);

public:
    CMolvixApplicationList();
    ~CMolvixApplicationList() override;

    CRecordArray<CObjectPtr<CMolvixApplicationSubset>> m_List;
    uint32_t m_FeaturedApplicationID;
    CRecordArray<uint32_t> m_TopApplicationIDList;
    CRecordArray<uint32_t> m_OtherApplicationIDList;
};
