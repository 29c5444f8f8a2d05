/*
 * Ties one shared transfer service to the window that started a transfer on it. A derived window
 * records the service's answer with TakeTransfer, polls until the transfer ends, then asks for the
 * outcome. The ownership flag guards polling and cancelling, so a window without a transfer leaves
 * another's alone.
 */
#include "forms/WebTransferWindow.h"

#include "forms/FormHostWindow.h"
#include "forms/StaticControl.h"
#include "runtime/messages/Callback.h"
#include "runtime/web/WebTransfer.h"

namespace {

CWebTransfer* g_pServiceOverride = nullptr;

} // namespace

CWebTransferWindow::CWebTransferWindow(CJWindow* parent) : CJWindow(parent, "") {}

CWebTransferWindow::~CWebTransferWindow()
{
    CancelOwnTransfer();
    delete m_pSucceededCallback;
    delete m_pFailedCallback;
    delete m_pStatusCallback;
}

void CWebTransferWindow::Draw(CFrameInterface* frame) { CJWindow::Draw(frame); }

void CWebTransferWindow::Abandon()
{
    CancelOwnTransfer();
    m_Abandoned = true;
}

void CWebTransferWindow::UseService(CWebTransfer* service) { g_pServiceOverride = service; }

CWebTransfer& CWebTransferWindow::Service()
{
    // Resolved on every call, so switching services during a transfer sends its later polls and
    // cancel to the new one.
    return g_pServiceOverride ? *g_pServiceOverride : CWebTransfer::GetInstance();
}

void CWebTransferWindow::Replace(CCallback*& slot, CCallback* callback)
{
    // Setting the same callback again must not delete it, or the slot would dangle.
    if (slot == callback)
        return;
    delete slot;
    slot = callback;
}

void CWebTransferWindow::Run(CCallback* callback)
{
    if (callback && !m_Abandoned)
        callback->Invoke();
}

bool CWebTransferWindow::PollOwnTransfer()
{
    if (!m_OwnsTransfer)
        return true;
    if (!Service().Poll())
        return false;
    m_OwnsTransfer = false;
    return true;
}

// PollOwnTransfer has already cleared ownership by now, so the caller passes the start's answer.
bool CWebTransferWindow::OwnTransferSucceeded(bool taken) const { return taken && Service().Succeeded(); }

void CWebTransferWindow::CancelOwnTransfer()
{
    if (!m_OwnsTransfer)
        return;
    // Cleared first, so the destructor after Abandon cancels nothing twice.
    m_OwnsTransfer = false;
    // The service's cancel closes the transfer's handles: nothing is written into
    // this window's output afterwards.
    Service().Cancel();
}

void ShowTextInStaticControl(const CStr& controlName, const CStr& text)
{
    if (controlName.IsEmpty())
        return;
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (auto* control = host ? host->FindControlOfClass<CFormStaticControl>(controlName) : nullptr)
        control->SetText(text);
}
