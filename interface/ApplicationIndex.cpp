#include "interface/ApplicationIndex.h"

#include "interface/InterfaceLibraries.h"
#include "interface/MolvixApplicationInformation.h"

#include <algorithm>

CApplicationIndex& CApplicationIndex::GetInstance()
{
    static CApplicationIndex s_Index;
    return s_Index;
}

void CApplicationIndex::Refresh()
{
    CResourceLibrary<CMolvixApplicationInformation>& library = GetGameInformationLibrary();
    const uint32_t count = library.GetCount();
    if (m_Built && library.GetChangeCount() == m_ChangeCount)
        return;
    m_Entries.FreeStorage();
    m_Entries.SetCapacity(count);
    for (uint32_t p = 0; p < count; ++p)
        if (const CMolvixApplicationInformation* game = library.GetItem(int32_t(p)))
            m_Entries.Add(CEntry{game->m_ApplicationID, int32_t(p)});
    std::sort(m_Entries.begin(), m_Entries.end(), [](const CEntry& a, const CEntry& b) {
        return a.m_ApplicationId != b.m_ApplicationId ? a.m_ApplicationId < b.m_ApplicationId
                                                      : a.m_Position < b.m_Position;
    });
    // Loading the records changed nothing that the index rests on.
    m_ChangeCount = library.GetChangeCount();
    m_Built = true;
}

uint32_t CApplicationIndex::LowerBound(uint32_t applicationId) const
{
    const CEntry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), applicationId,
                                           [](const CEntry& entry, uint32_t id) { return entry.m_ApplicationId < id; });
    return uint32_t(found - m_Entries.begin());
}

CMolvixApplicationInformation* CApplicationIndex::FindFirst(uint32_t applicationId)
{
    Refresh();
    const uint32_t i = LowerBound(applicationId);
    if (i >= m_Entries.GetCount() || m_Entries[i].m_ApplicationId != applicationId)
        return nullptr;
    return GetGameInformationLibrary().GetItem(m_Entries[i].m_Position);
}

void CApplicationIndex::AppendPositionsOf(uint32_t applicationId, CGrowArray<int32_t>& positions) const
{
    for (uint32_t i = LowerBound(applicationId); i < m_Entries.GetCount() && m_Entries[i].m_ApplicationId == applicationId;
         ++i)
        positions.Add(m_Entries[i].m_Position);
}
