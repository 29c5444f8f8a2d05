#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A small order server for the sample host's scripts, so a purchase runs offline: it
// listens on 127.0.0.1 only, over plain HTTP, and answers every POST with a
// CPurchaseRequestResponse that accepts the order ("Close Purchase Window") and
// every GET of "/download?n=N" with N bytes (at most kMaxDownload). One connection at
// a time, one request per connection; requests above the size limits are answered
// 413 and closed.
class COrderServer
{
public:
    static constexpr size_t kMaxHeader = 16 * 1024;
    static constexpr size_t kMaxBody = 64 * 1024;
    static constexpr size_t kMaxDownload = 64 * 1024 * 1024;

    COrderServer() = default;
    ~COrderServer();
    COrderServer(const COrderServer&) = delete;
    COrderServer& operator=(const COrderServer&) = delete;

    // Listens on the port (0: any free port); false, with the reason, when it cannot.
    bool Start(uint16_t port, std::string* error);
    void Stop();
    uint16_t GetPort() const { return m_Port; }

    // The orders posted so far and the body of the last one.
    int GetOrderCount() const { return m_Orders.load(); }
    std::string GetLastOrder() const;

    // The reply to a posted order body: the server's property text.
    static std::string ReplyFor(const std::string& body);

private:
    void Serve();
    void Answer(int connection);

    int m_Listener = -1;
    int m_WakePipe[2] = {-1, -1};
    uint16_t m_Port = 0;
    std::thread m_Thread;
    std::atomic<int> m_Orders{0};
    mutable std::mutex m_Mutex;
    std::string m_LastOrder;
};
