// Transfers against the local server: bodies, posts, status codes, redirects,
// time-outs, dropped connections and TLS.

#include "tests/platform/wininet/InternetTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <thread>

using namespace InternetTest;

namespace {

constexpr uint32_t kUrlFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr uint32_t kUrlFlagsNoCache = kUrlFlags | INTERNET_FLAG_PRAGMA_NOCACHE;

// What /echo saw of the request.
struct CEcho {
    std::string method;
    std::string path;
    // Keyed by the name exactly as /echo prints it. ParseEcho does not change case, and the tests
    // look names up in lower case. A name that appears twice keeps its last value.
    std::map<std::string, std::string> headers;
    std::string body;
};

// Walks the reply line by line, choosing the field by the line's prefix, and stops at the "body "
// line. That line is only a marker: whatever follows its newline is taken raw, so a body may
// itself hold newlines, zero bytes or text that looks like a "header " line. Lines with an unknown
// prefix are skipped.
CEcho ParseEcho(const std::string& text)
{
    CEcho echo;
    size_t at = 0;
    while (at < text.size()) {
        // Without a final newline end is npos; end - at is then a huge count, which substr cuts to
        // the rest of the text, and the next line moves at to the end so that the loop stops.
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.starts_with("method "))
            echo.method = line.substr(7);
        else if (line.starts_with("path "))
            echo.path = line.substr(5);
        else if (line.starts_with("header ")) {
            const size_t colon = line.find(": ");
            echo.headers[line.substr(7, colon - 7)] = line.substr(colon + 2);
        } else if (line.starts_with("body ")) {
            // at already points past the marker's newline, so this is the body from its first byte
            // to the end of the reply.
            echo.body = text.substr(at);
            break;
        }
    }
    return echo;
}

// Asks for the status as a 32-bit number instead of text. It also works on a request whose
// transfer failed because of its status, which is how the tests tell a 404 from a 500.
uint32_t QueryStatusCode(HINTERNET request)
{
    uint32_t status = 0;
    uint32_t size = sizeof status;
    EXPECT_TRUE(Module().HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    return status;
}

// Collects the targets in the order of the log's records, so back() is the last redirect
// announced.
std::vector<std::string> RedirectsOf(const CStatusLog& log)
{
    std::vector<std::string> targets;
    for (const CStatusRecord& record : log.Records())
        if (record.status == INTERNET_STATUS_REDIRECT)
            targets.push_back(record.text);
    return targets;
}

// A loopback port nothing listens on.
uint16_t ClosedPort()
{
    // Port 0 in the zeroed address lets the system pick a free port and getsockname reads it back.
    // The socket is closed without ever listening, so a connection to that port is refused instead
    // of left waiting.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

} // namespace

// A reader that waits before its first read lets the module's buffer fill and
// pause the connection; the body must come through whole either way.
class LargeDownload : public ::testing::TestWithParam<int> {};

TEST_P(LargeDownload, ArrivesWholeInKilobytePieces)
{
    // 4 MiB is 4194304 bytes, at least 4096 reads of the 1024 bytes that ReadAll asks for.
    constexpr size_t kSize = 4 * 1024 * 1024;
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/bytes?n=" + std::to_string(kSize)), kUrlFlagsNoCache, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwResult, reinterpret_cast<uintptr_t>(request));
    EXPECT_EQ(completion.dwError, 0u);
    EXPECT_EQ(QueryContentLength(request), static_cast<int64_t>(kSize));
    // The open has completed by now, so this delay falls between the headers and the first read,
    // while body data can pile up in the module.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.error, 0u);
    EXPECT_FALSE(outcome.countMismatch);
    // The size is asserted first, and the contents are compared inside EXPECT_TRUE, because
    // EXPECT_EQ on two strings would print megabytes on a mismatch.
    ASSERT_EQ(outcome.body.size(), kSize);
    EXPECT_TRUE(outcome.body == Pattern(0, kSize)) << "the body differs from what was sent";
    // Closed before counting: no notification may follow Close, so the count below is final.
    client.Close();
    EXPECT_EQ(client.Log().CountOf(INTERNET_STATUS_REQUEST_COMPLETE), 1u + outcome.pendingReads)
        << "one completion for the open and one per pending read, none for reads that answered at once";
}

// The parameter is the reader's delay in milliseconds: 0 reads at once, 300 gives the buffer time
// to fill.
INSTANTIATE_TEST_SUITE_P(ReaderDelay, LargeDownload, ::testing::Values(0, 300));

// A chunked reply has no length to ask for, so the helper answers -1 and reports the error of its
// first query. The end of the body must still be found, and found as success.
TEST(InternetTransfer, ChunkedBodyHasNoContentLength)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/bytes?n=150000&chunked=1"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    uint32_t error = 0;
    EXPECT_EQ(QueryContentLength(request, &error), -1);
    EXPECT_EQ(error, ERROR_HTTP_HEADER_NOT_FOUND);
    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.body == Pattern(0, 150000));
}

