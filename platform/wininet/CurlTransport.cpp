/*
 * Runs HTTP transfers on one libcurl multi handle and reports them to the sink as status events, a
 * response head, body bytes and a final result. Start configures an easy handle and adds it to the
 * multi; Perform drives them all, and libcurl's callbacks, each given its CEasy, turn the steps
 * into sink calls. Ended transfers pass through Finish, which removes them before OnDone. Open
 * must succeed before Start, and Close drops what still runs without an OnDone. An error a
 * callback leaves in m_Error outranks libcurl's own result.
 */
#include "platform/wininet/CurlTransport.h"

#include "platform/InternetApi.h"
#include "platform/wininet/UrlEscaping.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

using namespace InternetApi;

namespace {

// Used both as libcurl's limit and by OnEndOfHead, so that no redirect is announced which libcurl
// will refuse to follow.
constexpr long kMaxRedirects = 10;
constexpr size_t kMaxHeaderFields = 256;
constexpr char kAllowedProtocols[] = "http,https";

std::once_flag g_GlobalInitOnce;
bool g_GlobalInitDone = false;

bool GlobalInit()
{
    // The result is kept for the life of the process: a failed setup is not tried again, and each
    // later Open fails with it.
    std::call_once(g_GlobalInitOnce, [] { g_GlobalInitDone = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return g_GlobalInitDone;
}

// The strength of the cipher the connection negotiated, from the TLS session
// libcurl runs; 0 on plain http and with a TLS library other than OpenSSL.
uint32_t NegotiatedKeyBits(CURL* easy)
{
    curl_tlssessioninfo* session = nullptr;
    // The internals pointer is an SSL* only under the OpenSSL backend, so the backend must be
    // checked before the cast below.
    if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || !session ||
        session->backend != CURLSSLBACKEND_OPENSSL || !session->internals)
        return 0;
    const SSL_CIPHER* cipher = SSL_get_current_cipher(static_cast<const SSL*>(session->internals));
    const int bits = cipher ? SSL_CIPHER_get_bits(cipher, nullptr) : 0;
    return bits > 0 ? static_cast<uint32_t>(bits) : 0;
}

// Folds libcurl's results into the WinINet error codes. Perform asks for it only when no callback
// left its own reason in m_Error. A code without a case here, such as CURLE_WRITE_ERROR, becomes
// the internal error.
uint32_t ErrorFromCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return ERROR_INTERNET_SEC_INVALID_CERT;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_OPERATION_CANCELLED;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Owns one libcurl URL handle. The handle is null when its allocation failed; Set and Get then
// answer false.
class CUrl {
public:
    CUrl() : m_pUrl(curl_url()) {}
    ~CUrl() { curl_url_cleanup(m_pUrl); }
    CUrl(const CUrl&) = delete;
    CUrl& operator=(const CUrl&) = delete;

    bool Set(const char* text, unsigned flags)
    {
        return m_pUrl && curl_url_set(m_pUrl, CURLUPART_URL, text, flags) == CURLUE_OK;
    }
    bool Get(CURLUPart part, std::string& out) const
    {
        char* text = nullptr;
        if (!m_pUrl || curl_url_get(m_pUrl, part, &text, 0) != CURLUE_OK)
            return false;
        // The text is libcurl's allocation and goes back through curl_free. On failure out keeps
        // what it held, which is how HostOf returns an empty string.
        out = text;
        curl_free(text);
        return true;
    }

private:
    CURLU* m_pUrl;
};

bool IsHttpScheme(const std::string& scheme)
{
    return strcasecmp(scheme.c_str(), "http") == 0 || strcasecmp(scheme.c_str(), "https") == 0;
}

// The address a redirect leads to, resolved against the URL it came from, the
// way libcurl resolves it when following; empty when it is not an http or
// https URL.
std::string RedirectTarget(const char* base, const std::string& location)
{
    CUrl url;
    // The second Set on the same handle resolves a relative location against the first: from path
    // /a/b, the location "c" leads to /a/c. Schemes libcurl does not support are let through the
    // parser here and refused by the scheme check below.
    if (!url.Set(base, 0) || !url.Set(location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME))
        return {};
    std::string scheme, text;
    if (!url.Get(CURLUPART_SCHEME, scheme) || !IsHttpScheme(scheme) || !url.Get(CURLUPART_URL, text))
        return {};
    return text;
}

std::string HostOf(const char* urlText)
{
    CUrl url;
    std::string host;
    if (urlText && url.Set(urlText, 0))
        url.Get(CURLUPART_HOST, host);
    return host;
}

std::string AddressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    // An address of another family than IPv4 or IPv6 gives an empty string.
    return text;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Narrows a byte count for the status events without wrapping: -1 gives 0, and 5000000000 gives
// 4294967295.
uint32_t ClampToCount(curl_off_t value)
{
    if (value <= 0)
        return 0;
    return static_cast<uint32_t>(std::min<curl_off_t>(value, std::numeric_limits<uint32_t>::max()));
}

} // namespace

// One transfer: its libcurl handle and the state the callbacks share. Redirects send several
// requests over the one handle, so some fields belong to the current leg and others to the whole
// transfer. The callbacks hold the object's address, so it must not move; m_Transfers owns it
// through a pointer.
struct CCurlTransport::CEasy {
    CCurlTransport* m_pOwner = nullptr;
    uint64_t m_Id = 0;
    CURL* m_pEasy = nullptr;
    curl_slist* m_pHeaders = nullptr;
    bool m_FollowRedirects = true;
    int m_Redirects = 0;
    uint32_t m_Error = 0; // set by a callback that stopped the transfer

