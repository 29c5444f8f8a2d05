// The asynchronous state machine of the web transfer service, driven through the
// status sequences of a scripted HTTP module.

#include "runtime/web/WinInetTransfer.h"

#include "runtime/web/WebStatusQueue.h"
#include "tests/runtime/web/FakeInternet.h"
#include "tests/runtime/web/WebTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace WebFake;

// Formats the expected text for a handle with %p. The C runtime decides how %p looks, so building
// the expectation this way avoids writing one platform's pointer format into the tests.
std::string HandleText(HINTERNET handle)
{
    char text[64];
    std::snprintf(text, sizeof text, "Creating Handle (%p)", static_cast<void*>(handle));
    return text;
}

// Request handles are expected to be numbered from 0x3000 in steps of 0x10, so attempt 0 gives
// 0x3000 and attempt 1 would give 0x3010. The tests that compare the call log rely on the same
// 3000.
std::string RequestCreatedText(int attempt)
{
    return HandleText(reinterpret_cast<HINTERNET>(uintptr_t(0x3000 + 0x10 * attempt)));
}

// The notifications of a complete asynchronous open, in order, ending with the completion that
// lets reading begin. They line up one to one with kFullOpenTexts, so a change to one list needs
// the same change in the other.
std::vector<CNote> FullOpenNotes()
{
    return {Created(),
            Text(INTERNET_STATUS_RESOLVING_NAME, "files.example"),
            Text(INTERNET_STATUS_NAME_RESOLVED, "10.0.0.7"),
            Text(INTERNET_STATUS_CONNECTING_TO_SERVER, "10.0.0.7"),
            Text(INTERNET_STATUS_CONNECTED_TO_SERVER, "10.0.0.7"),
            Bare(INTERNET_STATUS_SENDING_REQUEST),
            Value(INTERNET_STATUS_REQUEST_SENT, 93),
            Bare(INTERNET_STATUS_RECEIVING_RESPONSE),
            Value(INTERNET_STATUS_RESPONSE_RECEIVED, 210),
            Complete()};
}

// Expected text after each note of FullOpenNotes. The 210 bytes of the response appear in the
// text, but the 93 bytes sent do not. The last entry repeats "Request Sent" because a completion
// shows that text while the transfer still has reading to do.
const std::vector<std::string> kFullOpenTexts = {
    RequestCreatedText(0),          "Resolving name files.example",     "Resolved name 10.0.0.7",
    "Connecting to Server 10.0.0.7", "Connected to Server 10.0.0.7",     "Sending Request",
    "Request Sent",                  "Receiving Response",               "Response Received ( 210 Bytes )",
    "Request Sent"};

// Takes the list by value, so appending to it leaves shared lists such as kFullOpenTexts
// unchanged.
std::vector<std::string> Then(std::vector<std::string> texts, std::initializer_list<std::string> more)
{
    texts.insert(texts.end(), more);
    return texts;
}

// Builds one scripted open with its notifications and the reads that follow. Leaving out the
// length scripts a reply without a content length, which the tests expect to be reported as -1.
CAttempt Attempt(std::vector<CNote> notes, std::vector<CRead> reads, std::optional<std::string> length = {})
{
    CAttempt attempt;
    attempt.m_OpenNotes = std::move(notes);
    attempt.m_Reads = std::move(reads);
    attempt.m_ContentLength = std::move(length);
    return attempt;
}

// What a finished transfer left behind, gathered by Run so that a test can compare plain values
// after the service and the fake are gone.
struct COutcome
{
    std::vector<std::string> texts; // each change of the status text
    bool succeeded = false;
    std::string body;
    int32_t contentLength = 0;
    int32_t bytesReceived = 0;
};

// Delivers one notification, then asks for the status text, until the transfer ends.
void DriveToEnd(CWinInetTransfer& service, CFakeInternet& fake, COutcome& outcome)
{
    // Poll is not called here: asking for the status text is what moves the transfer on. The bound
    // turns a transfer that gets stuck into a test failure instead of a hang.
    for (int round = 0; round < 10000; ++round) {
        // The result is ignored on purpose, because a script whose calls complete at once may have
        // nothing queued and the transfer must still be asked about.
        fake.DeliverOne();
        CStr text;
        service.GetStatusText(text);
        // Consecutive equal texts are stored once. Several read completions in a row that all show
        // "Request Sent" therefore add a single entry, and the expected lists need not count
        // rounds.
        if (outcome.texts.empty() || outcome.texts.back() != text.GetText())
            outcome.texts.push_back(text.GetText());
        // Checked after the text is recorded, so the closing "Transfer Complete" is part of the
        // list.
        if (!service.IsActive())
            return;
    }
    ADD_FAILURE() << "the transfer never ended";
}

// Starts a transfer on the script, drives it to its end and reads what it left.
template <typename Start> COutcome Run(CScript script, Start start)
{
    // Declared before the service so that it is destroyed after it: the service still calls the
    // module's functions through the fake while it shuts down.
    CFakeInternet fake(std::move(script));
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    COutcome outcome;
    // A start is expected to return true even when the script refuses the open. That failure shows
    // up later through Succeeded, not through the return value.
    EXPECT_TRUE(start(service, output.File()));
    DriveToEnd(service, fake, outcome);
    outcome.succeeded = service.Succeeded();
    outcome.contentLength = service.GetContentLength();
    outcome.bytesReceived = service.GetBytesReceived();
    outcome.body = output.Contents();
    // The service is still alive at this point, so the handles must have been closed by the end of
    // the transfer itself and not by the destructor.
    EXPECT_EQ(fake.OpenHandles(), 0) << "every handle is closed at the end";
    return outcome;
}