// One reply and what must come of it. An empty body and a null one differ: "" is a success with
// nothing to read, nullptr a failed transfer.
struct CStatusCase {
    const char* path;
    uint32_t status; // final status
    const char* body; // nullptr: the transfer fails
    // Redirect notifications expected on the way to the final status.
    size_t redirects;
};

// GoogleTest finds this overload through the type and uses it to name the parameter in its output
// instead of dumping the struct's bytes. The other PrintTo functions below serve the same purpose.
void PrintTo(const CStatusCase& c, std::ostream* out)
{
    *out << c.path;
}

class FinalStatus : public ::testing::TestWithParam<CStatusCase> {};

// The request handle outlives a failed transfer: the status can still be queried and reads answer
// with the transfer's error. A caller can therefore learn why it failed, and cannot mistake the
// failure for an empty file.
TEST_P(FinalStatus, DecidesWhetherTheTransferSucceeds)
{
    const CStatusCase& c = GetParam();
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url(c.path), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(QueryStatusCode(request), c.status);
    EXPECT_EQ(RedirectsOf(client.Log()).size(), c.redirects);
    const CReadOutcome outcome = client.ReadAll(request);
    if (c.body) {
        EXPECT_EQ(completion.dwResult, reinterpret_cast<uintptr_t>(request));
        EXPECT_EQ(completion.dwError, 0u);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.body, c.body);
    } else {
        EXPECT_EQ(completion.dwResult, 0u);
        EXPECT_EQ(completion.dwError, ERROR_HTTP_UNSUCCESSFUL_STATUS);
        EXPECT_FALSE(outcome.ended) << "a refused reply must not read as an empty body";
        EXPECT_EQ(outcome.error, ERROR_HTTP_UNSUCCESSFUL_STATUS);
        EXPECT_EQ(outcome.body, "");
        // Reading again keeps failing.
        uint32_t count = 7;
        char buffer[16];
        // The count goes in as 7, so a 0 afterwards shows that the failing read itself cleared it.
        EXPECT_FALSE(Module().InternetReadFile(request, buffer, sizeof buffer, &count));
        EXPECT_EQ(Module().InternetGetLastError(), ERROR_HTTP_UNSUCCESSFUL_STATUS);
        EXPECT_EQ(count, 0u);
    }
}

// 204 and /empty succeed without a byte, while 304 counts as a failure like 404 and 500. In the
// last case %3F and %3D decode to "?" and "=", so the redirect leads to /status?code=403: one
// redirect is announced, then the final 403 decides.
INSTANTIATE_TEST_SUITE_P(Replies, FinalStatus,
                         ::testing::Values(CStatusCase{"/status?code=200", 200, "status 200", 0},
                                           CStatusCase{"/status?code=204", 204, "", 0},
                                           CStatusCase{"/empty", 200, "", 0},
                                           CStatusCase{"/status?code=304", 304, nullptr, 0},
                                           CStatusCase{"/status?code=404", 404, nullptr, 0},
                                           CStatusCase{"/status?code=500", 500, nullptr, 0},
                                           CStatusCase{"/no-such-route", 404, nullptr, 0},
                                           CStatusCase{"/redirect?to=/status%3Fcode%3D403", 403, nullptr, 1}));

