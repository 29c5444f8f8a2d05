#include "platform/wininet/InternetService.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

using namespace InternetApi;

namespace {

// Body bytes held per transfer before the connection is paused; large enough
// for any single piece libcurl hands over, so an empty buffer always takes one.
// A reader that polls once a frame takes what arrived since the last frame: at
// 60 frames a second this buffer, not the network, would otherwise cap a
// download (256 KiB gave 18 MB/s on loopback; bench/WebTransfer.cpp).
constexpr size_t kBodyBufferLimit = 2 * 1024 * 1024;
constexpr size_t kResumeBelow = kBodyBufferLimit / 2;
constexpr size_t kCompactAfter = 64 * 1024;
constexpr long kDefaultConnectTimeoutSeconds = 30;
constexpr long kDefaultStallTimeoutSeconds = 30;
constexpr long kLongestTimeoutSeconds = 3600;
constexpr uint32_t kZeroTerminated = 0xFFFFFFFF;

// The module is loaded with dlopen, so its thread-locals would be dynamic TLS blocks
// reached through __tls_get_addr. Initial-exec puts them in the static TLS that the
// loader keeps spare for such modules: no block of ours is allocated on a thread's first
// access, and LeakSanitizer's scan (gcc 12's guesses a malloc'd block 16 bytes past a
// page boundary to be glibc's own header and reads a garbage range) never sees one.
[[gnu::tls_model("initial-exec")]] thread_local uint32_t t_LastError = ERROR_SUCCESS;
[[gnu::tls_model("initial-exec")]] thread_local bool t_OnWorker = false;

CInternetService* g_pInstance = nullptr;

void ShutdownAtExit()
{
    g_pInstance->Shutdown();
}

uint64_t IdOf(HINTERNET handle)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    return (value & 0xF) ? 0 : value >> 4;
}

HINTERNET HandleOf(uint64_t id)
{
    return reinterpret_cast<HINTERNET>(static_cast<uintptr_t>(id << 4));
}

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

bool IsTokenChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n", 0) != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

bool IsFieldValue(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7F);
    });
}

// Splits the caller's header text into "Name: value" lines; a length of -1
// means a zero-terminated text.
uint32_t ParseHeaderLines(const char* headers, uint32_t length, std::vector<std::string>& lines)
{
    if (!headers || length == 0)
        return ERROR_SUCCESS;
    const size_t size = length == kZeroTerminated ? std::strlen(headers) : strnlen(headers, length);
    std::string_view text(headers, size);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)) || !IsFieldValue(line.substr(colon + 1)))
            return ERROR_HTTP_INVALID_HEADER;
        lines.emplace_back(line);
    }
    return ERROR_SUCCESS;
}

const char* HeaderNameOfQuery(uint32_t query)
{
    switch (query) {
    case HTTP_QUERY_CONTENT_TYPE: return "Content-Type";
    case HTTP_QUERY_CONTENT_LENGTH: return "Content-Length";
    case HTTP_QUERY_DATE: return "Date";
    case HTTP_QUERY_EXPIRES: return "Expires";
    case HTTP_QUERY_LAST_MODIFIED: return "Last-Modified";
    case HTTP_QUERY_PRAGMA: return "Pragma";
    case HTTP_QUERY_CONNECTION: return "Connection";
    case HTTP_QUERY_CONTENT_ENCODING: return "Content-Encoding";
    case HTTP_QUERY_LOCATION: return "Location";
    case HTTP_QUERY_SERVER: return "Server";
    default: return nullptr;
    }
}