    // Stall detection: no byte in either direction for stallTimeout once the
    // connection is up; time spent paused by the reader does not count.
    std::chrono::steady_clock::duration m_StallTimeout{};
    std::chrono::steady_clock::time_point m_LastActivity{};
    bool m_Connected = false;
    bool m_Paused = false;
    // The deadline of the whole transfer, moved on by the time it spends paused.
    std::chrono::steady_clock::time_point m_Deadline{};
    std::chrono::steady_clock::time_point m_PausedAt{};
    // Totals from the last progress call. Only a change in them counts as activity there, as the
    // call also comes when nothing moved.
    curl_off_t m_DownloadSeen = 0;
    curl_off_t m_UploadSeen = 0;

    // The request leg in progress; reset when its request goes out.
    bool m_ResolveAnnounced = false;
    bool m_AddressAnnounced = false;
    // Stays false when a leg reuses an open connection, so that OnRequestReady reports no new
    // connect for it.
    bool m_SocketOpened = false;
    bool m_ResponseAnnounced = false;
    // Not cleared with the flags above: these hold the totals at the last REQUEST_SENT, for
    // AnnounceResponse to subtract.
    curl_off_t m_RequestBytesSeen = 0;
    curl_off_t m_UploadBytesSeen = 0;

    // The response being read.
    CResponseHead m_Head;
    std::string m_Location;
    // Counts the bytes as received, line ends and skipped lines included, so it can differ from
    // the length of m_Raw.
    uint32_t m_HeadBytes = 0;
    // Once set, further header lines are trailers and body bytes go to the sink.
    bool m_FinalHead = false;

    CEasy() = default;
    CEasy(const CEasy&) = delete;
    CEasy& operator=(const CEasy&) = delete;
    ~CEasy()
    {
        // The easy handle goes first, because libcurl does not copy the header list and the handle
        // still refers to it.
        if (m_pEasy)
            curl_easy_cleanup(m_pEasy);
        curl_slist_free_all(m_pHeaders);
    }

    CTransferEventSink& Sink() const { return m_pOwner->m_Sink; }

    // Called from the resolver callback and again from AnnounceSocket. When libcurl needs no
    // lookup the second call still reports the event, so the sink sees resolving before resolved;
    // the flag keeps it to one event a leg.
    void AnnounceResolving()
    {
        if (m_ResolveAnnounced)
            return;
        m_ResolveAnnounced = true;
        char* url = nullptr;
        curl_easy_getinfo(m_pEasy, CURLINFO_EFFECTIVE_URL, &url);
        Sink().OnStatusText(m_Id, INTERNET_STATUS_RESOLVING_NAME, HostOf(url));
    }

    void AnnounceSocket(const sockaddr* address)
    {
        AnnounceResolving();
        const std::string text = AddressText(address);
        // A leg may try several addresses. With two of them the sink sees one NAME_RESOLVED, then
        // a CONNECTING_TO_SERVER for each.
        if (!m_AddressAnnounced) {
            m_AddressAnnounced = true;
            Sink().OnStatusText(m_Id, INTERNET_STATUS_NAME_RESOLVED, text);
        }
        Sink().OnStatusText(m_Id, INTERNET_STATUS_CONNECTING_TO_SERVER, text);
        m_SocketOpened = true;
    }

