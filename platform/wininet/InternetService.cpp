/*
 * Turns WinINet-style calls into entries of a locked handle table and commands for a worker
 * thread. A session holds agent, proxy and timeouts; connections, requests and URL handles hang
 * below it as a tree, and a send copies what it needs from that chain into one CTransferRequest.
 * StartTransferLocked queues it, and the caller either gets ERROR_IO_PENDING or sleeps on
 * m_Changed until the transfer state changes. ReadFile drains the buffered body, and CloseHandle
 * takes down a whole subtree. Methods named Locked expect m_Mutex to be held; m_LifeMutex, where
 * needed, is taken first.
 */
#include "platform/wininet/InternetService.h"

#include "platform/wininet/InternetRecords.h"
#include "platform/wininet/InternetText.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

using namespace InternetApi;
using namespace InternetText;

// The entry points: handles are made, looked up and closed here, on the callers'
// threads; the transfers run on the worker (InternetWorker.cpp).

namespace {

constexpr long kLongestTimeoutSeconds = 3600;

// The module is loaded with dlopen, so its thread-locals would be dynamic TLS blocks
// reached through __tls_get_addr. Initial-exec puts them in the static TLS that the
// loader keeps spare for such modules: no block of ours is allocated on a thread's first
// access, and LeakSanitizer's scan (gcc 12's guesses a malloc'd block 16 bytes past a
// page boundary to be glibc's own header and reads a garbage range) never sees one.
[[gnu::tls_model("initial-exec")]] thread_local uint32_t t_LastError = ERROR_SUCCESS;
// True on the worker thread only, once it has called MarkInternetWorker. The entry points read it
// to refuse or bypass waits that the worker itself would have to end.
[[gnu::tls_model("initial-exec")]] thread_local bool t_OnWorker = false;

// Kept beside the static in GetInstance because an atexit handler takes no argument.
CInternetService* g_pInstance = nullptr;

// Registered only after g_pInstance is set, so the pointer is valid whenever this runs.
void ShutdownAtExit()
{
    g_pInstance->Shutdown();
}

// Takes the variable only if the whole text is a decimal number from 1 to kLongestTimeoutSeconds.
// "30" gives 30, while "30s" (stop falls short of end), "0", "3601" and an empty text give the
// fallback, so a mistyped setting never fails a session.
long SecondsFromEnvironment(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    long value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, code] = std::from_chars(text, end, value);
    if (code != std::errc() || stop != end || value < 1 || value > kLongestTimeoutSeconds)
        return fallback;
    return value;
}

// Lets a failing path set the error and return in one statement. Callers returning a handle name T
// explicitly, since a bare nullptr would deduce nullptr_t instead of HINTERNET.
template <typename T>
T Fail(uint32_t error, T result)
{
    SetLastInternetError(error);
    return result;
}

} // namespace

// Touches the calling thread's copy only. An error met on the worker therefore has to travel in
// the transfer state, from where the waiting thread sets it for itself.
void SetLastInternetError(uint32_t error)
{
    t_LastError = error;
}

uint32_t GetLastInternetError()
{
    return t_LastError;
}

bool IsOnInternetWorker()
{
    return t_OnWorker;
}

void MarkInternetWorker()
{
    t_OnWorker = true;
}

CInternetService& CInternetService::GetInstance()
{
    // Never destroyed: calls that arrive after the exit-time shutdown still
    // find an object that answers ERROR_INTERNET_SHUTDOWN. The shutdown is
    // registered at first use, not at load, so that at exit (or unload) it runs
    // before whatever the caller had built by then is destroyed.
    static CInternetService* instance = [] {
        g_pInstance = new CInternetService();
        std::atexit(&ShutdownAtExit);
        return g_pInstance;
    }();
    return *instance;
}

// The transport gets this object as its event sink, which is how transfer progress finds its way
// back into the handle table.
CInternetService::CInternetService() : m_Transport(*this) {}

// Defaulted here and not in the header, where CHandle and the other nested types are only
// declared: destroying m_Handles needs the complete type.
CInternetService::~CInternetService() = default;

