/*
 * Checks how a form posts an order and acts on the server's reply: which action runs, which texts
 * change, and when the post is sent again. The first group of tests drives the post through the
 * scripted service, which gives exact control over reply bytes, refusals and frame time. The
 * loopback group repeats the main paths with the real HTTP module against the local server, plain
 * and over TLS. In both, a form is shown, the start action is run by control name, the screen is
 * ticked until the reply has been handled, and the logged actions are compared. The last test
 * reads a reply object directly, without a form.
 */
#include "forms/WebPostControl.h"

#include "forms/FormHostWindow.h"
#include "forms/PurchaseRequestResponse.h"
#include "forms/StaticControl.h"
#include "objects/lists/StaticNameList.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/MemoryFile.h"

#include "tests/forms/web/WebFormsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace WebFormsTest;

// An empty port leaves the property out, so the control's own default is tested and not an empty
// value. The three actions log "succeeded", "rejected" and "failed", the words that the tests
// expect in m_Log. The extra text must be whole property lines, each ending in a line break.
std::string PostControl(const std::string& server, const std::string& port, const std::string& path,
                        const std::string& extra = "")
{
    std::string text = "Child Control=CFormWebPostFormControl\r\n{\r\nControl Name=Poster\r\nServer Name=" + server +
                       "\r\nSubmit To Path=" + path + "\r\n";
    if (!port.empty())
        text += "Port Number=" + port + "\r\n";
    return text + extra +
           "Name Of Status Form Static Control=Status\r\n"
           "Name Of Repost Message Form Static Control=Repost\r\n"
           "Name Of Reject Error Display Static Control=Reject\r\n" +
           LogAction("Succeeded Action", "succeeded") + LogAction("Server Rejected Action", "rejected") +
           LogAction("Form Post Failed Action", "failed") + "}\r\n";
}

// The starting texts are markers: a test knows that a control was left alone if it still reads
// "idle", "no repost" or "Authored reject text". The second page has no post control and exists so
// that tests can leave the first one in the middle of a post.
std::string PostForm(const std::string& control)
{
    return Form({Page("Sending", {control, StaticControl("Status", "idle"), StaticControl("Repost", "no repost"),
                                  StaticControl("Reject", "Authored reject text")}),
                 Page("Elsewhere", {StaticControl("Other", "x")})});
}

// The message comes before the mode and both go in unescaped, so neither may contain a line break.
std::string Reply(const std::string& mode, const std::string& message)
{
    return "CPurchaseRequestResponse\r\n{\r\n\tMessage From Server=" + message + "\r\n\tNavigation Mode=" + mode +
           "\r\n}\r\n";
}

// Goes through the form action, as a button on a form would, and not through the control's
// StartPost. The result tells whether a post control of that name was found, not whether the
// transfer began.
bool StartAction(const char* controlName)
{
    CFormActionInitiateWebPostForm action;
    action.m_ControlName = controlName;
    return action.Execute();
}

class WebPost : public WebFormFixture
{
protected:
    void SetUp() override
    {
        WebFormFixture::SetUp();
        // Installed after the base SetUp and taken out again by the base TearDown, which runs
        // while m_Service still exists.
        CWebTransferWindow::UseService(&m_Service);
    }

    std::string TextOf(const char* name) const
    {
        auto* control = m_pHost->FindControlOfClass<CFormStaticControl>(name);
        // The marker differs from the texts used in these tests, so a missing control shows up as
        // a failed comparison and not as a crash.
        return control ? control->GetCurrentText().GetText() : "<none>";
    }
    CWebPostStatusWindow* Window() const
    {
        auto* control = m_pHost->FindControlOfClass<CFormWebPostFormControl>("Poster");
        // Null when the page shown has no such control, so callers that wait in a loop must test
        // it each time.
        return control ? control->GetWindow() : nullptr;
    }
    // Starts a post, answers it with the body and ticks once.
    void Answer(const std::string& body)
    {
        ASSERT_TRUE(StartAction("Poster"));
        // An empty body means that the transfer succeeds without a single byte, which is a case of
        // its own.
        if (!body.empty())
            m_Service.Deliver(body);
        m_Service.End(true);
        m_Input.Tick();
    }

    CScriptedService m_Service;
};

