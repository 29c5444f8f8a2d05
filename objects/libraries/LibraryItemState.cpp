/*
 * Keeps the use record by increments, so the total, load and unload counts run on across reloads
 * while the uses since load restart at 0.
 */
#include "objects/libraries/LibraryItemState.h"

#include "platform/Clock.h"

void CLibraryItemState::Touch()
{
    m_LastUseTime = PlatformRecentTickCount();
    ++m_UsesSinceLoad;
    ++m_TotalUses;
}

void CLibraryItemState::ResetUseCount()
{
    m_UsesSinceLoad = 0;
    ++m_LoadCount;
}

void CLibraryItemState::ClearFlags()
{
    m_Marked = false;
    m_Prepared = false;
    m_Notified = false;
    ++m_UnloadCount;
}