// Lookup for handles that come from callers. A handle being closed counts as invalid here although
// it is still in the table; the overload taking an id does return it, so users of that one check
// m_Closing themselves where it matters.
CInternetService::CHandle* CInternetService::FindLocked(HINTERNET handle, uint32_t& error)
{
    if (m_ShutDown) {
        error = ERROR_INTERNET_SHUTDOWN;
        return nullptr;
    }
    CHandle* found = FindLocked(IdOf(handle));
    if (!found || found->m_Closing) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return found;
}

// Accepts either of two kinds; the header's shorter overload passes the same kind twice. Errors of
// FindLocked pass through unchanged, so a wrong type is reported only for a live handle.
CInternetService::CHandle* CInternetService::FindKindLocked(HINTERNET handle, uint32_t& error, EHandleKind kind,
                                                           EHandleKind other)
{
    CHandle* found = FindLocked(handle, error);
    if (found && found->m_Kind != kind && found->m_Kind != other) {
        error = ERROR_INTERNET_INCORRECT_HANDLE_TYPE;
        return nullptr;
    }
    return found;
}

CInternetService::CHandle* CInternetService::FindLocked(uint64_t id)
{
    auto found = m_Handles.find(id);
    return found == m_Handles.end() ? nullptr : found->second.get();
}

// Gives the handle its id, links it to its parent and hands ownership to the table. Ids count up
// from 1, so a stale handle value does not come to mean a newer object.
HINTERNET CInternetService::AddHandleLocked(std::unique_ptr<CHandle> handle)
{
    const uint64_t id = m_NextId++;
    handle->m_Id = id;
    if (CHandle* parent = FindLocked(handle->m_Parent))
        parent->m_Children.push_back(id);
    // A URL handle's completion result is its own handle value, which is known only now that the
    // id exists. OpenUrl answers an asynchronous caller with null, so the value has to be kept in
    // the transfer.
    if (handle->m_pTransfer && handle->m_Kind == EHandleKind::Url)
        handle->m_pTransfer->m_CompletionResult = reinterpret_cast<uintptr_t>(HandleOf(id));
    m_Handles.emplace(id, std::move(handle));
    return HandleOf(id);
}

// Copies the session's settings into the request, so the transfer keeps the values of the moment
// it was started. m_HasUserAgent travels separately because a null agent and an empty one are
// different settings.
void CInternetService::FillRequestLocked(const CHandle& session, CTransferRequest& request) const
{
    request.m_HasUserAgent = session.m_HasAgent;
    request.m_UserAgent = session.m_Agent;
    request.m_ProxyMode = session.m_ProxyMode;
    request.m_Proxy = session.m_Proxy;
    request.m_ProxyBypass = session.m_ProxyBypass;
    request.m_ConnectTimeoutSeconds = session.m_ConnectTimeoutSeconds;
    request.m_StallTimeoutSeconds = session.m_StallTimeoutSeconds;
    request.m_ReplyTimeoutSeconds = session.m_ReplyTimeoutSeconds;
    request.m_CaFile = session.m_CaFile;
}

// The command is in the queue before the wakeup, so a woken worker finds it once it gets m_Mutex.
void CInternetService::PushCommandLocked(CCommand&& command)
{
    m_Commands.push_back(std::move(command));
    m_Transport.Wakeup();
}

// Queues the transfer. Asynchronous: answers false with ERROR_IO_PENDING.
// Blocking: waits for the final response's headers.
bool CInternetService::StartTransferLocked(std::unique_lock<std::mutex>& lock, CHandle& handle,
                                           CTransferRequest&& request, uint32_t& error)
{
    // Id and mode are read before any wait. Waiting releases m_Mutex, and the handle may be closed
    // and erased meanwhile, so the loop below never uses the reference again and looks the id up
    // on each pass.
    const uint64_t id = handle.m_Id;
    const bool async = handle.m_pTransfer->m_Async;
    request.m_Id = id;
    CCommand command;
    command.m_Type = CCommand::EType::Start;
    command.m_Id = id;
    command.m_Request = std::move(request);
    PushCommandLocked(std::move(command));
    if (async) {
        error = ERROR_IO_PENDING;
        return false;
    }
    for (;;) {
        CHandle* current = FindLocked(id);
        // CloseHandle marks the handle and notifies m_Changed, which ends a blocking open or send
        // here on another thread.
        if (!current || current->m_Closing) {
            error = ERROR_INTERNET_OPERATION_CANCELLED;
            return false;
        }
        CTransferState& transfer = *current->m_pTransfer;
        if (!transfer.m_OpenPending) {
            error = transfer.m_HeadersIn && transfer.m_Error == ERROR_SUCCESS ? ERROR_SUCCESS : transfer.m_Error;
            return error == ERROR_SUCCESS;
        }
        // m_Changed is shared by opens, reads and closes, so waking up proves nothing; the loop
        // tests the state again.
        m_Changed.wait(lock);
    }
}

