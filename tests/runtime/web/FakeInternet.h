#pragma once

// A scripted stand-in for the HTTP module: entry points that the web transfer service
// binds by name through Lookup, answering as the script says and keeping a log of
// every call. Notifications of pending calls wait in a delivery queue until the test
// delivers them, one at a time or all at once, from its own thread or another. The
// platform clock stands still while a fake exists, unless its reads move it.

#include "platform/InternetApi.h"
#include "runtime/web/WinInetTransfer.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace WebFake {

using namespace InternetApi;

enum class ECall : uint8_t { Sync, Pending, Fail };

// One notification as the module would send it.
struct CNote
{
    enum class EInfo : uint8_t { None, Text, Value, Result, Handle };
    uint32_t m_Status = 0;
    EInfo m_Info = EInfo::None;
    std::string m_Text;
    uint32_t m_Value = 0;
    uint32_t m_Error = 0;
};

CNote Bare(uint32_t status);
CNote Text(uint32_t status, const std::string& text);
CNote Value(uint32_t status, uint32_t value);
// HANDLE_CREATED with the attempt's request handle.
CNote Created();
// REQUEST_COMPLETE of the open or send: {handle or TRUE, 0}, or {0, error}.
CNote Complete(uint32_t error = 0);

// One InternetReadFile answer. A pending read fills the buffer when delivered.
struct CRead
{
    ECall m_Call = ECall::Sync;
    std::string m_Bytes;
    uint32_t m_Error = 0;
};

CRead SyncBytes(const std::string& bytes);
CRead SyncEnd();
CRead PendingBytes(const std::string& bytes);
CRead PendingEnd();
CRead PendingError(uint32_t error);
CRead FailRead(uint32_t error);

// One request: an open-URL (GET) or a send (POST), and the reads of its body.
struct CAttempt
{
    ECall m_Open = ECall::Pending;
    uint32_t m_OpenError = ERROR_INTERNET_CANNOT_CONNECT;
    std::vector<CNote> m_OpenNotes = {Created(), Complete()};
    std::vector<CRead> m_Reads;
    std::optional<std::string> m_ContentLength;
};

struct CScript
{
    std::vector<CAttempt> m_Attempts;
    bool m_SessionFails = false;
    bool m_CallbackRefused = false;
    std::set<std::string> m_Missing; // entry points Lookup does not find
    bool m_KeyBitsKnown = false;
    uint32_t m_KeyBits = 0;
    bool m_CertificateKnown = false;
    std::string m_Subject;
    std::string m_Issuer;
    bool m_Connected = false;
    uint32_t m_ConnectionFlags = 0;
    bool m_AutodialAnswer = true;
    // How far each InternetReadFile moves the platform clock, which the fake pins
    // for its lifetime.
    int64_t m_ReadNanoseconds = 0;
};

// The fake of the running test; only one exists at a time.
class CFakeInternet
{
public:
    explicit CFakeInternet(CScript script);
    ~CFakeInternet();
    CFakeInternet(const CFakeInternet&) = delete;
    CFakeInternet& operator=(const CFakeInternet&) = delete;

    static CFakeInternet& Current();
    static void* Lookup(void* source, const char* name);
    void* Source() { return this; }

    // Delivers the oldest queued notification; false when none waits.
    bool DeliverOne();
    void DeliverAll();
    // Queues a notification of the session as the module would send it.
    void QueueRaw(uint32_t status, const std::vector<uint8_t>& information, bool withInformation = true);
    size_t QueuedCount();

    // The log: one line per call, e.g. "InternetOpenUrlA(http://x, flags 84000000)".
    std::vector<std::string> Calls();
    int CountCalls(const std::string& prefix);
    int OpenHandles();
    int Attempt() const { return m_Attempt; }
    HINTERNET RequestHandle(int attempt) const;
    std::string LastAgent();
    // How often a callback was removed from a handle before it closed.
    int CallbacksRemoved() const { return m_CallbacksRemoved; }

    // Entry points.
    static HINTERNET OpenA(const char* agent, uint32_t access, const char* proxy, const char* bypass, uint32_t flags);
    static HINTERNET OpenUrlA(HINTERNET session, const char* url, const char* headers, uint32_t headersLength,
                              uint32_t flags, uintptr_t context);
    static int32_t ReadFile(HINTERNET file, void* buffer, uint32_t size, uint32_t* count);
    static int32_t ReadFileExA(HINTERNET, INTERNET_BUFFERSA*, uint32_t, uintptr_t);
    static int32_t CloseHandle(HINTERNET handle);
    static HINTERNET ConnectA(HINTERNET session, const char* server, uint16_t port, const char* user,
                              const char* password, uint32_t service, uint32_t flags, uintptr_t context);
    static HINTERNET OpenRequestA(HINTERNET connection, const char* verb, const char* path, const char* version,
                                  const char* referrer, const char* const* accept, uint32_t flags, uintptr_t context);
    static int32_t SendRequestA(HINTERNET request, const char* headers, uint32_t headersLength, const void* body,
                                uint32_t bodyLength);
    static int32_t CanonicalizeUrlA(const char* url, char* buffer, uint32_t* length, uint32_t flags);
    static INTERNET_STATUS_CALLBACK SetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback);
    static int32_t GetConnectedState(uint32_t* flags, uint32_t reserved);
    static int32_t Autodial(uint32_t flags, uintptr_t parent);
    static int32_t QueryOptionA(HINTERNET handle, uint32_t option, void* buffer, uint32_t* length);
    static int32_t QueryInfoA(HINTERNET request, uint32_t level, void* buffer, uint32_t* length, uint32_t* index);
    static uint32_t GetLastError();

private:
    struct CDelivery
    {
        HINTERNET m_Handle = nullptr;
        uint32_t m_Status = 0;
        std::vector<uint8_t> m_Information;
        bool m_WithInformation = true;
        // A pending read completes: its bytes go to the caller's buffer first.
        bool m_FillsRead = false;
        std::string m_ReadBytes;
    };

    void Log(const std::string& line);
    bool IsOpen(HINTERNET handle);
    CAttempt* CurrentAttempt();
    void QueueNotes(HINTERNET handle, const std::vector<CNote>& notes, uintptr_t completion);
    int32_t NextRead(HINTERNET file, void* buffer, uint32_t size, uint32_t* count);

    CScript m_Script;
    std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    std::vector<CDelivery> m_Queue;
    std::set<uintptr_t> m_Open;
    INTERNET_STATUS_CALLBACK m_Callback = nullptr;
    int m_Attempt = -1;
    size_t m_NextRead = 0;
    void* m_pPendingBuffer = nullptr;
    uint32_t* m_pPendingCount = nullptr;
    HINTERNET m_PendingReadHandle = nullptr;
    std::string m_Agent;
    INTERNET_CERTIFICATE_INFO m_Certificate = {};
    int m_CallbacksRemoved = 0;
};

inline const HINTERNET kSession = reinterpret_cast<HINTERNET>(uintptr_t(0x1000));
inline const HINTERNET kConnection = reinterpret_cast<HINTERNET>(uintptr_t(0x2000));

} // namespace WebFake
