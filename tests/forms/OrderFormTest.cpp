// The sample order form filled in as a buyer does it, through the scripted input of
// the window toolkit: typing, ticking, choosing, a validation that fails and its
// warning, the correction, the order posted from the sending page and the page the
// server's answer leads to. Pictures of the steps go to test-pictures/forms/order-*.png.

#include "forms/ButtonControl.h"
#include "forms/CheckBoxControl.h"
#include "forms/ChoiceBoxControl.h"
#include "forms/EditControl.h"
#include "forms/FormHostWindow.h"
#include "forms/ImageButtonControl.h"
#include "forms/StaticControl.h"
#include "forms/WebTransferWindow.h"
#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"
#include "windows/Button.h"
#include "windows/CheckBox.h"
#include "windows/ChoiceBox.h"
#include "windows/EditBox.h"
#include "windows/ImageButton.h"
#include "windows/ListBox.h"

#include "tests/forms/SampleFormSupport.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/StubWebTransfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSelectAll = 1;
constexpr int32_t kDown = 10;
constexpr int32_t kEnter = 13;

constexpr char kInsecureWarning[] =
    "CFormWebPostFormControl \"OrderPoster\": \"Send Securely\" is 0, so the order form goes to \"127.0.0.1\" "
    "without encryption.";
constexpr char kOrderString[] =
    "name=Robin+Player&email=robin%40example.org&card=4111+1111+1111+1111&card_type=visa&news=yes&game=1001";

// An order server in place of the web transfer service: a post runs for four polls,
// then it ends with the reply the test set.
class COrderService : public CStubWebTransfer
{
public:
    bool StartPost(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body,
                   CFileBuf& output, CWebSecurityInfo*) override
    {
        if (m_pOutput)
            return false;
        m_Posts.push_back(std::string(server.GetText()) + ":" + std::to_string(port) + (secure ? " secure " : " ") +
                          path.GetText() + " " + body.GetText());
        m_pOutput = &output;
        m_PollsLeft = 4;
        return true;
    }
    bool Poll() override
    {
        if (m_pOutput && --m_PollsLeft <= 0) {
            m_pOutput->Write(m_Reply.data(), int32_t(m_Reply.size()));
            m_pOutput = nullptr;
        }
        return !m_pOutput;
    }
    void GetStatusText(CStr& text) override { text = "Sending your order"; }
    void Cancel() override { m_pOutput = nullptr; }
    bool Succeeded() const override { return true; }

    std::string m_Reply;
    std::vector<std::string> m_Posts;

private:
    CFileBuf* m_pOutput = nullptr;
    int m_PollsLeft = 0;
};

std::string Reply(const char* mode, const char* message)
{
    return std::string("CPurchaseRequestResponse\r\n{\r\n\tMessage From Server=") + message +
           "\r\n\tNavigation Mode=" + mode + "\r\n}\r\n";
}

class OrderForm : public SampleFormTest
{
protected:
    void SetUp() override
    {
        SampleFormTest::SetUp();
        m_Font.SetFontFamily(GetTrueTypeFontList().Find("!default.ttf"));
        m_Font.SetPointSize(16.0f);
        m_Target.Create(1024, 768, 16);
        m_pFontBefore = g_DefaultWindowFont;
        g_DefaultWindowFont = &m_Font;
        m_pInput = std::make_unique<CScriptedInput>(&m_Target, &m_Font);
        // The skin a session shows its menus in.
        m_pInput->Screen().SetTheme(FindSkinTheme("Plain"));
        m_pHost = new CFormHostWindow(&m_pInput->Screen(), 1024, 768, 1.0f);
        m_pInput->Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        const std::pair<const char*, const char*> tokens[] = {
            {"<%ApplicationName%>", "Bubble Harbour"}, {"<%ApplicationPrice%>", "$19.95"},
            {"<%ApplicationVersionNumber%>", "2"}, {"<%URLRoot%>", "https://games.example.com/"},
            {"<%URLPurchaseAddition%>", "purchase/"}, {"<%ApplicationID%>", "1001"}};
        for (const auto& [name, value] : tokens)
            m_pHost->AddToken(name, value);
        m_Service.m_Reply = Reply("Close Purchase Window", "Thank you for your order.");
        CWebTransferWindow::UseService(&m_Service);
    }
    void TearDown() override
    {
        m_pInput.reset();
        CWebTransferWindow::UseService(nullptr);
        g_DefaultWindowFont = m_pFontBefore;
        SampleFormTest::TearDown();
    }