// Builds and checks the session without a lock, then makes sure a worker runs before the handle is
// published. The timeouts and the CA file are read from the environment here, so a later change of
// a variable affects new sessions only.
HINTERNET CInternetService::OpenSession(const char* agent, uint32_t accessType, const char* proxy,
                                        const char* proxyBypass, uint32_t flags)
{
    auto session = std::make_unique<CHandle>();
    session->m_Kind = EHandleKind::Session;
    session->m_Async = (flags & INTERNET_FLAG_ASYNC) != 0;
    session->m_HasAgent = agent != nullptr;
    session->m_Agent = agent ? agent : "";
    switch (accessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY:
        session->m_ProxyMode = EProxyMode::Environment;
        break;
    case INTERNET_OPEN_TYPE_DIRECT:
        session->m_ProxyMode = EProxyMode::None;
        break;
    case INTERNET_OPEN_TYPE_PROXY:
        if (!proxy || !*proxy)
            return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
        session->m_ProxyMode = EProxyMode::Given;
        session->m_Proxy = proxy;
        session->m_ProxyBypass = proxyBypass ? proxyBypass : "";
        // Callers may separate bypass entries with semicolons, while libcurl's no-proxy list uses
        // commas: "localhost;intranet" becomes "localhost,intranet".
        std::replace(session->m_ProxyBypass.begin(), session->m_ProxyBypass.end(), ';', ',');
        break;
    default:
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    }
    // The agent ends up in a header line, which a line break would cut in two.
    if (session->m_Agent.find_first_of("\r\n") != std::string::npos)
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    session->m_ConnectTimeoutSeconds =
        SecondsFromEnvironment("ZELMORANTMOLVIX_HTTP_CONNECT_TIMEOUT", kDefaultConnectTimeoutSeconds);
    session->m_StallTimeoutSeconds =
        SecondsFromEnvironment("ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", kDefaultStallTimeoutSeconds);
    session->m_ReplyTimeoutSeconds =
        SecondsFromEnvironment("ZELMORANTMOLVIX_HTTP_REPLY_TIMEOUT", kDefaultReplyTimeoutSeconds);
    if (const char* caFile = std::getenv("ZELMORANTMOLVIX_HTTP_CA_FILE"))
        session->m_CaFile = caFile;

    // A callback opening a session already has a running worker; taking the
    // life lock there could wait for a shutdown that is joining this thread.
    std::unique_lock<std::mutex> life;
    // Held until return, so the worker cannot be stopped between EnsureWorker and the counting of
    // the new session. The flag is tested first to keep a worker from being started after
    // shutdown.
    if (!t_OnWorker) {
        life = std::unique_lock(m_LifeMutex);
        {
            std::lock_guard lock(m_Mutex);
            if (m_ShutDown)
                return Fail<HINTERNET>(ERROR_INTERNET_SHUTDOWN, nullptr);
        }
        if (!EnsureWorker())
            return Fail<HINTERNET>(ERROR_INTERNET_INTERNAL_ERROR, nullptr);
    }
    // m_ShutDown is tested again because m_Mutex was free while the worker was being started, and
    // because a caller on the worker thread has not tested it at all yet.
    std::lock_guard lock(m_Mutex);
    if (m_ShutDown)
        return Fail<HINTERNET>(ERROR_INTERNET_SHUTDOWN, nullptr);
    ++m_SessionCount;
    SetLastInternetError(ERROR_SUCCESS);
    return AddHandleLocked(std::move(session));
}

