/*
 * Serves HTTP on the loopback address from one background thread. Start opens the listener and a
 * pipe and then starts the thread, which polls both and answers each accepted connection to its
 * end before taking the next. Stop writes a byte to the pipe to wake the thread, joins it and
 * closes the descriptors. The thread shares the last order with callers under a mutex, and the
 * order count as an atomic.
 */
#include "host/OrderServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Each read or write waits at most this long, so a silent client cannot hold the
// server.
constexpr int kIoTimeoutMilliseconds = 5000;

// True only if a wanted event arrived; a timeout, an error or an interrupted poll gives false, and
// callers then give up on the connection.
bool WaitFor(int fd, short events)
{
    pollfd entry{fd, events, 0};
    return poll(&entry, 1, kIoTimeoutMilliseconds) == 1 && (entry.revents & events);
}

void SendAll(int connection, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size() && WaitFor(connection, POLLOUT)) {
        // send may take only part of the bytes, so the loop goes on from the count sent so far.
        // MSG_NOSIGNAL makes a vanished client an error return instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

void SendResponse(int connection, int code, const char* reason, const std::string& body)
{
    std::string head = "HTTP/1.1 " + std::to_string(code) + " " + reason +
                       "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n";
    SendAll(connection, head + body);
}

// The value of a header field, matched without case; empty when absent.
std::string HeaderValue(const std::string& head, const char* name)
{
    const size_t length = std::strlen(name);
    size_t line = head.find("\r\n");
    // The search starts at the first line break, which skips the request line. A field counts only
    // if a line break closes it, so the caller must supply one for the last field.
    while (line != std::string::npos && line + 2 < head.size()) {
        const size_t start = line + 2;
        const size_t end = head.find("\r\n", start);
        if (end == std::string::npos)
            break;
        // The colon must follow the name directly, so "Content-Length" does not match a field
        // called "Content-Length-X".
        if (end - start > length && head[start + length] == ':' &&
            strncasecmp(head.c_str() + start, name, length) == 0) {
            size_t value = start + length + 1;
            while (value < end && head[value] == ' ')
                ++value;
            return head.substr(value, end - value);
        }
        line = end;
    }
    return "";
}

// The decoded value of a form field (x-www-form-urlencoded); empty when absent.
std::string FormField(const std::string& body, const std::string& name)
{
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string field = body.substr(start, end - start);
        // Compared from the start of the field and with the "=", so looking for "name" does not
        // find "surname=x" or "names=x".
        if (field.compare(0, name.size() + 1, name + "=") == 0) {
            std::string value;
            for (size_t i = name.size() + 1; i < field.size(); ++i) {
                const char c = field[i];
                if (c == '+') {
                    value += ' ';
                } else if (c == '%' && i + 2 < field.size() && std::isxdigit(uint8_t(field[i + 1])) &&
                           std::isxdigit(uint8_t(field[i + 2]))) {
                    // "%41" becomes the byte 0x41, "A". A '%' without two hexadecimal digits after
                    // it is kept as it stands.
                    value += char(std::strtol(field.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    value += c;
                }
            }
            return value;
        }
        start = end + 1;
    }
    return "";
}

} // namespace

COrderServer::~COrderServer() { Stop(); }

bool COrderServer::Start(uint16_t port, std::string* error)
{
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_Listener < 0 || setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_Listener, 8) != 0 ||
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        pipe2(m_WakePipe, O_CLOEXEC) != 0) {
        // The reason is read before Stop, whose close calls could change errno.
        if (error)
            *error = std::strerror(errno);
        Stop();
        return false;
    }
    // getsockname has replaced the requested port with the bound one, so a request for port 0
    // yields the port the system chose.
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void COrderServer::Stop()
{
    // Not joinable after a failed Start or an earlier Stop, so Stop can be called repeatedly and
    // again by the destructor.
    if (m_Thread.joinable()) {
        const char wake = 0;
        if (write(m_WakePipe[1], &wake, 1) < 0) {
            // The thread still ends on the closed listener below.
        }
        // The descriptors are closed only after the join, since the thread polls them until it
        // ends. An answer in progress is finished first.
        m_Thread.join();
    }
    for (int* fd : {&m_Listener, &m_WakePipe[0], &m_WakePipe[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

std::string COrderServer::GetLastOrder() const
{
    std::lock_guard lock(m_Mutex);
    return m_LastOrder;
}

std::string COrderServer::ReplyFor(const std::string& body)
{
    std::string name = FormField(body, "name");
    // The reply is property text: one line per value, so line breaks cannot add keys.
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; }),
               name.end());
    const std::string message =
        name.empty() ? "Thank you for your order." : "Thank you for your order, " + name.substr(0, 64) + ".";
    return "CPurchaseRequestResponse\r\n{\r\n\tNew Window Title=Thank You\r\n\tMessage From Server=" + message +
           "\r\n\tNavigation Mode=Close Purchase Window\r\n\tWebForm Page=1\r\n}\r\n";
}

void COrderServer::Serve()
{
    for (;;) {
        pollfd entries[2] = {{m_Listener, POLLIN, 0}, {m_WakePipe[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The pipe is looked at before the listener, so a waiting connection does not delay the
        // end of the thread.
        if (entries[1].revents)
            return;
        if (!(entries[0].revents & POLLIN))
            continue;
        const int connection = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Answer(connection);
        close(connection);
    }
}

void COrderServer::Answer(int connection)
{
    std::string request;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
        if (request.size() > kMaxHeader) {
            SendResponse(connection, 413, "Request Too Large", "too large");
            return;
        }
        if (!WaitFor(connection, POLLIN))
            return;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, size_t(n));
    }
    const std::string head = request.substr(0, headEnd);
    // The head was cut before its last line break, which HeaderValue needs to see the final field.
    const std::string lengthText = HeaderValue(head + "\r\n", "Content-Length");
    char* end = nullptr;
    const unsigned long long length = lengthText.empty() ? 0 : std::strtoull(lengthText.c_str(), &end, 10);
    // The end pointer stays null without a length field, which counts as an empty body. "12x" is
    // refused for its rest, and a number too big for strtoull comes back as the maximum, above
    // kMaxBody.
    if ((end && *end) || length > kMaxBody) {
        SendResponse(connection, 413, "Request Too Large", "too large");
        return;
    }
    // The reads for the head may already have brought part of the body, or all of it.
    std::string body = request.substr(headEnd + 4);
    while (body.size() < length && WaitFor(connection, POLLIN)) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        body.append(buffer, size_t(n));
    }
    if (body.size() < length)
        return;
    // Drops bytes received beyond the announced length.
    body.resize(length);

    if (head.compare(0, 5, "POST ") == 0) {
        {
            std::lock_guard lock(m_Mutex);
            m_LastOrder = body;
        }
        // Counted after the body is stored, so a caller that sees the new count finds this order
        // or a later one in GetLastOrder.
        ++m_Orders;
        SendResponse(connection, 200, "OK", ReplyFor(body));
        return;
    }
    if (head.compare(0, 16, "GET /download?n=") == 0) {
        // The number ends at the blank before the protocol version; no digits at all give 0 and an
        // empty download.
        const unsigned long long size = std::strtoull(head.c_str() + 16, nullptr, 10);
        if (size > kMaxDownload) {
            SendResponse(connection, 413, "Request Too Large", "too large");
            return;
        }
        std::string bytes(size_t(size), '\0');
        // Each byte follows from its offset alone, so a receiver can check the download. The
        // shifted term changes the pattern every 512 bytes: offset 0 gives 0, while offset 512
        // gives (3584 + 1) & 0xFF = 1.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + (i >> 9)) & 0xFF);
        SendResponse(connection, 200, "OK", bytes);
        return;
    }
    SendResponse(connection, 404, "Not Found", "no such page");
}