TEST(InternetTransfer, PostSendsTheFormBodyWithItsHeaders)
{
    // The percent escapes are part of the body and must reach the server unchanged. The text is 23
    // bytes long and each pad adds 15, so the loop stops after 132 pads at 2003 bytes.
    std::string body = "name=J%20Doe&note=a%2Bb";
    while (body.size() < 2000)
        body += "&pad=0123456789";
    CAsyncClient client(INTERNET_FLAG_ASYNC, "ZelmorantMolvix 1.0");
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.Post("/echo", body, completion);
    // A send completes with the plain result 1, unlike an open by URL, whose completion carries
    // the request handle.
    EXPECT_EQ(completion.dwResult, 1u);
    EXPECT_EQ(completion.dwError, 0u);
    const CReadOutcome outcome = client.ReadAll(request);
    ASSERT_TRUE(outcome.ended);
    CEcho echo = ParseEcho(outcome.body);
    EXPECT_EQ(echo.method, "POST");
    EXPECT_EQ(echo.path, "/echo");
    EXPECT_EQ(echo.headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(echo.headers["accept"], "*/*");
    EXPECT_EQ(echo.headers["user-agent"], "ZelmorantMolvix 1.0");
    EXPECT_EQ(echo.headers["content-length"], std::to_string(body.size()));
    // count() is used because operator[] would insert the missing name and answer an empty value,
    // hiding the difference between an absent header and an empty one.
    EXPECT_EQ(echo.headers.count("expect"), 0u) << "a body goes out without waiting for 100-continue";
    EXPECT_EQ(echo.body, body);
}

TEST(InternetTransfer, PostBodyMayHoldZeroBytes)
{
    // The explicit length of 5 keeps the bytes after the first zero; without it the string would
    // be just "a". The Content-Length check below shows whether the module went by the length or
    // stopped at a zero.
    const std::string body("a\0b\0\xff", 5);
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.Post("/echo", body, completion, nullptr);
    CEcho echo = ParseEcho(client.ReadAll(request).body);
    EXPECT_EQ(echo.headers["content-length"], "5");
    EXPECT_EQ(echo.body, body);
}

struct CPragmaCase {
    uint32_t flags;
    bool pragma;
};

void PrintTo(const CPragmaCase& c, std::ostream* out)
{
    *out << "flags 0x" << std::hex << c.flags;
}

class PragmaHeader : public ::testing::TestWithParam<CPragmaCase> {};

TEST_P(PragmaHeader, FollowsTheOpenFlags)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/echo"), GetParam().flags, completion);
    ASSERT_NE(request, nullptr);
    CEcho echo = ParseEcho(client.ReadAll(request).body);
    EXPECT_EQ(echo.method, "GET");
    // Presence is checked before the value is read, since looking the value up with operator[]
    // would itself create the entry.
    EXPECT_EQ(echo.headers.count("pragma"), GetParam().pragma ? 1u : 0u);
    if (GetParam().pragma) {
        EXPECT_EQ(echo.headers["pragma"], "no-cache");
    }
}

// The two flag sets differ only in INTERNET_FLAG_PRAGMA_NOCACHE, so a difference in the header can
// come from that bit alone.
INSTANTIATE_TEST_SUITE_P(Flags, PragmaHeader,
                         ::testing::Values(CPragmaCase{kUrlFlagsNoCache, true}, CPragmaCase{kUrlFlags, false}));

class FollowedRedirect : public ::testing::TestWithParam<int> {};

// Each redirect code must lead to the same result: one notification with the absolute target, then
// the completion, then the target's body on the handle that was opened for the first URL.
TEST_P(FollowedRedirect, IsAnnouncedWithItsTargetBeforeTheCompletion)
{
    const std::string target = CTestServer::Get().Url("/bytes?n=5000");
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    // The target's own "?" and "=" are sent as %3F and %3D, so that "n=5000" stays part of the
    // "to" value instead of being read as a parameter of /redirect.
    HINTERNET request = client.OpenUrl(
        CTestServer::Get().Url("/redirect?code=" + std::to_string(GetParam()) + "&to=/bytes%3Fn%3D5000"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwError, 0u);
    EXPECT_EQ(RedirectsOf(client.Log()), std::vector<std::string>{target});
    const std::vector<uint32_t> codes = client.Log().Codes();
    // If no redirect was recorded this is codes.end(), which cannot be less than the completion's
    // position, so the comparison fails in that case too.
    const auto redirect = std::find(codes.begin(), codes.end(), INTERNET_STATUS_REDIRECT);
    const auto complete = std::find(codes.begin(), codes.end(), INTERNET_STATUS_REQUEST_COMPLETE);
    EXPECT_LT(redirect, complete);

    char url[256];
    uint32_t size = sizeof url;
    ASSERT_TRUE(Module().InternetQueryOptionA(request, INTERNET_OPTION_URL, url, &size));
    // The URL option answers the final URL, not the one opened. On success size is the text's
    // length without its terminator, or this string would be one character too long to match.
    EXPECT_EQ(std::string(url, size), target);
    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.body == Pattern(0, 5000));
}

