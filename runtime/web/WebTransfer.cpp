#include "runtime/web/WebTransfer.h"

#include "runtime/os/LocalisableString.h"
#include "runtime/strings/TextHelpers.h"
#include "runtime/web/WebStatusQueue.h"
#include "runtime/web/WinInetTransfer.h"

#include <cstring>

namespace {

// The redirect endpoint: the query of the link begins right after this text.
const CLocalisableString g_RedirectEndpoint("http://www.zelmorant.com/cgi-bin/redirect.pl?", "ReDirect Url");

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
    return FormEscaped(data, count, "_");
}

CStr CWebTransfer::EscapeText(const char* text)
{
    return text ? EscapeBytes(text, unsigned(std::strlen(text))) : CStr();
}
