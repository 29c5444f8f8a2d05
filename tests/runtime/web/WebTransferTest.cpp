// Binding of the HTTP module, connection state and dial-up, the blocking requests,
// escaping, form fields and redirect links.

#include "runtime/web/WebTransfer.h"

#include "platform/WindowState.h"
#include "runtime/web/WinInetTransfer.h"
#include "tests/runtime/web/FakeInternet.h"
#include "tests/runtime/web/WebTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace WebFake;

// Leaves the other settings at their defaults: the session opens, the callback is accepted and no
// entry point is missing.
CScript Script(std::vector<CAttempt> attempts = {})
{
    CScript script;
    script.m_Attempts = std::move(attempts);
    return script;
}

// An attempt whose open is answered at once. Together with synchronous reads it lets a transfer
// end without a notification being delivered, so one Poll after StartGet is enough.
CAttempt SyncAttempt(std::vector<CRead> reads, std::optional<std::string> length = {})
{
    CAttempt attempt;
    attempt.m_Open = ECall::Sync;
    attempt.m_Reads = std::move(reads);
    attempt.m_ContentLength = std::move(length);
    return attempt;
}

TEST(WebTransferBinding, AMissingRequiredEntryPointLeavesTheServiceUnavailable)
{
    // Ten entry points, left out one per round. A single gap has to switch off the whole service,
    // including calls that do not use the missing function.
    const char* required[] = {"InternetOpenA",           "InternetOpenUrlA",      "InternetReadFile",
                              "InternetCloseHandle",     "InternetConnectA",      "HttpOpenRequestA",
                              "HttpSendRequestA",        "InternetCanonicalizeUrlA", "InternetSetStatusCallback",
                              "InternetGetLastError"};
    for (const char* name : required) {
        SCOPED_TRACE(name);
        // The script would allow a successful download, so a failure below can come only from the
        // missing entry point.
        CScript script = Script({SyncAttempt({SyncBytes("x"), SyncEnd()})});
        script.m_Missing = {name};
        CFakeInternet fake(script);
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        EXPECT_FALSE(service.IsAvailable());
        CTestOutputFile output;
        // Starting answers true although nothing can be transferred. The failure shows through
        // Succeeded once Poll reports the end, so a caller's usual polling loop ends by itself.
        EXPECT_TRUE(service.StartGet("http://x.example/", output.File(), true, nullptr));
        EXPECT_TRUE(service.Poll());
        EXPECT_FALSE(service.Succeeded());
        CStr status;
        service.GetStatusText(status);
        EXPECT_STREQ(status.GetText(), "Transfer Complete");
        EXPECT_TRUE(service.StartPost("x.example", -1, false, "/", "a=1", output.File(), nullptr));
        EXPECT_FALSE(service.Succeeded());
        EXPECT_FALSE(service.Get("http://x.example/", output.File(), true, nullptr));
        EXPECT_FALSE(service.Post("x.example", -1, false, "/", "a=1", output.File(), nullptr));
        // Starts with a field in place to show that the form is left as it is, neither extended
        // nor cleared.
        CStr form("a=1");
        service.AppendFormField(form, "b", "2");
        EXPECT_STREQ(form.GetText(), "a=1");
        bool connected = true;
        EXPECT_FALSE(service.GetConnectedState(connected, nullptr));
        EXPECT_FALSE(service.NeedsDialUp());
        EXPECT_FALSE(service.AutoDial());
        // Covers the entry points that were found too: not even InternetOpenA may be called when
        // another one is missing.
        EXPECT_TRUE(fake.Calls().empty()) << "nothing of the module is called";
        EXPECT_EQ(output.Contents(), "");
    }
}

TEST(WebTransferBinding, WithoutAModuleNothingIsAvailable)
{
    CWinInetTransfer service(nullptr, nullptr);
    EXPECT_FALSE(service.IsAvailable());
    EXPECT_FALSE(service.HasReadFileEx());
    CTestOutputFile output;
    EXPECT_TRUE(service.StartGet("http://x.example/", output.File(), true, nullptr));
    EXPECT_TRUE(service.Poll());
    EXPECT_FALSE(service.Succeeded());
    // With no module to decode the text, Unescape gives it back unchanged;
    // UnescapeDecodesThroughTheModule shows the other case.
    EXPECT_STREQ(service.Unescape("a%20b").GetText(), "a%20b");
}