bool ParseCount(std::string_view text, uint32_t& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const auto [stop, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && code == std::errc() && stop == text.data() + text.size();
}

// Text answers of the query calls: the length without terminator on success,
// the room needed with it when the buffer is missing or short.
// A record of fixed size: on success *length is its size; with no or too small a
// buffer ERROR_INSUFFICIENT_BUFFER and the size needed.
bool CopyRecord(const void* record, uint32_t size, void* buffer, uint32_t* length)
{
    if (!buffer || *length < size) {
        *length = size;
        SetLastInternetError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, record, size);
    *length = size;
    SetLastInternetError(ERROR_SUCCESS);
    return true;
}

bool CopyText(const std::string& text, void* buffer, uint32_t* length)
{
    const size_t need = text.size() + 1;
    if (!buffer || *length < need) {
        *length = static_cast<uint32_t>(need);
        SetLastInternetError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    static_cast<char*>(buffer)[text.size()] = '\0';
    *length = static_cast<uint32_t>(text.size());
    return true;
}

template <typename T>
T Fail(uint32_t error, T result)
{
    SetLastInternetError(error);
    return result;
}

} // namespace

void SetLastInternetError(uint32_t error)
{
    t_LastError = error;
}

uint32_t GetLastInternetError()
{
    return t_LastError;
}

struct CInternetService::CTransferState {
    bool m_Async = true;
    bool m_OpenPending = true; // the open or send call still owes its completion
    bool m_HeadersIn = false;
    bool m_Finished = false;   // no more body will come
    uint32_t m_Error = ERROR_SUCCESS;
    uintptr_t m_CompletionResult = 1; // dwResult of a successful open or send
    CResponseHead m_Head;

    std::string m_Body;
    size_t m_ReadOffset = 0;
    bool m_Paused = false;
    bool m_ResumeAsked = false;

    bool m_ReadPending = false;
    void* m_pReadBuffer = nullptr;
    uint32_t m_ReadSize = 0;
    uint32_t* m_pReadCount = nullptr;

    INTERNET_CERTIFICATE_INFO m_Certificate{};

    size_t Available() const { return m_Body.size() - m_ReadOffset; }

    void Consume(size_t count)
    {
        m_ReadOffset += count;
        if (m_ReadOffset == m_Body.size()) {
            m_Body.clear();
            m_ReadOffset = 0;
        } else if (m_ReadOffset >= kCompactAfter && m_ReadOffset * 2 >= m_Body.size()) {
            m_Body.erase(0, m_ReadOffset);
            m_ReadOffset = 0;
        }
    }
};

struct CInternetService::CHandle {
    uint64_t m_Id = 0;
    EHandleKind m_Kind = EHandleKind::Session;
    uint64_t m_Parent = 0;
    std::vector<uint64_t> m_Children;
    INTERNET_STATUS_CALLBACK m_Callback = nullptr;
    uintptr_t m_Context = 0;
    bool m_Closing = false;

    // Session.
    bool m_Async = false;
    bool m_HasAgent = false;
    std::string m_Agent;
    EProxyMode m_ProxyMode = EProxyMode::Environment;
    std::string m_Proxy;
    std::string m_ProxyBypass;
    long m_ConnectTimeoutSeconds = kDefaultConnectTimeoutSeconds;
    long m_StallTimeoutSeconds = kDefaultStallTimeoutSeconds;
    std::string m_CaFile;

    // Connection.
    std::string m_Server;
    uint16_t m_Port = 0;
    bool m_HasCredentials = false;
    std::string m_UserName;
    std::string m_Password;

    // Request and URL.
    std::string m_Verb;
    std::string m_Path;
    std::string m_Url;
    std::vector<std::string> m_Headers;
    uint32_t m_Flags = 0;
    std::unique_ptr<CTransferState> m_pTransfer;
};

struct CInternetService::CCommand {
    enum class EType : uint8_t { Start, Resume, Close };
    EType m_Type = EType::Start;
    uint64_t m_Id = 0;
    CTransferRequest m_Request;
    std::vector<uint64_t> m_Ids;
    uint64_t m_Sequence = 0;
};

struct CInternetService::CEvent {
    enum class EInfo : uint8_t { None, Text, Count, Result };
    uint64_t m_Id = 0;
    uint32_t m_Status = 0;
    EInfo m_Info = EInfo::None;
    std::string m_Text;
    uint32_t m_Count = 0;
    INTERNET_ASYNC_RESULT m_Result{};
};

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

CInternetService::CInternetService() : m_Transport(*this) {}

CInternetService::~CInternetService() = default;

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

HINTERNET CInternetService::AddHandleLocked(std::unique_ptr<CHandle> handle)
{
    const uint64_t id = m_NextId++;
    handle->m_Id = id;
    if (CHandle* parent = FindLocked(handle->m_Parent))
        parent->m_Children.push_back(id);
    if (handle->m_pTransfer && handle->m_Kind == EHandleKind::Url)
        handle->m_pTransfer->m_CompletionResult = reinterpret_cast<uintptr_t>(HandleOf(id));
    m_Handles.emplace(id, std::move(handle));
    return HandleOf(id);
}

void CInternetService::FillRequestLocked(const CHandle& session, CTransferRequest& request) const
{
    request.m_HasUserAgent = session.m_HasAgent;
    request.m_UserAgent = session.m_Agent;
    request.m_ProxyMode = session.m_ProxyMode;
    request.m_Proxy = session.m_Proxy;
    request.m_ProxyBypass = session.m_ProxyBypass;
    request.m_ConnectTimeoutSeconds = session.m_ConnectTimeoutSeconds;
    request.m_StallTimeoutSeconds = session.m_StallTimeoutSeconds;
    request.m_CaFile = session.m_CaFile;
}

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
        if (!current || current->m_Closing) {
            error = ERROR_INTERNET_OPERATION_CANCELLED;
            return false;
        }
        CTransferState& transfer = *current->m_pTransfer;
        if (!transfer.m_OpenPending) {
            error = transfer.m_HeadersIn && transfer.m_Error == ERROR_SUCCESS ? ERROR_SUCCESS : transfer.m_Error;
            return error == ERROR_SUCCESS;
        }
        m_Changed.wait(lock);
    }
}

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
        std::replace(session->m_ProxyBypass.begin(), session->m_ProxyBypass.end(), ';', ',');
        break;
    default:
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    }
    if (session->m_Agent.find_first_of("\r\n") != std::string::npos)
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    session->m_ConnectTimeoutSeconds =
        SecondsFromEnvironment("ZELMORANTMOLVIX_HTTP_CONNECT_TIMEOUT", kDefaultConnectTimeoutSeconds);
    session->m_StallTimeoutSeconds =
        SecondsFromEnvironment("ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", kDefaultStallTimeoutSeconds);
    if (const char* caFile = std::getenv("ZELMORANTMOLVIX_HTTP_CA_FILE"))
        session->m_CaFile = caFile;

    // A callback opening a session already has a running worker; taking the
    // life lock there could wait for a shutdown that is joining this thread.
    std::unique_lock<std::mutex> life;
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
    std::lock_guard lock(m_Mutex);
    if (m_ShutDown)
        return Fail<HINTERNET>(ERROR_INTERNET_SHUTDOWN, nullptr);
    ++m_SessionCount;
    SetLastInternetError(ERROR_SUCCESS);
    return AddHandleLocked(std::move(session));
}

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
    if (!owner->m_Async && t_OnWorker)
        return Fail<HINTERNET>(ERROR_INTERNET_INVALID_OPERATION, nullptr);
    std::string normalized;
    if (const uint32_t urlError = CheckHttpUrl(url, normalized))
        return Fail<HINTERNET>(urlError, nullptr);

    auto handle = std::make_unique<CHandle>();
    handle->m_Kind = EHandleKind::Url;
    handle->m_Parent = owner->m_Id;
    handle->m_Callback = owner->m_Callback;
    handle->m_Context = context;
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
    CHandle& added = *FindLocked(IdOf(result));
    if (StartTransferLocked(lock, added, std::move(request), error)) {
        SetLastInternetError(ERROR_SUCCESS);
        return result;
    }
    if (error != ERROR_IO_PENDING && error != ERROR_INTERNET_OPERATION_CANCELLED) {
        lock.unlock();
        CloseHandle(result);
    }
    return Fail<HINTERNET>(error, nullptr);
}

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
    handle->m_Parent = owner->m_Id;
    handle->m_Callback = owner->m_Callback;
    handle->m_Context = context;
    handle->m_Server = server;
    handle->m_Port = port;
    handle->m_Flags = flags;
    handle->m_HasCredentials = userName && *userName;
    handle->m_UserName = handle->m_HasCredentials ? userName : "";
    handle->m_Password = handle->m_HasCredentials && password ? password : "";
    SetLastInternetError(ERROR_SUCCESS);
    return AddHandleLocked(std::move(handle));
}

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
        if (HasLineBreak(referrer) || !IsFieldValue(referrer))
            return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
        handle->m_Headers.push_back(std::string("Referer: ") + referrer);
    }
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
    handle->m_Parent = owner->m_Id;
    handle->m_Callback = owner->m_Callback;
    handle->m_Context = context;
    SetLastInternetError(ERROR_SUCCESS);
    return AddHandleLocked(std::move(handle));
}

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
    if (handle->m_pTransfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    CHandle* connection = FindLocked(handle->m_Parent);
    CHandle* session = connection ? FindLocked(connection->m_Parent) : nullptr;
    if (!session)
        return Fail(ERROR_INVALID_HANDLE, false);
    if (!session->m_Async && t_OnWorker)
        return Fail(ERROR_INTERNET_INVALID_OPERATION, false);

    // Secure on either the connection or the request: it can only add TLS.
    const bool secure = ((handle->m_Flags | connection->m_Flags) & INTERNET_FLAG_SECURE) != 0;
    const uint16_t port = connection->m_Port != INTERNET_INVALID_PORT_NUMBER
                              ? connection->m_Port
                              : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    std::string host = connection->m_Server;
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
    transfer.m_Headers.insert(transfer.m_Headers.end(), lines.begin(), lines.end());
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
    return Fail(error, false);
}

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
    if (handle->m_pTransfer->m_ReadPending)
        return Fail(ERROR_INTERNET_REQUEST_PENDING, false);
    const uint64_t id = handle->m_Id;
    for (;;) {
        CTransferState& transfer = *handle->m_pTransfer;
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
        if (transfer.m_Async) {
            transfer.m_ReadPending = true;
            transfer.m_pReadBuffer = buffer;
            transfer.m_ReadSize = size;
            transfer.m_pReadCount = count;
            return Fail(ERROR_IO_PENDING, false);
        }
        if (t_OnWorker)
            return Fail(ERROR_INTERNET_INVALID_OPERATION, false);
        m_Changed.wait(lock);
        handle = FindLocked(id);
        if (!handle || handle->m_Closing || m_ShutDown)
            return Fail(ERROR_INTERNET_OPERATION_CANCELLED, false);
    }
}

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
    if (CHandle* parent = FindLocked(found->m_Parent))
        std::erase(parent->m_Children, found->m_Id);
    m_Changed.notify_all();

    if (t_OnWorker || !m_WorkerRunning) {
        lock.unlock();
        CloseOnWorker(ids);
        SetLastInternetError(ERROR_SUCCESS);
        return true;
    }
    const uint64_t sequence = ++m_ClosesQueued;
    CCommand command;
    command.m_Type = CCommand::EType::Close;
    command.m_Ids = std::move(ids);
    command.m_Sequence = sequence;
    PushCommandLocked(std::move(command));
    m_Changed.wait(lock, [&] { return m_ClosesDone >= sequence; });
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
    if (!found)
        return Fail(error, INTERNET_INVALID_STATUS_CALLBACK);
    const INTERNET_STATUS_CALLBACK previous = found->m_Callback;
    found->m_Callback = callback;
    SetLastInternetError(ERROR_SUCCESS);
    return previous;
}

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
        if (!CopyText(transfer && transfer->m_HeadersIn ? transfer->m_Head.m_EffectiveUrl : found->m_Url, buffer, bufferLength))
            return false;
        SetLastInternetError(ERROR_SUCCESS);
        return true;
    case INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT: {
        if (!isRequest)
            return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
        if (!transfer || !transfer->m_HeadersIn || transfer->m_Head.m_CertSubject.empty())
            return Fail(ERROR_INTERNET_INVALID_OPERATION, false);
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

bool CInternetService::EnsureWorker()
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_WorkerRunning)
            return true;
        if (!m_Transport.Open())
            return false;
        m_QuitWorker = false;
        m_WorkerRunning = true;
    }
    try {
        if (m_Worker.joinable())
            m_Worker.join();
        m_Worker = std::thread([this] { RunWorker(); });
    } catch (...) {
        std::lock_guard lock(m_Mutex);
        m_Transport.Close();
        m_WorkerRunning = false;
        return false;
    }
    return true;
}