INSTANTIATE_TEST_SUITE_P(Codes, FollowedRedirect, ::testing::Values(301, 302, 303, 307, 308));

// A 303 asks for the result to be fetched with GET, so the second request must drop both the POST
// method and the "a=1" body.
TEST(InternetTransfer, PostRedirectedBySeeOtherBecomesGet)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.Post("/redirect?code=303&to=/echo", "a=1", completion);
    EXPECT_EQ(completion.dwResult, 1u);
    CEcho echo = ParseEcho(client.ReadAll(request).body);
    EXPECT_EQ(echo.method, "GET");
    EXPECT_EQ(echo.body, "");
}

class RefusedRedirect : public ::testing::TestWithParam<std::string> {};

// The module has to fail the transfer itself and stay silent about the target. The handle still
// exists, and a read on it must not report a normal end.
TEST_P(RefusedRedirect, FailsWithoutAnnouncingIt)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/redirect?to=" + GetParam()), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwResult, 0u);
    EXPECT_EQ(completion.dwError, ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    EXPECT_TRUE(RedirectsOf(client.Log()).empty()) << "a refused target must not be offered for a restart";
    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(outcome.body, "");
}

// "FILE" in capitals shows that the check does not depend on the case of the scheme.
INSTANTIATE_TEST_SUITE_P(Schemes, RefusedRedirect,
                         ::testing::Values("file:///etc/passwd", "FILE:///etc/hostname", "ftp://127.0.0.1/x",
                                           "gopher://127.0.0.1/x", "dict://127.0.0.1/x", "telnet://127.0.0.1/"));

// The limit is exact: ten redirects are followed and announced, the last to /loop?i=10. The next
// one ends the transfer with its own error and adds no notification, so the list stays at 10.
TEST(InternetTransfer, RedirectLoopEndsAfterTenRedirects)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/loop"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwResult, 0u);
    EXPECT_EQ(completion.dwError, ERROR_HTTP_REDIRECT_FAILED);
    const std::vector<std::string> redirects = RedirectsOf(client.Log());
    ASSERT_EQ(redirects.size(), 10u);
    EXPECT_EQ(redirects.back(), CTestServer::Get().Url("/loop?i=10"));
}

// With automatic redirects off, the 302 is itself the final reply. It is then judged like other
// statuses that are not a success: the open fails, yet the code can be queried.
TEST(InternetTransfer, NoAutoRedirectMakesTheRedirectFinal)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/redirect?to=/empty"),
                                       kUrlFlags | INTERNET_FLAG_NO_AUTO_REDIRECT, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwError, ERROR_HTTP_UNSUCCESSFUL_STATUS);
    EXPECT_EQ(QueryStatusCode(request), 302u);
    EXPECT_TRUE(RedirectsOf(client.Log()).empty());
}

// A URL and the last error that opening it must leave; ERROR_IO_PENDING marks a URL that is
// accepted.
struct CUrlCase {
    std::string url;
    uint32_t error;
};

void PrintTo(const CUrlCase& c, std::ostream* out)
{
    *out << '"' << c.url << '"';
}

class OpenUrlScheme : public ::testing::TestWithParam<CUrlCase> {};

// The open answers null both when it is refused and when it pends, so only the last error tells
// the two apart. The module is called directly because the client's OpenUrl requires the call to
// pend.
TEST_P(OpenUrlScheme, IsCheckedBeforeAnyTransfer)
{
    CAsyncClient client;
    EXPECT_EQ(Module().InternetOpenUrlA(client.Session(), GetParam().url.c_str(), nullptr, 0, kUrlFlags, client.Log().Context()), nullptr);
    EXPECT_EQ(Module().InternetGetLastError(), GetParam().error);
    if (GetParam().error == ERROR_IO_PENDING)
        EXPECT_TRUE(client.Log().WaitForCount(INTERNET_STATUS_REQUEST_COMPLETE, 1));
    else
        EXPECT_TRUE(client.Log().Records().empty()) << "a refused open makes no handle and sends nothing";
}