    void MarkActivity() { m_LastActivity = std::chrono::steady_clock::now(); }

    // Takes in the new byte totals, then judges the silence. With a timeout of 30 s and the last
    // byte at 10 s, a call at 41 s answers true. Until the connection is up the answer is false,
    // and the connect timeout set in Configure applies instead.
    bool Stalled(curl_off_t downloaded, curl_off_t uploaded)
    {
        if (downloaded != m_DownloadSeen || uploaded != m_UploadSeen) {
            m_DownloadSeen = downloaded;
            m_UploadSeen = uploaded;
            MarkActivity();
        }
        return m_Connected && !m_Paused && std::chrono::steady_clock::now() - m_LastActivity > m_StallTimeout;
    }

    // A reply that keeps coming, however slowly, still ends at the deadline.
    bool PastDeadline() const { return !m_Paused && std::chrono::steady_clock::now() > m_Deadline; }

    void Pause()
    {
        m_Paused = true;
        m_PausedAt = std::chrono::steady_clock::now();
    }

    void Resume()
    {
        // A pause from 20 s to 35 s moves a deadline of 60 s to 75 s. Without the check, a resume
        // with no pause before it would add the time since some earlier pause.
        if (m_Paused)
            m_Deadline += std::chrono::steady_clock::now() - m_PausedAt;
        m_Paused = false;
        MarkActivity();
    }

    // Runs when the connection is ready and the request is about to go out. It starts the stall
    // clock, then clears the leg's flags so that a redirect's next request announces its steps
    // anew.
    void OnRequestReady(const char* primaryIp)
    {
        m_Connected = true;
        MarkActivity();
        if (m_SocketOpened)
            Sink().OnStatusText(m_Id, INTERNET_STATUS_CONNECTED_TO_SERVER, primaryIp ? primaryIp : "");
        Sink().OnStatus(m_Id, INTERNET_STATUS_SENDING_REQUEST);
        m_ResolveAnnounced = m_AddressAnnounced = m_SocketOpened = m_ResponseAnnounced = false;
    }

    // The first status line of a leg is taken as the sign that the request is out. The flag stays
    // set until the next request, so a 100 response followed by the real one reports this once.
    void AnnounceResponse()
    {
        if (m_ResponseAnnounced)
            return;
        m_ResponseAnnounced = true;
        long requestBytes = 0;
        curl_off_t uploadBytes = 0;
        curl_easy_getinfo(m_pEasy, CURLINFO_REQUEST_SIZE, &requestBytes);
        curl_easy_getinfo(m_pEasy, CURLINFO_SIZE_UPLOAD_T, &uploadBytes);
        // The request size runs on over redirects: 300 after the first leg and 520 after the
        // second report 300, then 220, when no body is sent.
        const curl_off_t sent = (requestBytes - m_RequestBytesSeen) + (uploadBytes - m_UploadBytesSeen);
        m_RequestBytesSeen = requestBytes;
        m_UploadBytesSeen = uploadBytes;
        Sink().OnStatusCount(m_Id, INTERNET_STATUS_REQUEST_SENT, ClampToCount(sent));
        Sink().OnStatus(m_Id, INTERNET_STATUS_RECEIVING_RESPONSE);
    }

