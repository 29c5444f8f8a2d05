// Frame cost and throughput of an asynchronous download: the time one Poll takes
// and the bytes a second that arrive while a 50 MB body streams in from a server on
// 127.0.0.1, polled as a game's frame loop would (busy, 1000 and 60 frames a second). The peer is the blocking Get of the same body, which
// holds its caller for the whole transfer.
//
// The server is a small HTTP/1.1 responder on a thread of this program; the HTTP
// module is loaded from the build's lib/ folder beside bin/.

#include "platform/ProcessPaths.h"
#include "platform/SharedLibrary.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"
#include "runtime/web/WebTransfer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kBodySize = 50 * 1024 * 1024;

class CLoopbackServer
{
public:
    CLoopbackServer()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_Listener, 8) != 0 ||
            getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Body.resize(256 * 1024);
        for (size_t i = 0; i < m_Body.size(); ++i)
            m_Body[i] = char((i * 7 + (i >> 9)) & 0xFF);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~CLoopbackServer()
    {
        m_Stop.store(true);
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    int Port() const { return m_Port; }

private:
    void Serve()
    {
        while (!m_Stop.load()) {
            const int connection = accept(m_Listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::string request;
            char chunk[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                request.append(chunk, size_t(got));
            }
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                     std::to_string(kBodySize) + "\r\nConnection: close\r\n\r\n";
            bool sent = send(connection, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
            for (int32_t offset = 0; sent && offset < kBodySize;) {
                const size_t piece = std::min<size_t>(m_Body.size(), size_t(kBodySize - offset));
                const ssize_t put = send(connection, m_Body.data(), piece, MSG_NOSIGNAL);
                sent = put > 0;
                offset += int32_t(std::max<ssize_t>(put, 0));
            }
            close(connection);
        }
    }

    int m_Listener = -1;
    int m_Port = 0;
    std::string m_Body;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

CLoopbackServer& Server()
{
    static CLoopbackServer server;
    return server;
}

// The service finds the module by name once it is loaded from the build's lib/.
bool LoadModuleBesideBin()
{
    CStr program;
    if (!PlatformGetExecutablePath(&program))
        return false;
    std::string path = program.GetText();
    path = path.substr(0, path.rfind('/'));
    path = path.substr(0, path.rfind('/')) + "/lib/libZelmorantMolvixInternet.so";
    return PlatformLoadSharedLibrary(path.c_str()) != nullptr;
}

std::string OutputPath()
{
    CStr folder;
    PlatformGetOwnTempFolder(&folder);
    return std::string(folder.GetText()) + "/bench-download.bin";
}

std::string BodyUrl() { return "http://127.0.0.1:" + std::to_string(Server().Port()) + "/body"; }

bool Prepare(benchmark::State& state)
{
    if (!LoadModuleBesideBin() || !CWebTransfer::GetInstance().IsAvailable() || Server().Port() == 0) {
        state.SkipWithError("the HTTP module or the loopback server is missing");
        return false;
    }
    return true;
}

void BM_PollWhileDownloading50MB(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    const auto frame = std::chrono::microseconds(state.range(0));
    CWebTransfer& service = CWebTransfer::GetInstance();
    std::vector<double> polls;
    bool succeeded = true;
    double seconds = 0;
    for (auto _ : state) {
        CFileBuf output;
        const std::string path = OutputPath();
        output.Open(path.c_str(), FILE_CREATE | FILE_WRITE);
        const auto start = std::chrono::steady_clock::now();
        auto nextFrame = start;
        service.StartGet(BodyUrl().c_str(), output, true, nullptr);
        for (;;) {
            const auto before = std::chrono::steady_clock::now();
            const bool done = service.Poll();
            polls.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
            if (done)
                break;
            // Frames start on a fixed cadence, so the poll's own time does not slow it.
            if (frame.count()) {
                nextFrame += frame;
                std::this_thread::sleep_until(nextFrame);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        succeeded = succeeded && service.Succeeded() && service.GetBytesReceived() == kBodySize;
        output.Close();
        std::remove(path.c_str());
    }
    if (!succeeded)
        state.SkipWithError("the download did not succeed");
    std::sort(polls.begin(), polls.end());
    double total = 0;
    for (double poll : polls)
        total += poll;
    state.counters["worst_poll_us"] = polls.back();
    state.counters["p99_poll_us"] = polls[polls.size() * 99 / 100];
    state.counters["mean_poll_us"] = total / double(polls.size());
    state.counters["polls"] = double(polls.size());
    state.counters["MB_per_s"] = double(kBodySize) * double(state.iterations()) / seconds / 1e6;
    state.counters["polls_per_s"] = double(polls.size()) / seconds;
}

void BM_BlockingGet50MB(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CWebTransfer& service = CWebTransfer::GetInstance();
    bool succeeded = true;
    for (auto _ : state) {
        CFileBuf output;
        const std::string path = OutputPath();
        output.Open(path.c_str(), FILE_CREATE | FILE_WRITE);
        succeeded = service.Get(BodyUrl().c_str(), output, true, nullptr) && succeeded;
        output.Close();
        std::remove(path.c_str());
    }
    if (!succeeded)
        state.SkipWithError("the download did not succeed");
    state.SetBytesProcessed(int64_t(kBodySize) * state.iterations());
}

} // namespace

BENCHMARK(BM_PollWhileDownloading50MB)
    ->ArgName("frame_us")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(16667)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BlockingGet50MB)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
