/*
 * Talks to a COrderServer over real loopback connections and checks the replies, the order count
 * and the last order it kept. Post builds a form request, Exchange sends it on a new connection
 * and collects the answer, and BodyOf cuts off the headers so that the menu's own reply reader can
 * parse the rest. One test calls the reply builder directly without a server, and the last runs
 * the server inside zm-host.
 */
#include "host/OrderServer.h"

#include "forms/PurchaseRequestResponse.h"

#include "tests/host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

// One request to the server on a fresh connection; the whole response.
std::string Exchange(uint16_t port, const std::string& request)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    // MSG_NOSIGNAL turns a connection the server has already closed into a send error instead of a
    // SIGPIPE that would end the test program. A failed connect or a short send leaves the
    // response empty.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[65536];
        ssize_t n = 0;
        // The answer's length is not parsed: reading goes on until the server closes the
        // connection, so a server that kept it open would hang the test here.
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
            response.append(buffer, size_t(n));
    }
    close(fd);
    return response;
}

std::string Post(uint16_t port, const std::string& body)
{
    return Exchange(port, "POST /order HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string BodyOf(const std::string& response)
{
    // The first blank line ends the headers, and its four bytes are skipped. A response without
    // one counts as having no body.
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? "" : response.substr(end + 4);
}

TEST(OrderServer, AcceptsEveryPostedOrderWithAReplyTheMenuReads)
{
    COrderServer server;
    std::string error;
    // Port 0 lets the system pick a free port, so the tests need no fixed one; the real number has
    // to be asked for afterwards.
    ASSERT_TRUE(server.Start(0, &error)) << error;
    ASSERT_NE(server.GetPort(), 0);
    const std::string response = Post(server.GetPort(), "name=Robin+Player&card=4111");
    EXPECT_EQ(response.compare(0, 15, "HTTP/1.1 200 OK"), 0) << response;
    const std::string body = BodyOf(response);
    std::unique_ptr<CPurchaseRequestResponse> reply(
        CPurchaseRequestResponse::ReadReply(body.data(), uint32_t(body.size())));
    ASSERT_TRUE(reply) << body;
    EXPECT_EQ(reply->m_NavigationMode, kNavigationClosePurchaseWindow);
    // The reply shows the name decoded, with the plus sign as a blank, while the stored order
    // keeps the body exactly as it was posted.
    EXPECT_STREQ(reply->m_MessageFromServer.GetText(), "Thank you for your order, Robin Player.");
    EXPECT_EQ(server.GetOrderCount(), 1);
    EXPECT_EQ(server.GetLastOrder(), "name=Robin+Player&card=4111");
}

TEST(OrderServer, ANameCannotAddLinesToTheReply)
{
    // Decoded, the name holds a line break, a tab and "Navigation Mode=AutoRepost Form", which
    // would read as a property of its own if copied into the reply unchanged. The mode must still
    // be the one that closes the window.
    const std::string body = COrderServer::ReplyFor("name=Jo%0D%0A%09Navigation+Mode%3DAutoRepost+Form");
    std::unique_ptr<CPurchaseRequestResponse> reply(
        CPurchaseRequestResponse::ReadReply(body.data(), uint32_t(body.size())));
    ASSERT_TRUE(reply) << body;
    EXPECT_EQ(reply->m_NavigationMode, kNavigationClosePurchaseWindow);
}

TEST(OrderServer, DownloadsAndRefusals)
{
    COrderServer server;
    ASSERT_TRUE(server.Start(0, nullptr));
    const std::string download = BodyOf(Exchange(server.GetPort(), "GET /download?n=5000 HTTP/1.1\r\n\r\n"));
    ASSERT_EQ(download.size(), 5000u);
    // The last byte checks the pattern's formula: 4999 * 7 is 34993, 4999 >> 9 is 9, and the low
    // byte of 35002 is 186.
    EXPECT_EQ(uint8_t(download[4999]), uint8_t((4999 * 7 + (4999 >> 9)) & 0xFF));
    EXPECT_EQ(Exchange(server.GetPort(), "GET /other HTTP/1.1\r\n\r\n").compare(0, 12, "HTTP/1.1 404"), 0);
    // No body follows the announced length, so the refusal has to come from the header alone.
    EXPECT_EQ(Exchange(server.GetPort(), "POST /order HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n").compare(0, 12,
                                                                                                       "HTTP/1.1 413"),
              0);
    // These headers never reach their blank line; the server must give up on their size instead of
    // waiting for the end.
    EXPECT_EQ(Exchange(server.GetPort(), "GET / HTTP/1.1\r\nX: " + std::string(40000, 'x')).compare(0, 12,
                                                                                                 "HTTP/1.1 413"),
              0);
    EXPECT_EQ(server.GetOrderCount(), 0);
    server.Stop();
    // Stopping a server that has already stopped must do no harm.
    server.Stop();
}

TEST(OrderServer, TheSampleHostRunsItForTheWholeRun)
{
    CFakeInstall fake;
    const CProcessRun run = fake.RunHost({"--order-server", "0"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    EXPECT_NE(run.m_Output.find("Order server: http://127.0.0.1:"), std::string::npos) << run.m_Output;
    EXPECT_NE(run.m_Output.find("Orders received: 0\n"), std::string::npos) << run.m_Output;
    // 70000 is above 65535, the highest port number, so the host must end with a failure status.
    const CProcessRun refused = fake.RunHost({"--order-server", "70000"});
    EXPECT_NE(refused.m_Status, 0);
}

} // namespace