TEST_F(WebPost, TheReplyDecidesWhatHappensNext)
{
    const std::string name = "CPurchaseRequestResponse";
    // An empty result means that no action may run, which is the repost case: the post is still
    // waiting for its countdown. The class name has 24 characters, so the 23-character body falls
    // one short of a full header, while the bare name is a full header with no block to read. The
    // cases with a known mode but a damaged name or block must fail even though the mode itself is
    // valid.
    const struct
    {
        const char* name;
        std::string body;
        const char* result;
        const char* reject;
        const char* repost;
    } cases[] = {
        {"close the purchase window", Reply("Close Purchase Window", "Thanks"), "succeeded", "Authored reject text",
         "no repost"},
        {"back to the order form", Reply("Return To Order Form", "Card declined"), "rejected", "Card declined",
         "no repost"},
        {"an empty message restores the authored text", Reply("Return To Order Form", ""), "rejected",
         "Authored reject text", "no repost"},
        {"repost", Reply("AutoRepost Form", "Busy, trying again"), "", "Authored reject text", "Busy, trying again"},
        {"only the class and its block: the defaults", name + "\r\n{\r\n}\r\n", "rejected",
         "The game encountered an unknown error while processing your order.  Please try again", "no repost"},
        {"unknown keys are skipped", name + "\r\n{\r\n\tNo Such Key=1\r\n\tNavigation Mode=Close Purchase Window\r\n}",
         "succeeded", "Authored reject text", "no repost"},
        {"23 characters", name.substr(0, 23), "failed", "Authored reject text", "no repost"},
        {"the 24 characters of the name alone pass the header test but do not read", name, "failed",
         "Authored reject text", "no repost"},
        {"one letter in another case", "CPurchaseRequestresponse\r\n{\r\n\tNavigation Mode=Close Purchase Window\r\n}",
         "failed", "Authored reject text", "no repost"},
        {"a name that merely begins with the class name",
         name + "X\r\n{\r\n\tNavigation Mode=Close Purchase Window\r\n}", "failed", "Authored reject text", "no repost"},
        {"an unknown mode", Reply("Refund Everything", "x"), "failed", "Authored reject text", "no repost"},
        {"a stray brace", name + "\r\n{\r\n\t{\r\n}\r\n", "failed", "Authored reject text", "no repost"},
        {"no closing brace", name + "\r\n{\r\n\tNavigation Mode=Close Purchase Window\r\n", "failed",
         "Authored reject text", "no repost"},
        {"an empty reply", "", "failed", "Authored reject text", "no repost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        // Loading the form again brings back the authored texts, so a message left by one case
        // cannot satisfy the next.
        ShowForm(PostForm(PostControl("127.0.0.1", "", "/order")));
        ASSERT_TRUE(StartAction("Poster"));
        if (!c.body.empty())
            m_Service.Deliver(c.body);
        m_Service.End(true);
        // One tick would be enough to read the reply. The further ticks would show an action that
        // wrongly runs a second time.
        for (int i = 0; i < 3; ++i)
            m_Input.Tick();
        // Comparing whole lists catches an extra or repeated action as well as a missing one.
        const std::vector<std::string> expected =
            *c.result ? std::vector<std::string>{c.result} : std::vector<std::string>{};
        CountLog("");
        EXPECT_EQ(m_Log, expected);
        EXPECT_EQ(TextOf("Reject"), c.reject);
        EXPECT_EQ(TextOf("Repost"), c.repost);
    }
}

// After all but 10 bytes are filled, a piece of 11 is refused as a whole. The piece of 10 that
// follows still fits, which proves that the refused write left nothing behind, and then a single
// byte more is too many.
TEST_F(WebPost, TheReplyBufferRefusesBytesPastTheCap)
{
    ShowForm(PostForm(PostControl("127.0.0.1", "", "/order")));
    ASSERT_TRUE(StartAction("Poster"));
    // The service's write of the piece that crosses the cap fails, and so its transfer.
    EXPECT_TRUE(m_Service.TryDeliver(std::string(CWebPostStatusWindow::kMaxReplyBytes - 10, 'x')));
    EXPECT_FALSE(m_Service.TryDeliver(std::string(11, 'x')));
    EXPECT_TRUE(m_Service.TryDeliver(std::string(10, 'x')));
    EXPECT_FALSE(m_Service.TryDeliver("x"));
}

TEST_F(WebPost, TheStartActionNeedsAPostControlOfThatName)
{
    ShowForm(PostForm(PostControl("127.0.0.1", "", "/order")));
    EXPECT_FALSE(StartAction(""));
    EXPECT_FALSE(StartAction("NoSuchControl"));
    EXPECT_FALSE(StartAction("Status")) << "a control of another class";
    EXPECT_EQ(m_Service.m_Starts, 0);
    // m_Busy makes the scripted service refuse the start as if another transfer were running,
    // without counting it. The action still answers true, because it found its control; the
    // failure arrives through the failed action on the next tick.
    m_Service.m_Busy = true;
    EXPECT_TRUE(StartAction("Poster")) << "true whatever the start answered";
    m_Input.Tick();
    CountLog("");
    EXPECT_EQ(m_Log, std::vector<std::string>{"failed"}) << "a post the service refused fails";
    // A refused post has no transfer of its own, so a cancel here would end somebody else's.
    EXPECT_EQ(m_Service.m_Cancels, 0) << "the other transfer goes on";
}

TEST_F(WebPost, PortAndSecurityReachTheService)
{
    // A service port of -1 stands for the default port of the scheme. It results from a missing
    // property, from the name "Default Port" and from 4294967295, whose 32 set bits are -1 when
    // read as a signed number.
    const struct
    {
        const char* name;
        std::string port;
        std::string secure;
        int32_t servicePort;
        bool serviceSecure;
        bool warns;
    } cases[] = {
        {"defaults: secure, the scheme's port", "", "", -1, true, false},
        {"default port by name", "Default Port", "Send Securely=1\r\n", -1, true, false},
        {"all bits set", "4294967295", "", -1, true, false},
        {"a port, plain by choice", "8080", "Send Securely=0\r\n", 8080, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pHost->GetFormString() = "name=Jo&qty=2";
        ShowForm(PostForm(PostControl("127.0.0.1", c.port, "/order", c.secure)));
        // The warning has to be registered before the post starts. Cases that leave it out also
        // show that a secure post gives no such output.
        if (c.warns)
            ZmExpectDebugOutput("CFormWebPostFormControl \"Poster\": \"Send Securely\" is 0, so the order form goes "
                                "to \"127.0.0.1\" without encryption.");
        ASSERT_TRUE(StartAction("Poster"));
        EXPECT_EQ(m_Service.m_Server, "127.0.0.1");
        EXPECT_EQ(m_Service.m_Port, c.servicePort);
        EXPECT_EQ(m_Service.m_Secure, c.serviceSecure);
        EXPECT_EQ(m_Service.m_Path, "/order");
        EXPECT_EQ(m_Service.m_Body, "name=Jo&qty=2");
        EXPECT_FALSE(m_Service.m_HadSecurityRecord);
        // The service refuses a start while a transfer is active, so this one must end before the
        // next case.
        m_Service.End(false);
        m_Input.Tick();
        // Called inside the loop so that an expected warning is settled within its own case.
        ZmVerifyExpectations();
    }
}

TEST_F(WebPost, ARepostFollowsFiveSecondsOfFrameTimeWithTheFormStringOfThatMoment)
{
    ShowForm(PostForm(PostControl("127.0.0.1", "", "/order")));
    m_pHost->GetFormString() = "try=1";
    Answer(Reply("AutoRepost Form", "Please wait"));
    CWebPostStatusWindow* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf("Repost"), "Please wait");
    EXPECT_FALSE(window->IsDone());
    // The form string changes during the countdown. The repost must send the new one, which shows
    // that the body is read when the post goes out and not kept from the first try.
    m_pHost->GetFormString() = "try=2";
    const float dt = 1.0f / 60.0f;
    int frames = 0;
    // The window is ticked directly, so nothing but its own countdown advances. The bound of 400
    // frames ends the loop if the repost never comes.
    while (m_Service.m_Starts == 1 && frames < 400) {
        window->Tick(dt);
        ++frames;
    }
    // The countdown loses 1/60 a frame in single precision; on the 300th frame what is
    // left (0.0166567) is below the frame time.
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(m_Service.m_Starts, 2);
    EXPECT_EQ(m_Service.m_Body, "try=2");
    // The reply to the repost is handled like a first reply, so the series ends with one action in
    // the log.
    m_Service.Deliver(Reply("Close Purchase Window", "Done"));
    m_Service.End(true);
    m_Input.Tick();
    CountLog("");
    EXPECT_EQ(m_Log, std::vector<std::string>{"succeeded"});
}

TEST_F(WebPost, APostStartedDuringTheCountdownReplacesIt)
{
    ShowForm(PostForm(PostControl("127.0.0.1", "", "/order")));
    Answer(Reply("AutoRepost Form", "Please wait"));
    CWebPostStatusWindow* window = Window();
    ASSERT_NE(window, nullptr);
    // Makes sure that the countdown is really running; otherwise the second post would replace
    // nothing and the test would prove little.
    ASSERT_GT(window->GetCountdown(), 0.0f);
    Answer(Reply("Close Purchase Window", "Done"));
    CountLog("");
    EXPECT_EQ(m_Log, std::vector<std::string>{"succeeded"}) << "the new post's reply is read";
    EXPECT_TRUE(window->IsDone());
    // Ten seconds of frame time are twice the five-second countdown, so a leftover repost would
    // have started by now. The two starts are the first post and the one that replaced its
    // countdown.
    for (int i = 0; i < 10; ++i)
        window->Tick(1.0f);
    EXPECT_EQ(m_Service.m_Starts, 2) << "no repost of the replaced countdown";
}

TEST_F(WebPost, AServerThatAlwaysAsksForARepostFailsThePostInTheEnd)
{
    ShowForm(PostForm(PostControl("127.0.0.1", "", "/order")));
    Answer(Reply("AutoRepost Form", "Please wait"));
    CWebPostStatusWindow* window = Window();
    ASSERT_NE(window, nullptr);
    ZmAllowDebugOutput();
    // The limit on the loop lies a little above the repost limit, so a window that never gives up
    // fails the checks below and does not hang the test.
    for (uint32_t i = 0; i < CWebPostStatusWindow::kMaxAutoReposts + 5 && !window->IsDone(); ++i) {
        // Five seconds use up the countdown in one step and start the repost. If no transfer is
        // active afterwards, the window has stopped reposting and there is nothing to answer.
        window->Tick(5.0f);
        if (!m_Service.IsActive())
            break;
        m_Service.Deliver(Reply("AutoRepost Form", "Please wait"));
        m_Service.End(true);
        // A tick of no length lets the window read the reply without taking time from the
        // countdown that the reply starts.
        window->Tick(0.0f);
    }
    EXPECT_TRUE(window->IsDone());
    // The extra one is the first post, which is not a repost.
    EXPECT_EQ(m_Service.m_Starts, int(CWebPostStatusWindow::kMaxAutoReposts) + 1);
    CountLog("");
    EXPECT_EQ(m_Log, std::vector<std::string>{"failed"});
    // A post the buyer starts again begins a new series.
    m_Log.clear();
    Answer(Reply("AutoRepost Form", "Please wait"));
    EXPECT_FALSE(window->IsDone());
    // The count must start at zero again, or a buyer who retries after a failure would have no
    // reposts left.
    EXPECT_EQ(window->GetRepostCount(), 0u);
}

TEST_F(WebPost, LeavingThePageMidPostEndsThePostAndFreesItsBuffers)
{
    for (bool duringCountdown : {false, true}) {
        SCOPED_TRACE(duringCountdown ? "during a repost countdown" : "while the reply arrives");
        m_Log.clear();
        ShowForm(PostForm(PostControl("127.0.0.1", "", "/order")));
        ASSERT_TRUE(StartAction("Poster"));
        // The service's counters run on through both cases, so the values are noted here and later
        // checks look at the change.
        const int starts = m_Service.m_Starts;
        const int cancels = m_Service.m_Cancels;
        if (duringCountdown) {
            m_Service.Deliver(Reply("AutoRepost Form", "Please wait"));
            m_Service.End(true);
            m_Input.Tick();
            ASSERT_EQ(TextOf("Repost"), "Please wait");
        } else {
            // Half a reply: the header is complete but the block is not closed, and the transfer
            // stays active when the page is left.
            m_Service.Deliver("CPurchaseRequestResponse\r\n{\r\n");
            m_Input.Tick();
        }
        ASSERT_TRUE(m_pHost->SwitchPage("Elsewhere"));
        // While the reply arrives there is a transfer to cancel. During the countdown the transfer
        // has already ended, so a cancel would be wrong.
        EXPECT_EQ(m_Service.m_Cancels - cancels, duringCountdown ? 0 : 1);
        EXPECT_FALSE(m_Service.IsActive());
        // Ten ticks of 1000 ms go well past the five-second countdown, so a repost that outlived
        // its page would be seen.
        for (int i = 0; i < 10; ++i)
            m_Input.Tick(1000);
        EXPECT_EQ(m_Service.m_Starts, starts) << "no repost after the page has gone";
        CountLog("");
        EXPECT_EQ(m_Log, std::vector<std::string>{});
    }
}

// The real HTTP module against the local server: plain and over TLS.
class WebPostLoopback : public WebPost
{
protected:
    void SetUp() override
    {
        WebPost::SetUp();
        // Undoes the choice made by the base SetUp: with null the windows use the real service,
        // which reaches the server started by the test environment.
        CWebTransferWindow::UseService(nullptr);
    }
    void Post(const std::string& control)
    {
        ShowForm(PostForm(control));
        ASSERT_TRUE(StartAction("Poster"));
        // The wait ends when the window is done, whatever the outcome, so callers must look at
        // m_Log to tell success from failure.
        ASSERT_TRUE(TickUntil([this] { return Window() && Window()->IsDone(); }, 60));
        CountLog("");
    }
    std::string PlainPort() const { return std::to_string(CServer::Get().Port()); }
    std::string SecurePort() const { return std::to_string(CServer::Get().SecurePort()); }
};

TEST_F(WebPostLoopback, EachReplyModeOverPlainHttpAndTls)
{
    // The query tells the server which reply to send, with plus signs in place of spaces. An empty
    // message keeps the authored reject text, as it does with the scripted service.
    const struct
    {
        const char* name;
        std::string query;
        const char* result;
        const char* reject;
    } cases[] = {
        {"close", "mode=Close+Purchase+Window", "succeeded", "Authored reject text"},
        {"reject", "mode=Return+To+Order+Form&message=Card+declined", "rejected", "Card declined"},
        {"reject with an empty message", "mode=Return+To+Order+Form&message=", "rejected", "Authored reject text"},
        {"unknown mode", "mode=Refund", "failed", "Authored reject text"},
    };
    int id = 0;
    for (bool secure : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (secure ? " over TLS" : " over plain HTTP"));
            m_Log.clear();
            // The counter gives the eight posts the ids modes1 to modes8, so no two of them share
            // one on the server.
            const std::string path = "/order?id=modes" + std::to_string(++id) + "&" + c.query;
            ZmAllowDebugOutput();
            // Secure sending is the default, so the plain cases have to turn it off as well as
            // name the plain port.
            Post(PostControl("127.0.0.1", secure ? SecurePort() : PlainPort(), path,
                             secure ? "" : "Send Securely=0\r\n"));
            EXPECT_EQ(m_Log, std::vector<std::string>{c.result});
            EXPECT_EQ(TextOf("Reject"), c.reject);
            EXPECT_NE(TextOf("Status"), "idle") << "the status line was shown";
        }
    }
}

