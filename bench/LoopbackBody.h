/*
 * Answers HTTP requests from one background thread and gives benchmarks the URL to fetch. The
 * first call to Server(), directly or through BodyUrl(), binds the socket and starts the thread;
 * later calls share that instance until the program exits. Connections are handled one after
 * another, so a second client waits in the listen backlog until the first response ends.
 * LoadModuleBesideBin() is independent of the server and reports failure by returning false.
 */
#pragma once

// A 50 MB body served over HTTP/1.1 from a thread of the benchmark program on
// 127.0.0.1 ("Connection: close", the engine's test pattern), and the HTTP module
// loaded from the build's lib/ folder beside bin/, so the web transfer service finds
// it by name. Shared by the web benchmarks.

#include "platform/ProcessPaths.h"
#include "platform/SharedLibrary.h"
#include "runtime/strings/Str.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace BenchWeb {

constexpr int32_t kBodySize = 50 * 1024 * 1024;

class CLoopbackServer
{
public:
    CLoopbackServer()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        // Zero initialisation leaves sin_port at 0, so the system picks a free port, which
        // getsockname reads back. If a step fails, m_Port stays 0 and no thread starts.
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
        // Started last, because Serve() reads m_Listener and m_Body without a lock.
        m_Thread = std::thread([this] { Serve(); });
    }
    ~CLoopbackServer()
    {
        // Set before the shutdown: the accept it wakes fails, and the loop must then see the flag
        // to end, or join would wait forever.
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
            // Reads up to the blank line that ends the headers; the request's content is ignored,
            // so every path gets the same body.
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
                // The 256 KB buffer is sent repeatedly, 200 full pieces for 50 MB; after a short
                // send, the last piece is cut to what remains, matching Content-Length.
                const size_t piece = std::min<size_t>(m_Body.size(), size_t(kBodySize - offset));
                // MSG_NOSIGNAL turns a client's early disconnect into an error return instead of a
                // SIGPIPE that would end the benchmark.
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

inline CLoopbackServer& Server()
{
    static CLoopbackServer server;
    return server;
}

// The service finds the module by name once it is loaded from the build's lib/.
inline bool LoadModuleBesideBin()
{
    CStr program;
    if (!PlatformGetExecutablePath(&program))
        return false;
    std::string path = program.GetText();
    // Two cuts at the last slash: /b/bin/bench becomes /b/bin, then /b, before the lib path is
    // appended.
    path = path.substr(0, path.rfind('/'));
    path = path.substr(0, path.rfind('/')) + "/lib/libZelmorantMolvixInternet.so";
    return PlatformLoadSharedLibrary(path.c_str()) != nullptr;
}

inline std::string BodyUrl() { return "http://127.0.0.1:" + std::to_string(Server().Port()) + "/body"; }

} // namespace BenchWeb