void CInternetService::StopWorkerIfIdle()
{
    std::lock_guard life(m_LifeMutex);
    {
        std::lock_guard lock(m_Mutex);
        if (!m_WorkerRunning || m_SessionCount > 0 || !m_Handles.empty())
            return;
        m_QuitWorker = true;
        m_Transport.Wakeup();
    }
    m_Worker.join();
    std::lock_guard lock(m_Mutex);
    m_Transport.Close();
    m_WorkerRunning = false;
}

void CInternetService::Shutdown()
{
    std::lock_guard life(m_LifeMutex);
    bool running = false;
    {
        std::lock_guard lock(m_Mutex);
        if (m_ShutDown)
            return;
        m_ShutDown = true;
        for (auto& [id, handle] : m_Handles) {
            handle->m_Closing = true;
            if (handle->m_pTransfer)
                handle->m_pTransfer->m_ReadPending = false;
        }
        m_QuitWorker = true;
        running = m_WorkerRunning;
        m_Transport.Wakeup();
        m_Changed.notify_all();
    }
    if (running && t_OnWorker) {
        // The process is ending inside a callback: the worker cannot join itself.
        m_Worker.detach();
        return;
    }
    if (m_Worker.joinable())
        m_Worker.join();
    std::lock_guard lock(m_Mutex);
    m_Transport.Close();
    m_WorkerRunning = false;
    m_Handles.clear();
    m_SessionCount = 0;
    m_Commands.clear();
    m_ClosesDone = m_ClosesQueued;
    m_Changed.notify_all();
}