// Text that is not a usable URL and a well-formed URL with a foreign scheme give different errors.
// The last case only has to be accepted despite its capitals; whether its transfer succeeds is not
// checked, just that it completes.
INSTANTIATE_TEST_SUITE_P(Urls, OpenUrlScheme,
                         ::testing::Values(CUrlCase{"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                           CUrlCase{"ftp://127.0.0.1/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                           CUrlCase{"mailto:someone@example.invalid", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                           CUrlCase{"no scheme at all", ERROR_INTERNET_INVALID_URL},
                                           CUrlCase{"", ERROR_INTERNET_INVALID_URL},
                                           CUrlCase{"http://", ERROR_INTERNET_INVALID_URL},
                                           CUrlCase{"HTTP://127.0.0.1:1/", ERROR_IO_PENDING}));

// A route that goes silent and the point at which it does.
struct CStallCase {
    const char* path;
    bool opens;       // the headers arrive before the stall
    size_t bytes;     // body bytes before the stall
};

void PrintTo(const CStallCase& c, std::ostream* out)
{
    *out << c.path;
}

class StalledServer : public ::testing::TestWithParam<CStallCase> {};

// Where the stall falls decides which call reports it. Before the headers, the open completes with
// the time-out; after them, the open succeeds and the read loop fails, but only once the bytes
// that did arrive have been handed over.
TEST_P(StalledServer, TimesOut)
{
    // Declared before the client, so it is destroyed after it: the variable is in place before the
    // session opens and is restored only once the session has closed. The other tests that set the
    // environment rely on the same order.
    CScopedEnvironment environment({{"ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", "1"}});
    const auto started = std::chrono::steady_clock::now();
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url(GetParam().path), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    if (GetParam().opens) {
        EXPECT_EQ(completion.dwError, 0u);
        const CReadOutcome outcome = client.ReadAll(request);
        EXPECT_EQ(outcome.error, ERROR_INTERNET_TIMEOUT);
        EXPECT_FALSE(outcome.ended);
        EXPECT_TRUE(outcome.body == Pattern(0, GetParam().bytes));
    } else {
        EXPECT_EQ(completion.dwResult, 0u);
        EXPECT_EQ(completion.dwError, ERROR_INTERNET_TIMEOUT);
    }
    // A loose upper bound: the stall limit is 1 second, so the rest is slack for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledServer,
                         ::testing::Values(CStallCase{"/stall-headers", false, 0},
                                           CStallCase{"/stall?n=100000&after=3000", true, 3000}));

// One pairing of server and reader speed against the deadline of 2 seconds that the test sets.
struct CDeadlineCase {
    const char* name;
    const char* path;
    int readerDelayMs; // before the first read
    size_t bytes;      // the whole body
    bool whole;        // the body arrives whole, else the transfer times out
};

void PrintTo(const CDeadlineCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReplyDeadline : public ::testing::TestWithParam<CDeadlineCase> {};

// A reply whose bytes keep coming, too slowly to ever end, fails at the deadline of the
// whole transfer although it never stalls; a reader that leaves the module's buffer
// full for longer than the deadline loses nothing, as that time does not count.
TEST_P(ReplyDeadline, EndsAReplyThatDripsButNotOneTheReaderHoldsUp)
{
    const CDeadlineCase& c = GetParam();
    CScopedEnvironment environment({{"ZELMORANTMOLVIX_HTTP_REPLY_TIMEOUT", "2"}});
    const auto started = std::chrono::steady_clock::now();
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url(c.path), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwError, 0u);
    // For the waiting reader this is 3000 ms, longer than the 2-second deadline. If the time spent
    // with a full buffer counted, that case would end in a time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.readerDelayMs));
    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_EQ(outcome.ended, c.whole);
    EXPECT_EQ(outcome.error, c.whole ? 0u : ERROR_INTERNET_TIMEOUT);
    if (c.whole)
        EXPECT_EQ(outcome.body.size(), c.bytes);
    else
        EXPECT_LT(outcome.body.size(), c.bytes);
    // Compared over the length that arrived, so a transfer cut off by the deadline must still have
    // delivered a correct beginning.
    EXPECT_TRUE(outcome.body == Pattern(0, outcome.body.size()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// The body of 4194304 bytes is what keeps the buffer full while the second reader waits; a body
// that fitted into it would not test the pause. The names become part of the test names, so they
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Deadlines, ReplyDeadline,
    ::testing::Values(CDeadlineCase{"ADrip", "/drip?n=1000&every=100", 0, 1000, false},
                      CDeadlineCase{"AReaderThatWaits", "/bytes?n=4194304", 3000, 4194304, true}),
    [](const ::testing::TestParamInfo<CDeadlineCase>& info) { return std::string(info.param.name); });

TEST(InternetTransfer, UnansweredConnectTimesOut)
{
    // A listener whose queue is full leaves the next connection unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // With a backlog of 0 the queue has almost no room, and nothing here ever calls accept, so a
    // few connections fill it for the whole test.
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, since a connect that finds the queue full would otherwise hang the test
        // itself. The results are ignored: some of these connect and others stay pending, and both
        // kinds must remain open until the end to keep the queue full.
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    {
        // The inner block closes the session and restores the environment before the fillers are
        // closed; releasing them earlier could free a place in the queue and let the connection
        // through.
        CScopedEnvironment environment({{"ZELMORANTMOLVIX_HTTP_CONNECT_TIMEOUT", "1"}, {"ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", "1"}});
        const auto started = std::chrono::steady_clock::now();
        CAsyncClient client;
        INTERNET_ASYNC_RESULT completion{};
        client.OpenUrl("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", kUrlFlags, completion);
        EXPECT_EQ(completion.dwResult, 0u);
        EXPECT_EQ(completion.dwError, ERROR_INTERNET_TIMEOUT);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    }
    for (int filler : fillers)
        close(filler);
    close(listener);
}

// A failed connection still leaves a request handle. Reading from it repeats the error of the
// open, so a caller that only looks at its reads sees the same cause.
TEST(InternetTransfer, RefusedConnectionFails)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwResult, 0u);
    EXPECT_EQ(completion.dwError, ERROR_INTERNET_CANNOT_CONNECT);
    uint32_t count = 0;
    char buffer[8];
    EXPECT_FALSE(Module().InternetReadFile(request, buffer, sizeof buffer, &count));
    EXPECT_EQ(Module().InternetGetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
}

class DroppedConnection : public ::testing::TestWithParam<const char*> {};

// The headers arrive and the open succeeds; the connection breaks in the body. The 5000 bytes sent
// before the break must all be delivered, and the failure comes after them in place of a normal
// end.
TEST_P(DroppedConnection, FailsTheReadInsteadOfEndingTheBody)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url(GetParam()), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwError, 0u);
    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_FALSE(outcome.ended);
    // Either error is accepted, as a broken connection can show up as aborted or as reset.
    EXPECT_TRUE(outcome.error == ERROR_INTERNET_CONNECTION_ABORTED || outcome.error == ERROR_INTERNET_CONNECTION_RESET)
        << outcome.error;
    EXPECT_TRUE(outcome.body == Pattern(0, 5000));
}