TEST_F(WebPostLoopback, TheFormStringIsTheBodyAndARepostSendsItAgain)
{
    m_pHost->GetFormString() = "name=Jo+Smith&card=4111";
    ShowForm(PostForm(PostControl("127.0.0.1", SecurePort(), "/order?id=repost&reposts=1&message=echo")));
    ASSERT_TRUE(StartAction("Poster"));
    // The repost text appears once the first reply has been read, so the form string is changed
    // after the first post and before the second.
    ASSERT_TRUE(TickUntil([this] { return TextOf("Repost") == "Please wait"; }));
    m_pHost->GetFormString() = "name=Jo+Smith&card=4111&again=1";
    // Frame time runs on the scripted clock: 5 seconds in frames of 100 ms.
    ASSERT_TRUE(TickUntil([this] {
        m_Input.Tick(100);
        return Window() && Window()->IsDone();
    }));
    CountLog("");
    EXPECT_EQ(m_Log, std::vector<std::string>{"succeeded"});
    CFileBuf seen;
    ASSERT_TRUE(seen.Attach(new CMemoryFile, FILE_WRITE));
    // Asks the server what it received under this id. The expected answer is the number of posts,
    // 2 for the first and its repost, and then the body of the latest one.
    ASSERT_TRUE(CWebTransfer::GetInstance().Get(CServer::Get().Url("/posts?id=repost").c_str(), seen, true, nullptr));
    std::string text(size_t(seen.GetSize()), '\0');
    // The download left the file position at the end, so it must go back to the start before
    // reading.
    ASSERT_TRUE(seen.Seek(0));
    ASSERT_EQ(seen.Read(text.data(), int32_t(text.size())), int32_t(text.size()));
    EXPECT_EQ(text, "2\nname=Jo+Smith&card=4111&again=1");
}

