/*
 * Posts the host window's form string to a server and acts on the parsed reply. The start action
 * reaches the control's StartPost, which gives the window everything to send; the window lends a
 * capped buffer to the transfer service, polls from Tick and passes a complete reply to
 * HandleReply. That ends in success, rejection or failure, or starts a countdown after which Tick
 * goes back through the control's Repost to StartPost. m_pReply marks a running countdown,
 * m_pReplyBuffer a post whose result is still to be handled, and m_Done that nothing is left to
 * follow.
 */
#include "forms/WebPostControl.h"

#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "forms/PurchaseRequestResponse.h"
#include "forms/StaticControl.h"
#include "objects/classes/ClassRegistry.h"
#include "platform/MessageBox.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/messages/Callback.h"
#include "runtime/web/WebTransfer.h"

#include <memory>

namespace {

// The reply buffer: a memory stream that refuses bytes beyond the cap, which fails
// the transfer.
class CCappedMemoryFile : public CMemoryFile
{
public:
    explicit CCappedMemoryFile(int32_t cap) : m_Cap(cap) {}

    int32_t Write(const void* data, int32_t count) override
    {
        // Subtracting from the cap keeps a huge count from overflowing a sum. A block that does
        // not fit is refused whole: with a cap of 100 and the position at 90, 10 bytes pass and 11
        // do not.
        if (count < 0 || count > m_Cap - Tell())
            return 0;
        return CMemoryFile::Write(data, count);
    }

private:
    int32_t m_Cap;
};

} // namespace

using CPost = CFormWebPostFormControl;

CFormWebPostFormControl::CFormWebPostFormControl() { InitDeclaredProperties(); }

CFormWebPostFormControl::~CFormWebPostFormControl() { ReleaseDeclaredProperties(); }

void CFormWebPostFormControl::DeclareProperties(CPropertyDeclarer<CFormWebPostFormControl>& d)
{
    d.String  ("Server Name",                                 &CPost::m_ServerName,               "",                       "Host the form is posted to; takes tokens").Listed();
    d.NamedInt("Port Number",                                 &CPost::m_PortNumber,               kDefaultPort, {0, 65535}, "The port on the server that the form is sent to.").Listed().NamedValue(kDefaultPort, "Default Port");
    d.Byte    ("Send Securely",                               &CPost::m_SendSecurely,             true,                     "This is used primarily to select the \"Default Port\".").Listed();
    d.String  ("Submit To Path",                              &CPost::m_SubmitToPath,             "",                       "Request path on the server; takes tokens").Listed();
    d.String  ("Name Of Status Form Static Control",          &CPost::m_StatusControlName,        "",                       "Static control that shows the status line").Listed();
    d.String  ("Name Of Repost Message Form Static Control",  &CPost::m_RepostMessageControlName, "",                       "Static control that shows the message of a repost answer").Listed();
    d.Object  ("Succeeded Action",                            &CPost::m_pSucceededAction,         nullptr,                  "Run when the server accepts the order").Listed();
    d.Object  ("Server Rejected Action",                      &CPost::m_pServerRejectedAction,    nullptr,                  "Run when the server sends the buyer back to the order form").Listed();
    d.Object  ("Form Post Failed Action",                     &CPost::m_pPostFailedAction,        nullptr,                  "Run when the post or its reply fails").Listed();
    d.String  ("Name Of Reject Error Display Static Control", &CPost::m_RejectDisplayControlName, "",                       "Static control that shows the server's message of a rejection").Listed();
}

CJWindow* CFormWebPostFormControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    auto* window = new CWebPostStatusWindow(themeParent);
    // Repost, rejection, status and repost message go to the control, which has work of its own to
    // do for them; success and failure go straight to an action, if there is one.
    window->SetRepostCallback(new CMemberCallback<CPost>(this, &CPost::Repost));
    if (m_pSucceededAction)
        window->SetSucceededCallback(new CFunctionCallback(ExecuteFormAction, intptr_t(m_pSucceededAction.Get())));
    window->SetRejectedCallback(new CMemberCallback<CPost>(this, &CPost::OnServerRejected));
    if (m_pPostFailedAction)
        window->SetFailedCallback(new CFunctionCallback(ExecuteFormAction, intptr_t(m_pPostFailedAction.Get())));
    window->SetStatusCallback(new CMemberCallback<CPost>(this, &CPost::OnStatusChanged));
    window->SetRepostMessageCallback(new CMemberCallback<CPost>(this, &CPost::OnRepostMessage));
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, 0, 0, kPlacePixels);
    m_pWindow = window;
    return window;
}

void CFormWebPostFormControl::DestroyControlWindow() { AbandonWebWindow(m_pWindow); }

void CFormWebPostFormControl::ReplaceText(const CStr& name, const CStr& value)
{
    ReplaceTokenInText(m_ServerName, name, value);
    ReplaceTokenInText(m_SubmitToPath, name, value);
    CFormControl::ReplaceText(name, value);
}

