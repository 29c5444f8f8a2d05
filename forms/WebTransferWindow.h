#pragma once

#include "forms/FormControl.h"
#include "windows/JWindow.h"

#include <cstdint>

class CCallback;
class CStr;
class CWebTransfer;

// The invisible window of a web control: it exists to be ticked while its page is
// shown, polls the web transfer service from its tick and reports through owned
// callbacks. The service runs one transfer at a time for every window; a window
// touches the service's state only for the transfer it started itself, and ends that
// transfer (no further write into its output, no further callback) when it is
// abandoned: its page was left or it is destroyed.
class CWebTransferWindow : public CJWindow
{
public:
    explicit CWebTransferWindow(CJWindow* parent);
    ~CWebTransferWindow() override;

    // Each setter deletes the callback it replaces.
    void SetSucceededCallback(CCallback* callback) { Replace(m_pSucceededCallback, callback); }
    void SetFailedCallback(CCallback* callback) { Replace(m_pFailedCallback, callback); }
    void SetStatusCallback(CCallback* callback) { Replace(m_pStatusCallback, callback); }

    // Plain drawing: the window has no children and no size of its own.
    void Draw(CFrameInterface* frame) override;

    // Ends the window's own transfer and stops every callback; the window then only
    // waits to be closed.
    virtual void Abandon();
    bool IsAbandoned() const { return m_Abandoned; }
    // True while the transfer this window started has not been seen to end.
    bool OwnsTransfer() const { return m_OwnsTransfer; }

    // The service every web window uses; null goes back to the process's service.
    // Tests put a scripted service here.
    static void UseService(CWebTransfer* service);
    static CWebTransfer& Service();

protected:
    static void Replace(CCallback*& slot, CCallback* callback);
    // Runs the callback when there is one and the window is not abandoned.
    void Run(CCallback* callback);
    // Remembers whether the service took the transfer this window asked for.
    void TakeTransfer(bool started) { m_OwnsTransfer = started; }
    // The service polled for this window's transfer: true when it is over (or was
    // never taken), false while it runs.
    bool PollOwnTransfer();
    // The service's outcome of this window's transfer once it is over; false for a
    // transfer the service never took.
    bool OwnTransferSucceeded(bool taken) const;
    void CancelOwnTransfer();

    CCallback* m_pSucceededCallback = nullptr;
    CCallback* m_pFailedCallback = nullptr;
    CCallback* m_pStatusCallback = nullptr;

private:
    bool m_OwnsTransfer = false;
    bool m_Abandoned = false;
};

// The control's way to let its web window go: the window is abandoned (its transfer
// ends now), then closes at the end of its next tick.
template <typename W>
void AbandonWebWindow(W*& window)
{
    if (window)
        window->Abandon();
    DestroyControlWindowDefault(window);
}

// Shows the text in the current form's static control of that name; nothing for an
// empty name, no such control or one of another class.
void ShowTextInStaticControl(const CStr& controlName, const CStr& text);