// The true argument asks for the address to be opened directly, not through the redirect link, and
// the null pointer means that no security record is wanted.
COutcome RunGet(CScript script, const char* url = "http://files.example/game.zip")
{
    return Run(std::move(script),
               [url](CWinInetTransfer& service, CFileBuf& output) { return service.StartGet(url, output, true, nullptr); });
}

// Port -1 selects the default port for the scheme, which is 80 for a plain post and 443 for a
// secure one.
COutcome RunPost(CScript script, bool secure = false)
{
    return Run(std::move(script), [secure](CWinInetTransfer& service, CFileBuf& output) {
        return service.StartPost("orders.example", -1, secure, "/cgi-bin/order.pl", "a=1&b=2", output, nullptr);
    });
}

// One row of the table test. A contentLength of -1 stands for unknown. The number of bytes
// received has no column because it must equal the size of body, for failed transfers too.
struct CSequenceCase
{
    const char* name;
    bool post;
    CScript script;
    std::vector<std::string> texts;
    bool succeeded;
    std::string body;
    int32_t contentLength;
};

CScript OneAttempt(CAttempt attempt)
{
    CScript script;
    script.m_Attempts.push_back(std::move(attempt));
    return script;
}

// Scripts an open that returns its result immediately and sends no notifications. With ECall::Fail
// the open is refused, and the reads are there only to show that they are not used.
CScript SyncOpen(std::vector<CRead> reads, ECall open = ECall::Sync)
{
    CAttempt attempt = Attempt({}, std::move(reads));
    attempt.m_Open = open;
    return OneAttempt(attempt);
}

// Each row gives a script and what must come of it. "Request Sent" stands just before "Transfer
// Complete" only in rows where a read pends: the completion is then visible for a while. When the
// reads finish at once, the same status call runs to the end and the text goes straight to
// "Transfer Complete".
std::vector<CSequenceCase> SequenceCases()
{
    // At 300 characters this is longer than the 255 that the status text keeps of a name, so the
    // row that uses it must show exactly 255.
    const std::string longName(300, 'n');
    // Success needs a body and, if the length is known, all of it: 3 + 3 bytes match a length of
    // 6, but 3 bytes of 10 fail, and an empty body fails even with length 0. The two bad lengths
    // are chosen to expose careless parsing: reading only the digits of "3x", or cutting
    // 4294967299 (2^32 + 3) to 32 bits, would both give 3, the true size of "abc". They must give
    // -1 instead.
    return {
        {"GetWithEveryNotificationAndAPendingRead", false,
         OneAttempt(Attempt(FullOpenNotes(), {SyncBytes("abc"), PendingBytes("def"), SyncEnd()}, "6")),
         Then(kFullOpenTexts, {"Transfer Complete"}), true, "abcdef", 6},
        {"GetWhoseOpenCompletesAtOnce", false, SyncOpen({SyncBytes("xyz"), SyncEnd()}), {"Transfer Complete"}, true,
         "xyz", -1},
        {"EmptyBodyFails", false, OneAttempt(Attempt({Created(), Complete()}, {SyncEnd()}, "0")),
         {RequestCreatedText(0), "Transfer Complete"}, false, "", 0},
        {"FailedOpenCompletionFails", false,
         OneAttempt(Attempt({Created(), Complete(ERROR_INTERNET_CANNOT_CONNECT)}, {SyncBytes("never read")})),
         {RequestCreatedText(0), "Transfer Complete"}, false, "", -1},
        {"OpenRefusedAtOnceFails", false, SyncOpen({SyncBytes("never read")}, ECall::Fail), {"Transfer Complete"},
         false, "", -1},
        {"FailedPendingReadIsNotTheEndOfTheBody", false,
         OneAttempt(Attempt({Created(), Complete()},
                            {SyncBytes("abc"), PendingError(ERROR_INTERNET_CONNECTION_RESET)})),
         {RequestCreatedText(0), "Request Sent", "Transfer Complete"}, false, "abc", -1},
        {"FailedReadFails", false,
         SyncOpen({SyncBytes("abc"), FailRead(ERROR_INTERNET_CONNECTION_ABORTED)}), {"Transfer Complete"}, false,
         "abc", -1},
        {"BodyShorterThanItsLengthFails", false,
         OneAttempt(Attempt({Created(), Complete()}, {SyncBytes("abc"), PendingEnd()}, "10")),
         {RequestCreatedText(0), "Request Sent", "Transfer Complete"}, false, "abc", 10},
        {"ReplyWithoutLengthLeavesItUnknown", false,
         OneAttempt(Attempt({Created(), Complete()}, {PendingBytes("abc"), SyncEnd()})),
         {RequestCreatedText(0), "Request Sent", "Transfer Complete"}, true, "abc", -1},
        {"LengthThatIsNoNumberStaysUnknown", false,
         OneAttempt(Attempt({Created(), Complete()}, {SyncBytes("abc"), SyncEnd()}, "3x")),
         {RequestCreatedText(0), "Transfer Complete"}, true, "abc", -1},
        {"LengthBeyond32BitsStaysUnknown", false,
         OneAttempt(Attempt({Created(), Complete()}, {SyncBytes("abc"), SyncEnd()}, "4294967299")),
         {RequestCreatedText(0), "Transfer Complete"}, true, "abc", -1},
        {"UnknownAndSilentCodesLeaveTheText", false,
         OneAttempt(Attempt({Created(), Text(INTERNET_STATUS_RESOLVING_NAME, "h"),
                             Bare(INTERNET_STATUS_CTL_RESPONSE_RECEIVED), Bare(INTERNET_STATUS_PREFETCH),
                             Bare(INTERNET_STATUS_INTERMEDIATE_RESPONSE), Bare(INTERNET_STATUS_STATE_CHANGE),
                             Value(999, 5), Text(12, "not a status"), Complete()},
                            {SyncBytes("z"), SyncEnd()})),
         {RequestCreatedText(0), "Resolving name h", "Transfer Complete"}, true, "z", -1},
        {"LongNameKeepsItsFirst255Characters", false,
         OneAttempt(Attempt({Created(), Text(INTERNET_STATUS_RESOLVING_NAME, longName), Complete()},
                            {SyncBytes("z"), SyncEnd()})),
         {RequestCreatedText(0), "Resolving name " + std::string(255, 'n'), "Transfer Complete"},
         true, "z", -1},
        {"PostWithItsReply", true,
         OneAttempt(Attempt({Text(INTERNET_STATUS_RESOLVING_NAME, "orders.example"),
                             Text(INTERNET_STATUS_CONNECTED_TO_SERVER, "10.0.0.9"),
                             Bare(INTERNET_STATUS_SENDING_REQUEST), Value(INTERNET_STATUS_REQUEST_SENT, 180),
                             Bare(INTERNET_STATUS_RECEIVING_RESPONSE), Value(INTERNET_STATUS_RESPONSE_RECEIVED, 95),
                             Bare(INTERNET_STATUS_CLOSING_CONNECTION), Bare(INTERNET_STATUS_CONNECTION_CLOSED),
                             Complete()},
                            {PendingBytes("thank you"), PendingEnd()}, "9")),
         {"Resolving name orders.example", "Connected to Server 10.0.0.9", "Sending Request", "Request Sent",
          "Receiving Response", "Response Received ( 95 Bytes )", "Closing Connection to Server",
          "Connection Closed", "Request Sent", "Transfer Complete"},
         true, "thank you", 9},
        {"PostRefusedAtOnceFails", true, SyncOpen({SyncBytes("never read")}, ECall::Fail), {"Transfer Complete"},
         false, "", -1},
        {"PostWhoseSendFailsLater", true,
         OneAttempt(Attempt({Complete(ERROR_INTERNET_TIMEOUT)}, {SyncBytes("never read")})),
         {"Transfer Complete"}, false, "", -1},
        {"PostWithoutLengthLeavesItUnknown", true,
         OneAttempt(Attempt({Complete()}, {SyncBytes("ok"), SyncEnd()})),
         {"Transfer Complete"}, true, "ok", -1},
    };
}

