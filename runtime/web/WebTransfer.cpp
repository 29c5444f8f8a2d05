#include "runtime/web/WebTransfer.h"

#include "runtime/os/LocalisableString.h"
#include "runtime/web/WebStatusQueue.h"
#include "runtime/web/WinInetTransfer.h"

#include <cstring>

namespace {

// The redirect endpoint: the query of the link begins right after this text.
const CLocalisableString g_RedirectEndpoint("http://www.zelmorant.com/cgi-bin/redirect.pl?", "ReDirect Url");

bool IsKeptAsIs(uint8_t byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '_';
}

} // namespace

CWebTransfer& CWebTransfer::GetInstance()
{
    CWebStatusQueue& queue = CWebStatusQueue::GetInstance();
    queue.Lock();
    static CWinInetTransfer service;
    queue.Unlock();
    return service;
}

CStr CWebTransfer::BuildRedirectUrl(const CStr& url)
{
    CStr narrow = url;
    narrow.MakeNarrow();
    const CStr escaped = EscapeText(narrow.GetText());
    CStr link;
    link.Format("%sdest_url=%s&handel=%s", g_RedirectEndpoint.GetText(), escaped.GetText(), "");
    return link;
}

CStr CWebTransfer::EscapeBytes(const void* data, unsigned count)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    CStr escaped;
    if (!data || count == 0 || count > (~0u - 1) / 3)
        return escaped;
    const auto* bytes = static_cast<const uint8_t*>(data);
    char* out = escaped.GetEmptyBuffer(3 * count);
    unsigned length = 0;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (IsKeptAsIs(byte)) {
            out[length++] = char(byte);
        } else if (byte == ' ') {
            out[length++] = '+';
        } else {
            out[length++] = '%';
            out[length++] = kHexDigits[byte >> 4];
            out[length++] = kHexDigits[byte & 0xF];
        }
    }
    escaped.ReleaseBuffer(int(length));
    return escaped;
}

CStr CWebTransfer::EscapeText(const char* text)
{
    return text ? EscapeBytes(text, unsigned(std::strlen(text))) : CStr();
}
