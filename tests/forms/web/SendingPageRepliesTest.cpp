// The sample purchase layout's sending page posting its order through the real HTTP
// module to a local server that answers badly in every way it can: the page waits
// until the reply is read (or has failed) and then shows the thank-you page, the order
// form with the server's message, or the page that offers to try again.

#include "forms/FormHostWindow.h"
#include "forms/PictureSequenceControl.h"
#include "forms/StaticControl.h"
#include "forms/WebPostControl.h"
#include "runtime/web/WebTransfer.h"
#include "runtime/web/WinInetTransfer.h"
#include "windows/SequenceWindow.h"

#include "tests/forms/SampleFormSupport.h"
#include "tests/forms/web/WebFormsTestSupport.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace WebFormsTest;

constexpr char kInsecureWarning[] =
    "CFormWebPostFormControl \"OrderPoster\": \"Send Securely\" is 0, so the order form goes to \"127.0.0.1\" "
    "without encryption.";
constexpr char kOrderString[] = "name=Robin+Player&email=robin%40example.org&card=4111+1111+1111+1111&game=1001";
constexpr char kSampleOrderPort[] = "Port Number=47120";
constexpr char kSampleOrderPath[] = "Submit To Path=/<%URLPurchaseAddition%>order";

std::string Reply(const std::string& mode, const std::string& message)
{
    return "CPurchaseRequestResponse\r\n{\r\n\tMessage From Server=" + message + "\r\n\tNavigation Mode=" + mode +
           "\r\n}\r\n";
}

const std::string kThanks = Reply("Close Purchase Window", "Thank you");

