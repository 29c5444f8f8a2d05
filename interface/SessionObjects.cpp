#include "interface/SessionObjects.h"

#include "interface/ApiState.h"
#include "forms/FormHostWindow.h"
#include "objects/classes/Object.h"
#include "runtime/strings/GrowArray.h"

namespace {

CGrowArray<CObject*>& SessionObjects()
{
    static CGrowArray<CObject*> s_Objects;
    return s_Objects;
}

} // namespace

void AppendSessionObject(CObject* object)
{
    if (object)
        SessionObjects().Add(object);
}

uint32_t GetSessionObjectCount() { return SessionObjects().GetCount(); }

void DeleteSessionObjects()
{
    CGrowArray<CObject*>& objects = SessionObjects();
    // An object's destructor may append again; take them one at a time.
    while (const uint32_t count = objects.GetCount()) {
        CObject* object = objects[count - 1];
        objects.RemoveAt(count - 1);
        delete object;
    }
}

void CApiState::EndMenuSession()
{
    // The pages leave (their exit actions run) and the host window goes at the end of
    // its next tick; the session's own objects are deleted when it has finished, since
    // the click that ends it may still be running one of them.
    m_SessionRunning = false;
    if (CFormHostWindow* host = CFormHostWindow::GetInstance()) {
        host->ClosePages();
        host->CloseLater();
    }
}
