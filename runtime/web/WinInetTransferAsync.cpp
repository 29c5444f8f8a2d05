#include "runtime/web/WinInetTransfer.h"

#include "platform/Clock.h"
#include "runtime/files/FileBuf.h"
#include "runtime/os/DesktopShell.h"
#include "runtime/os/DllVersion.h"
#include "runtime/os/LocalisableString.h"
#include "runtime/web/WebStatusQueue.h"
#include "runtime/web/WinInetRequestParts.h"

#include <cstdlib>
#include <new>

using namespace InternetApi;

namespace {

// Status texts of the asynchronous transfer, by status code.
const CLocalisableString g_ResolvingName("Resolving name %s", nullptr);
const CLocalisableString g_ResolvedName("Resolved name %s", nullptr);
const CLocalisableString g_ConnectingToServer("Connecting to Server %s", nullptr);
const CLocalisableString g_ConnectedToServer("Connected to Server %s", nullptr);
const CLocalisableString g_SendingRequest("Sending Request", nullptr);
const CLocalisableString g_RequestSent("Request Sent", nullptr);
const CLocalisableString g_ReceivingResponse("Receiving Response", nullptr);
const CLocalisableString g_ResponseReceived("Response Received ( %u Bytes )", nullptr);
const CLocalisableString g_ClosingConnection("Closing Connection to Server", nullptr);
const CLocalisableString g_ConnectionClosed("Connection Closed", nullptr);
const CLocalisableString g_CreatingHandle("Creating Handle %s", nullptr);
const CLocalisableString g_HandleClosing("Handle Closing", nullptr);
const CLocalisableString g_RedirectedTo("Redirected to %s", nullptr);
const CLocalisableString g_TransferComplete("Transfer Complete", nullptr);

} // namespace

// The record of the active transfer: the piece buffer, made on the first read, and
// the count of the last read. The module writes both while a read pends.
struct CWinInetTransfer::CReadRecord
{
    char* m_pBuffer = nullptr;
    uint32_t m_Count = 0;

    ~CReadRecord() { std::free(m_pBuffer); }
};

bool CWinInetTransfer::StartGet(const CStr& url, CFileBuf& output, bool direct, CWebSecurityInfo* security)
{
    const CStr target = NarrowCopy(direct ? url : BuildRedirectUrl(url));
    if (!Poll())
        return false;
    RecordGet(target);
    m_pOutput = &output;
    m_pSecurity = security;
    m_OutputStart = output.Tell();
    BeginTransfer(false);
    return true;
}

bool CWinInetTransfer::StartPost(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body,
                                 CFileBuf& output, CWebSecurityInfo* security)
{
    if (port == -1)
        port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (!Poll())
        return false;
    m_Server = NarrowCopy(server);
    m_Path = NarrowCopy(path);
    m_Body = NarrowCopy(body);
    m_Port = port;
    m_Secure = secure;
    m_Url.Empty();
    m_pOutput = &output;
    m_pSecurity = security;
    m_OutputStart = output.Tell();
    m_State = kConnect;
    BeginTransfer(false);
    return true;
}

void CWinInetTransfer::RecordGet(const CStr& url)
{
    m_Url = url;
    m_Server.Empty();
    m_Path.Empty();
    m_Body.Empty();
    m_Port = 0;
    m_Secure = false;
    m_State = kOpenUrl;
}

void CWinInetTransfer::BeginTransfer(bool restart)
{
    m_IsRestart = restart;
    m_Succeeded = false;
    m_ContentLength = -1;
    m_BytesReceived = 0;
    ResetSecurityInfo(m_pSecurity);
    Advance(EPhaseEvent::Start);
    Step(false);
}

bool CWinInetTransfer::Poll()
{
    if (IsActive())
        Step(false);
    return !IsActive();
}

void CWinInetTransfer::GetStatusText(CStr& text)
{
    if (Poll())
        text = g_TransferComplete.GetString();
    else
        text = m_StatusText;
}

void CWinInetTransfer::Cancel()
{
    if (!Poll())
        Step(true);
}