    template <typename T>
    T* Find(const char* name)
    {
        T* control = m_pHost->FindControlOfClass<T>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The click, then one more frame.
    void ClickAt(const CIntRect& r)
    {
        m_pInput->ClickCentreOf(r);
        m_pInput->Tick();
    }
    void Click(const CJWindow* window)
    {
        ASSERT_NE(window, nullptr);
        ClickAt(window->GetScreenRect());
    }
    // A few keys per frame, as a typist gets them in.
    void Keys(const std::vector<int32_t>& codes)
    {
        for (size_t i = 0; i < codes.size(); i += 4) {
            std::vector<CInputEvent> events;
            for (size_t k = i; k < codes.size() && k < i + 4; ++k)
                events.push_back(Type(codes[k]));
            m_pInput->Run({{events}});
        }
    }
    void TypeInto(const char* edit, const std::string& text)
    {
        Click(Find<CFormEditControl>(edit)->GetWindow());
        std::vector<int32_t> codes = {kSelectAll};
        for (char c : text)
            codes.push_back(static_cast<unsigned char>(c));
        Keys(codes);
    }
    void Picture(const char* name)
    {
        m_pInput->Tick();
        m_Target.FillRect({0, 0, 1024, 768}, CColor(24, 40, 72, 255));
        m_pInput->Draw();
        EXPECT_FALSE(ZmWriteTestPicture(std::string("forms/") + name, m_Target).empty());
    }
    // Ticks until the sending page has gone (a few frames).
    void SettlePost()
    {
        for (int i = 0; i < 8 && Page() == "SendingPage"; ++i)
            m_pInput->Tick();
    }
    std::string Page() const
    {
        std::string page = m_pHost->GetCurrentPage() ? m_pHost->GetCurrentPage()->GetControlName().GetText() : "-";
        if (m_pHost->GetModalPage())
            page += std::string("+") + m_pHost->GetModalPage()->GetControlName().GetText();
        return page;
    }

    CFont m_Font;
    CFrame m_Target;
    CFont* m_pFontBefore = nullptr;
    std::unique_ptr<CScriptedInput> m_pInput;
    CFormHostWindow* m_pHost = nullptr;
    COrderService m_Service;
};

TEST_F(OrderForm, ABuyerFillsInTheFormFailsOneCheckCorrectsItAndGetsThrough)
{
    ASSERT_TRUE(m_pHost->LoadForm("ZMPurchasingLayout", "OrderPage"));
    m_pInput->Tick();
    EXPECT_STREQ(Find<CFormEditControl>("GameCodeEdit")->GetText().GetText(), "1001");

    TypeInto("NameEdit", "Robin Player");
    TypeInto("EmailEdit", "robin.example.org");
    TypeInto("CardEdit", "4111 1111 1111 1111");
    // The line opens the list; the arrow moves to the first card, Enter takes it.
    auto* cardType = Find<CFormChoiceBoxControl>("CardType");
    Click(cardType->GetWindow());
    ASSERT_TRUE(cardType->GetWindow()->IsOpen());
    Keys({kDown});
    Picture("order-choosing");
    Keys({kEnter});
    EXPECT_FALSE(cardType->GetWindow()->IsOpen());
    EXPECT_EQ(cardType->GetSelection(), 1);
    Click(Find<CFormCheckBoxControl>("NewsCheck")->GetWindow());
    EXPECT_EQ(Find<CFormCheckBoxControl>("NewsCheck")->GetState(), 1);
    Picture("order-filled");

    // No "@" in the address: the warning page names it, nothing is collected.
    Click(Find<CFormImageButtonControl>("BuyNow")->GetWindow());
    EXPECT_EQ(Page(), "OrderPage+ValidationError");
    EXPECT_STREQ(Find<CFormStaticControl>("ValidationText")->GetCurrentText().GetText(),
                 "Your e-mail address needs a '@'.");
    EXPECT_STREQ(m_pHost->GetFormString().GetText(), "");
    Picture("order-warning");

    Click(Find<CFormButtonControl>("OkButton")->GetWindow());
    EXPECT_EQ(Page(), "OrderPage");
    // Values typed before the warning are still there.
    EXPECT_STREQ(Find<CFormEditControl>("NameEdit")->GetText().GetText(), "Robin Player");

    // The sending page posts the form string in the clear to the local order server
    // and says so once; the server's acceptance leads to the thank-you page.
    TypeInto("EmailEdit", "robin@example.org");
    ZmExpectDebugOutput(kInsecureWarning);
    Click(Find<CFormImageButtonControl>("BuyNow")->GetWindow());
    EXPECT_EQ(Page(), "SendingPage");
    EXPECT_STREQ(m_pHost->GetFormString().GetText(), kOrderString);
    ASSERT_EQ(m_Service.m_Posts.size(), 1u);
    EXPECT_EQ(m_Service.m_Posts[0], std::string("127.0.0.1:47120 /purchase/order ") + kOrderString);
    Picture("order-sending");
    EXPECT_EQ(Page(), "SendingPage");
    EXPECT_STREQ(Find<CFormStaticControl>("SendingStatus")->GetCurrentText().GetText(), "Sending your order");
    SettlePost();
    EXPECT_EQ(Page(), "ThankYou");
    Picture("order-thank-you");
}

// The server's other answers: a rejection goes back to the filled-in form with the
// server's message, a failed post to the page that offers to try again, whose button
// posts the same order again.
TEST_F(OrderForm, TheServersRejectionAndAFailedPostLeadBackToTheOrder)
{
    ASSERT_TRUE(m_pHost->LoadForm("ZMPurchasingLayout", "OrderPage"));
    m_pInput->Tick();
    TypeInto("NameEdit", "Robin Player");
    TypeInto("EmailEdit", "robin@example.org");
    TypeInto("CardEdit", "4111 1111 1111 1111");
    Click(Find<CFormChoiceBoxControl>("CardType")->GetWindow());
    Keys({kDown});
    Keys({kEnter});
    Click(Find<CFormCheckBoxControl>("NewsCheck")->GetWindow());

    m_Service.m_Reply = Reply("Return To Order Form", "That card has expired.");
    ZmExpectDebugOutput(kInsecureWarning);
    Click(Find<CFormImageButtonControl>("BuyNow")->GetWindow());
    SettlePost();
    EXPECT_EQ(Page(), "OrderPage");
    EXPECT_STREQ(Find<CFormStaticControl>("ErrorText")->GetCurrentText().GetText(), "That card has expired.");
    EXPECT_STREQ(Find<CFormEditControl>("CardEdit")->GetText().GetText(), "4111 1111 1111 1111");
    Picture("order-rejected");

    // A reply that is no server answer fails the post.
    m_Service.m_Reply = "<html>Bad gateway</html>";
    Click(Find<CFormImageButtonControl>("BuyNow")->GetWindow());
    SettlePost();
    EXPECT_EQ(Page(), "PostFailed");
    Picture("order-post-failed");
    m_Service.m_Reply = Reply("Close Purchase Window", "Thank you for your order.");
    Click(Find<CFormButtonControl>("RetryButton")->GetWindow());
    SettlePost();
    EXPECT_EQ(Page(), "ThankYou");
    ASSERT_EQ(m_Service.m_Posts.size(), 3u);
    EXPECT_EQ(m_Service.m_Posts[2], m_Service.m_Posts[0]);
    EXPECT_EQ(m_Service.m_Posts[2], std::string("127.0.0.1:47120 /purchase/order ") + kOrderString);
}

// The main job's script, sample/scripts/purchase.txt, played into the harness the way
// the window-message code records it: the pointer messages move and press or release,
// "type" and WM_CHAR type their bytes, WM_KEYDOWN types the engine code of the
// arrow keys (the other keys of the script type nothing), WM_CLOSE ends the play.
TEST_F(OrderForm, TheMainJobsScriptFillsInTheFormAndReachesTheThankYouPage)
{
    std::ifstream in(std::string(ZM_SOURCE_DIR) + "/sample/scripts/purchase.txt");
    ASSERT_TRUE(in.good());
    std::map<int32_t, std::vector<CInputEvent>> frames;
    int32_t closeFrame = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int32_t frame = 0;
        std::string verb;
        if (!(words >> frame >> verb))
            continue;
        std::vector<CInputEvent>& events = frames[frame];
        if (verb == "type") {
            std::string text = line.substr(line.find("type") + 5);
            for (char c : text)
                events.push_back(Type(static_cast<unsigned char>(c)));
            continue;
        }
        std::string a = "0", b = "0";
        words >> a >> b;
        const auto number = [](const std::string& t) { return uint32_t(std::stoul(t, nullptr, 0)); };
        if (verb == "click") {
            events.push_back(MoveTo(int32_t(number(a)), int32_t(number(b))));
            events.push_back(Press(0));
            events.push_back(Release(0));
        } else if (verb == "WM_MOUSEMOVE" || verb == "WM_LBUTTONDOWN" || verb == "WM_LBUTTONUP") {
            events.push_back(MoveTo(int32_t(number(b) & 0xFFFF), int32_t(number(b) >> 16)));
            if (verb != "WM_MOUSEMOVE")
                events.push_back(verb == "WM_LBUTTONDOWN" ? Press(0) : Release(0));
        } else if (verb == "WM_CHAR") {
            events.push_back(Type(int32_t(number(a) & 0xFF)));
        } else if (verb == "WM_KEYDOWN") {
            if (number(a) == 0x28)
                events.push_back(Type(10));
        } else if (verb == "WM_CLOSE") {
            closeFrame = frame;
        }
    }
    ASSERT_GT(closeFrame, 70);

