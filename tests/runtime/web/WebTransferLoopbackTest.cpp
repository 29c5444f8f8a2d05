// The web transfer service over the real HTTP module, against the local test
// server (started once per program by the module's test support).

#include "runtime/web/WebTransfer.h"

#include "runtime/web/WinInetTransfer.h"
#include "tests/platform/wininet/InternetTestSupport.h"
#include "tests/runtime/web/WebTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using InternetTest::CScopedEnvironment;
using InternetTest::CTestServer;
using InternetTest::Pattern;

std::string Url(const std::string& path) { return CTestServer::Get().Url(path); }

// Polls once a millisecond, as a fast frame loop would; false when the transfer is
// still active at the deadline.
bool PollUntilDone(CWebTransfer& service, std::chrono::seconds limit = std::chrono::seconds(60))
{
    // The steady clock is not moved by changes of the system time. Poll runs before the deadline
    // check, so a transfer that finishes during the last sleep still counts as done.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!service.Poll()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Result of one finished transfer, copied out because the shared service is reused by the next
// one.
struct CDownload
{
    bool succeeded = false;
    std::string body;
    int32_t contentLength = 0;
    int32_t bytesReceived = 0;
};

// Runs one asynchronous GET on the shared service to its end. The file is read last, since
// Contents closes it and the transfer must have stopped writing by then. A refused start or a
// missed deadline is recorded by EXPECT, so the caller still gets a result to check.
CDownload Download(const std::string& url)
{
    CWebTransfer& service = CWebTransfer::GetInstance();
    CTestOutputFile output;
    CDownload result;
    EXPECT_TRUE(service.StartGet(url.c_str(), output.File(), true, nullptr));
    EXPECT_TRUE(PollUntilDone(service));
    result.succeeded = service.Succeeded();
    result.contentLength = service.GetContentLength();
    result.bytesReceived = service.GetBytesReceived();
    result.body = output.Contents();
    return result;
}

TEST(WebTransferLoopback, TheServiceFindsTheModuleByName)
{
    CWebTransfer& service = CWebTransfer::GetInstance();
    EXPECT_TRUE(service.IsAvailable());
    EXPECT_TRUE(service.HasReadFileEx());
    bool connected = false;
    // Only the success of the call is checked; the connected value depends on the machine that
    // runs the test.
    EXPECT_TRUE(service.GetConnectedState(connected, nullptr));
    EXPECT_FALSE(service.NeedsDialUp()) << "there is no dial-up here";
    EXPECT_FALSE(service.AutoDial());
}

TEST(WebTransferLoopback, DownloadsAFewMegabytesWithProgress)
{
    // 3145745 is three times 1048576 plus 17, so the body does not end on a round block size. The
    // chunked reply announces no length, which the service reports as -1 during the transfer and
    // after it.
    const struct
    {
        const char* query;
        int32_t size;
        int32_t contentLength;
    } cases[] = {
        // The pause in the middle shows the progress between polls however fast
        // one poll reads.
        {"/trickle?n=3145745&first=1048576&delay=100", 3145745, 3145745},
        {"/trickle?n=2097152&first=1048576&delay=100&chunked=1", 2097152, -1},
    };
    CWebTransfer& service = CWebTransfer::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        CTestOutputFile output;
        ASSERT_TRUE(service.StartGet(Url(c.query).c_str(), output.File(), true, nullptr));
        int progressPolls = 0;
        int32_t last = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls by hand instead of through PollUntilDone, because the counters have to be looked
        // at between two polls.
        while (!service.Poll() && std::chrono::steady_clock::now() < deadline) {
            const int32_t received = service.GetBytesReceived();
            EXPECT_GE(received, last);
            // Zero bytes and the full size do not count as progress. The content length is checked
            // only in between, once body bytes show that the reply's headers are in.
            if (received > 0 && received < c.size) {
                ++progressPolls;
                EXPECT_EQ(service.GetContentLength(), c.contentLength);
            }
            last = received;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // At one poll per millisecond, the 100 ms pause after the first 1048576 bytes leaves room
        // for many polls that see a partial body.
        EXPECT_GT(progressPolls, 1);
        EXPECT_TRUE(service.Succeeded());
        EXPECT_EQ(service.GetContentLength(), c.contentLength);
        EXPECT_EQ(service.GetBytesReceived(), c.size);
        const std::string body = output.Contents();
        EXPECT_EQ(body.size(), size_t(c.size));
        // Pattern gives the expected bytes for a position, so a lost or repeated piece shifts what
        // follows and breaks the match. Comparing inside EXPECT_TRUE keeps a failure from printing
        // megabytes.
        EXPECT_TRUE(body == Pattern(0, body.size())) << "bytes lost or repeated";
    }
}

TEST(WebTransferLoopback, SendsTheVersionLineAsUserAgent)
{
    const CDownload result = Download(Url("/echo"));
    ASSERT_TRUE(result.succeeded);
    // The server answers with the request as it received it, one item per line, so these checks
    // see what really went over the connection.
    EXPECT_TRUE(Contains(result.body, "method GET\n")) << result.body;
    EXPECT_TRUE(Contains(result.body, "header user-agent: Zelmorant Molvix DLL Version 1.0 Build 3\n")) << result.body;
    EXPECT_TRUE(Contains(result.body, "header pragma: no-cache\n")) << result.body;
}

TEST(WebTransferLoopback, PostsAFormAndReadsTheReply)
{
    CWebTransfer& service = CWebTransfer::GetInstance();
    CStr form;
    // The value holds a space, an ampersand and an equals sign, which become +, %26 and %3D; left
    // as they are, the last two would split the field.
    service.AppendFormField(form, "name", "Jo & Co=1");
    service.AppendFormField(form, "qty", "2");
    ASSERT_STREQ(form.GetText(), "name=Jo+%26+Co%3D1&qty=2");
    CTestOutputFile output;
    ASSERT_TRUE(service.StartPost("127.0.0.1", CTestServer::Get().Port(), false, "/echo", form, output.File(), nullptr));
    ASSERT_TRUE(PollUntilDone(service));
    EXPECT_TRUE(service.Succeeded());
    const std::string reply = output.Contents();
    EXPECT_TRUE(Contains(reply, "method POST\npath /echo\n")) << reply;
    EXPECT_TRUE(Contains(reply, "header content-type: application/x-www-form-urlencoded\n")) << reply;
    EXPECT_TRUE(Contains(reply, "header accept: */*\n")) << reply;
    EXPECT_TRUE(Contains(reply, "header user-agent: Zelmorant Molvix DLL Version 1.0 Build 3\n")) << reply;
    // 24 is the length of the escaped form text. A second round of escaping would turn %26 into
    // %2526 and change both the length and the text.
    EXPECT_TRUE(Contains(reply, "body 24\nname=Jo+%26+Co%3D1&qty=2")) << reply;
    EXPECT_EQ(service.GetContentLength(), int32_t(reply.size()));
}

TEST(WebTransferLoopback, SecurePostReportsTheCertificate)
{
    // Makes the module accept the test server's certificate while this object lives. It has to
    // exist before the transfer starts; without it the connection fails, as
    // AnUntrustedCertificateFails shows.
    const CScopedEnvironment trust({{"ZELMORANTMOLVIX_HTTP_CA_FILE", ZM_TEST_CERTIFICATE}});
    CWebTransfer& service = CWebTransfer::GetInstance();
    const std::string secure = CTestServer::Get().SecureUrl("/");
    // StartPost takes host and port apart, so the port is cut out of the address. The last colon
    // is the one before the port, not the one after the scheme, and stoi stops at the slash that
    // follows the digits.
    const int32_t port = std::stoi(secure.substr(secure.rfind(':') + 1));
    CTestOutputFile output;
    CWebSecurityInfo security;
    ASSERT_TRUE(service.StartPost("127.0.0.1", port, true, "/echo", "a=1", output.File(), &security));
    ASSERT_TRUE(PollUntilDone(service));
    EXPECT_TRUE(service.Succeeded());
    EXPECT_TRUE(Contains(output.Contents(), "body 3\na=1"));
    EXPECT_TRUE(Contains(security.m_Subject.GetText(), "ZelmorantMolvix test server")) << security.m_Subject.GetText();
    EXPECT_TRUE(Contains(security.m_Issuer.GetText(), "ZelmorantMolvix test server")) << security.m_Issuer.GetText();
}

TEST(WebTransferLoopback, ASecurityRecordGetsTheKeyBitsAndTheCertificate)
{
    const CScopedEnvironment trust({{"ZELMORANTMOLVIX_HTTP_CA_FILE", ZM_TEST_CERTIFICATE}});
    const struct
    {
        const char* name;
        std::string url;
        uint32_t keyBits;
        bool secure;
    } cases[] = {
        {"TLS 1.3", CTestServer::Get().SecureUrl("/bytes?n=2000"), 256, true},
        {"TLS 1.2 with AES-128", CTestServer::Get().Secure128Url("/bytes?n=2000"), 128, true},
        {"plain http", Url("/bytes?n=2000"), 0, false},
    };
    CWebTransfer& service = CWebTransfer::GetInstance();
    for (const auto& c : cases) {
        // Runs both ways of fetching, since the security record has to be filled by the
        // asynchronous path as well as by the blocking one.
        for (bool blocking : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (blocking ? ", blocking" : ", asynchronous"));
            CTestOutputFile output;
            CWebSecurityInfo security;
            // Old values that must not survive: over plain http the key bits have to go from 7 to
            // 0 and the subject from "stale" to empty.
            security.m_KeyBits = 7;
            security.m_Subject = "stale";
            if (blocking) {
                EXPECT_TRUE(service.Get(c.url.c_str(), output.File(), true, &security));
            } else {
                ASSERT_TRUE(service.StartGet(c.url.c_str(), output.File(), true, &security));
                ASSERT_TRUE(PollUntilDone(service));
                EXPECT_TRUE(service.Succeeded());
            }
            EXPECT_TRUE(output.Contents() == Pattern(0, 2000));
            EXPECT_EQ(security.m_KeyBits, c.keyBits);
            // Compares two truth values: the subject names the test server exactly when the
            // connection is secure.
            EXPECT_EQ(Contains(security.m_Subject.GetText(), "ZelmorantMolvix test server"), c.secure)
                << security.m_Subject.GetText();
            if (!c.secure) {
                EXPECT_STREQ(security.m_Subject.GetText(), "");
            }
        }
    }
}