// The first reply breaks off short of the length it promised, 5000 of 100000 bytes. The second is
// chunked and has no such length, so the break has to be noticed by the missing end of the chunks.
INSTANTIATE_TEST_SUITE_P(Bodies, DroppedConnection,
                         ::testing::Values("/drop?n=100000&send=5000", "/drop-chunked?send=5000"));

TEST(InternetTransfer, TrustedCertificateGivesBodyAndCertificateInfo)
{
    CScopedEnvironment environment({{"ZELMORANTMOLVIX_HTTP_CA_FILE", ZM_TEST_CERTIFICATE}});
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().SecureUrl("/bytes?n=70000"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwError, 0u);

    INTERNET_CERTIFICATE_INFO info{};
    uint32_t size = 0;
    // The usual two-step query: with no buffer the call fails but stores the size it needs, and
    // the same variable then goes into the second call as the buffer's size.
    EXPECT_FALSE(Module().InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT, nullptr, &size));
    EXPECT_EQ(Module().InternetGetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, sizeof info);
    ASSERT_TRUE(Module().InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT, &info, &size));
    ASSERT_NE(info.lpszSubjectInfo, nullptr);
    EXPECT_NE(std::string(info.lpszSubjectInfo).find("ZelmorantMolvix test server"), std::string::npos) << info.lpszSubjectInfo;
    EXPECT_NE(std::string(info.lpszIssuerInfo).find("ZelmorantMolvix test server"), std::string::npos);

    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.body == Pattern(0, 70000));
}

