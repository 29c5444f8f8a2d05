#include "interface/ApiState.h"

#include "interface/InterfaceLibraries.h"
#include "interface/MolvixApplicationInformation.h"
#include "interface/MolvixApplicationList.h"

namespace {

CMolvixApplicationList* MainApplicationList()
{
    CResourceLibrary<CMolvixApplicationList>& library = GetApplicationListLibrary();
    return library.GetItem(library.FindOrDie("Main"));
}

uint32_t EntryModulo(const CRecordArray<uint32_t>& list, uint32_t index)
{
    const uint32_t count = list.GetCount();
    return count == 0 ? 0 : list[index % count];
}

} // namespace

CApiState& CApiState::GetInstance()
{
    static CApiState state;
    return state;
}

uint32_t CApiState::GetFeaturedApplicationID() const
{
    const CMolvixApplicationList* list = MainApplicationList();
    return list ? list->m_FeaturedApplicationID : 0;
}

uint32_t CApiState::GetTopApplicationID(uint32_t index) const
{
    const CMolvixApplicationList* list = MainApplicationList();
    return list ? EntryModulo(list->m_TopApplicationIDList, index) : 0;
}

uint32_t CApiState::GetOtherApplicationID(uint32_t index) const
{
    const CMolvixApplicationList* list = MainApplicationList();
    return list ? EntryModulo(list->m_OtherApplicationIDList, index) : 0;
}

CMolvixApplicationInformation* CApiState::FindApplicationInformation(uint32_t applicationId) const
{
    CResourceLibrary<CMolvixApplicationInformation>& library = GetGameInformationLibrary();
    const uint32_t count = library.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        CMolvixApplicationInformation* info = library.GetItem(int32_t(i));
        if (info && info->m_ApplicationID == applicationId)
            return info;
    }
    return nullptr;
}

bool ZM_IsASystemUpdateRequired() { return CApiState::GetInstance().m_SystemUpdateRequired; }