// Creates the handle and starts its GET in one call. Headers are parsed before the lock is taken;
// everything that depends on the session happens under it. A blocking caller gets the handle once
// the open is over, an asynchronous one gets null with ERROR_IO_PENDING while the handle lives on.
HINTERNET CInternetService::OpenUrl(HINTERNET session, const char* url, const char* headers,
                                    uint32_t headersLength, uint32_t flags, uintptr_t context)
{
    if (!url)
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    std::vector<std::string> lines;
    if (const uint32_t error = ParseHeaderLines(headers, headersLength, lines))
        return Fail<HINTERNET>(error, nullptr);
    if (flags & INTERNET_FLAG_PRAGMA_NOCACHE)
        lines.emplace_back("Pragma: no-cache");

    std::unique_lock lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* owner = FindKindLocked(session, error, EHandleKind::Session);
    if (!owner)
        return Fail<HINTERNET>(error, nullptr);
    // A blocking open on the worker would wait for a transfer that only this same thread can run,
    // and would never return.
    if (!owner->m_Async && IsOnInternetWorker())
        return Fail<HINTERNET>(ERROR_INTERNET_INVALID_OPERATION, nullptr);
    std::string normalized;
    if (const uint32_t urlError = CheckHttpUrl(url, normalized))
        return Fail<HINTERNET>(urlError, nullptr);

    auto handle = std::make_unique<CHandle>();
    handle->m_Kind = EHandleKind::Url;
    handle->TakeOwner(*owner, context);
    handle->m_Flags = flags;
    handle->m_Url = normalized;
    handle->m_pTransfer = std::make_unique<CTransferState>();
    handle->m_pTransfer->m_Async = owner->m_Async;

    CTransferRequest request;
    FillRequestLocked(*owner, request);
    request.m_Url = normalized;
    request.m_Method = "GET";
    request.m_Headers = std::move(lines);
    request.m_FollowRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;

    const HINTERNET result = AddHandleLocked(std::move(handle));
    // The table owns handles through unique_ptr, so this reference survives a rehash; it is good
    // only until StartTransferLocked waits.
    CHandle& added = *FindLocked(IdOf(result));
    if (StartTransferLocked(lock, added, std::move(request), error)) {
        SetLastInternetError(ERROR_SUCCESS);
        return result;
    }
    // After a real failure nobody knows the handle, so it is closed here. A pending one must stay
    // for its transfer, and a cancelled one is already being closed by someone else.
    if (error != ERROR_IO_PENDING && error != ERROR_INTERNET_OPERATION_CANCELLED) {
        // CloseHandle locks m_Mutex itself, so it must be released first. It also resets the last
        // error to success, which is why Fail comes after it.
        lock.unlock();
        CloseHandle(result);
    }
    return Fail<HINTERNET>(error, nullptr);
}

// Only records the server, port and credentials; no command is queued until SendRequest. The port
// may stay INTERNET_INVALID_PORT_NUMBER, to be chosen there from the secure flags.
HINTERNET CInternetService::Connect(HINTERNET session, const char* server, uint16_t port,
                                    const char* userName, const char* password, uint32_t service,
                                    uint32_t flags, uintptr_t context)
{
    if (!server || !*server || service != INTERNET_SERVICE_HTTP)
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    std::lock_guard lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* owner = FindKindLocked(session, error, EHandleKind::Session);
    if (!owner)
        return Fail<HINTERNET>(error, nullptr);
    auto handle = std::make_unique<CHandle>();
    handle->m_Kind = EHandleKind::Connection;
    handle->TakeOwner(*owner, context);
    handle->m_Server = server;
    handle->m_Port = port;
    handle->m_Flags = flags;
    // An empty user name counts as no credentials, and a password given with it is dropped.
    handle->m_HasCredentials = userName && *userName;
    handle->m_UserName = handle->m_HasCredentials ? userName : "";
    handle->m_Password = handle->m_HasCredentials && password ? password : "";
    SetLastInternetError(ERROR_SUCCESS);
    return AddHandleLocked(std::move(handle));
}

