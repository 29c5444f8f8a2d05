#pragma once

// What the blocking requests (WinInetTransfer.cpp) and the asynchronous transfers
// (WinInetTransferAsync.cpp) of CWinInetTransfer put into their calls alike.

#include "platform/InternetApi.h"
#include "runtime/strings/Str.h"
#include "runtime/web/WebTransfer.h"

#include <cstdint>

inline constexpr char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded";
inline constexpr uint32_t kFormContentTypeLength = sizeof kFormContentType - 1;
static_assert(kFormContentTypeLength == 47);
inline const char* const kAcceptAnything[] = {"*/*", nullptr};

inline CStr NarrowCopy(const CStr& text)
{
    CStr narrow = text;
    narrow.MakeNarrow();
    return narrow;
}

// Ports of the connection call are 16-bit; -1 is the scheme's default.
inline bool ResolvePort(int32_t port, bool secure, uint16_t& resolved)
{
    if (port == -1)
        port = secure ? InternetApi::INTERNET_DEFAULT_HTTPS_PORT : InternetApi::INTERNET_DEFAULT_HTTP_PORT;
    if (port < 0 || port > 0xFFFF)
        return false;
    resolved = uint16_t(port);
    return true;
}

inline void CopyCertificateTexts(const InternetApi::INTERNET_CERTIFICATE_INFO& certificate, CWebSecurityInfo& security)
{
    security.m_Issuer.Assign(certificate.lpszIssuerInfo ? certificate.lpszIssuerInfo : "");
    security.m_Subject.Assign(certificate.lpszSubjectInfo ? certificate.lpszSubjectInfo : "");
}
