#include "runtime/web/WinInetTransfer.h"

#include "platform/Clock.h"
#include "platform/ProcessPaths.h"
#include "platform/SharedLibrary.h"
#include "runtime/files/FileBuf.h"
#include "runtime/os/DesktopShell.h"
#include "runtime/os/DllVersion.h"
#include "runtime/os/LocalisableString.h"
#include "runtime/web/WebStatusQueue.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

using namespace InternetApi;

static_assert(std::is_same_v<decltype(&WebStatusCallback), INTERNET_STATUS_CALLBACK>);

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

constexpr char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded";
constexpr uint32_t kFormContentTypeLength = sizeof kFormContentType - 1;
static_assert(kFormContentTypeLength == 47);
const char* const kAcceptAnything[] = {"*/*", nullptr};

constexpr uint32_t kUrlOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
// A Content-Length text longer than this is not a length this service can hold.
constexpr uint32_t kMaxContentLengthText = 32;

void* FindModuleSymbol(void* source, const char* name)
{
    return PlatformFindSharedLibrarySymbol(static_cast<CPlatformSharedLibrary*>(source), name);
}

CPlatformSharedLibrary* LoadInternetModule()
{
    CStr libraryPath;
    if (PlatformGetLibraryPath(&libraryPath)) {
        const char* text = libraryPath.GetText();
        if (const char* slash = std::strrchr(text, '/')) {
            CStr beside(text, unsigned(slash - text + 1));
            beside.Append(kInternetModuleFileName);
            if (CPlatformSharedLibrary* module = PlatformLoadSharedLibrary(beside.GetText()))
                return module;
        }
    }
    return PlatformLoadSharedLibrary(kInternetModuleFileName);
}

template <typename Entry>
void BindEntry(InternetSymbolLookup lookup, void* source, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(lookup(source, name));
}

CStr NarrowCopy(const CStr& text)
{
    CStr narrow = text;
    narrow.MakeNarrow();
    return narrow;
}

// Ports of the connection call are 16-bit; -1 is the scheme's default.
bool ResolvePort(int32_t port, bool secure, uint16_t& resolved)
{
    if (port == -1)
        port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (port < 0 || port > 0xFFFF)
        return false;
    resolved = uint16_t(port);
    return true;
}

void CopyCertificateTexts(const INTERNET_CERTIFICATE_INFO& certificate, CWebSecurityInfo& security)
{
    security.m_Issuer.Assign(certificate.lpszIssuerInfo ? certificate.lpszIssuerInfo : "");
    security.m_Subject.Assign(certificate.lpszSubjectInfo ? certificate.lpszSubjectInfo : "");
}

// A length is the whole text: decimal digits with blanks around them, at most
// INT32_MAX.
bool ParseContentLength(const char* text, uint32_t length, int32_t& value)
{
    const char* begin = text;
    const char* end = text + length;
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    int64_t parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    if (begin == end || error != std::errc() || stop != end || parsed < 0 || parsed > INT32_MAX)
        return false;
    value = int32_t(parsed);
    return true;
}

} // namespace

// The record of the active transfer: the piece buffer, made on the first read, and
// the count of the last read. The module writes both while a read pends.
struct CWinInetTransfer::CReadRecord
{
    char* m_pBuffer = nullptr;
    uint32_t m_Count = 0;

    ~CReadRecord() { std::free(m_pBuffer); }
};

CWinInetTransfer::CWinInetTransfer()
{
    CPlatformSharedLibrary* module = LoadInternetModule();
    Bind(module ? &FindModuleSymbol : nullptr, module);
}

CWinInetTransfer::CWinInetTransfer(InternetSymbolLookup lookup, void* source) { Bind(lookup, source); }

CWinInetTransfer::~CWinInetTransfer()
{
    if (IsActive())
        FinishTransfer(false, false);
}

