#pragma once

// The HTTP module: a separate shared library, loaded by name at run time, that
// offers the WinINet entry points the web transfer service binds. This header
// is all that the module and its callers share: plain types, the entry-point
// signatures and the numbers the callers test. It names no engine and no
// libcurl type.
//
// Threading: every entry point may be called from any thread. Status callbacks
// run on the module's own worker thread, one at a time, never while the module
// holds a lock of its own, and never after InternetCloseHandle of their handle
// (or of an ancestor) has returned. InternetCloseHandle waits for a callback
// that is running, so never call it while holding a lock the callback takes.
// Blocking (non-asynchronous) calls made from inside a callback fail with
// ERROR_INTERNET_INVALID_OPERATION.
//
// The last error is per thread: every entry point sets it (0 on success), and
// InternetGetLastError reads it.
//
// Transport: certificates and host names are always verified (the flags that
// relax this in WinINet are ignored); only http and https are used, also for
// redirects; a connection (name resolution and TLS included) must be made
// within ZELMORANTMOLVIX_HTTP_CONNECT_TIMEOUT seconds (default 30); a
// transfer that moves no byte for ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT seconds
// (default 30), and one that has not ended ZELMORANTMOLVIX_HTTP_REPLY_TIMEOUT
// seconds after it began (default 300, however steadily its bytes come), fails
// with ERROR_INTERNET_TIMEOUT; for both, time the reader leaves the buffer full
// does not count. ZELMORANTMOLVIX_HTTP_CA_FILE names a PEM file of trusted
// authorities that replaces the system's. All four are read when a session is
// opened; a time-out outside 1 to 3600 seconds keeps its default.

#include <cstdint>