bool CFormWebPostFormControl::StartPost()
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (!m_pWindow || !host)
        return false;
    // Warned about once per control, since automatic reposts come through here again.
    if (!m_SendSecurely && !m_WarnedInsecure) {
        m_WarnedInsecure = true;
        CStr warning;
        warning.Format("CFormWebPostFormControl \"%s\": \"Send Securely\" is 0, so the order form goes to \"%s\" "
                       "without encryption.",
                       m_ControlName.ToNarrowText().GetText(), m_ServerName.ToNarrowText().GetText());
        PlatformDebugOutput(warning.GetText());
    }
    // The form string is read from the host on each call, so a repost sends what the host holds at
    // that time, not a copy of the first body.
    return m_pWindow->Start(m_ServerName, m_PortNumber, m_SendSecurely != 0, m_SubmitToPath, host->GetFormString());
}

int32_t CFormWebPostFormControl::Repost() { return StartPost() ? 1 : 0; }

int32_t CFormWebPostFormControl::OnStatusChanged()
{
    if (m_pWindow)
        ShowTextInStaticControl(m_StatusControlName, m_pWindow->GetStatusText());
    return 0;
}

int32_t CFormWebPostFormControl::OnRepostMessage()
{
    if (m_pWindow)
        ShowTextInStaticControl(m_RepostMessageControlName, m_pWindow->GetRepostMessage());
    return 0;
}

int32_t CFormWebPostFormControl::OnServerRejected()
{
    if (!m_pWindow)
        return 0;
    const CStr message = m_pWindow->GetRejectMessage();
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    CFormStaticControl* display = host && !m_RejectDisplayControlName.IsEmpty()
                                      ? host->FindControlOfClass<CFormStaticControl>(m_RejectDisplayControlName)
                                      : nullptr;
    if (display) {
        // An empty message puts the default text back, so the message of an earlier rejection does
        // not stay on show. The rejected action below runs with or without a display control.
        if (message.IsEmpty())
            display->RestoreDefaultText();
        else
            display->SetText(message);
    }
    RunFormAction(m_pServerRejectedAction.Get());
    return 0;
}

CWebPostStatusWindow::CWebPostStatusWindow(CJWindow* parent) : CWebTransferWindow(parent) {}

CWebPostStatusWindow::~CWebPostStatusWindow()
{
    // The transfer ends before its reply buffer goes.
    CancelOwnTransfer();
    ReleaseBuffers();
    delete m_pRejectedCallback;
    delete m_pRepostMessageCallback;
    delete m_pRepostCallback;
}

bool CWebPostStatusWindow::Start(const CStr& server, uint32_t port, bool secure, const CStr& path,
                                 const CStr& body)
{
    if (OwnsTransfer() || IsAbandoned())
        return false;
    // A post started by anything but the repost countdown begins a new series and
    // ends a countdown that runs.
    if (!m_Reposting) {
        m_RepostCount = 0;
        delete m_pReply;
        m_pReply = nullptr;
        m_Countdown = -1.0f;
    }
    // A buffer can still be here when the last post was refused and no Tick has handled that yet.
    // No transfer of this window is writing to it now.
    delete m_pReplyBuffer;
    m_pReplyBuffer = new CFileBuf;
    m_pReplyBuffer->Attach(new CCappedMemoryFile(kMaxReplyBytes), FILE_WRITE);
    // Cleared before the service answers: a refused post returns false here, yet the next Tick
    // still has to reach Fail, which runs the failed callback.
    m_Done = false;
    // 0xFFFFFFFF is -1 to the service: the scheme's default port.
    const bool started = Service().StartPost(server, int32_t(port), secure, path, body, *m_pReplyBuffer, nullptr);
    m_Refused = !started;
    TakeTransfer(started);
    return started;
}

void CWebPostStatusWindow::Tick(float seconds)
{
    if (!m_Done && !IsAbandoned()) {
        if (!PollOwnTransfer()) {
            Service().GetStatusText(m_StatusText);
            Run(m_pStatusCallback);
        } else if (m_pReply) {
            // The countdown fires in the tick that would use it up: with 3 seconds left and ticks
            // of 1 second, two ticks subtract and the third reposts.
            if (seconds >= m_Countdown) {
                m_Countdown = -1.0f;
                // The reply has to go before the repost starts; left in place, it would make Tick
                // treat the end of the new post as another countdown instead of reading the new
                // reply.
                delete m_pReply;
                m_pReply = nullptr;
                ++m_RepostCount;
                // Start is reached inside this callback, through Repost and StartPost, and sees by
                // this flag that the series goes on, so m_RepostCount keeps its value.
                m_Reposting = true;
                Run(m_pRepostCallback);
                // A refused Start leaves m_Refused and the buffer set and fails on the next tick.
                // The test below catches a Repost that returned before reaching Start, as without
                // a host window.
                m_Reposting = false;
                // A repost that could not start leaves nothing to wait for.
                if (!OwnsTransfer() && !m_Refused && !m_pReplyBuffer)
                    Fail();
            } else {
                m_Countdown -= seconds;
            }
        } else {
            // The buffer goes before any callback runs: a callback may start a new post.
            std::unique_ptr<CFileBuf> buffer(m_pReplyBuffer);
            m_pReplyBuffer = nullptr;
            if (buffer && OwnTransferSucceeded(!m_Refused))
                HandleReply(*buffer);
            else
                Fail();
        }
    }
    CJWindow::Tick(seconds);
}