TEST_F(WebPostLoopback, TheReplyIsCappedAtOneMebibyte)
{
    // The cap itself is still accepted and one byte more is not. The size of eight times the cap
    // checks a body that goes on long after the limit has been passed.
    const struct
    {
        int32_t size;
        const char* result;
    } cases[] = {
        {CWebPostStatusWindow::kMaxReplyBytes, "succeeded"},
        {CWebPostStatusWindow::kMaxReplyBytes + 1, "failed"},
        {8 * CWebPostStatusWindow::kMaxReplyBytes, "failed"},
    };
    // The message of the reply that is read is longer than the longest text kept.
    ZmAllowDebugOutput();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        m_Log.clear();
        Post(PostControl("127.0.0.1", SecurePort(), "/reply?size=" + std::to_string(c.size)));
        EXPECT_EQ(m_Log, std::vector<std::string>{c.result});
    }
    // The three cases together give one message, about the text that was too long. The two
    // oversized replies fail before they are read, so they add none.
    ASSERT_EQ(ZmDebugOutput().size(), 1u);
    EXPECT_NE(ZmDebugOutput()[0].find("\"Message From Server\""), std::string::npos);
}

TEST_F(WebPostLoopback, AnUntrustedServerOrAFailedRequestRunsTheFailedAction)
{
    // A short stall timeout makes the stalled path below fail soon and not run into the limit of
    // Post.
    const CTestEnvironmentVariable stall("ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", "1");
    ZmAllowDebugOutput();
    {
        // Without the authority file the server's certificate cannot be verified. The block ends
        // this setting before the paths below, which must fail for their own reasons and not for
        // the certificate.
        const CTestEnvironmentVariable untrusted("ZELMORANTMOLVIX_HTTP_CA_FILE", nullptr);
        Post(PostControl("127.0.0.1", SecurePort(), "/order?id=untrusted"));
        EXPECT_EQ(m_Log, std::vector<std::string>{"failed"});
    }
    // Two error statuses, a body that stops after 10 of 1000 bytes, and a reply that arrives whole
    // but is one letter short of the class name.
    const char* paths[] = {"/status?code=500", "/status?code=404", "/stall?n=1000&after=10",
                           "/reply?text=CPurchaseRequestRespons"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        m_Log.clear();
        Post(PostControl("127.0.0.1", SecurePort(), path));
        EXPECT_EQ(m_Log, std::vector<std::string>{"failed"});
    }
}

