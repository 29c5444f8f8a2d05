#pragma once

// The HTTP engine under the module's handles: one libcurl multi handle driven
// by the worker thread. Everything here except Wakeup runs on the worker
// thread; the events it reports are plain bytes and numbers.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The final response's status line and header fields.
struct CResponseHead {
    int m_Status = 0;
    std::string m_Reason;
    std::vector<std::pair<std::string, std::string>> m_Fields; // in arrival order, trimmed
    std::string m_Raw;          // status line and fields, each ending in CR LF, then CR LF
    std::string m_EffectiveUrl; // after redirects
    std::string m_CertSubject;  // https only, empty when unknown
    std::string m_CertIssuer;
    uint32_t m_KeyBits = 0;     // https only: the negotiated cipher's secret bits, 0 when unknown
};

enum class EProxyMode : uint8_t { Environment, None, Given };

// Everything one transfer needs; built by the caller's thread, consumed by the worker.
struct CTransferRequest {
    uint64_t m_Id = 0;
    std::string m_Url;
    std::string m_Method = "GET";
    std::vector<std::string> m_Headers; // "Name: value"
    bool m_HasBody = false;
    std::string m_Body;
    bool m_HasUserAgent = false;
    std::string m_UserAgent;
    bool m_HasCredentials = false;
    std::string m_UserName;
    std::string m_Password;
    bool m_FollowRedirects = true;
    EProxyMode m_ProxyMode = EProxyMode::Environment;
    std::string m_Proxy;
    std::string m_ProxyBypass;
    long m_ConnectTimeoutSeconds = 30;
    long m_StallTimeoutSeconds = 30;
    long m_ReplyTimeoutSeconds = 300; // the whole transfer, time paused by the reader aside
    std::string m_CaFile; // empty: the system's authorities
};

// What a transfer reports, on the worker thread, in this order per request leg:
// resolving (10), resolved (11), connecting (20), connected (21) for a new
// connection; sending (30), sent (31), receiving (40), received (41); then
// redirect (110) or, for the final response, OnResponse, bodies and OnDone.
class CTransferEventSink {
public:
    virtual void OnStatus(uint64_t id, uint32_t status) = 0;
    virtual void OnStatusText(uint64_t id, uint32_t status, const std::string& text) = 0;
    virtual void OnStatusCount(uint64_t id, uint32_t status, uint32_t count) = 0;
    // false ends the transfer (its OnDone follows).
    virtual bool OnResponse(uint64_t id, CResponseHead&& head) = 0;
    // false pauses the transfer; the same bytes are offered again after Resume.
    virtual bool OnBody(uint64_t id, const char* data, size_t size) = 0;
    // Last call for the transfer: 0 or the error code.
    virtual void OnDone(uint64_t id, uint32_t error) = 0;

protected:
    ~CTransferEventSink() = default;
};

class CCurlTransport {
public:
    explicit CCurlTransport(CTransferEventSink& sink);
    ~CCurlTransport();
    CCurlTransport(const CCurlTransport&) = delete;
    CCurlTransport& operator=(const CCurlTransport&) = delete;

    // Open makes the multi handle, Close removes every transfer and destroys it.
    // The owner serialises them with Wakeup.
    bool Open();
    void Close();
    // Any thread: makes a Wait on the worker return.
    void Wakeup();

    // 0 when the transfer runs, else the error that stopped it (no events then).
    uint32_t Start(const CTransferRequest& request);
    void Resume(uint64_t id);
    // Forgets a transfer; it reports nothing more.
    void Remove(uint64_t id);
    // Moves every transfer on and reports the finished ones.
    void Perform();
    void Wait(int milliseconds);

    // One transfer's libcurl state; defined beside the callbacks that use it.
    struct CEasy;

private:
    void Finish(CEasy& easy, uint32_t error);

    CTransferEventSink& m_Sink;
    void* m_pMulti = nullptr;
    std::map<uint64_t, std::unique_ptr<CEasy>> m_Transfers;
};

// Checks that a URL is an absolute http or https URL. Bytes that cannot appear
// in a URL (controls, blanks, bytes above 127) are escaped first. Answers 0 and
// the normalised URL, ERROR_INTERNET_UNRECOGNIZED_SCHEME or
// ERROR_INTERNET_INVALID_URL.
uint32_t CheckHttpUrl(const std::string& url, std::string& normalized);