void CWebPostStatusWindow::HandleReply(CFileBuf& buffer)
{
    const int32_t size = buffer.GetSize();
    // The reply is read from its beginning, hence the Seek. An empty reply or a failed Seek
    // reaches ReadReply as null with length 0, and a null result counts as a failed post.
    const void* block = size > 0 && buffer.Seek(0) ? buffer.TakeDirect(size) : nullptr;
    CPurchaseRequestResponse* reply = CPurchaseRequestResponse::ReadReply(block, block ? uint32_t(size) : 0);
    if (!reply) {
        Fail();
        return;
    }
    if (reply->m_NavigationMode == kNavigationAutoRepost) {
        // m_RepostCount holds the reposts already made in this series: with a limit of 3, say,
        // three are sent, and a fourth request fails and is noted as 4 times in a row.
        if (m_RepostCount >= kMaxAutoReposts) {
            delete reply;
            CStr note;
            note.Format("CWebPostStatusWindow: the server asked for a repost %u times in a row; the post fails.",
                        unsigned(m_RepostCount + 1));
            PlatformDebugOutput(note.GetText());
            Fail();
            return;
        }
        // m_Done stays false, which lets Tick run the countdown. The message is copied before the
        // callback and reply is not touched after it, as a new post started there would delete it.
        m_pReply = reply;
        m_Countdown = kRepostDelaySeconds;
        m_RepostMessage = reply->m_MessageFromServer;
        Run(m_pRepostMessageCallback);
        return;
    }
    // Set before the callbacks, as in Fail, so that a post started by one of them keeps the false
    // that Start writes.
    m_Done = true;
    if (reply->m_NavigationMode == kNavigationClosePurchaseWindow) {
        delete reply;
        Run(m_pSucceededCallback);
        return;
    }
    // Any mode other than the two tested above counts as a rejection.
    m_RejectMessage = reply->m_MessageFromServer;
    delete reply;
    Run(m_pRejectedCallback);
}

void CWebPostStatusWindow::Fail()
{
    m_Done = true;
    m_Refused = false;
    Run(m_pFailedCallback);
}

// The transfer must have ended before this, because the service writes into the buffer. The
// pointers are nulled since the destructor comes here again after Abandon; -1 stands for no
// countdown.
void CWebPostStatusWindow::ReleaseBuffers()
{
    delete m_pReplyBuffer;
    m_pReplyBuffer = nullptr;
    delete m_pReply;
    m_pReply = nullptr;
    m_Countdown = -1.0f;
}

void CWebPostStatusWindow::Abandon()
{
    CWebTransferWindow::Abandon();
    ReleaseBuffers();
    m_Done = true;
}

CFormActionInitiateWebPostForm::CFormActionInitiateWebPostForm() { InitDeclaredProperties(); }

CFormActionInitiateWebPostForm::~CFormActionInitiateWebPostForm() { ReleaseDeclaredProperties(); }

void CFormActionInitiateWebPostForm::DeclareProperties(CPropertyDeclarer<CFormActionInitiateWebPostForm>& d)
{
    d.String("Name Of Form Web Post Form Control", &CFormActionInitiateWebPostForm::m_ControlName, "", "The post control to start").Listed();
}

bool CFormActionInitiateWebPostForm::Execute()
{
    if (m_ControlName.IsEmpty())
        return false;
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    auto* control = host ? host->FindControlOfClass<CFormWebPostFormControl>(m_ControlName) : nullptr;
    if (!control)
        return false;
    // The result is dropped: once the control is found the action succeeds, and a post that the
    // service refuses reports later through the failed action.
    control->StartPost();
    return true;
}

CClassDescriptor* CFormWebPostFormControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormWebPostFormControl, CFormControl>("CFormWebPostFormControl");
}

CClassDescriptor* CFormActionInitiateWebPostForm::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionInitiateWebPostForm, CFormAction>("CFormActionInitiateWebPostForm");
}

static CClassRegistrar s_PostRegistrar(CFormWebPostFormControl::GetStaticDescriptor());
static CClassRegistrar s_InitiatePostRegistrar(CFormActionInitiateWebPostForm::GetStaticDescriptor());
