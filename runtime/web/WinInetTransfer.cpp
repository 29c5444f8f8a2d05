#include "runtime/web/WinInetTransfer.h"

#include "platform/ProcessPaths.h"
#include "platform/SharedLibrary.h"
#include "runtime/files/FileBuf.h"
#include "runtime/os/DesktopShell.h"
#include "runtime/os/DllVersion.h"
#include "runtime/web/WebStatusQueue.h"
#include "runtime/web/WinInetRequestParts.h"

#include <charconv>
#include <cstring>
#include <type_traits>

using namespace InternetApi;

static_assert(std::is_same_v<decltype(&WebStatusCallback), INTERNET_STATUS_CALLBACK>);

namespace {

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
