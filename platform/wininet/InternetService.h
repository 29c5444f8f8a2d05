#pragma once

// platform/wininet/: the HTTP module libZelmorantMolvixInternet.so over libcurl, loaded
// at run time in place of WinINet. Exports in InternetExports.cpp, handles and worker
// here (InternetWorker.cpp), the libcurl engine (CurlTransport.h), records and texts
// (InternetRecords.h, InternetText.h), connection state (NetworkState.h) and URL
// escaping (UrlEscaping.h).

// The module's handles and its worker thread. Callers' threads create and
// query handles and queue commands; the worker runs the transfers, fills
// pending reads and delivers the status callbacks. One mutex guards all state
// shared between them; callbacks run with it released.

#include "platform/InternetApi.h"
#include "platform/wininet/CurlTransport.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The calling thread's last error, as InternetGetLastError reports it.
void SetLastInternetError(uint32_t error);
uint32_t GetLastInternetError();

class CInternetService final : private CTransferEventSink {
public:
    using HINTERNET = InternetApi::HINTERNET;
    using INTERNET_STATUS_CALLBACK = InternetApi::INTERNET_STATUS_CALLBACK;

    static CInternetService& GetInstance();

    CInternetService(const CInternetService&) = delete;
    CInternetService& operator=(const CInternetService&) = delete;

    // The entry points; each sets the calling thread's last error.
    HINTERNET OpenSession(const char* agent, uint32_t accessType, const char* proxy,
                          const char* proxyBypass, uint32_t flags);
    HINTERNET OpenUrl(HINTERNET session, const char* url, const char* headers,
                      uint32_t headersLength, uint32_t flags, uintptr_t context);
    HINTERNET Connect(HINTERNET session, const char* server, uint16_t port, const char* userName,
                      const char* password, uint32_t service, uint32_t flags, uintptr_t context);
    HINTERNET OpenRequest(HINTERNET connection, const char* verb, const char* objectName,
                          const char* referrer, const char* const* acceptTypes, uint32_t flags,
                          uintptr_t context);
    bool SendRequest(HINTERNET request, const char* headers, uint32_t headersLength,
                     const void* body, uint32_t bodyLength);
    bool ReadFile(HINTERNET file, void* buffer, uint32_t size, uint32_t* count);
    bool CloseHandle(HINTERNET handle);
    INTERNET_STATUS_CALLBACK SetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback);
    bool QueryOption(HINTERNET handle, uint32_t option, void* buffer, uint32_t* bufferLength);
    bool QueryInfo(HINTERNET request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                   uint32_t* index);

    // Closes every handle without callbacks and joins the worker; afterwards
    // every call fails with ERROR_INTERNET_SHUTDOWN.
    void Shutdown();

private:
    enum class EHandleKind : uint8_t { Session, Connection, Request, Url };
    struct CTransferState;
    struct CHandle;
    struct CCommand;
    struct CEvent;

    CInternetService();
    ~CInternetService();

    CHandle* FindLocked(HINTERNET handle, uint32_t& error);
    CHandle* FindLocked(uint64_t id);
    // As FindLocked, and of the kind (or the other kind): else the wrong-type error.
    CHandle* FindKindLocked(HINTERNET handle, uint32_t& error, EHandleKind kind, EHandleKind other);
    CHandle* FindKindLocked(HINTERNET handle, uint32_t& error, EHandleKind kind)
    {
        return FindKindLocked(handle, error, kind, kind);
    }
    HINTERNET AddHandleLocked(std::unique_ptr<CHandle> handle);
    void FillRequestLocked(const CHandle& session, CTransferRequest& request) const;
    bool StartTransferLocked(std::unique_lock<std::mutex>& lock, CHandle& handle,
                             CTransferRequest&& request, uint32_t& error);
    void PushCommandLocked(CCommand&& command);
    void CollectSubtreeLocked(CHandle& handle, std::vector<uint64_t>& ids);
    void CompletePendingReadLocked(CHandle& handle);
    void RequestResumeLocked(CHandle& handle);

    bool EnsureWorker();
    void StopWorkerIfIdle();
    void RunWorker();
    void ProcessCommand(CCommand& command);
    void CloseOnWorker(const std::vector<uint64_t>& ids);
    void DeliverEvents();

    // CTransferEventSink, on the worker thread.
    void OnStatus(uint64_t id, uint32_t status) override;
    void OnStatusText(uint64_t id, uint32_t status, const std::string& text) override;
    void OnStatusCount(uint64_t id, uint32_t status, uint32_t count) override;
    bool OnResponse(uint64_t id, CResponseHead&& head) override;
    bool OnBody(uint64_t id, const char* data, size_t size) override;
    void OnDone(uint64_t id, uint32_t error) override;

    std::mutex m_LifeMutex; // starting and stopping the worker; taken before m_Mutex
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::unordered_map<uint64_t, std::unique_ptr<CHandle>> m_Handles;
    uint64_t m_NextId = 1;
    size_t m_SessionCount = 0;
    std::vector<CCommand> m_Commands;
    uint64_t m_ClosesQueued = 0;
    uint64_t m_ClosesDone = 0;
    bool m_WorkerRunning = false;
    bool m_QuitWorker = false;
    bool m_ShutDown = false;
    std::thread m_Worker;
    CCurlTransport m_Transport;
    std::vector<CEvent> m_Events; // worker thread only
};
