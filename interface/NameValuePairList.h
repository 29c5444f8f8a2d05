#pragma once

#include "interface/NameValuePair.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "objects/properties/RecordArrayProperty.h"

// The configuration values of one "nameval.txt" file, in file order. The list owns
// its pairs.
class CNameValuePairList : public CObject
{
    ZM_DECLARE_CLASS(CNameValuePairList);

public:
    CNameValuePairList();
    ~CNameValuePairList() override;

    CRecordArray<CObjectPtr<CNameValuePair>> m_List;
};