    // Answers false to stop the transfer.
    bool OnHeaderLine(std::string_view line)
    {
        if (m_FinalHead)
            return true; // trailers of a chunked body
        if (line.starts_with("HTTP/")) {
            AnnounceResponse();
            // Interim, redirect and final heads arrive one after another on the same handle, so
            // each status line starts a new head and nothing of the last one may stay in it.
            m_Head = CResponseHead{};
            m_Location.clear();
            m_HeadBytes = static_cast<uint32_t>(line.size());
            const std::string_view statusLine = Trim(line);
            const size_t space = statusLine.find(' ');
            if (space != std::string_view::npos) {
                std::string_view rest = statusLine.substr(space + 1);
                int status = 0;
                size_t digits = 0;
                // "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; "HTTP/2 200" gives 200 and
                // an empty reason. With fewer than three digits the status stays 0.
                while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
                    status = status * 10 + (rest[digits++] - '0');
                if (digits == 3) {
                    m_Head.m_Status = status;
                    m_Head.m_Reason = std::string(Trim(rest.substr(3)));
                }
            }
            m_Head.m_Raw.append(statusLine).append("\r\n");
            return true;
        }
        m_HeadBytes += static_cast<uint32_t>(line.size());
        const std::string_view text = Trim(line);
        // Only a truly blank line ends the head. A line of spaces also trims to nothing, but its
        // first character makes it a continuation, so that character is looked at too.
        if (text.empty() && (line.empty() || line[0] == '\r' || line[0] == '\n'))
            return OnEndOfHead();
        // Fields are kept only under a status line that could be read.
        if (m_Head.m_Status == 0)
            return true;
        if (line[0] == ' ' || line[0] == '\t') {
            // A continuation joins the last field's value with one space: "X: a" followed by "  b"
            // gives "a b". The raw head keeps the two lines apart.
            if (!m_Head.m_Fields.empty()) {
                std::string& value = m_Head.m_Fields.back().second;
                value.append(value.empty() ? "" : " ").append(text);
            }
            m_Head.m_Raw.append(line.substr(0, line.find_first_of("\r\n"))).append("\r\n");
            return true;
        }
        const size_t colon = text.find(':');
        // A line without a colon, or with no name before it, is left out of both the fields and
        // the raw head.
        if (colon == std::string_view::npos || colon == 0)
            return true;
        if (m_Head.m_Fields.size() >= kMaxHeaderFields) {
            // The reason must be noted before answering false, or Finish would report only the
            // general error for a refused write.
            m_Error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
            return false;
        }
        m_Head.m_Fields.emplace_back(std::string(Trim(text.substr(0, colon))), std::string(Trim(text.substr(colon + 1))));
        // The first Location that is not empty counts; a repeated one stays in the fields but does
        // not change the target.
        if (strcasecmp(m_Head.m_Fields.back().first.c_str(), "Location") == 0 && m_Location.empty())
            m_Location = m_Head.m_Fields.back().second;
        m_Head.m_Raw.append(text).append("\r\n");
        return true;
    }