// Needs no state of its own, since Run builds a new fake, service and output for each case.
class WebTransferSequence : public ::testing::TestWithParam<CSequenceCase>
{
};

TEST_P(WebTransferSequence, GivesTheTextsAndTheOutcome)
{
    const CSequenceCase& c = GetParam();
    // Run has already checked that the start was accepted and that no handle stayed open, so only
    // the visible results are left to compare.
    const COutcome outcome = c.post ? RunPost(c.script) : RunGet(c.script);
    EXPECT_EQ(outcome.texts, c.texts);
    EXPECT_EQ(outcome.succeeded, c.succeeded);
    EXPECT_EQ(outcome.body, c.body);
    EXPECT_EQ(outcome.contentLength, c.contentLength);
    // Bytes that arrived before a failure still count: a read that fails after "abc" leaves 3
    // bytes received and "abc" in the output.
    EXPECT_EQ(outcome.bytesReceived, int32_t(c.body.size()));
}

// The row's name becomes part of the test name, so it must be unique and consist of letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Scripts, WebTransferSequence, ::testing::ValuesIn(SequenceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebTransferStatusText, IsTheTextOfEachNotification)
{
    // The rows run in sequence on one transfer, so a code without a text of its own is expected to
    // show the text of the row before it, and moving rows changes what they test. The size
    // 4000000000 is above 2147483647 and would print as negative if treated as signed. The
    // redirect address contains %s%n to show that it is copied into the text and not used as a
    // format.
    const struct
    {
        CNote note;
        std::string text;
    } cases[] = {
        {Created(), RequestCreatedText(0)},
        {Text(INTERNET_STATUS_RESOLVING_NAME, "a.example"), "Resolving name a.example"},
        {Text(INTERNET_STATUS_NAME_RESOLVED, "10.2.3.4"), "Resolved name 10.2.3.4"},
        {Text(INTERNET_STATUS_CONNECTING_TO_SERVER, "10.2.3.4"), "Connecting to Server 10.2.3.4"},
        {Text(INTERNET_STATUS_CONNECTED_TO_SERVER, "10.2.3.4"), "Connected to Server 10.2.3.4"},
        {Bare(INTERNET_STATUS_SENDING_REQUEST), "Sending Request"},
        {Value(INTERNET_STATUS_REQUEST_SENT, 77), "Request Sent"},
        {Bare(INTERNET_STATUS_RECEIVING_RESPONSE), "Receiving Response"},
        {Value(INTERNET_STATUS_RESPONSE_RECEIVED, 4000000000u), "Response Received ( 4000000000 Bytes )"},
        {Bare(INTERNET_STATUS_CTL_RESPONSE_RECEIVED), "Response Received ( 4000000000 Bytes )"},
        {Bare(INTERNET_STATUS_CLOSING_CONNECTION), "Closing Connection to Server"},
        {Bare(INTERNET_STATUS_CONNECTION_CLOSED), "Connection Closed"},
        {Text(INTERNET_STATUS_REDIRECT, "http://b.example/%s%n"), "Redirected to http://b.example/%s%n"},
        {Bare(INTERNET_STATUS_PREFETCH), "Redirected to http://b.example/%s%n"},
        {Value(INTERNET_STATUS_HANDLE_CLOSING, 0x3000), "Handle Closing"},
        {Bare(INTERNET_STATUS_INTERMEDIATE_RESPONSE), "Handle Closing"},
        {Bare(INTERNET_STATUS_STATE_CHANGE), "Handle Closing"},
        {Complete(), "Request Sent"},
    };
    CScript script;
    CAttempt attempt;
    attempt.m_OpenNotes.clear();
    // The script is built from the same rows as the expectations, so the two cannot drift apart.
    for (const auto& c : cases)
        attempt.m_OpenNotes.push_back(c.note);
    // A read that pends keeps the transfer running after the completion. Had it finished at once,
    // the last row would see "Transfer Complete" instead of "Request Sent".
    attempt.m_Reads = {PendingBytes("x")};
    script.m_Attempts.push_back(attempt);
    CFakeInternet fake(script);
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;

    CStr text;
    service.GetStatusText(text);
    EXPECT_STREQ(text.GetText(), "Transfer Complete") << "before any transfer";
    ASSERT_TRUE(service.StartGet("http://a.example/", output.File(), true, nullptr));
    for (const auto& c : cases) {
        // Exactly one notification is delivered between two status queries; otherwise a later text
        // would hide an earlier one.
        ASSERT_TRUE(fake.DeliverOne());
        service.GetStatusText(text);
        EXPECT_EQ(std::string(text.GetText()), c.text) << "after status " << c.note.m_Status;
    }
    // Cancelling ends the transfer although a redirect was notified, and the text returns to the
    // one shown before any start.
    service.Cancel();
    service.GetStatusText(text);
    EXPECT_STREQ(text.GetText(), "Transfer Complete");
}