namespace InternetApi {

// A handle is an opaque pointer-sized value. Values are never reused, so a
// stale or made-up handle fails with ERROR_INVALID_HANDLE instead of reaching
// another object.
using HINTERNET = struct InternetHandleTag*;

// Status information for INTERNET_STATUS_HANDLE_CREATED and
// INTERNET_STATUS_REQUEST_COMPLETE. dwResult is the new handle (open-URL
// completion, handle created) or a BOOL (send and read completions); dwError is
// 0 on success, else the reason.
struct INTERNET_ASYNC_RESULT {
    uintptr_t dwResult;
    uint32_t  dwError;
};

// Status callback: (handle, context given when the handle was made, status
// code, information, its length in bytes). The information is valid only
// during the call.
//
// Order for one asynchronous open or send: HANDLE_CREATED first (open-URL
// only); then per request leg RESOLVING_NAME (host), NAME_RESOLVED,
// CONNECTING_TO_SERVER, CONNECTED_TO_SERVER (address) when a new connection is
// made, SENDING_REQUEST, REQUEST_SENT, RECEIVING_RESPONSE, RESPONSE_RECEIVED;
// REDIRECT (the absolute target) after each redirect that is followed; last
// REQUEST_COMPLETE, sent after the response headers are stored, so
// HttpQueryInfoA answers inside it. A pending read sends only its
// REQUEST_COMPLETE. Closing sends HANDLE_CLOSING.
//   10, 11, 20, 21, 110: zero-terminated text; the length counts the terminator.
//   31, 41: uint32_t, bytes sent / bytes of response headers received.
//   60, 100: INTERNET_ASYNC_RESULT.
//   70: the HINTERNET being closed.
using INTERNET_STATUS_CALLBACK = void (*)(HINTERNET handle, uintptr_t context, uint32_t status,
                                          void* information, uint32_t informationLength);

// InternetSetStatusCallback's answer for a handle it cannot use.
inline const INTERNET_STATUS_CALLBACK INTERNET_INVALID_STATUS_CALLBACK =
    reinterpret_cast<INTERNET_STATUS_CALLBACK>(static_cast<intptr_t>(-1));

// InternetReadFileExA's buffer description. Only lpvBuffer and dwBufferLength
// are used: dwBufferLength is the room on entry and receives the bytes read
// (at completion when the read pends).
struct INTERNET_BUFFERSA {
    uint32_t           dwStructSize;
    INTERNET_BUFFERSA* Next;
    const char*        lpcszHeader;
    uint32_t           dwHeadersLength;
    uint32_t           dwHeadersTotal;
    void*              lpvBuffer;
    uint32_t           dwBufferLength;
    uint32_t           dwBufferTotal;
    uint32_t           dwOffsetLow;
    uint32_t           dwOffsetHigh;
};

// Two 32-bit halves of a file time, as in the certificate record.
struct INTERNET_FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT. The texts belong to the handle
// and stay valid until it is closed (the caller frees nothing). Subject and
// issuer are the server certificate's distinguished names in one line
// ("CN=..., O=..."); the times, the three algorithm names and the key size are
// not known to this module and stay zero or null.
struct INTERNET_CERTIFICATE_INFO {
    INTERNET_FILETIME ftExpiry;
    INTERNET_FILETIME ftStart;
    char*             lpszSubjectInfo;
    char*             lpszIssuerInfo;
    char*             lpszProtocolName;
    char*             lpszSignatureAlgName;
    char*             lpszEncryptionAlgName;
    uint32_t          dwKeySize;
};

// Entry points. BOOL results are int32_t, non-zero for true.
//
// InternetOpenA: a session. accessType 0 or 4 uses the environment's proxy
// settings (http_proxy, https_proxy, no_proxy), 1 none, 3 the given proxy and
// bypass list. INTERNET_FLAG_ASYNC makes the open-URL, send and read calls of
// its handles asynchronous; other flags are ignored.
using InternetOpenAFn = HINTERNET (*)(const char* agent, uint32_t accessType, const char* proxy,
                                      const char* proxyBypass, uint32_t flags);
// InternetOpenUrlA: only http and https URLs (any other scheme fails at once
// with ERROR_INTERNET_UNRECOGNIZED_SCHEME). Asynchronous: answers null with
// ERROR_IO_PENDING; then HANDLE_CREATED carries the handle, and
// REQUEST_COMPLETE comes when the final response's headers are in (dwResult
// the handle) or the request failed (dwResult 0, dwError the reason).
// Redirects are followed (at most 10, http and https only) unless
// INTERNET_FLAG_NO_AUTO_REDIRECT is given. A final status other than 2xx is a
// failure (ERROR_HTTP_UNSUCCESSFUL_STATUS). INTERNET_FLAG_PRAGMA_NOCACHE sends
// "Pragma: no-cache"; nothing is cached, so RELOAD and NO_CACHE_WRITE need
// nothing. Headers: CR LF separated "Name: value" lines; length 0 means none,
// -1 (0xFFFFFFFF) a zero-terminated text.
using InternetOpenUrlAFn = HINTERNET (*)(HINTERNET session, const char* url, const char* headers,
                                         uint32_t headersLength, uint32_t flags, uintptr_t context);
// InternetReadFile: copies up to bytesToRead bytes that have arrived. TRUE with
// *bytesRead 0 is the end of the body. FALSE with ERROR_IO_PENDING: the buffer
// and the count are written when data arrives, then REQUEST_COMPLETE follows
// (dwResult TRUE, or FALSE with dwError and a count of 0). A transfer that
// failed (dropped connection, time-out, refused status) keeps failing; it never
// turns into an end of body. A second read while one pends fails with
// ERROR_INTERNET_REQUEST_PENDING.
using InternetReadFileFn = int32_t (*)(HINTERNET file, void* buffer, uint32_t bytesToRead,
                                       uint32_t* bytesRead);
using InternetReadFileExAFn = int32_t (*)(HINTERNET file, INTERNET_BUFFERSA* buffersOut,
                                          uint32_t flags, uintptr_t context);
// InternetCloseHandle: closes the handle and everything opened under it
// (children first), sending HANDLE_CLOSING for each before it returns. A
// pending call on them never completes, and its buffer is not written again.
using InternetCloseHandleFn = int32_t (*)(HINTERNET handle);
// InternetConnectA and HttpOpenRequestA do no I/O and answer at once. Port 0
// means 80, or 443 with INTERNET_FLAG_SECURE (on the connection or the
// request, which then uses https). Service must be INTERNET_SERVICE_HTTP.
using InternetConnectAFn = HINTERNET (*)(HINTERNET session, const char* serverName,
                                         uint16_t serverPort, const char* userName,
                                         const char* password, uint32_t service, uint32_t flags,
                                         uintptr_t context);
using HttpOpenRequestAFn = HINTERNET (*)(HINTERNET connection, const char* verb,
                                         const char* objectName, const char* version,
                                         const char* referrer, const char* const* acceptTypes,
                                         uint32_t flags, uintptr_t context);
// HttpSendRequestA: asynchronous like InternetOpenUrlA, with dwResult TRUE on
// success. The body is sent with a Content-Length and no "Expect" header.
using HttpSendRequestAFn = int32_t (*)(HINTERNET request, const char* headers,
                                       uint32_t headersLength, const void* optional,
                                       uint32_t optionalLength);
// InternetCanonicalizeUrlA: escapes (and with ICU_DECODE first unescapes) a
// text. Without ICU_NO_ENCODE it escapes as %XX control bytes, blanks, bytes
// above 127, '"', '<', '>', '\\', '^', '`', '{', '|', '}' and a '%' that does
// not start an escape (ICU_ENCODE_PERCENT: every '%'); ICU_ENCODE_SPACES_ONLY
// escapes blanks only. Dot segments are never collapsed. *bufferLength: room
// on entry; the length without terminator on success; on
// ERROR_INSUFFICIENT_BUFFER the room needed including the terminator.
using InternetCanonicalizeUrlAFn = int32_t (*)(const char* url, char* buffer,
                                               uint32_t* bufferLength, uint32_t flags);
// InternetSetStatusCallback: answers the previous callback (null when none),
// or INTERNET_INVALID_STATUS_CALLBACK for a bad handle. Handles opened later
// under this one start with the same callback.
using InternetSetStatusCallbackFn = INTERNET_STATUS_CALLBACK (*)(HINTERNET handle,
                                                                 INTERNET_STATUS_CALLBACK callback);
// InternetGetConnectedState: TRUE with INTERNET_CONNECTION_LAN (plus
// INTERNET_CONNECTION_PROXY when a proxy is configured in the environment)
// when a network interface other than loopback is up; else FALSE with 0.
using InternetGetConnectedStateFn = int32_t (*)(uint32_t* flags, uint32_t reserved);
// Not exported: there is no dial-up here, so callers take their "no autodial"
// path.
using InternetAutodialFn = int32_t (*)(uint32_t flags, uintptr_t parentWindow);
// InternetQueryOptionA: INTERNET_OPTION_URL (the final URL after redirects);
// INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT and
// INTERNET_OPTION_SECURITY_KEY_BITNESS (a uint32_t: the secret bits of the
// cipher the connection negotiated, such as 128 or 256) on an https request
// whose headers are in. On plain http, and before the headers, the two
// security options fail with ERROR_INTERNET_INVALID_OPERATION. Fixed-size
// answers follow the rule of text ones: with no or too small a buffer
// ERROR_INSUFFICIENT_BUFFER and the size needed.
using InternetQueryOptionAFn = int32_t (*)(HINTERNET handle, uint32_t option, void* buffer,
                                           uint32_t* bufferLength);
// HttpQueryInfoA: a header of the final response, once its headers are in
// (before that ERROR_INTERNET_INCORRECT_HANDLE_STATE). Text: on success
// *bufferLength is the length without terminator; with no or too small a
// buffer ERROR_INSUFFICIENT_BUFFER and the room needed including the
// terminator. HTTP_QUERY_FLAG_NUMBER gives a uint32_t. A missing header is
// ERROR_HTTP_HEADER_NOT_FOUND. index (may be null) picks among repeated
// headers and is advanced on success.
using HttpQueryInfoAFn = int32_t (*)(HINTERNET request, uint32_t infoLevel, void* buffer,
                                     uint32_t* bufferLength, uint32_t* index);
// The calling thread's last error.
using InternetGetLastErrorFn = uint32_t (*)();

inline constexpr char kInternetModuleFileName[] = "libZelmorantMolvixInternet.so";
inline constexpr char kInternetGetLastErrorName[] = "InternetGetLastError";

// Access types of InternetOpenA.
inline constexpr uint32_t INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr uint32_t INTERNET_OPEN_TYPE_PROXY = 3;
inline constexpr uint32_t INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY = 4;

// Flags.
inline constexpr uint32_t INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr uint32_t INTERNET_FLAG_ASYNC = 0x10000000;
inline constexpr uint32_t INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr uint32_t INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr uint32_t INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;

// Services and ports of InternetConnectA.
inline constexpr uint32_t INTERNET_SERVICE_HTTP = 3;
inline constexpr uint16_t INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr uint16_t INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr uint16_t INTERNET_DEFAULT_HTTPS_PORT = 443;

// Status codes of the callback.
inline constexpr uint32_t INTERNET_STATUS_RESOLVING_NAME = 10;
inline constexpr uint32_t INTERNET_STATUS_NAME_RESOLVED = 11;
inline constexpr uint32_t INTERNET_STATUS_CONNECTING_TO_SERVER = 20;
inline constexpr uint32_t INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
inline constexpr uint32_t INTERNET_STATUS_SENDING_REQUEST = 30;
inline constexpr uint32_t INTERNET_STATUS_REQUEST_SENT = 31;
inline constexpr uint32_t INTERNET_STATUS_RECEIVING_RESPONSE = 40;
inline constexpr uint32_t INTERNET_STATUS_RESPONSE_RECEIVED = 41;
inline constexpr uint32_t INTERNET_STATUS_CTL_RESPONSE_RECEIVED = 42;
inline constexpr uint32_t INTERNET_STATUS_PREFETCH = 43;
inline constexpr uint32_t INTERNET_STATUS_CLOSING_CONNECTION = 50;
inline constexpr uint32_t INTERNET_STATUS_CONNECTION_CLOSED = 51;
inline constexpr uint32_t INTERNET_STATUS_HANDLE_CREATED = 60;
inline constexpr uint32_t INTERNET_STATUS_HANDLE_CLOSING = 70;
inline constexpr uint32_t INTERNET_STATUS_REQUEST_COMPLETE = 100;
inline constexpr uint32_t INTERNET_STATUS_REDIRECT = 110;
inline constexpr uint32_t INTERNET_STATUS_INTERMEDIATE_RESPONSE = 120;
inline constexpr uint32_t INTERNET_STATUS_STATE_CHANGE = 200;

// Flags of InternetCanonicalizeUrlA.
inline constexpr uint32_t ICU_NO_ENCODE = 0x20000000;
inline constexpr uint32_t ICU_DECODE = 0x10000000;
inline constexpr uint32_t ICU_NO_META = 0x08000000;
inline constexpr uint32_t ICU_ENCODE_SPACES_ONLY = 0x04000000;
inline constexpr uint32_t ICU_BROWSER_MODE = 0x02000000;
inline constexpr uint32_t ICU_ENCODE_PERCENT = 0x00001000;

// Options of InternetQueryOptionA.
inline constexpr uint32_t INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT = 32;
inline constexpr uint32_t INTERNET_OPTION_URL = 34;
inline constexpr uint32_t INTERNET_OPTION_SECURITY_KEY_BITNESS = 36;

// Info levels of HttpQueryInfoA. The low 16 bits pick the header, the top
// bits are modifiers. HTTP_QUERY_CUSTOM takes the header name in the buffer.
inline constexpr uint32_t HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr uint32_t HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr uint32_t HTTP_QUERY_DATE = 9;
inline constexpr uint32_t HTTP_QUERY_EXPIRES = 10;
inline constexpr uint32_t HTTP_QUERY_LAST_MODIFIED = 11;
inline constexpr uint32_t HTTP_QUERY_PRAGMA = 17;
inline constexpr uint32_t HTTP_QUERY_STATUS_CODE = 19;
inline constexpr uint32_t HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr uint32_t HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr uint32_t HTTP_QUERY_CONNECTION = 23;
inline constexpr uint32_t HTTP_QUERY_CONTENT_ENCODING = 29;
inline constexpr uint32_t HTTP_QUERY_LOCATION = 33;
inline constexpr uint32_t HTTP_QUERY_SERVER = 37;
inline constexpr uint32_t HTTP_QUERY_CUSTOM = 65535;
inline constexpr uint32_t HTTP_QUERY_HEADER_MASK = 0x0000FFFF;
inline constexpr uint32_t HTTP_QUERY_FLAG_NUMBER = 0x20000000;

// Flags of InternetGetConnectedState.
inline constexpr uint32_t INTERNET_CONNECTION_MODEM = 0x01;
inline constexpr uint32_t INTERNET_CONNECTION_LAN = 0x02;
inline constexpr uint32_t INTERNET_CONNECTION_PROXY = 0x04;
inline constexpr uint32_t INTERNET_CONNECTION_MODEM_BUSY = 0x08;

// Last-error codes.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_IO_PENDING = 997;
inline constexpr uint32_t ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr uint32_t ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr uint32_t ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr uint32_t ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr uint32_t ERROR_INTERNET_SHUTDOWN = 12012;
inline constexpr uint32_t ERROR_INTERNET_INVALID_OPERATION = 12016;
inline constexpr uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr uint32_t ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr uint32_t ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
inline constexpr uint32_t ERROR_INTERNET_REQUEST_PENDING = 12026;
inline constexpr uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr uint32_t ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr uint32_t ERROR_HTTP_INVALID_HEADER = 12153;
inline constexpr uint32_t ERROR_HTTP_INVALID_QUERY_REQUEST = 12154;
inline constexpr uint32_t ERROR_HTTP_REDIRECT_FAILED = 12156;
inline constexpr uint32_t ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
inline constexpr uint32_t ERROR_INTERNET_SEC_INVALID_CERT = 12169;
// Not a WinINet code: the final response's status was not 2xx. Its status is
// still readable with HTTP_QUERY_STATUS_CODE.
inline constexpr uint32_t ERROR_HTTP_UNSUCCESSFUL_STATUS = 12250;

} // namespace InternetApi