    // Sorts a finished head three ways: an interim one is dropped, one that redirects is announced
    // and held back, and any other is final and goes to the sink, whose answer decides whether the
    // transfer goes on.
    bool OnEndOfHead()
    {
        m_Head.m_Raw.append("\r\n");
        Sink().OnStatusCount(m_Id, INTERNET_STATUS_RESPONSE_RECEIVED, m_HeadBytes);
        if (m_Head.m_Status >= 100 && m_Head.m_Status < 200) {
            m_Head = CResponseHead{}; // interim response; the real one follows on the same leg
            return true;
        }
        if (m_Head.m_Status >= 300 && m_Head.m_Status < 400 && m_FollowRedirects && !m_Location.empty()) {
            // libcurl follows it (or fails the transfer when the target is not allowed).
            char* current = nullptr;
            // At this point the effective URL is still that of the redirecting request, which is
            // the base a relative location needs.
            curl_easy_getinfo(m_pEasy, CURLINFO_EFFECTIVE_URL, &current);
            const std::string target = current ? RedirectTarget(current, m_Location) : std::string();
            // Ten redirects are announced at most; an eleventh is not, as libcurl then ends with
            // CURLE_TOO_MANY_REDIRECTS. The head stays in m_Head either way: the next status line
            // replaces it, or Finish delivers it if libcurl did not follow.
            if (!target.empty() && m_Redirects < kMaxRedirects) {
                ++m_Redirects;
                Sink().OnStatusText(m_Id, INTERNET_STATUS_REDIRECT, target);
            }
            return true;
        }
        m_FinalHead = true;
        char* effective = nullptr;
        if (curl_easy_getinfo(m_pEasy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            m_Head.m_EffectiveUrl = effective;
        curl_certinfo* certificates = nullptr;
        if (curl_easy_getinfo(m_pEasy, CURLINFO_CERTINFO, &certificates) == CURLE_OK && certificates &&
            certificates->num_of_certs > 0) {
            // Entry 0 of the chain is the server's own certificate. Its items are "Name:value"
            // texts, present because Configure turns CURLOPT_CERTINFO on.
            for (curl_slist* item = certificates->certinfo[0]; item; item = item->next) {
                const std::string_view entry(item->data);
                if (entry.starts_with("Subject:"))
                    m_Head.m_CertSubject = std::string(Trim(entry.substr(8)));
                else if (entry.starts_with("Issuer:"))
                    m_Head.m_CertIssuer = std::string(Trim(entry.substr(7)));
            }
        }
        m_Head.m_KeyBits = NegotiatedKeyBits(m_pEasy);
        return Sink().OnResponse(m_Id, std::move(m_Head));
    }
};

namespace {

using CEasy = CCurlTransport::CEasy;

// libcurl hands over one whole header line a call, and any return other than the full size ends
// the transfer. Exceptions must not pass through libcurl's C frames, so this and the other
// callbacks catch them all.
size_t OnCurlHeader(char* data, size_t size, size_t count, void* user)
{
    auto& easy = *static_cast<CEasy*>(user);
    const size_t total = size * count;
    easy.MarkActivity();
    try {
        return easy.OnHeaderLine(std::string_view(data, total)) ? total : 0;
    } catch (...) {
        easy.m_Error = ERROR_NOT_ENOUGH_MEMORY;
        return 0;
    }
}

size_t OnCurlWrite(char* data, size_t size, size_t count, void* user)
{
    auto& easy = *static_cast<CEasy*>(user);
    const size_t total = size * count;
    easy.MarkActivity();
    if (!easy.m_FinalHead || total == 0)
        return total; // the body of a redirect, which libcurl skips anyway
    try {
        if (easy.Sink().OnBody(easy.m_Id, data, total))
            return total;
        // A pause means the bytes were not taken: libcurl keeps them and delivers them again after
        // Resume. OnBody must therefore have consumed none of them when it answers false.
        easy.Pause();
        return CURL_WRITEFUNC_PAUSE;
    } catch (...) {
        easy.m_Error = ERROR_NOT_ENOUGH_MEMORY;
        return 0;
    }
}

// libcurl calls this regularly even when no byte moves, which is what lets a silent connection
// time out. Stalled is asked first because it also records the new totals. A nonzero return ends
// the transfer.
int OnCurlProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto& easy = *static_cast<CEasy*>(user);
    if (!easy.Stalled(downloaded, uploaded) && !easy.PastDeadline())
        return 0;
    easy.m_Error = ERROR_INTERNET_TIMEOUT;
    return 1;
}

int OnCurlResolverStart(void*, void*, void* user)
{
    auto& easy = *static_cast<CEasy*>(user);
    try {
        easy.AnnounceResolving();
    } catch (...) {
        easy.m_Error = ERROR_NOT_ENOUGH_MEMORY;
        return 1;
    }
    return 0;
}

curl_socket_t OnCurlOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
{
    auto& easy = *static_cast<CEasy*>(user);
    // This callback stands in for libcurl's own socket call, and SOCK_CLOEXEC keeps the descriptor
    // out of programs the process starts.
    const int socketFd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socketFd < 0 || purpose != CURLSOCKTYPE_IPCXN)
        return socketFd < 0 ? CURL_SOCKET_BAD : socketFd;
    try {
        easy.AnnounceSocket(&address->addr);
    } catch (...) {
        // The notification is lost; the connection goes on.
    }
    return socketFd;
}

int OnCurlPrereq(void* user, char* primaryIp, char*, int, int)
{
    auto& easy = *static_cast<CEasy*>(user);
    try {
        easy.OnRequestReady(primaryIp);
    } catch (...) {
        easy.m_Error = ERROR_NOT_ENOUGH_MEMORY;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Every option of one transfer; false when one was refused.
bool Configure(CEasy& easy, const CTransferRequest& request)
{
    CURL* e = easy.m_pEasy;
    bool ok = true;
    // After the first refusal the remaining options are skipped, so one check at the end is
    // enough. curl_easy_setopt is variadic and converts nothing: a value must already have the
    // option's exact type, hence 1L and not 1. String options are copied, so the request need not
    // outlive Start.
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK; };

    set(CURLOPT_URL, request.m_Url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(&easy));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_FOLLOWLOCATION, request.m_FollowRedirects ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CERTINFO, 1L);
    // Without a file libcurl keeps its default certificate authorities; peer and host checks stay
    // on in both cases.
    if (!request.m_CaFile.empty())
        set(CURLOPT_CAINFO, request.m_CaFile.c_str());
    set(CURLOPT_CONNECTTIMEOUT, request.m_ConnectTimeoutSeconds);
    easy.m_StallTimeout = std::chrono::seconds(request.m_StallTimeoutSeconds);
    // The deadline counts from here, before the transfer is queued, so name lookup and connecting
    // use it up too.
    easy.m_Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.m_ReplyTimeoutSeconds);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnCurlProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&easy));
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (request.m_HasUserAgent)
        set(CURLOPT_USERAGENT, request.m_UserAgent.c_str());
    if (request.m_HasCredentials) {
        set(CURLOPT_USERNAME, request.m_UserName.c_str());
        set(CURLOPT_PASSWORD, request.m_Password.c_str());
    }
    switch (request.m_ProxyMode) {
    // With no proxy option set, libcurl reads the proxy environment variables itself.
    case EProxyMode::Environment:
        break;
    case EProxyMode::None:
        set(CURLOPT_PROXY, "");
        break;
    case EProxyMode::Given:
        set(CURLOPT_PROXY, request.m_Proxy.c_str());
        if (!request.m_ProxyBypass.empty())
            set(CURLOPT_NOPROXY, request.m_ProxyBypass.c_str());
        break;
    }

    if (request.m_Method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else if (request.m_Method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else {
        // CURLOPT_CUSTOMREQUEST changes only the method's word. A PUT with a body thus goes out
        // like a POST under another name, and a DELETE without one like a GET.
        if (request.m_Method != "POST")
            set(CURLOPT_CUSTOMREQUEST, request.m_Method.c_str());
        // A POST without a body still sets a size, 0, so that libcurl does not look for data from
        // a read callback.
        if (request.m_HasBody || request.m_Method == "POST") {
            // The size goes first so that a body with zero bytes in it is copied whole.
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.m_Body.size()));
            set(CURLOPT_COPYPOSTFIELDS, request.m_Body.c_str());
        }
    }

    for (const std::string& header : request.m_Headers) {
        curl_slist* list = curl_slist_append(easy.m_pHeaders, header.c_str());
        ok = ok && list;
        // A failed append returns null and leaves the old list as it was; keeping that pointer
        // lets the destructor free it.
        if (list)
            easy.m_pHeaders = list;
    }
    // No "Expect: 100-continue" round trip before a body.
    if (curl_slist* list = curl_slist_append(easy.m_pHeaders, "Expect:"))
        easy.m_pHeaders = list;
    else
        ok = false;
    set(CURLOPT_HTTPHEADER, easy.m_pHeaders);

    set(CURLOPT_HEADERFUNCTION, &OnCurlHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&easy));
    set(CURLOPT_WRITEFUNCTION, &OnCurlWrite);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&easy));
    set(CURLOPT_RESOLVER_START_FUNCTION, &OnCurlResolverStart);
    set(CURLOPT_RESOLVER_START_DATA, static_cast<void*>(&easy));
    set(CURLOPT_OPENSOCKETFUNCTION, &OnCurlOpenSocket);
    set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(&easy));
    set(CURLOPT_PREREQFUNCTION, &OnCurlPrereq);
    set(CURLOPT_PREREQDATA, static_cast<void*>(&easy));
    return ok;
}

} // namespace