// Runs the same transfer over two cipher strengths and without TLS. The last part reads the body,
// so asking for the key bits must not disturb the transfer.
TEST(InternetTransfer, KeyBitsAreTheStrengthOfTheNegotiatedCipher)
{
    CScopedEnvironment environment({{"ZELMORANTMOLVIX_HTTP_CA_FILE", ZM_TEST_CERTIFICATE}});
    const struct {
        const char* name;
        std::string url;
        uint32_t bits; // 0: no answer
    } cases[] = {
        {"TLS 1.3 with the default suites (AES-256-GCM first)", CTestServer::Get().SecureUrl("/bytes?n=3000"), 256},
        {"TLS 1.2 with AES-128-GCM only", CTestServer::Get().Secure128Url("/bytes?n=3000"), 128},
        {"plain http", CTestServer::Get().Url("/bytes?n=3000"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAsyncClient client;
        INTERNET_ASYNC_RESULT completion{};
        HINTERNET request = client.OpenUrl(c.url, kUrlFlags, completion);
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(completion.dwError, 0u);
        uint32_t bits = 0;
        uint32_t size = sizeof bits;
        if (c.bits == 0) {
            // The buffer is large enough here, so the error can only mean that the option has no
            // meaning without TLS.
            EXPECT_FALSE(Module().InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_KEY_BITNESS, &bits, &size));
            EXPECT_EQ(Module().InternetGetLastError(), ERROR_INTERNET_INVALID_OPERATION);
        } else {
            ASSERT_TRUE(Module().InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_KEY_BITNESS, &bits, &size));
            EXPECT_EQ(bits, c.bits);
            EXPECT_EQ(size, sizeof bits);
            // One byte too few, 3 instead of 4: the call must refuse and set size back to the 4
            // bytes it needs.
            size = sizeof bits - 1;
            EXPECT_FALSE(Module().InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_KEY_BITNESS, &bits, &size));
            EXPECT_EQ(Module().InternetGetLastError(), ERROR_INSUFFICIENT_BUFFER);
            EXPECT_EQ(size, sizeof bits);
        }
        EXPECT_TRUE(client.ReadAll(request).body == Pattern(0, 3000));
    }
}

// The same server as in the tests above, but with null in place of the certificate file. The
// failure comes through the completion, so a handle exists, and no body may be read to a normal
// end.
TEST(InternetTransfer, UntrustedCertificateIsRefused)
{
    CScopedEnvironment environment({{"ZELMORANTMOLVIX_HTTP_CA_FILE", nullptr}});
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().SecureUrl("/bytes?n=100"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwResult, 0u);
    EXPECT_EQ(completion.dwError, ERROR_INTERNET_SEC_INVALID_CERT);
    EXPECT_FALSE(client.ReadAll(request).ended);
}

TEST(InternetTransfer, PlainRequestHasNoCertificateInfo)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/empty"), kUrlFlags, completion);
    INTERNET_CERTIFICATE_INFO info{};
    uint32_t size = sizeof info;
    // A full-sized buffer is passed, so the error concerns the missing TLS and not the size.
    EXPECT_FALSE(Module().InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT, &info, &size));
    EXPECT_EQ(Module().InternetGetLastError(), ERROR_INTERNET_INVALID_OPERATION);
}

