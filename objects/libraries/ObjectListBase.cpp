#include "objects/libraries/ObjectListBase.h"

#include "objects/classes/Object.h"
#include "objects/libraries/LibraryItemState.h"
#include "runtime/files/FileSystem.h"

void CObjectListBase::ClearPreparedFlags()
{
    // Walked through the states, which never rescan.
    for (int32_t i = 0; CLibraryItemState* state = GetItemState(i); ++i) {
        state->m_Prepared = false;
        state->m_Notified = false;
    }
}

bool CObjectListBase::IsItemPrepared(int32_t index)
{
    const CLibraryItemState* state = GetItemState(index);
    return state && state->m_Prepared;
}

bool CObjectListBase::IsItemMarked(int32_t index)
{
    const CLibraryItemState* state = GetItemState(index);
    return state && state->m_Marked;
}

void CObjectListBase::SetItemMarked(int32_t index, bool marked)
{
    if (CLibraryItemState* state = GetItemState(index))
        state->m_Marked = marked;
}

void CObjectListBase::UnloadAllItems()
{
    if (!IsUpToDate())
        return;
    const uint32_t count = GetCount();
    for (uint32_t i = 0; i < count; ++i)
        if (IsItemLoaded(int32_t(i)))
            UnloadItem(int32_t(i));
}

uint32_t CObjectListBase::SaveMarkedItems()
{
    if (!IsUpToDate())
        return 0;
    uint32_t saved = 0;
    const uint32_t count = GetCount();
    CStr fileName;
    for (uint32_t i = 0; i < count; ++i) {
        // Items that were only used (forms hold their run-time state) stay as their
        // files have them.
        const int32_t index = int32_t(i);
        const CObject* object = GetLoadedItem(index);
        if (!object || !IsItemMarked(index))
            continue;
        // An item without a file of its own (a frame without its property file) is
        // not given one here.
        if (!GetItemFileName(index, fileName) || !CFileSystem::FileExists(fileName.GetText(), 0))
            continue;
        if (object->SaveToFile(fileName.GetText(), 0))
            ++saved;
    }
    return saved;
}