    ASSERT_TRUE(m_pHost->LoadForm("ZMPurchasingLayout", "OrderPage"));
    ZmExpectDebugOutput(kInsecureWarning);
    for (int32_t frame = 1; frame < closeFrame; ++frame) {
        for (const CInputEvent& event : frames[frame])
            m_pInput->Send(event);
        m_pInput->Tick();
        if (frame == 30) {
            EXPECT_EQ(Page(), "OrderPage");
            EXPECT_STREQ(Find<CFormEditControl>("NameEdit")->GetText().GetText(), "Robin Player");
            EXPECT_STREQ(Find<CFormEditControl>("CardEdit")->GetText().GetText(), "4111 1111 1111 1111");
            EXPECT_EQ(Find<CFormChoiceBoxControl>("CardType")->GetSelection(), 1);
            EXPECT_EQ(Find<CFormCheckBoxControl>("NewsCheck")->GetState(), 1);
        }
        if (frame == 40) {
            EXPECT_EQ(Page(), "OrderPage+ValidationError");
            EXPECT_STREQ(Find<CFormStaticControl>("ValidationText")->GetCurrentText().GetText(),
                         "Your e-mail address needs a '@'.");
        }
        if (frame == 30 || frame == 40 || frame == 70)
            Picture(("script-frame-" + std::to_string(frame)).c_str());
    }
    EXPECT_EQ(Page(), "ThankYou");
    ASSERT_EQ(m_Service.m_Posts.size(), 1u) << "one order is posted";
    EXPECT_EQ(m_Service.m_Posts[0], std::string("127.0.0.1:47120 /purchase/order ") + kOrderString);
}

} // namespace