TEST(WebTransferLoopback, AnUntrustedCertificateFails)
{
    CWebTransfer& service = CWebTransfer::GetInstance();
    // No CScopedEnvironment here, so the test certificate is not accepted. The connection fails
    // before a reply can arrive, and the output file stays empty.
    const std::string secure = CTestServer::Get().SecureUrl("/bytes?n=100");
    const CDownload result = Download(secure);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.body, "");
    (void)service;
}

TEST(WebTransferLoopback, RefusedRepliesFail)
{
    for (const char* query : {"/status?code=404", "/status?code=500", "/empty", "/nowhere"}) {
        SCOPED_TRACE(query);
        // The 404 and 500 replies come in over a working connection, so the outcome has to follow
        // the status and not just the delivery.
        const CDownload result = Download(Url(query));
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.body, "") << "an error page is not a download";
    }
}

TEST(WebTransferLoopback, FollowsARedirect)
{
    // The target is escaped to keep its own ? and = inside the "to" value; it decodes to
    // /bytes?n=5000. The reported length must be that of the target's reply, not of the redirect.
    const CDownload result = Download(Url("/redirect?code=302&to=%2Fbytes%3Fn%3D5000"));
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.contentLength, 5000);
    EXPECT_TRUE(result.body == Pattern(0, 5000));
}

