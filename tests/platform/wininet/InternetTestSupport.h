#pragma once

// Shared pieces of the HTTP module's tests: the module loaded by path and bound
// by name the way the web transfer service binds it, the local test server,
// a recorder of status notifications and a client that drives a transfer the
// way the service's state machine does.

#include "platform/InternetApi.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace InternetTest {

using namespace InternetApi;

struct CModule {
    void* pLibrary = nullptr;
    InternetOpenAFn InternetOpenA = nullptr;
    InternetOpenUrlAFn InternetOpenUrlA = nullptr;
    InternetReadFileFn InternetReadFile = nullptr;
    InternetCloseHandleFn InternetCloseHandle = nullptr;
    InternetConnectAFn InternetConnectA = nullptr;
    HttpOpenRequestAFn HttpOpenRequestA = nullptr;
    HttpSendRequestAFn HttpSendRequestA = nullptr;
    InternetCanonicalizeUrlAFn InternetCanonicalizeUrlA = nullptr;
    InternetSetStatusCallbackFn InternetSetStatusCallback = nullptr;
    InternetReadFileExAFn InternetReadFileExA = nullptr;
    InternetGetConnectedStateFn InternetGetConnectedState = nullptr;
    InternetAutodialFn InternetAutodial = nullptr;
    InternetQueryOptionAFn InternetQueryOptionA = nullptr;
    HttpQueryInfoAFn HttpQueryInfoA = nullptr;
    InternetGetLastErrorFn InternetGetLastError = nullptr;
};

// Loaded once per process; a missing module or entry point fails the test.
const CModule& Module();
const char* ModulePath();

// Byte i of every test body.
uint8_t PatternByte(size_t index);
std::string Pattern(size_t offset, size_t count);

// The local server, started once per process by the test environment.
class CTestServer {
public:
    static CTestServer& Get();
    void Start();
    void Stop();
    std::string Url(const std::string& path) const;
    std::string SecureUrl(const std::string& path) const;
    // The TLS listener that offers only TLS 1.2 with AES-128-GCM.
    std::string Secure128Url(const std::string& path) const;
    int Port() const { return m_HttpPort; }

private:
    CServerProcess m_Process;
    int m_HttpPort = 0;
    int m_HttpsPort = 0;
    int m_Https128Port = 0;
};

// Sets environment variables for one test and restores them afterwards. Only
// used while no session is open, so the module's worker never reads the
// environment concurrently.
class CScopedEnvironment {
public:
    CScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values);
    ~CScopedEnvironment();
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_Saved;
};

struct CStatusRecord {
    uint64_t sequence = 0; // process-wide arrival order
    HINTERNET handle = nullptr;
    uint32_t status = 0;
    uint32_t length = 0;
    bool hasInfo = false;
    std::string text;      // 10, 11, 20, 21, 110
    uint32_t count = 0;    // 31, 41
    INTERNET_ASYNC_RESULT result{}; // 60, 100
    HINTERNET closing = nullptr;    // 70
};

// The status callback of a test: records every notification, and counts the
// ones that arrive after the test said no more may come.
class CStatusLog {
public:
    static void Callback(HINTERNET handle, uintptr_t context, uint32_t status, void* information,
                         uint32_t length);
    // Where notifications with context 0 (a session's own) are recorded.
    static CStatusLog& Unattributed();
    uintptr_t Context() { return reinterpret_cast<uintptr_t>(this); }

    std::vector<CStatusRecord> Records() const;
    std::vector<uint32_t> Codes() const;
    size_t CountOf(uint32_t status) const;
    // Waits until CountOf(status) reaches count; false after the timeout.
    bool WaitForCount(uint32_t status, size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // From now on every notification is a fault.
    void ForbidMore() { m_Forbidden.store(true); }
    int LateNotifications() const { return m_Late.load(); }
    // Runs inside the callback, before the record is stored.
    void OnNotification(std::function<void(const CStatusRecord&)> hook);

private:
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::vector<CStatusRecord> m_Records;
    std::function<void(const CStatusRecord&)> m_Hook;
    std::atomic<bool> m_Forbidden{false};
    std::atomic<int> m_Late{0};
};

// One read loop's outcome.
struct CReadOutcome {
    std::string body;
    bool ended = false;       // a read answered 0 bytes with success
    uint32_t error = 0;       // the failure that ended the loop, 0 when none
    int syncReads = 0;
    int pendingReads = 0;
    bool countMismatch = false; // a completion whose count was not written first
};

// An asynchronous session with a recorded callback, used the way the web
// transfer service uses its session.
class CAsyncClient {
public:
    explicit CAsyncClient(uint32_t sessionFlags = INTERNET_FLAG_ASYNC, const char* agent = "ZelmorantMolvix test agent");
    ~CAsyncClient();
    CAsyncClient(const CAsyncClient&) = delete;
    CAsyncClient& operator=(const CAsyncClient&) = delete;

    HINTERNET Session() const { return m_Session; }
    CStatusLog& Log() { return m_Log; }

    // InternetOpenUrlA, which must pend; then waits for its completion. Answers
    // the handle from HANDLE_CREATED (null when none came) and the completion.
    HINTERNET OpenUrl(const std::string& url, uint32_t flags, INTERNET_ASYNC_RESULT& completion);
    // Connect, open a request and send it, which must pend; waits for completion.
    HINTERNET Post(const std::string& path, const std::string& body, INTERNET_ASYNC_RESULT& completion,
                   const char* headers = "Content-Type: application/x-www-form-urlencoded");
    // Reads in pieces of 1024 bytes until the end, a failure or maxBytes.
    CReadOutcome ReadAll(HINTERNET request, size_t maxBytes = SIZE_MAX);
    // Closes the session (and so everything under it); no notification may follow.
    void Close();

private:
    HINTERNET m_Session = nullptr;
    HINTERNET m_Connection = nullptr;
    CStatusLog m_Log;
};

// The Content-Length as the service reads it: ask for the size, then the text.
int64_t QueryContentLength(HINTERNET request, uint32_t* firstError = nullptr);

} // namespace InternetTest