// Compares the whole call log, so order matters as well as content. The callback is taken off a
// handle before that handle is closed, and the request (3000) is closed before its session (1000).
// The space in the address is passed on unchanged.
TEST(WebTransferCalls, OpenTheUrlAsTheServiceDescribesIt)
{
    CFakeInternet fake(OneAttempt(Attempt({Created(), Complete()}, {SyncBytes("1"), SyncEnd()})));
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    ASSERT_TRUE(service.StartGet("http://files.example/a b.zip", output.File(), true, nullptr));
    fake.DeliverAll();
    // A single poll covers both reads, because neither pends: the first returns "1" and the second
    // reports the end.
    EXPECT_TRUE(service.Poll());
    EXPECT_TRUE(service.Succeeded());
    const std::vector<std::string> expected = {
        "InternetOpenA(Zelmorant Molvix DLL Version 1.0 Build 3, 0, (null), (null), flags 10000000)",
        "InternetSetStatusCallback(1000, callback)",
        "InternetOpenUrlA(http://files.example/a b.zip, headers 0, flags 84000100, context)",
        "HttpQueryInfoA(5)",
        "InternetReadFile(1024)",
        "InternetReadFile(1024)",
        "InternetSetStatusCallback(3000, null)",
        "InternetCloseHandle(3000)",
        "InternetSetStatusCallback(1000, null)",
        "InternetCloseHandle(1000)",
    };
    EXPECT_EQ(fake.Calls(), expected);
}

// Without InternetReadFileExA in the lookup the service leaves bit 0x100 out of the open flags,
// giving 0x84000000 instead of 0x84000100.
TEST(WebTransferCalls, WithoutReadFileExTheUrlIsOpenedWithoutPragma)
{
    CScript script = SyncOpen({SyncBytes("1"), SyncEnd()});
    script.m_Missing = {"InternetReadFileExA"};
    CFakeInternet fake(script);
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    EXPECT_FALSE(service.HasReadFileEx());
    EXPECT_EQ(service.GetUrlOpenFlags(), 0x84000000u);
    CTestOutputFile output;
    ASSERT_TRUE(service.StartGet("http://x.example/", output.File(), true, nullptr));
    // The text stops before the context argument, as CountCalls also counts entries that match
    // only in part.
    EXPECT_EQ(fake.CountCalls("InternetOpenUrlA(http://x.example/, headers 0, flags 84000000"), 1);
}