TEST(WebTransferLoopback, ARedirectedTransferThatFailsIsRestartedOnceFromTheStart)
{
    const auto start = std::chrono::steady_clock::now();
    // %26 keeps "send" a part of the target, which decodes to /drop?n=100000&send=5000. Both the
    // first try and the restart can write up to 5000 bytes, so a restart that appended could leave
    // up to 10000 and the pattern would begin again in the middle.
    const CDownload result = Download(Url("/redirect?to=%2Fdrop%3Fn%3D100000%26send%3D5000"));
    EXPECT_FALSE(result.succeeded);
    EXPECT_LE(result.body.size(), 5000u) << "only the restart's bytes remain";
    EXPECT_TRUE(result.body == Pattern(0, result.body.size()));
    // A service that kept restarting would run into this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(WebTransferLoopback, AStalledServerTimesOut)
{
    // Shortens the module's stall timeout for this test, so that both cases can end well within
    // the 15 seconds allowed below.
    const CScopedEnvironment quick({{"ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", "1"}});
    // One server goes quiet after 1000 body bytes, the other before it has sent its headers, so
    // the timeout must work both while reading and while waiting for the reply.
    for (const char* query : {"/stall?n=100000&after=1000", "/stall-headers"}) {
        SCOPED_TRACE(query);
        const auto start = std::chrono::steady_clock::now();
        const CDownload result = Download(Url(query));
        EXPECT_FALSE(result.succeeded);
        EXPECT_LE(result.body.size(), 1000u);
        EXPECT_TRUE(result.body == Pattern(0, result.body.size()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    }
}

TEST(WebTransferLoopback, AConnectionThatDropsMidBodyFails)
{
    // The first reply announces 100000 bytes and stops after 5000. The chunked one has no total to
    // compare with, so there the missing end of the chunks has to reveal the break. How much
    // arrives before the drop is left open, hence the upper bound.
    for (const char* query : {"/drop?n=100000&send=5000", "/drop-chunked?send=5000"}) {
        SCOPED_TRACE(query);
        const CDownload result = Download(Url(query));
        EXPECT_FALSE(result.succeeded);
        EXPECT_LE(result.body.size(), 5000u);
        EXPECT_TRUE(result.body == Pattern(0, result.body.size()));
    }
}

// Waits until the first part of a stalled body is in and the next read pends.
void PollUntilStalled(CWebTransfer& service, int32_t bytes)
{
    // A transfer that ends early makes Poll answer true and fails the assertion. An ASSERT in here
    // leaves this function only; the calling test goes on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (service.GetBytesReceived() < bytes && std::chrono::steady_clock::now() < deadline) {
        ASSERT_FALSE(service.Poll());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(service.GetBytesReceived(), bytes);
    // Twenty more polls give the service time to issue the next read and find that nothing comes.
    // The transfer has to stay active throughout.
    for (int i = 0; i < 20; ++i) {
        ASSERT_FALSE(service.Poll());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(WebTransferLoopback, CancelDuringAPendingRead)
{
    CWebTransfer& service = CWebTransfer::GetInstance();
    CTestOutputFile output;
    ASSERT_TRUE(service.StartGet(Url("/stall?n=100000&after=1000").c_str(), output.File(), true, nullptr));
    PollUntilStalled(service, 1000);
    CTestOutputFile other;
    // A second start is refused while the first transfer is active, and must not disturb it: its
    // 1000 bytes are checked further down.
    EXPECT_FALSE(service.StartGet(Url("/bytes?n=10").c_str(), other.File(), true, nullptr)) << "busy";
    service.Cancel();
    // After Cancel the very next Poll reports the end, without waiting for the stalled server. The
    // status text is the same as after a normal finish, so only Succeeded tells the two apart.
    EXPECT_TRUE(service.Poll());
    EXPECT_FALSE(service.Succeeded());
    CStr status;
    service.GetStatusText(status);
    EXPECT_STREQ(status.GetText(), "Transfer Complete");
    // Leaves time for late notifications of the cancelled read. They must not add to the file,
    // which is read after the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(output.Contents() == Pattern(0, 1000));

    const CDownload next = Download(Url("/bytes?n=3000"));
    EXPECT_TRUE(next.succeeded) << "the service is free again";
    EXPECT_TRUE(next.body == Pattern(0, 3000));
}

TEST(WebTransferLoopback, DestroyingAServiceWithAnActiveTransfer)
{
    // Declared outside the block so that the file outlives the service that writes to it.
    CTestOutputFile output;
    {
        // A service of its own, because the shared one from GetInstance cannot be destroyed in a
        // test.
        auto service = std::make_unique<CWinInetTransfer>();
        ASSERT_TRUE(service->IsAvailable());
        ASSERT_TRUE(service->StartGet(Url("/stall?n=100000&after=1000").c_str(), output.File(), true, nullptr));
        PollUntilStalled(*service, 1000);
    }
    // A read was pending when the service went away; the pause lets anything still on its way
    // arrive before the file is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(output.Contents() == Pattern(0, 1000));
    // Goes through the shared service, which must still work after another service on the same
    // module was destroyed in mid-transfer.
    const CDownload next = Download(Url("/bytes?n=3000"));
    EXPECT_TRUE(next.succeeded);
}

TEST(WebTransferLoopback, BlockingRequests)
{
    // The blocking calls return the outcome themselves, so there is no Poll here. A new output
    // file per block keeps the results apart.
    CWebTransfer& service = CWebTransfer::GetInstance();
    {
        CTestOutputFile output;
        EXPECT_TRUE(service.Get(Url("/bytes?n=1024").c_str(), output.File(), true, nullptr));
        EXPECT_TRUE(output.Contents() == Pattern(0, 1024));
    }
    {
        CTestOutputFile output;
        EXPECT_FALSE(service.Get(Url("/status?code=404").c_str(), output.File(), true, nullptr));
        EXPECT_EQ(output.Contents(), "");
    }
    {
        CTestOutputFile output;
        EXPECT_FALSE(service.Get(Url("/drop?n=100000&send=5000").c_str(), output.File(), true, nullptr));
    }
    {
        CTestOutputFile output;
        EXPECT_TRUE(service.Post("127.0.0.1", CTestServer::Get().Port(), false, "/echo", "x=%41", output.File(),
                                 nullptr));
        EXPECT_TRUE(Contains(output.Contents(), "method POST\npath /echo\n"));
    }
}

TEST(WebTransferLoopback, UnescapeDecodesEscapes)
{
    CWebTransfer& service = CWebTransfer::GetInstance();
    // The plus sign stays a plus sign, so this does not undo AppendFormField, which writes a space
    // as +. %2B and %25 are decoded once, to + and %.
    EXPECT_STREQ(service.Unescape("a%20b+c%2B%25").GetText(), "a b+c+%");
    EXPECT_STREQ(service.Unescape("").GetText(), "");
}

} // namespace