void CInternetService::RunWorker()
{
    t_OnWorker = true;
    for (;;) {
        std::vector<CCommand> commands;
        bool quit = false;
        {
            std::lock_guard lock(m_Mutex);
            commands.swap(m_Commands);
            quit = m_QuitWorker;
        }
        for (CCommand& command : commands)
            ProcessCommand(command);
        if (quit)
            break;
        try {
            m_Transport.Perform();
            DeliverEvents();
        } catch (...) {
            m_Events.clear(); // out of memory: the notifications are lost, the transfers go on
        }
        m_Transport.Wait(1000);
    }
    m_Events.clear();
}

void CInternetService::ProcessCommand(CCommand& command)
{
    try {
        switch (command.m_Type) {
        case CCommand::EType::Start: {
            bool announce = false;
            {
                std::lock_guard lock(m_Mutex);
                CHandle* handle = FindLocked(command.m_Id);
                if (!handle || handle->m_Closing || !handle->m_pTransfer)
                    return;
                announce = handle->m_Kind == EHandleKind::Url && handle->m_pTransfer->m_Async;
            }
            if (announce) {
                CEvent created;
                created.m_Id = command.m_Id;
                created.m_Status = INTERNET_STATUS_HANDLE_CREATED;
                created.m_Info = CEvent::EInfo::Result;
                created.m_Result.dwResult = reinterpret_cast<uintptr_t>(HandleOf(command.m_Id));
                m_Events.push_back(std::move(created));
            }
            if (const uint32_t error = m_Transport.Start(command.m_Request))
                OnDone(command.m_Id, error);
            break;
        }
        case CCommand::EType::Resume: {
            {
                std::lock_guard lock(m_Mutex);
                CHandle* handle = FindLocked(command.m_Id);
                if (!handle || handle->m_Closing || !handle->m_pTransfer)
                    return;
                handle->m_pTransfer->m_Paused = false;
                handle->m_pTransfer->m_ResumeAsked = false;
            }
            m_Transport.Resume(command.m_Id);
            break;
        }
        case CCommand::EType::Close:
            CloseOnWorker(command.m_Ids);
            break;
        }
    } catch (...) {
        // Out of memory: the command is dropped; a started transfer fails and a
        // closer is still released below.
        if (command.m_Type == CCommand::EType::Start) {
            try {
                OnDone(command.m_Id, ERROR_NOT_ENOUGH_MEMORY);
            } catch (...) {
            }
        }
    }
    if (command.m_Type == CCommand::EType::Close) {
        std::lock_guard lock(m_Mutex);
        m_ClosesDone = std::max(m_ClosesDone, command.m_Sequence);
        m_Changed.notify_all();
    }
}