// A port of -1 becomes 443 or 80 depending on the secure setting, while 8080 is used as given. A
// secure post must carry the flag 800000 on both the connection and the request.
TEST(WebTransferCalls, PostConnectsOpensAndSendsTheForm)
{
    const struct
    {
        int32_t port;
        bool secure;
        const char* connect;
        const char* request;
    } cases[] = {
        {-1, true, "InternetConnectA(orders.example, 443, (null), (null), service 3, flags 800000, context)",
         "HttpOpenRequestA(POST, /cgi-bin/order.pl, (null), (null), [*/*], flags 800000, context)"},
        {-1, false, "InternetConnectA(orders.example, 80, (null), (null), service 3, flags 0, context)",
         "HttpOpenRequestA(POST, /cgi-bin/order.pl, (null), (null), [*/*], flags 0, context)"},
        {8080, false, "InternetConnectA(orders.example, 8080, (null), (null), service 3, flags 0, context)",
         "HttpOpenRequestA(POST, /cgi-bin/order.pl, (null), (null), [*/*], flags 0, context)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connect);
        CFakeInternet fake(OneAttempt(Attempt({Complete()}, {SyncBytes("ok"), SyncEnd()})));
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        CTestOutputFile output;
        ASSERT_TRUE(service.StartPost("orders.example", c.port, c.secure, "/cgi-bin/order.pl", "name=A+B&qty=2",
                                      output.File(), nullptr));
        fake.DeliverAll();
        EXPECT_TRUE(service.Poll());
        EXPECT_TRUE(service.Succeeded());
        EXPECT_EQ(fake.CountCalls(c.connect), 1);
        EXPECT_EQ(fake.CountCalls(c.request), 1);
        // 47 is the length of the header line: 14 characters for "Content-Type: " and 33 for the
        // type, with no line ending counted. The form data goes out exactly as the caller encoded
        // it.
        EXPECT_EQ(fake.CountCalls("HttpSendRequestA(Content-Type: application/x-www-form-urlencoded, 47, "
                                  "name=A+B&qty=2)"),
                  1);
        EXPECT_EQ(fake.CountCalls("InternetOpenUrlA"), 0);
    }
}

// 70000 does not fit in 16 bits; cut down, it would become port 4464 and reach the wrong service.
// The script itself would succeed, so the failure can come only from the port.
TEST(WebTransferCalls, PostToAPortOutsideSixteenBitsFailsWithoutConnecting)
{
    CFakeInternet fake(OneAttempt(Attempt({Complete()}, {SyncBytes("ok"), SyncEnd()})));
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    // The start is accepted all the same, and the bad port is reported as a failed transfer.
    ASSERT_TRUE(service.StartPost("orders.example", 70000, false, "/", "a=1", output.File(), nullptr));
    EXPECT_TRUE(service.Poll());
    EXPECT_FALSE(service.Succeeded());
    EXPECT_EQ(fake.CountCalls("InternetConnectA"), 0);
    EXPECT_EQ(fake.OpenHandles(), 0);
}

// Covers two early failures: no session handle at all, and a session whose callback is refused. In
// both the start returns true but the transfer is already over, so a caller has to look at
// Succeeded. In the second case the session was opened and must be closed again.
TEST(WebTransferStart, WithoutTheSessionOrItsCallbackNothingStarts)
{
    for (bool sessionFails : {true, false}) {
        CScript script = SyncOpen({SyncBytes("1"), SyncEnd()});
        script.m_SessionFails = sessionFails;
        script.m_CallbackRefused = !sessionFails;
        CFakeInternet fake(script);
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        CTestOutputFile output;
        EXPECT_TRUE(service.StartGet("http://x.example/", output.File(), true, nullptr));
        EXPECT_FALSE(service.IsActive());
        EXPECT_TRUE(service.Poll());
        EXPECT_FALSE(service.Succeeded());
        EXPECT_EQ(fake.CountCalls("InternetOpenUrlA"), 0);
        EXPECT_EQ(fake.OpenHandles(), 0);
    }
}

TEST(WebTransferStart, WhileBusyIsRefusedAndTheRunningTransferGoesOn)
{
    CFakeInternet fake(OneAttempt(Attempt({Created(), Complete()}, {PendingBytes("first"), SyncEnd()})));
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    CTestOutputFile other;
    ASSERT_TRUE(service.StartGet("http://x.example/first", output.File(), true, nullptr));
    // A busy service answers false, unlike a transfer that starts and then fails. The refused
    // calls must not touch their own output or open another session.
    EXPECT_FALSE(service.StartGet("http://x.example/second", other.File(), true, nullptr));
    EXPECT_FALSE(service.StartPost("x.example", 80, false, "/", "a=1", other.File(), nullptr));
    EXPECT_TRUE(service.IsActive());
    fake.DeliverAll();
    // This poll issues the first read, which pends. Its completion is queued only then, so a
    // second delivery is needed before the next poll can store "first" and read the end.
    service.Poll();
    fake.DeliverAll();
    EXPECT_TRUE(service.Poll());
    EXPECT_TRUE(service.Succeeded());
    EXPECT_EQ(fake.CountCalls("InternetOpenUrlA"), 1);
    EXPECT_EQ(fake.CountCalls("InternetOpenA"), 1);
    EXPECT_EQ(output.Contents(), "first");
    EXPECT_EQ(other.Contents(), "");
}

TEST(WebTransferStart, GetsTheRedirectLinkUnlessDirect)
{
    CScript script;
    // Two attempts are needed because each of the two starts opens an address.
    script.m_Attempts = {Attempt({}, {SyncBytes("1"), SyncEnd()}), Attempt({}, {SyncBytes("1"), SyncEnd()})};
    script.m_Attempts[0].m_Open = script.m_Attempts[1].m_Open = ECall::Sync;
    CFakeInternet fake(script);
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    ASSERT_TRUE(service.StartGet("http://x.example/a?b=c", output.File(), false, nullptr));
    // No poll stands between the two starts. The open and the reads of the first complete at once,
    // so it is already over; if it were still active, this start would be refused.
    ASSERT_TRUE(service.StartGet("http://x.example/a?b=c", output.File(), true, nullptr));
    // The destination is percent-encoded, punctuation included: ':' becomes %3A, '/' %2F, '.' %2E,
    // '?' %3F and '=' %3D. Otherwise its own query would mix with that of the link.
    EXPECT_EQ(fake.CountCalls("InternetOpenUrlA(http://www.zelmorant.com/cgi-bin/redirect.pl?dest_url="
                              "http%3A%2F%2Fx%2Eexample%2Fa%3Fb%3Dc&handel=,"),
              1);
    EXPECT_EQ(fake.CountCalls("InternetOpenUrlA(http://x.example/a?b=c,"), 1);
}

// A transfer that failed after a redirect is tried once more at the redirect address.
TEST(WebTransferRedirect, RestartsOnceIntoAnOutputCutBack)
{
    // Both second bodies are shorter than the first attempt's, which makes leftovers visible:
    // writing "full" over "partial body that is long" without cutting the file would leave
    // "fullial body that is long".
    const struct
    {
        const char* name;
        std::vector<CRead> secondReads;
        bool succeeded;
    } cases[] = {
        {"restart succeeds", {SyncBytes("full body"), SyncEnd()}, true},
        {"restart fails too", {SyncBytes("full"), PendingError(ERROR_INTERNET_CONNECTION_RESET)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScript script;
        // The second attempt is redirected too, so when it fails the conditions for a restart are
        // met again. The third attempt would succeed and must stay unused.
        script.m_Attempts = {
            Attempt({Created(), Text(INTERNET_STATUS_REDIRECT, "http://mirror.example/game.zip"), Complete()},
                    {SyncBytes("partial body that is long"), PendingError(ERROR_INTERNET_CONNECTION_RESET)}),
            Attempt({Created(), Text(INTERNET_STATUS_REDIRECT, "http://third.example/x"), Complete()},
                    c.secondReads),
            Attempt({Created(), Complete()}, {SyncBytes("third attempt"), SyncEnd()}),
        };
        CFakeInternet fake(script);
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        CTestOutputFile output;
        ASSERT_TRUE(service.StartGet("http://files.example/game.zip", output.File(), true, nullptr));
        COutcome outcome;
        DriveToEnd(service, fake, outcome);
        EXPECT_EQ(service.Succeeded(), c.succeeded);
        EXPECT_EQ(fake.CountCalls("InternetOpenUrlA"), 2) << "at most one restart";
        EXPECT_EQ(fake.CountCalls("InternetOpenUrlA(http://mirror.example/game.zip, headers 0, flags 84000100"), 1);
        EXPECT_EQ(fake.CountCalls("InternetOpenA"), 2) << "a new session for the restart";
        // The first read of the second attempt carries all of its bytes in both rows, so it equals
        // the whole expected file.
        EXPECT_EQ(output.Contents(), c.secondReads[0].m_Bytes) << "the first attempt's bytes are gone";
        EXPECT_EQ(fake.OpenHandles(), 0);
    }
}

// A redirect alone must not cause a restart; it takes a failure that the caller did not ask for.
// The second attempt is scripted so that an unwanted restart would show as another open and a
// different body.
TEST(WebTransferRedirect, SuccessOrCancelDoesNotRestart)
{
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "succeeded");
        CScript script;
        script.m_Attempts = {
            Attempt({Created(), Text(INTERNET_STATUS_REDIRECT, "http://mirror.example/game.zip"), Complete()},
                    {SyncBytes("body"), PendingEnd()}),
            Attempt({Created(), Complete()}, {SyncBytes("restarted"), SyncEnd()}),
        };
        CFakeInternet fake(script);
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        CTestOutputFile output;
        ASSERT_TRUE(service.StartGet("http://files.example/game.zip", output.File(), true, nullptr));
        fake.DeliverAll();
        // At this point "body" is stored and the end is still to come, so both branches continue
        // from the same state and only the way it ends differs.
        EXPECT_FALSE(service.Poll()) << "the last read pends";
        if (cancel) {
            service.Cancel();
        } else {
            fake.DeliverAll();
            service.Poll();
        }
        EXPECT_FALSE(service.IsActive());
        EXPECT_EQ(service.Succeeded(), !cancel);
        EXPECT_EQ(fake.CountCalls("InternetOpenUrlA"), 1);
        EXPECT_EQ(output.Contents(), "body");
    }
}

TEST(WebTransferRedirect, KeepsTheFirst1023CharactersOfALongAddress)
{
    // 22 + 2000 characters make 2022, so the cut to 1023 keeps the host and the first 1001 letters
    // of the path.
    const std::string address = "http://mirror.example/" + std::string(2000, 'q');
    CScript script;
    script.m_Attempts = {Attempt({Created(), Text(INTERNET_STATUS_REDIRECT, address), Complete()},
                                 {PendingError(ERROR_INTERNET_CONNECTION_RESET)}),
                         Attempt({Created(), Complete()}, {SyncBytes("ok"), SyncEnd()})};
    CFakeInternet fake(script);
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    ASSERT_TRUE(service.StartGet("http://files.example/", output.File(), true, nullptr));
    COutcome outcome;
    DriveToEnd(service, fake, outcome);
    EXPECT_TRUE(service.Succeeded());
    // The ", headers" that follows pins the length: an address that ran on past 1023 characters
    // would not match.
    EXPECT_EQ(fake.CountCalls("InternetOpenUrlA(" + address.substr(0, 1023) + ", headers"), 1);
}

TEST(WebTransferCancel, DuringAPendingReadClosesBeforeTheBufferGoes)
{
    // The length 7 is "abc" plus "late", so the transfer would have succeeded had the second read
    // been allowed to finish.
    CFakeInternet fake(OneAttempt(Attempt({Created(), Complete()}, {SyncBytes("abc"), PendingBytes("late")}, "7")));
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    ASSERT_TRUE(service.StartGet("http://files.example/", output.File(), true, nullptr));
    // The two deliveries are the handle creation and the completion of the open; the poll after
    // them stores "abc" and issues the read that stays pending.
    fake.DeliverOne();
    fake.DeliverOne();
    EXPECT_FALSE(service.Poll()) << "the second read pends";
    EXPECT_EQ(fake.QueuedCount(), 1u);
    // The fake writes into the pending buffer while the handle closes; freed memory
    // would show under the address sanitizer.
    service.Cancel();
    EXPECT_FALSE(service.IsActive());
    EXPECT_FALSE(service.Succeeded());
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_GE(fake.CallbacksRemoved(), 1);
    EXPECT_FALSE(fake.DeliverOne()) << "nothing arrives for closed handles";
    EXPECT_TRUE(service.Poll());
    // The bytes of the cancelled read must not reach the output, even though the fake wrote them
    // into the buffer.
    EXPECT_EQ(output.Contents(), "abc");
}

TEST(WebTransferCancel, DestroyingTheServiceEndsItsTransferFirst)
{
    CFakeInternet fake(OneAttempt(Attempt({Created(), Complete()}, {PendingBytes("late")})));
    CTestOutputFile output;
    {
        // Held by pointer inside a block so that it is destroyed while the fake and the output
        // still exist and can be examined.
        auto service = std::make_unique<CWinInetTransfer>(&CFakeInternet::Lookup, fake.Source());
        ASSERT_TRUE(service->StartGet("http://files.example/", output.File(), true, nullptr));
        fake.DeliverAll();
        EXPECT_FALSE(service->Poll());
        EXPECT_EQ(fake.QueuedCount(), 1u) << "the read pends";
    }
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_GE(fake.CallbacksRemoved(), 1);
    EXPECT_FALSE(fake.DeliverOne());
    // The queue is shared by the whole process, so an entry left behind here would outlive its
    // service and could show up in later tests.
    EXPECT_EQ(CWebStatusQueue::GetInstance().GetCount(), 0u);
    EXPECT_EQ(output.Contents(), "");
}

// The clock stands still but for the reads, each of which takes the script's time.
TEST(WebTransferPoll, ReadsUntilItsTimeIsUpAndAtLeastOnePiece)
{
    const int64_t budget = CWinInetTransfer::kPollBudgetNanoseconds;
    // The time is checked between reads, and another starts while the budget is not used up. Four
    // quarters use it exactly, so four pieces are read. At one nanosecond less per read, four
    // reads end 4 ns short and a fifth is made. A read of three budgets still gets through, so a
    // slow connection makes progress.
    const struct
    {
        const char* name;
        int64_t readNanoseconds;
        int piecesPerPoll; // 0: all of them
    } cases[] = {
        {"reads that take no time", 0, 0},
        {"a quarter of the budget per read", budget / 4, 4},
        {"reads a little under a quarter", budget / 4 - 1, 5},
        {"a read longer than the budget", budget * 3, 1},
    };
    const int pieces = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CRead> reads;
        std::string expected;
        for (int i = 0; i < pieces; ++i) {
            // Each piece is 1024 bytes, the size the service asks for, so one piece is one read.
            // Neighbouring pieces use different letters, which exposes a lost or swapped one.
            reads.push_back(SyncBytes(std::string(1024, char('a' + i % 26))));
            expected += reads.back().m_Bytes;
        }
        reads.push_back(SyncEnd());
        CScript script = OneAttempt(Attempt({Created(), Complete()}, reads, std::to_string(pieces * 1024)));
        script.m_ReadNanoseconds = c.readNanoseconds;
        CFakeInternet fake(script);
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        CTestOutputFile output;
        ASSERT_TRUE(service.StartGet("http://files.example/", output.File(), true, nullptr));
        fake.DeliverAll();
        // The bytes a full poll should add: 4 pieces make 4096, and 0 in the table stands for all
        // 50, or 51200.
        const int32_t share = (c.piecesPerPoll ? c.piecesPerPoll : pieces) * 1024;
        int32_t last = 0;
        int polls = 0;
        for (bool done = false; !done && polls < 1000; ++polls) {
            done = service.Poll();
            // The last poll may find less than a full share. With 4 pieces per poll, twelve polls
            // take 48 pieces and the thirteenth takes the remaining 2.
            EXPECT_EQ(service.GetBytesReceived() - last, std::min(share, pieces * 1024 - last)) << "poll " << polls;
            last = service.GetBytesReceived();
        }
        // 50 / 4 + 1 is 13, where the last poll has 2 pieces and the end. 50 / 5 + 1 is 11, where
        // ten polls take all the data and the last adds nothing but still has to read the end:
        // reaching the known length does not finish a transfer.
        const int expectedPolls = c.piecesPerPoll ? pieces / c.piecesPerPoll + 1 : 1;
        EXPECT_EQ(polls, expectedPolls) << "the last poll reads the end";
        EXPECT_TRUE(service.Succeeded());
        EXPECT_EQ(fake.CountCalls("InternetReadFile"), pieces + 1);
        EXPECT_EQ(output.Contents(), expected);
    }
}