// Query text: every byte but letters and digits escaped.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            escaped += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class SendingPageReplies : public TSampleForms<WebFormFixture>
{
protected:
    void SetUp() override
    {
        TSampleForms::SetUp();
        m_Layout = zmtest::ReadFile(SampleFormPath("ZMPurchasingLayout"));
        ASSERT_NE(m_Layout.find(kSampleOrderPath), std::string::npos);
        const size_t port = m_Layout.find(kSampleOrderPort);
        ASSERT_NE(port, std::string::npos);
        m_Layout.replace(port, sizeof kSampleOrderPort - 1, "Port Number=" + std::to_string(CServer::Get().Port()));
        const std::pair<const char*, const char*> tokens[] = {
            {"<%ApplicationName%>", "Bubble Harbour"}, {"<%ApplicationPrice%>", "$19.95"},
            {"<%ApplicationVersionNumber%>", "2"},     {"<%URLRoot%>", "http://127.0.0.1/"},
            {"<%ApplicationID%>", "1001"}};
        for (const auto& [name, value] : tokens)
            m_pHost->AddToken(name, value);
        ZmAllowDebugOutput();
    }
    void TearDown() override
    {
        // The pages go before the libraries they draw from.
        m_Input.DestroyScreen();
        TSampleForms::TearDown();
    }

    std::string Page() const
    {
        const CFormControl* page = m_pHost->GetCurrentPage();
        return page ? page->GetControlName().GetText() : "-";
    }
    std::string TextOf(const char* name) const
    {
        auto* control = m_pHost->FindControlOfClass<CFormStaticControl>(name);
        return control ? control->GetCurrentText().GetText() : "<none>";
    }

    // Shows the sample's sending page, its order posted to the route of the test
    // server (the layout as a loose form, read again by every load), then ticks
    // frames of 100 ms until the page has gone (at most the seconds of real time).
    // The pages shown on the way, in order.
    std::vector<std::string> SendOrder(const std::string& route, int seconds = 60)
    {
        std::string layout = m_Layout;
        layout.replace(layout.find(kSampleOrderPath), sizeof kSampleOrderPath - 1, "Submit To Path=/" + route);
        PutLooseForm("ZMPurchasingLayout", layout);
        m_pHost->GetFormString() = kOrderString;
        EXPECT_TRUE(m_pHost->LoadForm("ZMPurchasingLayout", "SendingPage"));
        std::vector<std::string> pages{Page()};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (Page() == "SendingPage" && std::chrono::steady_clock::now() < deadline) {
            m_Input.Tick(100);
            if (Page() != pages.back())
                pages.push_back(Page());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pages;
    }

    // The sample purchase layout, aimed at the test server's port.
    std::string m_Layout;
};

TEST_F(SendingPageReplies, EveryAnswerOfAHostileServerEndsOnThePageItLeadsTo)
{
    // Short time-outs keep the stalls short; one byte every 0.5 s is no stall.
    const CTestEnvironmentVariable connect("ZELMORANTMOLVIX_HTTP_CONNECT_TIMEOUT", "1");
    const CTestEnvironmentVariable stall("ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", "1");
    const std::string replyFile = m_Dir.Path("reply.txt");
    zmtest::WriteFile(replyFile, kThanks);
    const std::string nulMessage = Reply("Return To Order Form", std::string("Card declined\0 or not", 21));
    const std::string suffixed = "CPurchaseRequestResponseX" + kThanks.substr(24);
    const std::string otherClass = "CFormActionSwitchPage\r\n{\r\n\tPage To Switch To=ThankYou\r\n}\r\n";
    const std::string text = "&text=";

    const int32_t cap = CWebPostStatusWindow::kMaxReplyBytes;
    const struct
    {
        const char* name;
        std::string route;
        const char* page;
        const char* errorText;
        bool capped; // the reply was cut at the cap
        uint32_t reposts;
    } cases[] = {
        {"accepted", "reply?" + text + Escaped(kThanks), "ThankYou", "", false, 0},
        {"rejected", "reply?" + text + Escaped(Reply("Return To Order Form", "Card declined")), "OrderPage",
         "Card declined", false, 0},
        {"a 200 MB reply", "long?n=209715200&", "PostFailed", "", true, 0},
        {"50 MB with no length", "long?n=52428800&length=0&", "PostFailed", "", true, 0},
        {"its last bytes one every 0.5 s", "drip?first=" + std::to_string(kThanks.size() - 5) + text + Escaped(kThanks),
         "ThankYou", "", false, 0},
        {"a stall", "silence?", "PostFailed", "", false, 0},
        {"a close mid-reply", "cut?keep=" + std::to_string(kThanks.size()) + text + Escaped(kThanks + "\r\n\r\n\r\n"),
         "PostFailed", "", false, 0},
        {"garbage", "garbage?", "PostFailed", "", false, 0},
        {"garbage for the whole response", "garbage?head=0&", "PostFailed", "", false, 0},
        {"another class name", "reply?" + text + Escaped(otherClass), "PostFailed", "", false, 0},
        {"a class name with a suffix", "reply?" + text + Escaped(suffixed), "PostFailed", "", false, 0},
        {"5,000-deep nesting under a key it skips", "nested?depth=5000&", "ThankYou", "", false, 0},
        {"an endless repost", "order?id=endless&reposts=1000000&", "PostFailed", "", false,
         CWebPostStatusWindow::kMaxAutoReposts},
        {"a redirect loop", "loop?", "PostFailed", "", false, 0},
        {"a redirect to file://", "redirect?to=" + Escaped("file://" + replyFile) + "&", "PostFailed", "", false, 0},
        {"a 500", "reply?code=500" + text + Escaped(kThanks), "PostFailed", "", false, 0},
        {"a NUL in the message", "reply?" + text + Escaped(nulMessage), "OrderPage", "Card declined", false, 0},
        {"a bad chunk", "chunks?" + text + Escaped(kThanks), "PostFailed", "", false, 0},
        {"a reset", "reset?" + text + Escaped(kThanks), "PostFailed", "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t notesBefore = ZmDebugOutput().size();
        const long peakBefore = PeakResidentKilobytes();
        EXPECT_EQ(SendOrder(c.route), (std::vector<std::string>{"SendingPage", c.page}));
        EXPECT_TRUE(CWebTransfer::GetInstance().Poll()) << "no transfer is left running";
        if (*c.errorText) {
            EXPECT_EQ(TextOf("ErrorText"), c.errorText);
        }
        if (c.capped) {
            EXPECT_LE(CWebTransfer::GetInstance().GetBytesReceived(), cap);
            EXPECT_GT(CWebTransfer::GetInstance().GetBytesReceived(), cap - int32_t(CWinInetTransfer::kPieceSize));
        }
        // Far below the sizes the server offered.
        EXPECT_LT(PeakResidentKilobytes() - peakBefore, 48 * 1024);
        std::vector<std::string> notes(ZmDebugOutput().begin() + long(notesBefore), ZmDebugOutput().end());
        std::vector<std::string> expected{kInsecureWarning};
        if (c.reposts) {
            EXPECT_EQ(TextOf("RepostText"), "Please wait");
            expected.push_back("CWebPostStatusWindow: the server asked for a repost " + std::to_string(c.reposts + 1) +
                               " times in a row; the post fails.");
        }
        EXPECT_EQ(notes, expected);
    }
}

// The animations of the page's controls that are shown, embedded forms left out.
void CollectAnimations(const CFormControl* control, std::vector<const CJSequenceWindow*>& out)
{
    if (!control)
        return;
    if (control->IsKindOf(CFormPictureSequenceControl::GetStaticDescriptor()))
        if (const CJSequenceWindow* window = static_cast<const CFormPictureSequenceControl*>(control)->GetWindow())
            out.push_back(window);
    for (uint32_t i = 0; i < control->GetChildCount(); ++i)
        CollectAnimations(control->GetChild(i), out);
}

// A spinner says that an order is on its way: the sending page's turns through the
// frames of a post whose reply comes slowly, and the order page, from which nothing
// is sent, has none that turns.
TEST_F(SendingPageReplies, ASpinnerTurnsOnlyWhileTheOrderIsOnItsWay)
{
    PutLooseForm("ZMPurchasingLayout", m_Layout);
    ASSERT_TRUE(m_pHost->LoadForm("ZMPurchasingLayout", "OrderPage"));
    std::vector<const CJSequenceWindow*> animations;
    CollectAnimations(m_pHost->GetCurrentPage(), animations);
    EXPECT_TRUE(animations.empty()) << "the order page shows an animation";

    std::string layout = m_Layout;
    layout.replace(layout.find(kSampleOrderPath), sizeof kSampleOrderPath - 1,
                   "Submit To Path=/drip?every=300&first=" + std::to_string(kThanks.size() - 4) +
                       "&text=" + Escaped(kThanks));
    PutLooseForm("ZMPurchasingLayout", layout);
    m_pHost->GetFormString() = kOrderString;
    ASSERT_TRUE(m_pHost->LoadForm("ZMPurchasingLayout", "SendingPage"));
    CollectAnimations(m_pHost->GetCurrentPage(), animations);
    ASSERT_FALSE(animations.empty()) << "the sending page shows a spinner";
    std::vector<std::set<int32_t>> framesShown(animations.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int ticks = 0;
    while (Page() == "SendingPage" && std::chrono::steady_clock::now() < deadline) {
        for (size_t i = 0; i < animations.size(); ++i)
            framesShown[i].insert(animations[i]->GetFrameIndex());
        m_Input.Tick(100);
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Page(), "ThankYou");
    EXPECT_GT(ticks, 5) << "the reply took a while";
    for (const std::set<int32_t>& shown : framesShown)
        EXPECT_GT(shown.size(), 2u) << "the spinner turned while the order was on its way";
}

// A reply that drips a byte every 0.5 s never stalls and would take minutes to end:
// the whole-reply deadline fails the post, and the page that offers to try again
// follows as for any failed post.
TEST_F(SendingPageReplies, AReplyThatDripsForEverFailsAtTheDeadline)
{
    const CTestEnvironmentVariable deadline("ZELMORANTMOLVIX_HTTP_REPLY_TIMEOUT", "2");
    const std::string slowThanks = Reply("Close Purchase Window", std::string(400, 'T'));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(SendOrder("drip?first=0&every=500&text=" + Escaped(slowThanks)),
              (std::vector<std::string>{"SendingPage", "PostFailed"}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_TRUE(CWebTransfer::GetInstance().Poll()) << "no transfer is left running";
    EXPECT_EQ(std::vector<std::string>(ZmDebugOutput()), std::vector<std::string>{kInsecureWarning});
}

} // namespace