void CWinInetTransfer::Bind(InternetSymbolLookup lookup, void* source)
{
    m_AsyncMode = true;
    if (!lookup)
        return;
    BindEntry(lookup, source, "InternetOpenA", m_Api.InternetOpenA);
    BindEntry(lookup, source, "InternetOpenUrlA", m_Api.InternetOpenUrlA);
    BindEntry(lookup, source, "InternetReadFile", m_Api.InternetReadFile);
    BindEntry(lookup, source, "InternetCloseHandle", m_Api.InternetCloseHandle);
    BindEntry(lookup, source, "InternetConnectA", m_Api.InternetConnectA);
    BindEntry(lookup, source, "HttpOpenRequestA", m_Api.HttpOpenRequestA);
    BindEntry(lookup, source, "HttpSendRequestA", m_Api.HttpSendRequestA);
    BindEntry(lookup, source, "InternetCanonicalizeUrlA", m_Api.InternetCanonicalizeUrlA);
    BindEntry(lookup, source, "InternetSetStatusCallback", m_Api.InternetSetStatusCallback);
    BindEntry(lookup, source, kInternetGetLastErrorName, m_Api.InternetGetLastError);
    m_Available = m_Api.InternetOpenA && m_Api.InternetOpenUrlA && m_Api.InternetReadFile &&
                  m_Api.InternetCloseHandle && m_Api.InternetConnectA && m_Api.HttpOpenRequestA &&
                  m_Api.HttpSendRequestA && m_Api.InternetCanonicalizeUrlA && m_Api.InternetSetStatusCallback &&
                  m_Api.InternetGetLastError;

    BindEntry(lookup, source, "InternetReadFileExA", m_Api.InternetReadFileExA);
    BindEntry(lookup, source, "InternetGetConnectedState", m_Api.InternetGetConnectedState);
    BindEntry(lookup, source, "InternetAutodial", m_Api.InternetAutodial);
    BindEntry(lookup, source, "InternetQueryOptionA", m_Api.InternetQueryOptionA);
    BindEntry(lookup, source, "HttpQueryInfoA", m_Api.HttpQueryInfoA);
    m_HasReadFileEx = m_Api.InternetReadFileExA != nullptr;
    m_UrlOpenFlags = kUrlOpenFlags | (m_HasReadFileEx ? INTERNET_FLAG_PRAGMA_NOCACHE : 0);
}

uint32_t CWinInetTransfer::LastError() const { return m_Api.InternetGetLastError(); }

// Connection state and dial-up.

bool CWinInetTransfer::GetConnectedState(bool& connected, CStr* description)
{
    if (!m_Available || !m_Api.InternetGetConnectedState)
        return false;
    uint32_t flags = 0;
    connected = m_Api.InternetGetConnectedState(&flags, 0) != 0;
    if (description) {
        description->Empty();
        if (flags & INTERNET_CONNECTION_MODEM)
            description->Append("Modem Connection ");
        if (flags & INTERNET_CONNECTION_LAN)
            description->Append("LAN Connection ");
        if (flags & INTERNET_CONNECTION_PROXY)
            description->Append("Proxy Connection ");
        if (flags & INTERNET_CONNECTION_MODEM_BUSY)
            description->Append("Modem Busy ");
    }
    return true;
}

bool CWinInetTransfer::NeedsDialUp()
{
    if (!m_Available || !m_Api.InternetAutodial)
        return false;
    bool connected = false;
    GetConnectedState(connected, nullptr);
    return !connected;
}

bool CWinInetTransfer::AutoDial()
{
    if (!m_Available || !m_Api.InternetAutodial)
        return false;
    BringDesktopToFront();
    return m_Api.InternetAutodial(0, 0) != 0;
}

// Blocking requests.