CWinInetTransfer::ETransferPhase CWinInetTransfer::NextPhase(ETransferPhase phase, EPhaseEvent event)
{
    using enum ETransferPhase;
    switch (event) {
    case EPhaseEvent::Start:
        return phase == Idle ? Opening : phase;
    case EPhaseEvent::SessionOpened:
        return phase == Opening ? Calling : phase;
    case EPhaseEvent::CallPends:
        return phase == Calling ? Waiting : phase;
    case EPhaseEvent::CallCompleted:
        return phase == Waiting ? Completed : phase;
    case EPhaseEvent::CallFailed:
        return phase == Waiting ? Failed : phase;
    case EPhaseEvent::ResultTaken:
        return phase == Completed || phase == Failed ? Calling : phase;
    case EPhaseEvent::End:
        return Idle;
    }
    return phase;
}

void CWinInetTransfer::Step(bool abort)
{
    const int64_t stepStart = PlatformClockNanoseconds();
    DrainStatusQueue();

    if (m_Phase == ETransferPhase::Opening && !OpenSession()) {
        FinishTransfer(false, false);
        return;
    }
    if (abort) {
        FinishTransfer(false, false);
        return;
    }
    if (m_Phase == ETransferPhase::Waiting)
        return;

    switch (RunStates(stepStart)) {
    case ERunResult::Pending:
    case ERunResult::Yielded:
        break;
    case ERunResult::Succeeded:
        FinishTransfer(true, false);
        break;
    case ERunResult::Failed:
        FinishTransfer(false, true);
        break;
    }
}