CCurlTransport::CCurlTransport(CTransferEventSink& sink) : m_Sink(sink) {}

CCurlTransport::~CCurlTransport()
{
    Close();
}

// May be called again while open; it then keeps the running handle.
bool CCurlTransport::Open()
{
    if (m_pMulti)
        return true;
    if (!GlobalInit())
        return false;
    m_pMulti = curl_multi_init();
    return m_pMulti != nullptr;
}

void CCurlTransport::Close()
{
    // Each easy handle must leave the multi before the multi is cleaned up. Remove erases the
    // entry, so the loop always takes the first.
    while (!m_Transfers.empty())
        Remove(m_Transfers.begin()->first);
    if (m_pMulti)
        curl_multi_cleanup(static_cast<CURLM*>(m_pMulti));
    m_pMulti = nullptr;
}

// Ends a Wait early. curl_multi_wakeup may be called from another thread, provided the multi
// handle stays open meanwhile.
void CCurlTransport::Wakeup()
{
    if (m_pMulti)
        curl_multi_wakeup(static_cast<CURLM*>(m_pMulti));
}

// Queues a transfer; nothing is sent until Perform. When an error is returned no OnDone follows,
// and the CEasy frees its handle and headers on the way out. The id must not be in use: replacing
// an entry would destroy its handle without taking it out of the multi, as Remove does.
uint32_t CCurlTransport::Start(const CTransferRequest& request)
{
    if (!m_pMulti)
        return ERROR_INTERNET_SHUTDOWN;
    auto easy = std::make_unique<CEasy>();
    easy->m_pOwner = this;
    easy->m_Id = request.m_Id;
    easy->m_FollowRedirects = request.m_FollowRedirects;
    easy->m_pEasy = curl_easy_init();
    if (!easy->m_pEasy)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!Configure(*easy, request))
        return ERROR_INTERNET_INTERNAL_ERROR;
    if (curl_multi_add_handle(static_cast<CURLM*>(m_pMulti), easy->m_pEasy) != CURLM_OK)
        return ERROR_INTERNET_INTERNAL_ERROR;
    m_Transfers[request.m_Id] = std::move(easy);
    return ERROR_SUCCESS;
}

