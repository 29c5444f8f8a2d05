/*
 * Holds the one state record of the library and carries a menu session from its running state to
 * its release. Session objects move from the running list to the ended list, and are deleted once
 * the host window is gone, because its pages may still use them. The host window pointer is
 * compared with the live instance before use, since the window can disappear on its own.
 */
#include "interface/ApiState.h"

#include "forms/FormHostWindow.h"
#include "graphics/frames/DirtyRectFrame.h"
#include "interface/ApplicationIndex.h"
#include "interface/InterfaceLibraries.h"
#include "interface/MolvixApplicationList.h"
#include "platform/Clock.h"
#include "platform/HeapTrim.h"
#include "runtime/files/ArchiveMountTable.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"

namespace {

// With three entries, index 7 gives entry 1 (7 % 3). The empty list is tested first because a
// modulo by zero is undefined.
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
    const CMolvixApplicationList* list = GetMainApplicationList();
    return list ? list->m_FeaturedApplicationID : 0;
}

uint32_t CApiState::GetTopApplicationID(uint32_t index) const
{
    const CMolvixApplicationList* list = GetMainApplicationList();
    return list ? EntryModulo(list->m_TopApplicationIDList, index) : 0;
}

uint32_t CApiState::GetOtherApplicationID(uint32_t index) const
{
    const CMolvixApplicationList* list = GetMainApplicationList();
    return list ? EntryModulo(list->m_OtherApplicationIDList, index) : 0;
}

CMolvixApplicationInformation* CApiState::FindApplicationInformation(uint32_t applicationId) const
{
    return CApplicationIndex::GetInstance().FindFirst(applicationId);
}

// The stamp takes the true reading even when the result is clamped: after a pause of 2.5 seconds
// the call returns 1.0 and the other 1.5 seconds are dropped, not carried into the next frame.
float CApiState::GetFrameTime()
{
    const double reading = double(PlatformClockNanoseconds());
    double seconds = (reading - m_LastFrameStamp) / double(PlatformClockFrequency());
    if (seconds < 0.0)
        seconds = 0.0;
    else if (seconds > 1.0)
        seconds = 1.0;
    m_LastFrameStamp = reading;
    return float(seconds);
}

void CApiState::AddSessionObject(CObject* object)
{
    if (object)
        m_SessionObjects.Add(object);
}

void CApiState::DeleteSessionObjects(CGrowArray<CObject*>& objects)
{
    // Read before the storage is freed. It also spares the heap trim on the many ticks that find
    // nothing to delete.
    const bool any = objects.GetCount() > 0;
    for (CObject* object : objects)
        delete object;
    objects.FreeStorage();
    // The session's windows and pictures have gone too: the room they leave inside the
    // heap goes back to the system rather than staying with the game.
    if (any)
        PlatformReturnFreeHeapPages();
}

void CApiState::EndMenuSession()
{
    // Buttons of the closing pages may still hold the session's actions and the next
    // tick still delivers input to them: the objects go once the window has closed.
    for (CObject* object : m_SessionObjects)
        m_EndedSessionObjects.Add(object);
    // Frees only the array of pointers; the objects now belong to the ended list.
    m_SessionObjects.FreeStorage();
    if (m_pHostWindow && CFormHostWindow::GetInstance() == m_pHostWindow) {
        m_pHostWindow->ClosePages();
        m_pHostWindow->CloseLater();
    }
    m_SessionRunning = false;
    CArchiveMountTable::GetInstance().HoldArchivesOpen(false);
}

void CApiState::TickRootWindow(float seconds)
{
    if (m_pRootWindow)
        m_pRootWindow->Tick(seconds);
    // Checked after the tick, because the tick may have closed the host window. Comparing the
    // pointers does not touch the window, which may already be destroyed.
    if (m_pHostWindow && CFormHostWindow::GetInstance() != m_pHostWindow)
        m_pHostWindow = nullptr;
    if (!m_pHostWindow)
        DeleteSessionObjects(m_EndedSessionObjects);
}

void CApiState::FinishEndedSession()
{
    if (m_pHostWindow && CFormHostWindow::GetInstance() == m_pHostWindow && !m_SessionRunning) {
        m_pHostWindow->ClosePages();
        m_pHostWindow->Close();
    }
    if (CFormHostWindow::GetInstance() != m_pHostWindow)
        m_pHostWindow = nullptr;
    if (!m_pHostWindow)
        DeleteSessionObjects(m_EndedSessionObjects);
}

void CApiState::ReleaseSession()
{
    if (m_SessionRunning)
        EndMenuSession();
    FinishEndedSession();
    // Runs whatever became of the host window, so no ended object outlives the release; a second
    // pass over an emptied list does nothing.
    DeleteSessionObjects(m_EndedSessionObjects);
    m_pHostWindow = nullptr;
    // Fonts, pointer shapes and window textures are items of the libraries: the next
    // first session looks them up again.
    CMouseState::GetInstance().SetCursorSequence(nullptr, true, false);
    for (int32_t id = 0; id < kCursorCount; ++id)
        SetCursorFrame(id, nullptr);
    ForgetWindowTextures();
    g_DefaultWindowFont = nullptr;
    delete m_pRootWindow;
    m_pRootWindow = nullptr;
    delete m_pScreenFrame;
    m_pScreenFrame = nullptr;
    m_BackgroundCopy.Reset();
    delete m_pPitchFrame;
    m_pPitchFrame = nullptr;
    m_UpdateRects.RemoveAll();
    m_pFirstFrameBuffer = nullptr;
    m_MenuWidth = 0;
    m_MenuHeight = 0;
}

bool ZM_IsASystemUpdateRequired() { return CApiState::GetInstance().m_SystemUpdateRequired; }