void CInternetService::CloseOnWorker(const std::vector<uint64_t>& ids)
{
    for (uint64_t id : ids) {
        m_Transport.Remove(id);
        INTERNET_STATUS_CALLBACK callback = nullptr;
        uintptr_t context = 0;
        {
            std::lock_guard lock(m_Mutex);
            CHandle* handle = FindLocked(id);
            if (!handle)
                continue;
            if (!m_ShutDown) {
                callback = handle->m_Callback;
                context = handle->m_Context;
            }
        }
        if (callback) {
            HINTERNET value = HandleOf(id);
            callback(value, context, INTERNET_STATUS_HANDLE_CLOSING, &value, sizeof value);
        }
        std::lock_guard lock(m_Mutex);
        if (CHandle* handle = FindLocked(id)) {
            if (handle->m_Kind == EHandleKind::Session)
                --m_SessionCount;
            m_Handles.erase(id);
        }
    }
    std::lock_guard lock(m_Mutex);
    m_Changed.notify_all();
}

void CInternetService::DeliverEvents()
{
    while (!m_Events.empty()) {
        std::vector<CEvent> events;
        events.swap(m_Events);
        for (CEvent& event : events) {
            INTERNET_STATUS_CALLBACK callback = nullptr;
            uintptr_t context = 0;
            {
                std::lock_guard lock(m_Mutex);
                if (m_ShutDown)
                    return;
                CHandle* handle = FindLocked(event.m_Id);
                if (!handle || handle->m_Closing || !handle->m_Callback)
                    continue;
                callback = handle->m_Callback;
                context = handle->m_Context;
            }
            const HINTERNET value = HandleOf(event.m_Id);
            switch (event.m_Info) {
            case CEvent::EInfo::None:
                callback(value, context, event.m_Status, nullptr, 0);
                break;
            case CEvent::EInfo::Text:
                callback(value, context, event.m_Status, event.m_Text.data(), static_cast<uint32_t>(event.m_Text.size() + 1));
                break;
            case CEvent::EInfo::Count:
                callback(value, context, event.m_Status, &event.m_Count, sizeof event.m_Count);
                break;
            case CEvent::EInfo::Result:
                callback(value, context, event.m_Status, &event.m_Result, sizeof event.m_Result);
                break;
            }
        }
    }
}