bool CWinInetTransfer::OpenSession()
{
    if (!m_Available)
        return false;
    CWebStatusQueue& queue = CWebStatusQueue::GetInstance();
    queue.ResetRedirects();
    queue.DiscardAll();
    CStr agent;
    GetDllVersionText(agent);
    m_hSession =
        m_Api.InternetOpenA(agent.GetText(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (!m_hSession)
        return false;
    if (m_Api.InternetSetStatusCallback(m_hSession, &WebStatusCallback) == INTERNET_INVALID_STATUS_CALLBACK)
        return false;
    m_hConnection = nullptr;
    m_hRequest = nullptr;
    m_pPendingSlot = nullptr;
    m_StatusText.Empty();
    m_pReadRecord = new (std::nothrow) CReadRecord;
    if (!m_pReadRecord)
        return false;
    Advance(EPhaseEvent::SessionOpened);
    return true;
}

void CWinInetTransfer::DrainStatusQueue()
{
    bool lostCompletion = false;
    CWebStatusRecord* records = CWebStatusQueue::GetInstance().TakeAll(&lostCompletion);
    for (const CWebStatusRecord* record = records; record; record = record->m_pNext)
        ApplyStatus(*record);
    CWebStatusQueue::ReleaseRecords(records);
    if (lostCompletion)
        Advance(EPhaseEvent::CallFailed);
}

void CWinInetTransfer::ApplyStatus(const CWebStatusRecord& record)
{
    switch (record.m_Status) {
    case INTERNET_STATUS_RESOLVING_NAME:
        m_StatusText.Format(g_ResolvingName.GetText(), record.GetText());
        break;
    case INTERNET_STATUS_NAME_RESOLVED:
        m_StatusText.Format(g_ResolvedName.GetText(), record.GetText());
        break;
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
        m_StatusText.Format(g_ConnectingToServer.GetText(), record.GetText());
        break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
        m_StatusText.Format(g_ConnectedToServer.GetText(), record.GetText());
        break;
    case INTERNET_STATUS_SENDING_REQUEST:
        m_StatusText = g_SendingRequest.GetString();
        break;
    case INTERNET_STATUS_REQUEST_SENT:
        m_StatusText = g_RequestSent.GetString();
        break;
    case INTERNET_STATUS_RECEIVING_RESPONSE:
        m_StatusText = g_ReceivingResponse.GetString();
        break;
    case INTERNET_STATUS_RESPONSE_RECEIVED:
        m_StatusText.Format(g_ResponseReceived.GetText(), unsigned(record.GetFirstValue()));
        break;
    case INTERNET_STATUS_CLOSING_CONNECTION:
        m_StatusText = g_ClosingConnection.GetString();
        break;
    case INTERNET_STATUS_CONNECTION_CLOSED:
        m_StatusText = g_ConnectionClosed.GetString();
        break;
    case INTERNET_STATUS_HANDLE_CREATED: {
        const auto handle = reinterpret_cast<HINTERNET>(record.GetResult());
        CStr handleText;
        handleText.Format("(%p)", static_cast<void*>(handle));
        m_StatusText.Format(g_CreatingHandle.GetText(), handleText.GetText());
        if (m_pPendingSlot) {
            *m_pPendingSlot = handle;
            m_pPendingSlot = nullptr;
        }
        break;
    }
    case INTERNET_STATUS_HANDLE_CLOSING:
        m_StatusText = g_HandleClosing.GetString();
        break;
    case INTERNET_STATUS_REQUEST_COMPLETE:
        ApplyCompletion(record);
        break;
    case INTERNET_STATUS_REDIRECT:
        m_StatusText.Format(g_RedirectedTo.GetText(), record.GetText());
        break;
    default:
        break;
    }
}

void CWinInetTransfer::ApplyCompletion(const CWebStatusRecord& record)
{
    // Exactly one completion belongs to a pending call; any other is not this
    // transfer's.
    if (m_Phase != ETransferPhase::Waiting)
        return;
    const uintptr_t result = record.GetResult();
    if (m_pPendingSlot && result != 0) {
        *m_pPendingSlot = reinterpret_cast<HINTERNET>(result);
        m_pPendingSlot = nullptr;
    }
    if (m_ContentLength < 0)
        QueryContentLength(m_hRequest, m_ContentLength);
    const bool failed = !record.m_HasInformation || result == 0 || record.GetError() != 0;
    Advance(failed ? EPhaseEvent::CallFailed : EPhaseEvent::CallCompleted);
    m_StatusText = g_RequestSent.GetString();
}

CWinInetTransfer::ECallResult CWinInetTransfer::CallOutcome(bool done) const
{
    if (done)
        return ECallResult::Completed;
    return LastError() == ERROR_IO_PENDING ? ECallResult::Pending : ECallResult::Failed;
}

CWinInetTransfer::ECallResult CWinInetTransfer::HandleOutcome(HINTERNET handle, HINTERNET& slot)
{
    if (handle) {
        slot = handle;
        return ECallResult::Completed;
    }
    if (LastError() != ERROR_IO_PENDING)
        return ECallResult::Failed;
    // The handle arrives with the completion.
    m_pPendingSlot = &slot;
    return ECallResult::Pending;
}

CWinInetTransfer::ECallResult CWinInetTransfer::IssueCall()
{
    const auto context = reinterpret_cast<uintptr_t>(this);
    switch (m_State) {
    case kOpenUrl:
        return HandleOutcome(m_Api.InternetOpenUrlA(m_hSession, m_Url.GetText(), nullptr, 0, m_UrlOpenFlags, context),
                             m_hRequest);
    case kConnect: {
        uint16_t port = 0;
        if (!ResolvePort(m_Port, m_Secure, port))
            return ECallResult::Failed;
        return HandleOutcome(m_Api.InternetConnectA(m_hSession, m_Server.GetText(), port, nullptr, nullptr,
                                                    INTERNET_SERVICE_HTTP, m_Secure ? INTERNET_FLAG_SECURE : 0,
                                                    context),
                             m_hConnection);
    }
    case kOpenRequest:
        return HandleOutcome(m_Api.HttpOpenRequestA(m_hConnection, "POST", m_Path.GetText(), nullptr, nullptr,
                                                    kAcceptAnything, m_Secure ? INTERNET_FLAG_SECURE : 0, context),
                             m_hRequest);
    case kSendRequest:
        return CallOutcome(m_Api.HttpSendRequestA(m_hRequest, kFormContentType, kFormContentTypeLength,
                                                  m_Body.GetText(), m_Body.GetLength()));
    case kQueryKeyBits: {
        uint32_t size = sizeof m_KeyBits;
        m_KeyBits = 0;
        return CallOutcome(
            m_Api.InternetQueryOptionA(m_hRequest, INTERNET_OPTION_SECURITY_KEY_BITNESS, &m_KeyBits, &size));
    }
    case kQueryCertificate: {
        uint32_t size = sizeof m_Certificate;
        m_Certificate = {};
        return CallOutcome(m_Api.InternetQueryOptionA(m_hRequest, INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT,
                                                      &m_Certificate, &size));
    }
    case kReadBody:
        if (!m_pReadRecord->m_pBuffer) {
            m_pReadRecord->m_pBuffer = static_cast<char*>(std::malloc(kPieceSize + 1));
            if (!m_pReadRecord->m_pBuffer)
                return ECallResult::Failed;
        }
        m_pReadRecord->m_Count = 0;
        return CallOutcome(
            m_Api.InternetReadFile(m_hRequest, m_pReadRecord->m_pBuffer, kPieceSize, &m_pReadRecord->m_Count));
    }
    return ECallResult::Failed;
}

CWinInetTransfer::ERunResult CWinInetTransfer::RunStates(int64_t stepStart)
{
    const bool queriesSecurity = m_pSecurity && m_Api.InternetQueryOptionA;
    for (;;) {
        bool callSucceeded = true;
        if (m_Phase == ETransferPhase::Calling) {
            const ECallResult result = IssueCall();
            if (result == ECallResult::Pending) {
                Advance(EPhaseEvent::CallPends);
                return ERunResult::Pending;
            }
            callSucceeded = result == ECallResult::Completed;
        } else {
            // Resumed: the pending call has completed.
            callSucceeded = m_Phase == ETransferPhase::Completed;
            Advance(EPhaseEvent::ResultTaken);
        }

        // A failed security query passes on; any other failure ends the transfer.
        if (!callSucceeded && m_State != kQueryKeyBits && m_State != kQueryCertificate)
            return ERunResult::Failed;
        switch (m_State) {
        case kOpenUrl:
            if (!m_hRequest)
                return ERunResult::Failed;
            m_State = queriesSecurity ? kQueryKeyBits : kReadBody;
            break;
        case kConnect:
            if (!m_hConnection)
                return ERunResult::Failed;
            m_State = kOpenRequest;
            break;
        case kOpenRequest:
            if (!m_hRequest)
                return ERunResult::Failed;
            m_State = kSendRequest;
            break;
        case kSendRequest:
            m_State = queriesSecurity && m_Secure ? kQueryKeyBits : kReadBody;
            break;
        case kQueryKeyBits:
            if (callSucceeded)
                m_pSecurity->m_KeyBits = m_KeyBits;
            m_State = kQueryCertificate;
            break;
        case kQueryCertificate:
            if (callSucceeded)
                CopyCertificateTexts(m_Certificate, *m_pSecurity);
            m_State = kReadBody;
            break;
        case kReadBody: {
            const uint32_t count = m_pReadRecord->m_Count;
            if (count == 0) {
                // The end: a transfer succeeds with a body of the announced length.
                const bool whole = m_ContentLength < 0 || m_BytesReceived == m_ContentLength;
                return m_BytesReceived > 0 && whole ? ERunResult::Succeeded : ERunResult::Failed;
            }
            if (count > kPieceSize || m_BytesReceived > INT32_MAX - int32_t(count) ||
                m_pOutput->Write(m_pReadRecord->m_pBuffer, int32_t(count)) != int32_t(count))
                return ERunResult::Failed;
            m_BytesReceived += int32_t(count);
            // The rest waits for the next poll; no call is pending meanwhile.
            if (PlatformClockNanoseconds() - stepStart >= kPollBudgetNanoseconds)
                return ERunResult::Yielded;
            break;
        }
        }
    }
}

void CWinInetTransfer::FinishTransfer(bool succeeded, bool mayRestart)
{
    // Handles first: once they are closed no callback runs and the module writes no
    // more into the read record, which may go only then.
    CloseHandles();
    CWebStatusQueue& queue = CWebStatusQueue::GetInstance();
    queue.DiscardAll();
    delete m_pReadRecord;
    m_pReadRecord = nullptr;
    m_pPendingSlot = nullptr;
    m_Succeeded = succeeded;
    Advance(EPhaseEvent::End);

    // A failed transfer that was redirected is tried once more at the address it was
    // sent to, into an output cut back to where the first attempt began.
    if (succeeded || !mayRestart || m_IsRestart)
        return;
    CStr address;
    if (!queue.CopyRedirectAddress(address) || !RewindOutput())
        return;
    RecordGet(address);
    BeginTransfer(true);
}

void CWinInetTransfer::CloseHandles()
{
    // Never under the web transfer lock: closing waits for a running callback, and
    // callbacks take that lock.
    HINTERNET* const handles[] = {&m_hRequest, &m_hConnection, &m_hSession};
    for (HINTERNET* handle : handles) {
        if (!*handle)
            continue;
        m_Api.InternetSetStatusCallback(*handle, nullptr);
        m_Api.InternetCloseHandle(*handle);
        *handle = nullptr;
    }
}

bool CWinInetTransfer::RewindOutput()
{
    if (!m_pOutput || m_OutputStart < 0)
        return false;
    m_pOutput->SetSize(m_OutputStart);
    return m_pOutput->GetSize() == m_OutputStart && m_pOutput->Seek(m_OutputStart);
}