// A session without INTERNET_FLAG_ASYNC answers every call when it is done and
// never sends a completion.
TEST(InternetTransfer, BlockingSessionAnswersEveryCallWhenDone)
{
    const CModule& m = Module();
    // Flags 0 leave out INTERNET_FLAG_ASYNC. The calls are then made directly, as the client's
    // OpenUrl and Post expect them to pend; ReadAll serves both kinds of session, and pendingReads
    // must stay 0.
    CAsyncClient client(0);
    HINTERNET request = m.InternetOpenUrlA(client.Session(), CTestServer::Get().Url("/bytes?n=100000").c_str(), nullptr, 0,
                                           kUrlFlags, client.Log().Context());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(QueryContentLength(request), 100000);
    CReadOutcome outcome = client.ReadAll(request);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.pendingReads, 0);
    EXPECT_TRUE(outcome.body == Pattern(0, 100000));

    // A blocking open has no completion to carry the error, so a refused status makes the call
    // itself answer null. Unlike in an asynchronous session, the caller gets no handle to query.
    EXPECT_EQ(m.InternetOpenUrlA(client.Session(), CTestServer::Get().Url("/status?code=404").c_str(), nullptr, 0, kUrlFlags,
                                 client.Log().Context()),
              nullptr);
    EXPECT_EQ(m.InternetGetLastError(), ERROR_HTTP_UNSUCCESSFUL_STATUS);

    HINTERNET connection = m.InternetConnectA(client.Session(), "127.0.0.1", static_cast<uint16_t>(CTestServer::Get().Port()),
                                              nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, client.Log().Context());
    ASSERT_NE(connection, nullptr);
    HINTERNET post = m.HttpOpenRequestA(connection, "POST", "/echo", nullptr, nullptr, nullptr, 0, client.Log().Context());
    ASSERT_NE(post, nullptr);
    const char headers[] = "Content-Type: application/x-www-form-urlencoded";
    // The length leaves out the array's terminating zero, which must not go out as part of the
    // header.
    EXPECT_TRUE(m.HttpSendRequestA(post, headers, sizeof headers - 1, "x=1", 3));
    outcome = client.ReadAll(post);
    EXPECT_EQ(ParseEcho(outcome.body).body, "x=1");

    EXPECT_EQ(client.Log().CountOf(INTERNET_STATUS_REQUEST_COMPLETE), 0u);
    // No handle notification is needed either, since the open returns the handle itself.
    EXPECT_EQ(client.Log().CountOf(INTERNET_STATUS_HANDLE_CREATED), 0u);
}

// Goes through connect, open and send by hand, with INTERNET_FLAG_SECURE on both the connection
// and the request.
TEST(InternetTransfer, SecurePostGoesOverVerifiedTls)
{
    CScopedEnvironment environment({{"ZELMORANTMOLVIX_HTTP_CA_FILE", ZM_TEST_CERTIFICATE}});
    const CModule& m = Module();
    CAsyncClient client;
    const std::string url = CTestServer::Get().SecureUrl("");
    // The URL for an empty path ends in the port, so the digits after the last colon are the port;
    // the first colon belongs to the scheme.
    const auto port = static_cast<uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    HINTERNET connection = m.InternetConnectA(client.Session(), "127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                              INTERNET_FLAG_SECURE, client.Log().Context());
    // The list of accepted types ends with a null pointer.
    const char* accept[] = {"*/*", nullptr};
    HINTERNET request = m.HttpOpenRequestA(connection, "POST", "/echo", nullptr, nullptr, accept, INTERNET_FLAG_SECURE,
                                           client.Log().Context());
    const char headers[] = "Content-Type: application/x-www-form-urlencoded";
    // FALSE together with ERROR_IO_PENDING means that the send has started. The last error is read
    // before any other call to the module, and the completion is awaited before the request is
    // queried or read.
    EXPECT_FALSE(m.HttpSendRequestA(request, headers, sizeof headers - 1, "k=v", 3));
    ASSERT_EQ(m.InternetGetLastError(), ERROR_IO_PENDING);
    ASSERT_TRUE(client.Log().WaitForCount(INTERNET_STATUS_REQUEST_COMPLETE, 1));
    char effective[256];
    uint32_t size = sizeof effective;
    ASSERT_TRUE(m.InternetQueryOptionA(request, INTERNET_OPTION_URL, effective, &size));
    // The module builds this URL from the connection's host and port, the request's path and the
    // secure flag; a match shows that the request went out as https.
    EXPECT_EQ(std::string(effective, size), CTestServer::Get().SecureUrl("/echo"));
    CEcho echo = ParseEcho(client.ReadAll(request).body);
    EXPECT_EQ(echo.method, "POST");
    EXPECT_EQ(echo.body, "k=v");
}