void CCurlTransport::Resume(uint64_t id)
{
    auto found = m_Transfers.find(id);
    if (found == m_Transfers.end())
        return;
    // The state changes first because curl_easy_pause may deliver the kept bytes at once, and the
    // sink may pause again in that call; clearing the flag afterwards would lose the new pause.
    found->second->Resume();
    curl_easy_pause(found->second->m_pEasy, CURLPAUSE_CONT);
}

// Drops a transfer without telling the sink; an unknown id is ignored. The handle leaves the multi
// before the erase destroys it. libcurl refuses this from inside its own callbacks.
void CCurlTransport::Remove(uint64_t id)
{
    auto found = m_Transfers.find(id);
    if (found == m_Transfers.end())
        return;
    curl_multi_remove_handle(static_cast<CURLM*>(m_pMulti), found->second->m_pEasy);
    m_Transfers.erase(found);
}

void CCurlTransport::Perform()
{
    if (!m_pMulti)
        return;
    auto* multi = static_cast<CURLM*>(m_pMulti);
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        void* user = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
        // Copied before Finish, since removing the handle makes the message invalid.
        const CURLcode result = message->data.result;
        if (auto* easy = static_cast<CEasy*>(user))
            Finish(*easy, easy->m_Error ? easy->m_Error : ErrorFromCurl(result));
    }
}

void CCurlTransport::Finish(CEasy& easy, uint32_t error)
{
    // Remove destroys easy, so the id is copied while it still exists.
    const uint64_t id = easy.m_Id;
    if (error == ERROR_SUCCESS && !easy.m_FinalHead) {
        if (easy.m_Head.m_Status != 0) {
            // A response libcurl did not follow after all: it is the final one.
            easy.m_FinalHead = true;
            m_Sink.OnResponse(id, std::move(easy.m_Head));
        } else {
            // A success without any head to show is reported as an invalid response.
            error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        }
    }
    // Removed before the report, so that the id is free again by the time OnDone runs.
    Remove(id);
    m_Sink.OnDone(id, error);
}

// Returns on socket activity, after the given time or on Wakeup, whichever comes first. Unlike
// curl_multi_wait, curl_multi_poll also sleeps when no transfer is running.
void CCurlTransport::Wait(int milliseconds)
{
    if (m_pMulti)
        curl_multi_poll(static_cast<CURLM*>(m_pMulti), nullptr, 0, milliseconds, nullptr);
}

uint32_t CheckHttpUrl(const std::string& url, std::string& normalized)
{
    // A scheme is a letter followed by letters, digits, '+', '-' or '.', then ':'.
    const size_t colon = url.find(':');
    // "server:8080" passes this test with "server" as its scheme and so ends as an unrecognized
    // scheme; "1a:b" starts with a digit and ends as an invalid URL.
    const bool hasScheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
                           std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                               return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                           });
    if (!hasScheme)
        return ERROR_INTERNET_INVALID_URL;
    if (!IsHttpScheme(url.substr(0, colon)))
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;

    const std::string escaped =
        EscapeUrlBytes(url, [](const std::string& text, size_t at) { return !IsUrlCharacter(uint8_t(text[at])); });
    CUrl parsed;
    // Only a URL that libcurl itself can parse is accepted, and normalized is written only then.
    if (!parsed.Set(escaped.c_str(), 0) || !parsed.Get(CURLUPART_URL, normalized))
        return ERROR_INTERNET_INVALID_URL;
    return ERROR_SUCCESS;
}