void CInternetService::OnStatus(uint64_t id, uint32_t status)
{
    CEvent event;
    event.m_Id = id;
    event.m_Status = status;
    m_Events.push_back(std::move(event));
}

void CInternetService::OnStatusText(uint64_t id, uint32_t status, const std::string& text)
{
    CEvent event;
    event.m_Id = id;
    event.m_Status = status;
    event.m_Info = CEvent::EInfo::Text;
    event.m_Text = text;
    m_Events.push_back(std::move(event));
}

void CInternetService::OnStatusCount(uint64_t id, uint32_t status, uint32_t count)
{
    CEvent event;
    event.m_Id = id;
    event.m_Status = status;
    event.m_Info = CEvent::EInfo::Count;
    event.m_Count = count;
    m_Events.push_back(std::move(event));
}

// Queues REQUEST_COMPLETE for the pending read once it has bytes, or once the
// transfer has ended; the caller's buffer and count are written first.
void CInternetService::CompletePendingReadLocked(CHandle& handle)
{
    CTransferState& transfer = *handle.m_pTransfer;
    if (!transfer.m_ReadPending)
        return;
    CEvent complete;
    complete.m_Id = handle.m_Id;
    complete.m_Status = INTERNET_STATUS_REQUEST_COMPLETE;
    complete.m_Info = CEvent::EInfo::Result;
    if (const size_t available = transfer.Available()) {
        const size_t taken = std::min<size_t>(available, transfer.m_ReadSize);
        std::memcpy(transfer.m_pReadBuffer, transfer.m_Body.data() + transfer.m_ReadOffset, taken);
        transfer.Consume(taken);
        *transfer.m_pReadCount = static_cast<uint32_t>(taken);
        complete.m_Result.dwResult = 1;
    } else if (transfer.m_Finished) {
        *transfer.m_pReadCount = 0;
        complete.m_Result.dwResult = transfer.m_Error == ERROR_SUCCESS ? 1 : 0;
        complete.m_Result.dwError = transfer.m_Error;
    } else {
        return;
    }
    transfer.m_ReadPending = false;
    m_Events.push_back(std::move(complete));
}