// Prepares the whole request before taking the lock, so bad input fails without touching the
// table. An empty verb becomes GET and an empty object name "/", which lets SendRequest rely on
// m_Path having a first character.
HINTERNET CInternetService::OpenRequest(HINTERNET connection, const char* verb,
                                        const char* objectName, const char* referrer,
                                        const char* const* acceptTypes, uint32_t flags,
                                        uintptr_t context)
{
    auto handle = std::make_unique<CHandle>();
    handle->m_Kind = EHandleKind::Request;
    handle->m_Verb = verb && *verb ? verb : "GET";
    handle->m_Path = objectName && *objectName ? objectName : "/";
    handle->m_Flags = flags;
    if (!IsToken(handle->m_Verb))
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    if (referrer && *referrer) {
        if (!IsFieldValue(referrer))
            return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
        handle->m_Headers.push_back(std::string("Referer: ") + referrer);
    }
    // The null-terminated array becomes one header: "text/html" and "image/png" give "Accept:
    // text/html, image/png". The separator is skipped for the first entry only.
    if (acceptTypes && *acceptTypes) {
        std::string accept = "Accept: ";
        for (const char* const* type = acceptTypes; *type; ++type) {
            if (!IsFieldValue(*type))
                return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
            accept.append(type == acceptTypes ? "" : ", ").append(*type);
        }
        handle->m_Headers.push_back(std::move(accept));
    }
    if (flags & INTERNET_FLAG_PRAGMA_NOCACHE)
        handle->m_Headers.emplace_back("Pragma: no-cache");

    std::lock_guard lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* owner = FindKindLocked(connection, error, EHandleKind::Connection);
    if (!owner)
        return Fail<HINTERNET>(error, nullptr);
    handle->TakeOwner(*owner, context);
    SetLastInternetError(ERROR_SUCCESS);
    return AddHandleLocked(std::move(handle));
}