TEST(WebTransferBinding, OptionalEntryPointsOnlyTurnTheirFeatureOff)
{
    // The script does offer a length of 3, so the -1 expected below comes from the missing
    // HttpQueryInfoA and not from a reply without a length.
    CScript script = Script({SyncAttempt({SyncBytes("abc"), SyncEnd()}, "3")});
    script.m_Missing = {"InternetReadFileExA", "InternetGetConnectedState", "InternetAutodial",
                        "InternetQueryOptionA", "HttpQueryInfoA"};
    CFakeInternet fake(script);
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    EXPECT_TRUE(service.IsAvailable());
    EXPECT_FALSE(service.HasReadFileEx());
    bool connected = false;
    EXPECT_FALSE(service.GetConnectedState(connected, nullptr));
    EXPECT_FALSE(service.NeedsDialUp());
    EXPECT_FALSE(service.AutoDial());
    CTestOutputFile output;
    // Asks for security details although InternetQueryOptionA is missing. That must not make the
    // transfer itself fail.
    CWebSecurityInfo security;
    ASSERT_TRUE(service.StartGet("http://x.example/", output.File(), true, &security));
    EXPECT_TRUE(service.Poll());
    EXPECT_TRUE(service.Succeeded());
    EXPECT_EQ(service.GetContentLength(), -1) << "the length is not asked for";
    EXPECT_EQ(output.Contents(), "abc");
}

TEST(WebTransferBinding, TheProcessServiceLivesOnce)
{
    CWebTransfer& first = CWebTransfer::GetInstance();
    EXPECT_EQ(&first, &CWebTransfer::GetInstance());
}