TEST_F(WebPostLoopback, APageLeftMidPostStopsThePost)
{
    ShowForm(PostForm(PostControl("127.0.0.1", SecurePort(), "/stall?n=100000&after=5000")));
    ASSERT_TRUE(StartAction("Poster"));
    // A changed status text shows that the post is under way. The ticks after it give the first
    // bytes time to arrive before the page is left.
    ASSERT_TRUE(TickUntil([this] { return TextOf("Status") != "idle"; }));
    for (int i = 0; i < 50; ++i)
        m_Input.Tick(1);
    ASSERT_TRUE(m_pHost->SwitchPage("Elsewhere"));
    EXPECT_TRUE(CWebTransfer::GetInstance().Poll()) << "no transfer is left running";
    // Further ticks give a late result the chance to run an action; the empty log shows that
    // leaving the page counts neither as success nor as failure.
    for (int i = 0; i < 20; ++i)
        m_Input.Tick(1);
    CountLog("");
    EXPECT_EQ(m_Log, std::vector<std::string>{});
}

TEST(PurchaseRequestResponse, DefaultsAndModeNames)
{
    // A new object already holds a complete answer, an unknown error that leads back to the order
    // form. A reply that leaves keys out therefore still gives the buyer a message and a place to
    // go.
    CPurchaseRequestResponse reply;
    EXPECT_STREQ(reply.m_NewWindowTitle.GetText(), "Unknown Error");
    EXPECT_STREQ(reply.m_MessageFromServer.GetText(),
                 "The game encountered an unknown error while processing your order.  Please try again");
    EXPECT_EQ(reply.m_NavigationMode, kNavigationReturnToOrderForm);
    EXPECT_EQ(reply.m_WebFormPage, 1u);
    EXPECT_STREQ(GetNavigationModeList().GetItemName(2), "AutoRepost Form");
    const std::string text = "CPurchaseRequestResponse\r\n{\r\n\tNavigation Mode=AutoRepost Form\r\n\tWebForm Page=3\r\n}\r\n";
    // The reader takes a pointer and a length, and the object it returns belongs to the caller,
    // who must delete it.
    CPurchaseRequestResponse* read = CPurchaseRequestResponse::ReadReply(text.data(), uint32_t(text.size()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_NavigationMode, kNavigationAutoRepost);
    EXPECT_EQ(read->m_WebFormPage, 3u);
    delete read;
}

} // namespace