// Gathers the target from the connection, the settings from the session and the rest from the
// request itself, then starts the transfer. The body is copied into the request, so the caller's
// buffer is not needed after the return, even for an asynchronous send.
bool CInternetService::SendRequest(HINTERNET request, const char* headers, uint32_t headersLength,
                                   const void* body, uint32_t bodyLength)
{
    if (!body && bodyLength)
        return Fail(ERROR_INVALID_PARAMETER, false);
    std::vector<std::string> lines;
    if (const uint32_t error = ParseHeaderLines(headers, headersLength, lines))
        return Fail(error, false);

    std::unique_lock lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* handle = FindKindLocked(request, error, EHandleKind::Request);
    if (!handle)
        return Fail(error, false);
    // The transfer state doubles as the mark that the request was sent. Replacing it would pull
    // the state away from a transfer or a pending read that still uses it.
    if (handle->m_pTransfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    CHandle* connection = FindLocked(handle->m_Parent);
    CHandle* session = connection ? FindLocked(connection->m_Parent) : nullptr;
    if (!session)
        return Fail(ERROR_INVALID_HANDLE, false);
    if (!session->m_Async && IsOnInternetWorker())
        return Fail(ERROR_INTERNET_INVALID_OPERATION, false);

    // Secure on either the connection or the request: it can only add TLS.
    const bool secure = ((handle->m_Flags | connection->m_Flags) & INTERNET_FLAG_SECURE) != 0;
    const uint16_t port = connection->m_Port != INTERNET_INVALID_PORT_NUMBER
                              ? connection->m_Port
                              : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    std::string host = connection->m_Server;
    // A colon in the server name means an IPv6 literal, which needs brackets in a URL to keep its
    // colons apart from the port: "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const std::string url = (secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
                            (handle->m_Path.front() == '/' ? "" : "/") + handle->m_Path;
    std::string normalized;
    if (const uint32_t urlError = CheckHttpUrl(url, normalized))
        return Fail(urlError, false);

    CTransferRequest transfer;
    FillRequestLocked(*session, transfer);
    transfer.m_Url = normalized;
    transfer.m_Method = handle->m_Verb;
    transfer.m_Headers = handle->m_Headers;
    // Headers given to this call follow those stored by OpenRequest and are not kept in the
    // handle, only in the transfer.
    transfer.m_Headers.insert(transfer.m_Headers.end(), lines.begin(), lines.end());
    // Follows the pointer, not the length: a non-null body of length 0 is still a body, an empty
    // one.
    transfer.m_HasBody = body != nullptr;
    if (body)
        transfer.m_Body.assign(static_cast<const char*>(body), bodyLength);
    transfer.m_HasCredentials = connection->m_HasCredentials;
    transfer.m_UserName = connection->m_UserName;
    transfer.m_Password = connection->m_Password;
    transfer.m_FollowRedirects = (handle->m_Flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;

    handle->m_Url = normalized;
    handle->m_pTransfer = std::make_unique<CTransferState>();
    handle->m_pTransfer->m_Async = session->m_Async;
    if (StartTransferLocked(lock, *handle, std::move(transfer), error)) {
        SetLastInternetError(ERROR_SUCCESS);
        return true;
    }
    // Unlike in OpenUrl the caller already owns the handle, so a failure leaves it open, with its
    // transfer state in place, until CloseHandle.
    return Fail(error, false);
}

// Returns what is buffered, up to size, without waiting for the buffer to fill. With 10 bytes
// buffered and a size of 4, three calls give 4, 4 and 2. A finished, drained transfer gives
// success with a count of 0, the end of the body.
bool CInternetService::ReadFile(HINTERNET file, void* buffer, uint32_t size, uint32_t* count)
{
    std::unique_lock lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* handle = FindKindLocked(file, error, EHandleKind::Request, EHandleKind::Url);
    if (!handle)
        return Fail(error, false);
    if (!count || !buffer || size == 0)
        return Fail(ERROR_INVALID_PARAMETER, false);
    *count = 0;
    if (!handle->m_pTransfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    // The transfer has room for one pending buffer and count, so a second read is refused until
    // the first is settled.
    if (handle->m_pTransfer->m_ReadPending)
        return Fail(ERROR_INTERNET_REQUEST_PENDING, false);
    const uint64_t id = handle->m_Id;
    for (;;) {
        CTransferState& transfer = *handle->m_pTransfer;
        // Buffered bytes come before the finished test, so data received ahead of a failure is
        // still handed out and the error shows only once the buffer is empty.
        if (const size_t available = transfer.Available()) {
            const size_t taken = std::min<size_t>(available, size);
            std::memcpy(buffer, transfer.m_Body.data() + transfer.m_ReadOffset, taken);
            transfer.Consume(taken);
            RequestResumeLocked(*handle);
            *count = static_cast<uint32_t>(taken);
            SetLastInternetError(ERROR_SUCCESS);
            return true;
        }
        if (transfer.m_Finished) {
            SetLastInternetError(transfer.m_Error);
            return transfer.m_Error == ERROR_SUCCESS;
        }
        // The caller's pointers are kept, not copied data: buffer and count must stay valid until
        // the read completes or the handle is closed.
        if (transfer.m_Async) {
            transfer.m_ReadPending = true;
            transfer.m_pReadBuffer = buffer;
            transfer.m_ReadSize = size;
            transfer.m_pReadCount = count;
            return Fail(ERROR_IO_PENDING, false);
        }
        // Only the waiting case is refused on the worker; a read that can be answered from the
        // buffer or the finished state has returned above.
        if (IsOnInternetWorker())
            return Fail(ERROR_INTERNET_INVALID_OPERATION, false);
        m_Changed.wait(lock);
        // The wait released m_Mutex, so the old pointer may dangle; the saved id tells whether the
        // handle still exists.
        handle = FindLocked(id);
        if (!handle || handle->m_Closing || m_ShutDown)
            return Fail(ERROR_INTERNET_OPERATION_CANCELLED, false);
    }
}

// Asks the worker to go on with a transfer that was paused, once reading has brought the buffer
// below kResumeBelow. m_ResumeAsked keeps a run of small reads from queueing one Resume command
// each.
void CInternetService::RequestResumeLocked(CHandle& handle)
{
    CTransferState& transfer = *handle.m_pTransfer;
    if (!transfer.m_Paused || transfer.m_ResumeAsked || transfer.Available() >= kResumeBelow)
        return;
    transfer.m_ResumeAsked = true;
    CCommand command;
    command.m_Type = CCommand::EType::Resume;
    command.m_Id = handle.m_Id;
    PushCommandLocked(std::move(command));
}

// Lists children before their parent: for session 1, connection 2 and request 3 the ids come out
// as 3, 2, 1. Subtrees already closing are skipped, so no id is listed twice. Marking the handles
// makes later calls on them fail at once, though they are erased later.
void CInternetService::CollectSubtreeLocked(CHandle& handle, std::vector<uint64_t>& ids)
{
    for (uint64_t child : handle.m_Children)
        if (CHandle* found = FindLocked(child); found && !found->m_Closing)
            CollectSubtreeLocked(*found, ids);
    handle.m_Closing = true;
    if (handle.m_pTransfer)
        handle.m_pTransfer->m_ReadPending = false;
    ids.push_back(handle.m_Id);
}

bool CInternetService::CloseHandle(HINTERNET handle)
{
    std::unique_lock lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* found = FindLocked(handle, error);
    if (!found)
        return Fail(error, false);
    std::vector<uint64_t> ids;
    CollectSubtreeLocked(*found, ids);
    // Only the top handle is unlinked; the links below it belong to handles that are going away
    // too.
    if (CHandle* parent = FindLocked(found->m_Parent))
        std::erase(parent->m_Children, found->m_Id);
    // Wakes threads blocked in an open, send or read on these handles, so that they see m_Closing
    // and give up.
    m_Changed.notify_all();

    // The worker cannot wait for its own queue, and without a worker nobody would process the
    // command, so both cases close directly on this thread.
    if (IsOnInternetWorker() || !m_WorkerRunning) {
        lock.unlock();
        CloseOnWorker(ids);
        SetLastInternetError(ERROR_SUCCESS);
        return true;
    }
    // Each close waits for its own number. If closes 4 and 5 are queued, a m_ClosesDone of 5
    // releases both, so a waiter that misses the step to 4 is not stuck.
    const uint64_t sequence = ++m_ClosesQueued;
    CCommand command;
    command.m_Type = CCommand::EType::Close;
    command.m_Ids = std::move(ids);
    command.m_Sequence = sequence;
    PushCommandLocked(std::move(command));
    m_Changed.wait(lock, [&] { return m_ClosesDone >= sequence; });
    // Released before StopWorkerIfIdle, because m_LifeMutex must not be taken while m_Mutex is
    // held.
    lock.unlock();
    StopWorkerIfIdle();
    SetLastInternetError(ERROR_SUCCESS);
    return true;
}

CInternetService::INTERNET_STATUS_CALLBACK
CInternetService::SetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback)
{
    std::lock_guard lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* found = FindLocked(handle, error);
    // Null is a legitimate previous callback, so failure needs the distinct
    // INTERNET_INVALID_STATUS_CALLBACK.
    if (!found)
        return Fail(error, INTERNET_INVALID_STATUS_CALLBACK);
    const INTERNET_STATUS_CALLBACK previous = found->m_Callback;
    found->m_Callback = callback;
    SetLastInternetError(ERROR_SUCCESS);
    return previous;
}

// Answers from the handle and its transfer state. CopyText sets the last error only on failure, so
// the URL case sets success itself; CopyRecord does both.
bool CInternetService::QueryOption(HINTERNET handle, uint32_t option, void* buffer, uint32_t* bufferLength)
{
    if (!bufferLength)
        return Fail(ERROR_INVALID_PARAMETER, false);
    std::lock_guard lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* found = FindLocked(handle, error);
    if (!found)
        return Fail(handle ? error : ERROR_INTERNET_INVALID_OPTION, false);
    const bool isRequest = found->m_Kind == EHandleKind::Request || found->m_Kind == EHandleKind::Url;
    CTransferState* transfer = found->m_pTransfer.get();
    switch (option) {
    case INTERNET_OPTION_URL:
        if (!isRequest)
            return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
        // Until the headers are in, this is the URL the handle was opened with; afterwards it is
        // the effective one, which differs after a redirect.
        if (!CopyText(transfer && transfer->m_HeadersIn ? transfer->m_Head.m_EffectiveUrl : found->m_Url, buffer, bufferLength))
            return false;
        SetLastInternetError(ERROR_SUCCESS);
        return true;
    case INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT: {
        if (!isRequest)
            return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
        if (!transfer || !transfer->m_HeadersIn || transfer->m_Head.m_CertSubject.empty())
            return Fail(ERROR_INTERNET_INVALID_OPERATION, false);
        // The caller receives a copy of the record, but its text pointers lead into m_Head and are
        // valid only while the handle's transfer state lives.
        INTERNET_CERTIFICATE_INFO& info = transfer->m_Certificate;
        info = INTERNET_CERTIFICATE_INFO{};
        info.lpszSubjectInfo = transfer->m_Head.m_CertSubject.data();
        info.lpszIssuerInfo = transfer->m_Head.m_CertIssuer.data();
        return CopyRecord(&info, sizeof info, buffer, bufferLength);
    }
    case INTERNET_OPTION_SECURITY_KEY_BITNESS: {
        if (!isRequest)
            return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
        // Plain http, and TLS whose cipher the transport cannot name, have no answer.
        if (!transfer || !transfer->m_HeadersIn || transfer->m_Head.m_KeyBits == 0)
            return Fail(ERROR_INTERNET_INVALID_OPERATION, false);
        const uint32_t keyBits = transfer->m_Head.m_KeyBits;
        return CopyRecord(&keyBits, sizeof keyBits, buffer, bufferLength);
    }
    default:
        return Fail(ERROR_INTERNET_INVALID_OPTION, false);
    }
}

// Works in three steps: pick the text, convert or copy it, then advance the index. A failure at
// any step leaves *index alone, so a caller told ERROR_INSUFFICIENT_BUFFER can retry with a larger
// buffer and get the same field.
bool CInternetService::QueryInfo(HINTERNET request, uint32_t infoLevel, void* buffer,
                                 uint32_t* bufferLength, uint32_t* index)
{
    if (!bufferLength)
        return Fail(ERROR_INVALID_PARAMETER, false);
    std::lock_guard lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* found = FindKindLocked(request, error, EHandleKind::Request, EHandleKind::Url);
    if (!found)
        return Fail(error, false);
    const CTransferState* transfer = found->m_pTransfer.get();
    if (!transfer || !transfer->m_HeadersIn)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    const uint32_t query = infoLevel & HTTP_QUERY_HEADER_MASK;
    const uint32_t modifiers = infoLevel & ~HTTP_QUERY_HEADER_MASK;
    if (modifiers & ~HTTP_QUERY_FLAG_NUMBER)
        return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST, false);

    const CResponseHead& head = transfer->m_Head;
    const uint32_t wanted = index ? *index : 0;
    std::string value;
    bool present = false;
    // Finds the match numbered by wanted, ignoring case. seen grows only when the name matches, as
    // it is last in the condition. With two Set-Cookie fields, index 1 yields the second and
    // becomes 2, and the next call ends in ERROR_HTTP_HEADER_NOT_FOUND.
    auto findField = [&](std::string_view name) {
        uint32_t seen = 0;
        for (const auto& [fieldName, fieldValue] : head.m_Fields) {
            if (fieldName.size() == name.size() && strncasecmp(fieldName.data(), name.data(), name.size()) == 0 &&
                seen++ == wanted) {
                value = fieldValue;
                present = true;
                return;
            }
        }
    };
    switch (query) {
    case HTTP_QUERY_STATUS_CODE:
        value = std::to_string(head.m_Status);
        // Status and raw headers exist once, so an index above 0 finds nothing and a loop over
        // indexes ends.
        present = wanted == 0;
        break;
    case HTTP_QUERY_STATUS_TEXT:
        value = head.m_Reason;
        present = wanted == 0;
        break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        value = head.m_Raw;
        present = wanted == 0;
        break;
    case HTTP_QUERY_CUSTOM:
        if (!buffer)
            return Fail(ERROR_INVALID_PARAMETER, false);
        // For a custom query the buffer carries the name in and the value out. The name is read up
        // to a zero or *bufferLength, and the value is held in its own string before the buffer is
        // overwritten.
        findField(std::string(static_cast<const char*>(buffer), strnlen(static_cast<const char*>(buffer), *bufferLength)));
        break;
    default:
        if (const char* name = HeaderNameOfQuery(query))
            findField(name);
        else
            return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST, false);
        break;
    }
    if (!present)
        return Fail(ERROR_HTTP_HEADER_NOT_FOUND, false);

    if (modifiers & HTTP_QUERY_FLAG_NUMBER) {
        uint32_t number = 0;
        // Conversion comes before the size check, so a field that is not a number is reported as
        // such even when no buffer is given.
        if (!ParseCount(value, number))
            return Fail(ERROR_HTTP_INVALID_HEADER, false);
        if (!buffer || *bufferLength < sizeof number) {
            *bufferLength = sizeof number;
            return Fail(ERROR_INSUFFICIENT_BUFFER, false);
        }
        std::memcpy(buffer, &number, sizeof number);
        *bufferLength = sizeof number;
    } else if (!CopyText(value, buffer, bufferLength)) {
        return false;
    }
    if (index)
        ++*index;
    SetLastInternetError(ERROR_SUCCESS);
    return true;
}