bool CInternetService::OnResponse(uint64_t id, CResponseHead&& head)
{
    std::lock_guard lock(m_Mutex);
    CHandle* handle = FindLocked(id);
    if (!handle || handle->m_Closing || !handle->m_pTransfer)
        return false;
    CTransferState& transfer = *handle->m_pTransfer;
    transfer.m_Head = std::move(head);
    transfer.m_HeadersIn = true;
    const bool success = transfer.m_Head.m_Status >= 200 && transfer.m_Head.m_Status < 300;
    if (!success) {
        transfer.m_Error = ERROR_HTTP_UNSUCCESSFUL_STATUS;
        transfer.m_Finished = true;
    }
    if (transfer.m_OpenPending) {
        transfer.m_OpenPending = false;
        if (transfer.m_Async) {
            CEvent complete;
            complete.m_Id = id;
            complete.m_Status = INTERNET_STATUS_REQUEST_COMPLETE;
            complete.m_Info = CEvent::EInfo::Result;
            complete.m_Result.dwResult = success ? transfer.m_CompletionResult : 0;
            complete.m_Result.dwError = transfer.m_Error;
            m_Events.push_back(std::move(complete));
        }
    }
    CompletePendingReadLocked(*handle);
    m_Changed.notify_all();
    return success;
}

bool CInternetService::OnBody(uint64_t id, const char* data, size_t size)
{
    std::lock_guard lock(m_Mutex);
    CHandle* handle = FindLocked(id);
    if (!handle || handle->m_Closing || !handle->m_pTransfer || handle->m_pTransfer->m_Finished)
        return true; // dropped: the handle is going away
    CTransferState& transfer = *handle->m_pTransfer;
    if (transfer.Available() != 0 && transfer.Available() + size > kBodyBufferLimit) {
        transfer.m_Paused = true;
        return false;
    }
    transfer.m_Body.append(data, size);
    CompletePendingReadLocked(*handle);
    m_Changed.notify_all();
    return true;
}

void CInternetService::OnDone(uint64_t id, uint32_t error)
{
    std::lock_guard lock(m_Mutex);
    CHandle* handle = FindLocked(id);
    if (!handle || !handle->m_pTransfer)
        return;
    CTransferState& transfer = *handle->m_pTransfer;
    transfer.m_Finished = true;
    transfer.m_Paused = false;
    if (transfer.m_Error == ERROR_SUCCESS)
        transfer.m_Error = error;
    if (transfer.m_OpenPending) {
        transfer.m_OpenPending = false;
        if (transfer.m_Error == ERROR_SUCCESS)
            transfer.m_Error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        if (transfer.m_Async && !handle->m_Closing) {
            CEvent complete;
            complete.m_Id = id;
            complete.m_Status = INTERNET_STATUS_REQUEST_COMPLETE;
            complete.m_Info = CEvent::EInfo::Result;
            complete.m_Result.dwError = transfer.m_Error;
            m_Events.push_back(std::move(complete));
        }
    }
    CompletePendingReadLocked(*handle);
    m_Changed.notify_all();
}
