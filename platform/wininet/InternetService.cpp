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
    bool async = true;
    bool openPending = true; // the open or send call still owes its completion
    bool headersIn = false;
    bool finished = false;   // no more body will come
    uint32_t error = ERROR_SUCCESS;
    uintptr_t completionResult = 1; // dwResult of a successful open or send
    CResponseHead head;

    std::string body;
    size_t readOffset = 0;
    bool paused = false;
    bool resumeAsked = false;

    bool readPending = false;
    void* pReadBuffer = nullptr;
    uint32_t readSize = 0;
    uint32_t* pReadCount = nullptr;

    INTERNET_CERTIFICATE_INFO certificate{};

    size_t Available() const { return body.size() - readOffset; }

    void Consume(size_t count)
    {
        readOffset += count;
        if (readOffset == body.size()) {
            body.clear();
            readOffset = 0;
        } else if (readOffset >= kCompactAfter && readOffset * 2 >= body.size()) {
            body.erase(0, readOffset);
            readOffset = 0;
        }
    }
};

struct CInternetService::CHandle {
    uint64_t id = 0;
    EHandleKind kind = EHandleKind::Session;
    uint64_t parent = 0;
    std::vector<uint64_t> children;
    INTERNET_STATUS_CALLBACK callback = nullptr;
    uintptr_t context = 0;
    bool closing = false;

    // Session.
    bool async = false;
    bool hasAgent = false;
    std::string agent;
    EProxyMode proxyMode = EProxyMode::Environment;
    std::string proxy;
    std::string proxyBypass;
    long connectTimeoutSeconds = kDefaultConnectTimeoutSeconds;
    long stallTimeoutSeconds = kDefaultStallTimeoutSeconds;
    std::string caFile;

    // Connection.
    std::string server;
    uint16_t port = 0;
    bool hasCredentials = false;
    std::string userName;
    std::string password;

    // Request and URL.
    std::string verb;
    std::string path;
    std::string url;
    std::vector<std::string> headers;
    uint32_t flags = 0;
    std::unique_ptr<CTransferState> pTransfer;
};

struct CInternetService::CCommand {
    enum class EType : uint8_t { Start, Resume, Close };
    EType type = EType::Start;
    uint64_t id = 0;
    CTransferRequest request;
    std::vector<uint64_t> ids;
    uint64_t sequence = 0;
};

struct CInternetService::CEvent {
    enum class EInfo : uint8_t { None, Text, Count, Result };
    uint64_t id = 0;
    uint32_t status = 0;
    EInfo info = EInfo::None;
    std::string text;
    uint32_t count = 0;
    INTERNET_ASYNC_RESULT result{};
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
    if (!found || found->closing) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return found;
}

