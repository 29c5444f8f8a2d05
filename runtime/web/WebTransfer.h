#pragma once

// runtime/web/: the web transfer service (here), CWinInetTransfer over the HTTP module
// bound by name at run time (WinInetTransfer.h: its binding and blocking requests in
// WinInetTransfer.cpp, its asynchronous transfers in WinInetTransferAsync.cpp, what
// both put into their calls in WinInetRequestParts.h), and the status queue fed by the
// module's callback (WebStatusQueue.h).

#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFileBuf;

// What a caller learns about a secure connection when it passes one of these.
struct CWebSecurityInfo
{
    uint32_t m_KeyBits = 0;
    CStr m_Subject;
    CStr m_Issuer;
};

// The web transfer service: blocking and asynchronous HTTP downloads and form posts,
// used from the host's thread only. One asynchronous transfer runs at a time; the
// host polls it once per frame.
class CWebTransfer : public CEngineAllocated
{
public:
    // The process's service, built on first use under the web transfer lock.
    static CWebTransfer& GetInstance();

    CWebTransfer() = default;
    virtual ~CWebTransfer() = default;
    CWebTransfer(const CWebTransfer&) = delete;
    CWebTransfer& operator=(const CWebTransfer&) = delete;

    virtual bool IsAvailable() const = 0;
    // False when the state cannot be asked. description (optional) receives the kinds
    // of connection, each followed by a blank.
    virtual bool GetConnectedState(bool& connected, CStr* description) = 0;
    virtual bool NeedsDialUp() = 0;
    virtual bool AutoDial() = 0;

    // Blocking requests: the reply body is written to output; true when all of it
    // arrived with a successful status.
    virtual bool Get(const CStr& url, CFileBuf& output, bool direct, CWebSecurityInfo* security) = 0;
    // A port of -1 is the scheme's default.
    virtual bool Post(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body,
                      CFileBuf& output, CWebSecurityInfo* security) = 0;

    // Asynchronous requests. False when another transfer is still active: it goes on
    // and nothing else changes. Otherwise the transfer has begun (or already ended,
    // for instance without an HTTP module) and Poll reports its end.
    virtual bool StartGet(const CStr& url, CFileBuf& output, bool direct, CWebSecurityInfo* security) = 0;
    virtual bool StartPost(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body,
                           CFileBuf& output, CWebSecurityInfo* security) = 0;
    // Advances the active transfer; true when none is active afterwards.
    virtual bool Poll() = 0;
    virtual void GetStatusText(CStr& text) = 0;
    virtual void Cancel() = 0;
    virtual bool Succeeded() const = 0;

    // Appends "name=value" to a form body, with "&" before it when the body is not
    // empty; name and value are form-encoded.
    virtual void AppendFormField(CStr& formText, const CStr& name, const CStr& value) = 0;
    virtual bool HasReadFileEx() const = 0;
    // -1 when the reply gives no length.
    virtual int32_t GetContentLength() const = 0;
    virtual int32_t GetBytesReceived() const = 0;

    // The redirect link that sends a browser or a download to url.
    virtual CStr BuildRedirectUrl(const CStr& url);
    // Form encoding: letters, digits and '_' stay, a blank becomes '+', every other
    // byte "%XX".
    virtual CStr EscapeBytes(const void* data, unsigned count);
    virtual CStr EscapeText(const char* text);
    // Undoes "%XX" escapes.
    virtual CStr Unescape(const CStr& text) = 0;
};