TEST(WebTransferSecurity, FillsTheRecordThroughTheTwoQueries)
{
    // The queries are made for the get and the secure post, not for a plain post or when the query
    // function cannot be found. If only the key size is unknown, it becomes 0 and the certificate
    // names are still filled in.
    const struct
    {
        const char* name;
        bool post;
        bool secure;
        bool keyBitsKnown;
        bool withQueryOption;
        int queries;
        uint32_t keyBits;
        const char* subject;
    } cases[] = {
        {"get", false, false, true, true, 2, 256, "CN=files.example"},
        {"get, key bits unknown", false, false, false, true, 2, 0, "CN=files.example"},
        {"get without the query entry point", false, false, true, false, 0, 0, ""},
        {"secure post", true, true, true, true, 2, 256, "CN=files.example"},
        {"plain post", true, false, true, true, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScript script = OneAttempt(Attempt({Created(), Complete()}, {SyncBytes("ok"), SyncEnd()}));
        script.m_KeyBitsKnown = c.keyBitsKnown;
        script.m_KeyBits = 256;
        script.m_CertificateKnown = true;
        script.m_Subject = "CN=files.example";
        script.m_Issuer = "CN=Test Authority";
        if (!c.withQueryOption)
            script.m_Missing = {"InternetQueryOptionA"};
        CFakeInternet fake(script);
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        CTestOutputFile output;
        CWebSecurityInfo security;
        // Old values are put in first to show that the record is cleared even in the rows where no
        // query is made.
        security.m_KeyBits = 99;
        security.m_Subject = "stale";
        // The branches can do without braces because gtest's assertion macros are written to work
        // inside an if with an else.
        if (c.post)
            ASSERT_TRUE(service.StartPost("files.example", -1, c.secure, "/", "a=1", output.File(), &security));
        else
            ASSERT_TRUE(service.StartGet("https://files.example/", output.File(), true, &security));
        fake.DeliverAll();
        EXPECT_TRUE(service.Poll());
        EXPECT_TRUE(service.Succeeded());
        EXPECT_EQ(fake.CountCalls("InternetQueryOptionA"), c.queries);
        if (c.queries) {
            // The certificate query must pass the size of the structure it wants filled; the other
            // of the two queries is for the key size.
            EXPECT_EQ(fake.CountCalls("InternetQueryOptionA(32, " +
                                      std::to_string(sizeof(INTERNET_CERTIFICATE_INFO)) + ")"),
                      1);
        }
        EXPECT_EQ(security.m_KeyBits, c.keyBits);
        EXPECT_STREQ(security.m_Subject.GetText(), c.subject);
        EXPECT_STREQ(security.m_Issuer.GetText(), c.queries ? "CN=Test Authority" : "");
    }
}

// Notifications come from a thread of the module while the host's thread polls.
TEST(WebTransferThreads, NotificationsFromAnotherThreadMeetOnlyInTheQueue)
{
    std::vector<CRead> reads;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string piece(100 + i, char('A' + i % 26));
        // Every third piece pends and the others return at once, so polls both wait for the other
        // thread and run ahead of it. The pieces grow from 100 to 299 bytes, 39900 in all, so a
        // lost or repeated one changes the length.
        reads.push_back(i % 3 ? SyncBytes(piece) : PendingBytes(piece));
        expected += piece;
    }
    reads.push_back(PendingEnd());
    CFakeInternet fake(OneAttempt(Attempt(FullOpenNotes(), reads, std::to_string(expected.size()))));
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    ASSERT_TRUE(service.StartGet("http://files.example/", output.File(), true, nullptr));
    std::atomic<bool> done{false};
    std::thread module([&] {
        while (!done.load()) {
            if (!fake.DeliverOne())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    // The time limit makes a lost notification fail the checks below instead of blocking the test
    // run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!service.Poll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // The thread must be told to stop and joined before the fake it uses is destroyed. Keep
    // assertions that return early out of the stretch between its creation and the join, since
    // destroying a joinable std::thread ends the process.
    done.store(true);
    module.join();
    EXPECT_TRUE(service.Succeeded());
    EXPECT_EQ(output.Contents(), expected);
}

} // namespace