CInternetService::CHandle* CInternetService::FindKindLocked(HINTERNET handle, uint32_t& error, EHandleKind kind,
                                                           EHandleKind other)
{
    CHandle* found = FindLocked(handle, error);
    if (found && found->kind != kind && found->kind != other) {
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
    handle->id = id;
    if (CHandle* parent = FindLocked(handle->parent))
        parent->children.push_back(id);
    if (handle->pTransfer && handle->kind == EHandleKind::Url)
        handle->pTransfer->completionResult = reinterpret_cast<uintptr_t>(HandleOf(id));
    m_Handles.emplace(id, std::move(handle));
    return HandleOf(id);
}

void CInternetService::FillRequestLocked(const CHandle& session, CTransferRequest& request) const
{
    request.hasUserAgent = session.hasAgent;
    request.userAgent = session.agent;
    request.proxyMode = session.proxyMode;
    request.proxy = session.proxy;
    request.proxyBypass = session.proxyBypass;
    request.connectTimeoutSeconds = session.connectTimeoutSeconds;
    request.stallTimeoutSeconds = session.stallTimeoutSeconds;
    request.caFile = session.caFile;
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
    const uint64_t id = handle.id;
    const bool async = handle.pTransfer->async;
    request.id = id;
    CCommand command;
    command.type = CCommand::EType::Start;
    command.id = id;
    command.request = std::move(request);
    PushCommandLocked(std::move(command));
    if (async) {
        error = ERROR_IO_PENDING;
        return false;
    }
    for (;;) {
        CHandle* current = FindLocked(id);
        if (!current || current->closing) {
            error = ERROR_INTERNET_OPERATION_CANCELLED;
            return false;
        }
        CTransferState& transfer = *current->pTransfer;
        if (!transfer.openPending) {
            error = transfer.headersIn && transfer.error == ERROR_SUCCESS ? ERROR_SUCCESS : transfer.error;
            return error == ERROR_SUCCESS;
        }
        m_Changed.wait(lock);
    }
}

HINTERNET CInternetService::OpenSession(const char* agent, uint32_t accessType, const char* proxy,
                                        const char* proxyBypass, uint32_t flags)
{
    auto session = std::make_unique<CHandle>();
    session->kind = EHandleKind::Session;
    session->async = (flags & INTERNET_FLAG_ASYNC) != 0;
    session->hasAgent = agent != nullptr;
    session->agent = agent ? agent : "";
    switch (accessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY:
        session->proxyMode = EProxyMode::Environment;
        break;
    case INTERNET_OPEN_TYPE_DIRECT:
        session->proxyMode = EProxyMode::None;
        break;
    case INTERNET_OPEN_TYPE_PROXY:
        if (!proxy || !*proxy)
            return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
        session->proxyMode = EProxyMode::Given;
        session->proxy = proxy;
        session->proxyBypass = proxyBypass ? proxyBypass : "";
        std::replace(session->proxyBypass.begin(), session->proxyBypass.end(), ';', ',');
        break;
    default:
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    }
    if (session->agent.find_first_of("\r\n") != std::string::npos)
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    session->connectTimeoutSeconds =
        SecondsFromEnvironment("ZELMORANTMOLVIX_HTTP_CONNECT_TIMEOUT", kDefaultConnectTimeoutSeconds);
    session->stallTimeoutSeconds =
        SecondsFromEnvironment("ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", kDefaultStallTimeoutSeconds);
    if (const char* caFile = std::getenv("ZELMORANTMOLVIX_HTTP_CA_FILE"))
        session->caFile = caFile;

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
    if (!owner->async && t_OnWorker)
        return Fail<HINTERNET>(ERROR_INTERNET_INVALID_OPERATION, nullptr);
    std::string normalized;
    if (const uint32_t urlError = CheckHttpUrl(url, normalized))
        return Fail<HINTERNET>(urlError, nullptr);

    auto handle = std::make_unique<CHandle>();
    handle->kind = EHandleKind::Url;
    handle->parent = owner->id;
    handle->callback = owner->callback;
    handle->context = context;
    handle->flags = flags;
    handle->url = normalized;
    handle->pTransfer = std::make_unique<CTransferState>();
    handle->pTransfer->async = owner->async;

    CTransferRequest request;
    FillRequestLocked(*owner, request);
    request.url = normalized;
    request.method = "GET";
    request.headers = std::move(lines);
    request.followRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;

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
    handle->kind = EHandleKind::Connection;
    handle->parent = owner->id;
    handle->callback = owner->callback;
    handle->context = context;
    handle->server = server;
    handle->port = port;
    handle->flags = flags;
    handle->hasCredentials = userName && *userName;
    handle->userName = handle->hasCredentials ? userName : "";
    handle->password = handle->hasCredentials && password ? password : "";
    SetLastInternetError(ERROR_SUCCESS);
    return AddHandleLocked(std::move(handle));
}

HINTERNET CInternetService::OpenRequest(HINTERNET connection, const char* verb,
                                        const char* objectName, const char* referrer,
                                        const char* const* acceptTypes, uint32_t flags,
                                        uintptr_t context)
{
    auto handle = std::make_unique<CHandle>();
    handle->kind = EHandleKind::Request;
    handle->verb = verb && *verb ? verb : "GET";
    handle->path = objectName && *objectName ? objectName : "/";
    handle->flags = flags;
    if (!IsToken(handle->verb))
        return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    if (referrer && *referrer) {
        if (HasLineBreak(referrer) || !IsFieldValue(referrer))
            return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
        handle->headers.push_back(std::string("Referer: ") + referrer);
    }
    if (acceptTypes && *acceptTypes) {
        std::string accept = "Accept: ";
        for (const char* const* type = acceptTypes; *type; ++type) {
            if (!IsFieldValue(*type))
                return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
            accept.append(type == acceptTypes ? "" : ", ").append(*type);
        }
        handle->headers.push_back(std::move(accept));
    }
    if (flags & INTERNET_FLAG_PRAGMA_NOCACHE)
        handle->headers.emplace_back("Pragma: no-cache");

    std::lock_guard lock(m_Mutex);
    uint32_t error = ERROR_SUCCESS;
    CHandle* owner = FindKindLocked(connection, error, EHandleKind::Connection);
    if (!owner)
        return Fail<HINTERNET>(error, nullptr);
    handle->parent = owner->id;
    handle->callback = owner->callback;
    handle->context = context;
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
    if (handle->pTransfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    CHandle* connection = FindLocked(handle->parent);
    CHandle* session = connection ? FindLocked(connection->parent) : nullptr;
    if (!session)
        return Fail(ERROR_INVALID_HANDLE, false);
    if (!session->async && t_OnWorker)
        return Fail(ERROR_INTERNET_INVALID_OPERATION, false);

    // Secure on either the connection or the request: it can only add TLS.
    const bool secure = ((handle->flags | connection->flags) & INTERNET_FLAG_SECURE) != 0;
    const uint16_t port = connection->port != INTERNET_INVALID_PORT_NUMBER
                              ? connection->port
                              : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    std::string host = connection->server;
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const std::string url = (secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
                            (handle->path.front() == '/' ? "" : "/") + handle->path;
    std::string normalized;
    if (const uint32_t urlError = CheckHttpUrl(url, normalized))
        return Fail(urlError, false);

    CTransferRequest transfer;
    FillRequestLocked(*session, transfer);
    transfer.url = normalized;
    transfer.method = handle->verb;
    transfer.headers = handle->headers;
    transfer.headers.insert(transfer.headers.end(), lines.begin(), lines.end());
    transfer.hasBody = body != nullptr;
    if (body)
        transfer.body.assign(static_cast<const char*>(body), bodyLength);
    transfer.hasCredentials = connection->hasCredentials;
    transfer.userName = connection->userName;
    transfer.password = connection->password;
    transfer.followRedirects = (handle->flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;

    handle->url = normalized;
    handle->pTransfer = std::make_unique<CTransferState>();
    handle->pTransfer->async = session->async;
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
    if (!handle->pTransfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    if (handle->pTransfer->readPending)
        return Fail(ERROR_INTERNET_REQUEST_PENDING, false);
    const uint64_t id = handle->id;
    for (;;) {
        CTransferState& transfer = *handle->pTransfer;
        if (const size_t available = transfer.Available()) {
            const size_t taken = std::min<size_t>(available, size);
            std::memcpy(buffer, transfer.body.data() + transfer.readOffset, taken);
            transfer.Consume(taken);
            RequestResumeLocked(*handle);
            *count = static_cast<uint32_t>(taken);
            SetLastInternetError(ERROR_SUCCESS);
            return true;
        }
        if (transfer.finished) {
            SetLastInternetError(transfer.error);
            return transfer.error == ERROR_SUCCESS;
        }
        if (transfer.async) {
            transfer.readPending = true;
            transfer.pReadBuffer = buffer;
            transfer.readSize = size;
            transfer.pReadCount = count;
            return Fail(ERROR_IO_PENDING, false);
        }
        if (t_OnWorker)
            return Fail(ERROR_INTERNET_INVALID_OPERATION, false);
        m_Changed.wait(lock);
        handle = FindLocked(id);
        if (!handle || handle->closing || m_ShutDown)
            return Fail(ERROR_INTERNET_OPERATION_CANCELLED, false);
    }
}

void CInternetService::RequestResumeLocked(CHandle& handle)
{
    CTransferState& transfer = *handle.pTransfer;
    if (!transfer.paused || transfer.resumeAsked || transfer.Available() >= kResumeBelow)
        return;
    transfer.resumeAsked = true;
    CCommand command;
    command.type = CCommand::EType::Resume;
    command.id = handle.id;
    PushCommandLocked(std::move(command));
}

void CInternetService::CollectSubtreeLocked(CHandle& handle, std::vector<uint64_t>& ids)
{
    for (uint64_t child : handle.children)
        if (CHandle* found = FindLocked(child); found && !found->closing)
            CollectSubtreeLocked(*found, ids);
    handle.closing = true;
    if (handle.pTransfer)
        handle.pTransfer->readPending = false;
    ids.push_back(handle.id);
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
    if (CHandle* parent = FindLocked(found->parent))
        std::erase(parent->children, found->id);
    m_Changed.notify_all();

    if (t_OnWorker || !m_WorkerRunning) {
        lock.unlock();
        CloseOnWorker(ids);
        SetLastInternetError(ERROR_SUCCESS);
        return true;
    }
    const uint64_t sequence = ++m_ClosesQueued;
    CCommand command;
    command.type = CCommand::EType::Close;
    command.ids = std::move(ids);
    command.sequence = sequence;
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
    const INTERNET_STATUS_CALLBACK previous = found->callback;
    found->callback = callback;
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
    const bool isRequest = found->kind == EHandleKind::Request || found->kind == EHandleKind::Url;
    CTransferState* transfer = found->pTransfer.get();
    switch (option) {
    case INTERNET_OPTION_URL:
        if (!isRequest)
            return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
        if (!CopyText(transfer && transfer->headersIn ? transfer->head.effectiveUrl : found->url, buffer, bufferLength))
            return false;
        SetLastInternetError(ERROR_SUCCESS);
        return true;
    case INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT: {
        if (!isRequest)
            return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
        if (!transfer || !transfer->headersIn || transfer->head.certSubject.empty())
            return Fail(ERROR_INTERNET_INVALID_OPERATION, false);
        INTERNET_CERTIFICATE_INFO& info = transfer->certificate;
        info = INTERNET_CERTIFICATE_INFO{};
        info.lpszSubjectInfo = transfer->head.certSubject.data();
        info.lpszIssuerInfo = transfer->head.certIssuer.data();
        return CopyRecord(&info, sizeof info, buffer, bufferLength);
    }
    case INTERNET_OPTION_SECURITY_KEY_BITNESS: {
        if (!isRequest)
            return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
        // Plain http, and TLS whose cipher the transport cannot name, have no answer.
        if (!transfer || !transfer->headersIn || transfer->head.keyBits == 0)
            return Fail(ERROR_INTERNET_INVALID_OPERATION, false);
        const uint32_t keyBits = transfer->head.keyBits;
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
    const CTransferState* transfer = found->pTransfer.get();
    if (!transfer || !transfer->headersIn)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    const uint32_t query = infoLevel & HTTP_QUERY_HEADER_MASK;
    const uint32_t modifiers = infoLevel & ~HTTP_QUERY_HEADER_MASK;
    if (modifiers & ~HTTP_QUERY_FLAG_NUMBER)
        return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST, false);

    const CResponseHead& head = transfer->head;
    const uint32_t wanted = index ? *index : 0;
    std::string value;
    bool present = false;
    auto findField = [&](std::string_view name) {
        uint32_t seen = 0;
        for (const auto& [fieldName, fieldValue] : head.fields) {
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
        value = std::to_string(head.status);
        present = wanted == 0;
        break;
    case HTTP_QUERY_STATUS_TEXT:
        value = head.reason;
        present = wanted == 0;
        break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        value = head.raw;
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
            handle->closing = true;
            if (handle->pTransfer)
                handle->pTransfer->readPending = false;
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
        switch (command.type) {
        case CCommand::EType::Start: {
            bool announce = false;
            {
                std::lock_guard lock(m_Mutex);
                CHandle* handle = FindLocked(command.id);
                if (!handle || handle->closing || !handle->pTransfer)
                    return;
                announce = handle->kind == EHandleKind::Url && handle->pTransfer->async;
            }
            if (announce) {
                CEvent created;
                created.id = command.id;
                created.status = INTERNET_STATUS_HANDLE_CREATED;
                created.info = CEvent::EInfo::Result;
                created.result.dwResult = reinterpret_cast<uintptr_t>(HandleOf(command.id));
                m_Events.push_back(std::move(created));
            }
            if (const uint32_t error = m_Transport.Start(command.request))
                OnDone(command.id, error);
            break;
        }
        case CCommand::EType::Resume: {
            {
                std::lock_guard lock(m_Mutex);
                CHandle* handle = FindLocked(command.id);
                if (!handle || handle->closing || !handle->pTransfer)
                    return;
                handle->pTransfer->paused = false;
                handle->pTransfer->resumeAsked = false;
            }
            m_Transport.Resume(command.id);
            break;
        }
        case CCommand::EType::Close:
            CloseOnWorker(command.ids);
            break;
        }
    } catch (...) {
        // Out of memory: the command is dropped; a started transfer fails and a
        // closer is still released below.
        if (command.type == CCommand::EType::Start) {
            try {
                OnDone(command.id, ERROR_NOT_ENOUGH_MEMORY);
            } catch (...) {
            }
        }
    }
    if (command.type == CCommand::EType::Close) {
        std::lock_guard lock(m_Mutex);
        m_ClosesDone = std::max(m_ClosesDone, command.sequence);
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
                callback = handle->callback;
                context = handle->context;
            }
        }
        if (callback) {
            HINTERNET value = HandleOf(id);
            callback(value, context, INTERNET_STATUS_HANDLE_CLOSING, &value, sizeof value);
        }
        std::lock_guard lock(m_Mutex);
        if (CHandle* handle = FindLocked(id)) {
            if (handle->kind == EHandleKind::Session)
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
                CHandle* handle = FindLocked(event.id);
                if (!handle || handle->closing || !handle->callback)
                    continue;
                callback = handle->callback;
                context = handle->context;
            }
            const HINTERNET value = HandleOf(event.id);
            switch (event.info) {
            case CEvent::EInfo::None:
                callback(value, context, event.status, nullptr, 0);
                break;
            case CEvent::EInfo::Text:
                callback(value, context, event.status, event.text.data(), static_cast<uint32_t>(event.text.size() + 1));
                break;
            case CEvent::EInfo::Count:
                callback(value, context, event.status, &event.count, sizeof event.count);
                break;
            case CEvent::EInfo::Result:
                callback(value, context, event.status, &event.result, sizeof event.result);
                break;
            }
        }
    }
}

void CInternetService::OnStatus(uint64_t id, uint32_t status)
{
    CEvent event;
    event.id = id;
    event.status = status;
    m_Events.push_back(std::move(event));
}

void CInternetService::OnStatusText(uint64_t id, uint32_t status, const std::string& text)
{
    CEvent event;
    event.id = id;
    event.status = status;
    event.info = CEvent::EInfo::Text;
    event.text = text;
    m_Events.push_back(std::move(event));
}

void CInternetService::OnStatusCount(uint64_t id, uint32_t status, uint32_t count)
{
    CEvent event;
    event.id = id;
    event.status = status;
    event.info = CEvent::EInfo::Count;
    event.count = count;
    m_Events.push_back(std::move(event));
}

// Queues REQUEST_COMPLETE for the pending read once it has bytes, or once the
// transfer has ended; the caller's buffer and count are written first.
void CInternetService::CompletePendingReadLocked(CHandle& handle)
{
    CTransferState& transfer = *handle.pTransfer;
    if (!transfer.readPending)
        return;
    CEvent complete;
    complete.id = handle.id;
    complete.status = INTERNET_STATUS_REQUEST_COMPLETE;
    complete.info = CEvent::EInfo::Result;
    if (const size_t available = transfer.Available()) {
        const size_t taken = std::min<size_t>(available, transfer.readSize);
        std::memcpy(transfer.pReadBuffer, transfer.body.data() + transfer.readOffset, taken);
        transfer.Consume(taken);
        *transfer.pReadCount = static_cast<uint32_t>(taken);
        complete.result.dwResult = 1;
    } else if (transfer.finished) {
        *transfer.pReadCount = 0;
        complete.result.dwResult = transfer.error == ERROR_SUCCESS ? 1 : 0;
        complete.result.dwError = transfer.error;
    } else {
        return;
    }
    transfer.readPending = false;
    m_Events.push_back(std::move(complete));
}

bool CInternetService::OnResponse(uint64_t id, CResponseHead&& head)
{
    std::lock_guard lock(m_Mutex);
    CHandle* handle = FindLocked(id);
    if (!handle || handle->closing || !handle->pTransfer)
        return false;
    CTransferState& transfer = *handle->pTransfer;
    transfer.head = std::move(head);
    transfer.headersIn = true;
    const bool success = transfer.head.status >= 200 && transfer.head.status < 300;
    if (!success) {
        transfer.error = ERROR_HTTP_UNSUCCESSFUL_STATUS;
        transfer.finished = true;
    }
    if (transfer.openPending) {
        transfer.openPending = false;
        if (transfer.async) {
            CEvent complete;
            complete.id = id;
            complete.status = INTERNET_STATUS_REQUEST_COMPLETE;
            complete.info = CEvent::EInfo::Result;
            complete.result.dwResult = success ? transfer.completionResult : 0;
            complete.result.dwError = transfer.error;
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
    if (!handle || handle->closing || !handle->pTransfer || handle->pTransfer->finished)
        return true; // dropped: the handle is going away
    CTransferState& transfer = *handle->pTransfer;
    if (transfer.Available() != 0 && transfer.Available() + size > kBodyBufferLimit) {
        transfer.paused = true;
        return false;
    }
    transfer.body.append(data, size);
    CompletePendingReadLocked(*handle);
    m_Changed.notify_all();
    return true;
}

void CInternetService::OnDone(uint64_t id, uint32_t error)
{
    std::lock_guard lock(m_Mutex);
    CHandle* handle = FindLocked(id);
    if (!handle || !handle->pTransfer)
        return;
    CTransferState& transfer = *handle->pTransfer;
    transfer.finished = true;
    transfer.paused = false;
    if (transfer.error == ERROR_SUCCESS)
        transfer.error = error;
    if (transfer.openPending) {
        transfer.openPending = false;
        if (transfer.error == ERROR_SUCCESS)
            transfer.error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        if (transfer.async && !handle->closing) {
            CEvent complete;
            complete.id = id;
            complete.status = INTERNET_STATUS_REQUEST_COMPLETE;
            complete.info = CEvent::EInfo::Result;
            complete.result.dwError = transfer.error;
            m_Events.push_back(std::move(complete));
        }
    }
    CompletePendingReadLocked(*handle);
    m_Changed.notify_all();
}