bool CWinInetTransfer::Get(const CStr& url, CFileBuf& output, bool direct, CWebSecurityInfo* security)
{
    const CStr target = NarrowCopy(direct ? url : BuildRedirectUrl(url));
    if (!m_Available)
        return false;
    CStr agent;
    GetDllVersionText(agent);
    HINTERNET session = m_Api.InternetOpenA(agent.GetText(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        return false;
    HINTERNET request = m_Api.InternetOpenUrlA(session, target.GetText(), nullptr, 0, 0, 0);
    if (!request) {
        m_Api.InternetCloseHandle(session);
        return false;
    }
    ReadSecurityInfo(request, security);
    const bool succeeded = ReadBodyBlocking(request, output);
    m_Api.InternetCloseHandle(request);
    m_Api.InternetCloseHandle(session);
    return succeeded;
}

bool CWinInetTransfer::Post(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body,
                            CFileBuf& output, CWebSecurityInfo* security)
{
    uint16_t resolvedPort = 0;
    if (!ResolvePort(port, secure, resolvedPort) || !m_Available)
        return false;
    const CStr serverText = NarrowCopy(server);
    const CStr pathText = NarrowCopy(path);
    const CStr bodyText = NarrowCopy(body);
    CStr agent;
    GetDllVersionText(agent);
    HINTERNET session = m_Api.InternetOpenA(agent.GetText(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        return false;
    bool succeeded = false;
    HINTERNET connection = m_Api.InternetConnectA(session, serverText.GetText(), resolvedPort, nullptr, nullptr,
                                                  INTERNET_SERVICE_HTTP, 0, 1);
    HINTERNET request = nullptr;
    if (connection)
        request = m_Api.HttpOpenRequestA(connection, "POST", pathText.GetText(), nullptr, nullptr, kAcceptAnything,
                                         secure ? INTERNET_FLAG_SECURE : 0, reinterpret_cast<uintptr_t>(this));
    if (request && m_Api.HttpSendRequestA(request, kFormContentType, kFormContentTypeLength, bodyText.GetText(),
                                          bodyText.GetLength())) {
        ReadSecurityInfo(request, security);
        succeeded = ReadBodyBlocking(request, output);
    }
    if (request)
        m_Api.InternetCloseHandle(request);
    if (connection)
        m_Api.InternetCloseHandle(connection);
    m_Api.InternetCloseHandle(session);
    return succeeded;
}

bool CWinInetTransfer::ReadBodyBlocking(HINTERNET request, CFileBuf& output) const
{
    char buffer[kPieceSize];
    int32_t received = 0;
    for (;;) {
        uint32_t count = 0;
        if (!m_Api.InternetReadFile(request, buffer, kPieceSize, &count))
            return false;
        if (count == 0)
            break;
        if (count > kPieceSize || received > INT32_MAX - int32_t(count))
            return false;
        if (output.Write(buffer, int32_t(count)) != int32_t(count))
            return false;
        received += int32_t(count);
    }
    return HasAnnouncedLength(request, received);
}

bool CWinInetTransfer::HasAnnouncedLength(HINTERNET request, int32_t received) const
{
    int32_t announced = -1;
    return !QueryContentLength(request, announced) || announced == received;
}

bool CWinInetTransfer::QueryContentLength(HINTERNET request, int32_t& length) const
{
    if (!m_Api.HttpQueryInfoA || !request)
        return false;
    uint32_t size = 0;
    if (m_Api.HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, nullptr, &size, nullptr) ||
        LastError() != ERROR_INSUFFICIENT_BUFFER || size >= kMaxContentLengthText)
        return false;
    char text[kMaxContentLengthText + 1] = {};
    size += 1;
    if (!m_Api.HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr) || size > kMaxContentLengthText)
        return false;
    return ParseContentLength(text, size, length);
}

void CWinInetTransfer::ResetSecurityInfo(CWebSecurityInfo* security) const
{
    if (!security)
        return;
    security->m_KeyBits = 0;
    security->m_Subject.Empty();
    security->m_Issuer.Empty();
}

void CWinInetTransfer::ReadSecurityInfo(HINTERNET request, CWebSecurityInfo* security) const
{
    if (!security)
        return;
    ResetSecurityInfo(security);
    if (!m_Api.InternetQueryOptionA)
        return;
    uint32_t keyBits = 0;
    uint32_t size = sizeof keyBits;
    if (m_Api.InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_KEY_BITNESS, &keyBits, &size))
        security->m_KeyBits = keyBits;
    INTERNET_CERTIFICATE_INFO certificate = {};
    size = sizeof certificate;
    if (m_Api.InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT, &certificate, &size))
        CopyCertificateTexts(certificate, *security);
}

// Form bodies and escapes.

void CWinInetTransfer::AppendFormField(CStr& formText, const CStr& name, const CStr& value)
{
    if (!m_Available)
        return;
    // Both sides are encoded, so typed text can neither add a field nor change one.
    const CStr encodedName = EscapeText(NarrowCopy(name).GetText());
    const CStr encodedValue = EscapeText(NarrowCopy(value).GetText());
    if (formText.IsNotEmpty())
        formText.Append("&");
    formText.Append(encodedName);
    formText.Append("=");
    formText.Append(encodedValue);
}

CStr CWinInetTransfer::Unescape(const CStr& text)
{
    const CStr narrow = NarrowCopy(text);
    if (!m_Available)
        return narrow;
    // Decoding never lengthens a text; the second round takes what the module asks for.
    uint32_t room = narrow.GetLength() + 1;
    for (int round = 0; round < 2; ++round) {
        CStr decoded;
        char* buffer = decoded.GetEmptyBuffer(room);
        uint32_t size = room + 1;
        if (m_Api.InternetCanonicalizeUrlA(narrow.GetText(), buffer, &size, ICU_DECODE | ICU_NO_ENCODE)) {
            decoded.ReleaseBuffer(int(size <= room ? size : room));
            return decoded;
        }
        decoded.ReleaseBuffer(0);
        if (LastError() != ERROR_INSUFFICIENT_BUFFER || size <= room + 1)
            break;
        room = size;
    }
    return narrow;
}

// Asynchronous transfers.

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