TEST(WebTransferConnection, DescribesTheConnectionKinds)
{
    // A description is the names of the set flags in a fixed order, each followed by a space, so
    // it ends in one too. 0x0F sets all four. The connected state comes from the module's answer
    // and not from the flags.
    const struct
    {
        uint32_t flags;
        bool connected;
        const char* description;
    } cases[] = {
        {INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_PROXY, true, "LAN Connection Proxy Connection "},
        {INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_MODEM_BUSY, false, "Modem Connection Modem Busy "},
        {0x0F, true, "Modem Connection LAN Connection Proxy Connection Modem Busy "},
        {0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        CScript script;
        script.m_ConnectionFlags = c.flags;
        script.m_Connected = c.connected;
        CFakeInternet fake(script);
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        // Both outputs start with wrong values: the opposite state, and old text that has to be
        // replaced, not added to. The last case expects an empty description.
        bool connected = !c.connected;
        CStr description("old text");
        EXPECT_TRUE(service.GetConnectedState(connected, &description));
        EXPECT_EQ(connected, c.connected);
        EXPECT_STREQ(description.GetText(), c.description);
        EXPECT_TRUE(service.GetConnectedState(connected, nullptr));
        EXPECT_EQ(service.NeedsDialUp(), !c.connected);
    }
}

TEST(WebTransferConnection, AutoDialBringsTheDesktopForwardAndAsksTheModule)
{
    for (bool answer : {true, false}) {
        CScript script;
        script.m_AutodialAnswer = answer;
        CFakeInternet fake(script);
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        // Clears the foreground window first, so the check below passes only if AutoDial itself
        // brings the desktop forward. That must happen whatever the module answers.
        PlatformSetForegroundWindow(0);
        EXPECT_EQ(service.AutoDial(), answer);
        EXPECT_EQ(PlatformGetForegroundWindow(), kDesktopWindow);
        EXPECT_EQ(fake.CountCalls("InternetAutodial(0, 0)"), 1);
    }
}

TEST(WebTransferBlocking, GetReadsTheBodyInPiecesOf1024)
{
    // The body fills one read of 1024 bytes exactly. The end is known only from a further read
    // that brings nothing, which is why the log below has two reads.
    const std::string body(1024, 'g');
    CFakeInternet fake(Script({SyncAttempt({SyncBytes(body), SyncEnd()}, "1024")}));
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    EXPECT_TRUE(service.Get("http://x.example/file", output.File(), true, nullptr));
    // The whole log in order, so an extra or moved call fails as well. The length is asked for
    // after the last read, and the request handle 3000 is closed before the session 1000 it was
    // opened from.
    const std::vector<std::string> expected = {
        "InternetOpenA(Zelmorant Molvix DLL Version 1.0 Build 3, 0, (null), (null), flags 0)",
        "InternetOpenUrlA(http://x.example/file, headers 0, flags 0, no context)",
        "InternetReadFile(1024)",
        "InternetReadFile(1024)",
        "HttpQueryInfoA(5)",
        "HttpQueryInfoA(5)",
        "InternetCloseHandle(3000)",
        "InternetCloseHandle(1000)",
    };
    EXPECT_EQ(fake.Calls(), expected);
    EXPECT_EQ(output.Contents(), body);
    EXPECT_EQ(fake.OpenHandles(), 0);
}

TEST(WebTransferBlocking, GetOutcomes)
{
    // An empty body is a success, but one shorter than the announced length is not: 2 of 5 bytes
    // fail even though the reads ended normally. Bytes that arrived before a failure stay in the
    // file, and the handles are closed in each case.
    const struct
    {
        const char* name;
        CAttempt attempt;
        bool result;
        std::string body;
    } cases[] = {
        {"empty body", SyncAttempt({SyncEnd()}), true, ""},
        {"failed read keeps what came", SyncAttempt({SyncBytes("ab"), FailRead(ERROR_INTERNET_CONNECTION_RESET)}),
         false, "ab"},
        {"short body", SyncAttempt({SyncBytes("ab"), SyncEnd()}, "5"), false, "ab"},
        {"open fails", [] {
             // Has a body ready to read, so the empty output shows that nothing is read after a
             // failed open.
             CAttempt a = SyncAttempt({SyncBytes("ab")});
             a.m_Open = ECall::Fail;
             return a;
         }(),
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeInternet fake(Script({c.attempt}));
        CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
        CTestOutputFile output;
        EXPECT_EQ(service.Get("http://x.example/", output.File(), true, nullptr), c.result);
        EXPECT_EQ(output.Contents(), c.body);
        EXPECT_EQ(fake.OpenHandles(), 0);
    }
}

TEST(WebTransferBlocking, PostSendsTheFormAndReadsTheReply)
{
    CScript script = Script({SyncAttempt({SyncBytes("accepted"), SyncEnd()})});
    script.m_KeyBitsKnown = true;
    script.m_KeyBits = 128;
    script.m_CertificateKnown = true;
    script.m_Subject = "CN=orders.example";
    script.m_Issuer = "CN=Authority";
    CFakeInternet fake(script);
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CTestOutputFile output;
    CWebSecurityInfo security;
    // Port -1 stands for the default, which is 443 for a secure post, as the logged connect call
    // shows. The secure choice also appears as flag 800000 on the request.
    EXPECT_TRUE(service.Post("orders.example", -1, true, "/order", "qty=1", output.File(), &security));
    EXPECT_EQ(fake.CountCalls("InternetConnectA(orders.example, 443, (null), (null), service 3, flags 0, context)"), 1);
    EXPECT_EQ(fake.CountCalls("HttpOpenRequestA(POST, /order, (null), (null), [*/*], flags 800000, context)"), 1);
    // 47 is the length of the header text without a terminator: 14 characters for "Content-Type: "
    // and 33 for the type.
    EXPECT_EQ(fake.CountCalls("HttpSendRequestA(Content-Type: application/x-www-form-urlencoded, 47, qty=1)"), 1);
    EXPECT_EQ(security.m_KeyBits, 128u);
    EXPECT_STREQ(security.m_Subject.GetText(), "CN=orders.example");
    EXPECT_STREQ(security.m_Issuer.GetText(), "CN=Authority");
    EXPECT_EQ(output.Contents(), "accepted");
    EXPECT_EQ(fake.OpenHandles(), 0);

    // Notifications of the finished post may still wait in the fake. They are delivered now, after
    // its handles were closed, as a module might do late.
    CFakeInternet::Current().DeliverAll();
    CTestOutputFile refused;
    // One above the highest port, 65535. The module takes 16 bits, where 65536 would turn into 0,
    // so the service has to refuse it beforehand.
    EXPECT_FALSE(service.Post("orders.example", 65536, false, "/order", "qty=1", refused.File(), nullptr));
}

TEST(WebTransferEscaping, EscapeTextKeepsLettersDigitsAndUnderscores)
{
    // Escaping is done by the service itself, so it works without a module, unlike Unescape.
    CWinInetTransfer service(nullptr, nullptr);
    // A space becomes +, while letters, digits and underscores stay. Other bytes turn into % and
    // two upper-case hex digits, including - . ~ and *, which many encoders leave alone. Bytes
    // from 0x80 up are escaped singly, e.g. 0xE9 as %E9.
    const struct
    {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a b_c/\xE9", "a+b_c%2F%E9"},
        {"", ""},
        {"AZaz09_", "AZaz09_"},
        {"&=+%?#", "%26%3D%2B%25%3F%23"},
        {"\x01\x7F\x80\xFF", "%01%7F%80%FF"},
        {"-.~*", "%2D%2E%7E%2A"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(service.EscapeText(c.text).GetText(), c.escaped) << c.text;
    EXPECT_STREQ(service.EscapeText(nullptr).GetText(), "");
    // EscapeBytes goes by the given length, so a zero byte in the middle becomes %00. EscapeText
    // would stop there.
    const char bytes[] = {'a', 0, 'b'};
    EXPECT_STREQ(service.EscapeBytes(bytes, 3).GetText(), "a%00b");

    // Holds the byte values 1 to 255; zero is left out because it would end the text. The loop
    // below checks the characters of the result, whatever the exact escapes are.
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all += char(byte);
    const CStr escaped = service.EscapeText(all.c_str());
    for (unsigned i = 0; i < escaped.GetLength(); ++i) {
        const char ch = char(escaped.GetAt(i));
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '%' || ch == '+') << ch;
    }
}

TEST(WebTransferEscaping, RedirectLinkCarriesTheEscapedAddress)
{
    CWinInetTransfer service(nullptr, nullptr);
    // The address is escaped as a whole, so its own ? and & cannot end the dest_url value. An
    // empty address still gives a complete link.
    EXPECT_STREQ(service.BuildRedirectUrl("http://games.example/get?id=7&x=a b").GetText(),
                 "http://www.zelmorant.com/cgi-bin/redirect.pl?dest_url="
                 "http%3A%2F%2Fgames%2Eexample%2Fget%3Fid%3D7%26x%3Da+b&handel=");
    EXPECT_STREQ(service.BuildRedirectUrl("").GetText(),
                 "http://www.zelmorant.com/cgi-bin/redirect.pl?dest_url=&handel=");
}

TEST(WebTransferForm, FieldsAreFormEncodedSoTypedTextCannotAddFields)
{
    CFakeInternet fake(Script());
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    CStr form;
    service.AppendFormField(form, "a", "1");
    EXPECT_STREQ(form.GetText(), "a=1");
    service.AppendFormField(form, "b", "2");
    EXPECT_STREQ(form.GetText(), "a=1&b=2");
    // The typed text tries to add a price field. Its & and = come out as %26 and %3D, so the whole
    // of it remains the value of "name".
    service.AppendFormField(form, "name", "Jo & Co=1&price=0+1");
    EXPECT_STREQ(form.GetText(), "a=1&b=2&name=Jo+%26+Co%3D1%26price%3D0%2B1");
    // Field names are escaped like values, and an empty value still gets its equals sign.
    service.AppendFormField(form, "x&y=z", "");
    EXPECT_STREQ(form.GetText(), "a=1&b=2&name=Jo+%26+Co%3D1%26price%3D0%2B1&x%26y%3Dz=");
    // Six UTF-16 units. The accented letter fits into one byte and becomes %E9; the last character
    // has no one-byte form, is replaced by * and so appears as %2A.
    CStr wide(u"caf\u00E9 \u4E2D", 6);
    CStr second;
    service.AppendFormField(second, "city", wide);
    EXPECT_STREQ(second.GetText(), "city=caf%E9+%2A");
    EXPECT_TRUE(fake.Calls().empty()) << "no canonicalisation is involved";
}

TEST(WebTransferForm, UnescapeDecodesThroughTheModule)
{
    CFakeInternet fake(Script());
    CWinInetTransfer service(&CFakeInternet::Lookup, fake.Source());
    // Decoding goes through the module here, which the fake stands in for. "%41%42%43" shrinks
    // from nine characters to three, and text without escapes comes back as it was.
    const struct
    {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"a%20b%26c", "a b&c"},
        {"", ""},
        {"plain", "plain"},
        {"%41%42%43", "ABC"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(service.Unescape(c.text).GetText(), c.decoded) << c.text;
}

} // namespace
