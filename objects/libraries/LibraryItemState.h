#pragma once

#include <cstdint>

// The use record of one library item: when it was last handed out, how often since
// it was loaded and in all, how often it was loaded and unloaded, and three flags
// that the libraries and their users set: marked (the item was modified and is saved
// at shut-down), prepared and notified. A new record is all zeros.
class CLibraryItemState
{
public:
    // The item is handed out: last-use time = the tick count of the latest clock
    // reading (the clock is not read for it), both use counts + 1.
    void Touch();
    // The item was loaded: uses since load = 0, load count + 1.
    void ResetUseCount();
    // The item was unloaded: the three flags off, unload count + 1.
    void ClearFlags();

    uint32_t m_LastUseTime = 0; // milliseconds, the platform tick count
    uint32_t m_UsesSinceLoad = 0;
    uint32_t m_TotalUses = 0;
    uint32_t m_LoadCount = 0;
    uint32_t m_UnloadCount = 0;
    bool m_Marked = false;
    bool m_Prepared = false;
    bool m_Notified = false;
};
