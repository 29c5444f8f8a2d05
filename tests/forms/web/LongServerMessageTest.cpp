// A server that rejects an order with a message of 131,072 characters: the sample
// purchase layout, shown as a session of 1024 x 768 and of 800 x 600 shows it (the
// skin "Plain", the fonts and skins at the session's scale), posts its order through
// the real HTTP module to a local server, which answers "Return To Order Form" with
// that message. The order page then shows the message in its error text, which keeps
// to its box: the text's window stays inside the page with its last line ending in
// "...", and everything the text adds to the page lies inside that window. The pages
// are written as test-pictures/long-message/<size>.png.

#include "forms/FormHostWindow.h"
#include "forms/StaticControl.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/RawPixels.h"
#include "interface/MenuSessionHostWindow.h"
#include "objects/libraries/FontLibrary.h"
#include "windows/StaticText.h"
#include "windows/ThemeWindow.h"

#include "tests/forms/SampleFormSupport.h"
#include "tests/forms/web/WebFormsTestSupport.h"
#include "tests/support/PixelDifference.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace WebFormsTest;

constexpr char kSampleOrderPort[] = "Port Number=47120";
constexpr char kSampleOrderPath[] = "Submit To Path=/<%URLPurchaseAddition%>order";
constexpr uint32_t kMessageLength = 131072;
constexpr char kOrderString[] = "name=Robin+Player&email=robin%40example.org&card=4111+1111+1111+1111&game=1001";

class LongServerMessage : public TSampleForms<WebFormFixture>
{
protected:
    void SetUp() override
    {
        TSampleForms::SetUp();
        // The fixture's screen is replaced by one of the session's size.
        m_Input.DestroyScreen();
        CResourceLibrary<CFont>& fonts = GetFontLibrary();
        m_pMainFont = fonts.GetItem(fonts.FindOrDie("Molvix Main 1024"));
        ASSERT_NE(m_pMainFont, nullptr);
        m_Layout = zmtest::ReadFile(SampleFormPath("ZMPurchasingLayout"));
        const size_t port = m_Layout.find(kSampleOrderPort);
        const size_t path = m_Layout.find(kSampleOrderPath);
        ASSERT_NE(port, std::string::npos);
        ASSERT_NE(path, std::string::npos);
        m_Layout.replace(path, sizeof kSampleOrderPath - 1,
                         "Submit To Path=/order?mode=Return%20To%20Order%20Form&message=Your%20card%20was%20"
                         "declined%20by%20the%20bank.&length=" +
                             std::to_string(kMessageLength) + "&");
        m_Layout.replace(port, sizeof kSampleOrderPort - 1, "Port Number=" + std::to_string(CServer::Get().Port()));
        PutLooseForm("ZMPurchasingLayout", m_Layout);
        ZmAllowDebugOutput();
    }
    void TearDown() override
    {
        m_pScreen.reset();
        ScaleMenuSessionResources(1.0f);
        TSampleForms::TearDown();
    }

    // A host of the session's size and scale over a screen of its own, taking the
    // skin "Plain" from a theme window as a session's does.
    CFormHostWindow* NewSession(int32_t width, int32_t height)
    {
        m_Scale = float(width) * 0.0009765625f;
        m_Target.Create(width, height, 16);
        m_pScreen.reset();
        m_pScreen = std::make_unique<CScriptedInput>(&m_Target, m_pMainFont);
        ScaleMenuSessionResources(m_Scale);
        CJThemeWindow theme("Plain");
        auto* host = new CFormHostWindow(&theme, width, height, m_Scale);
        m_pScreen->Screen().AddChild(host, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        const std::pair<const char*, const char*> tokens[] = {
            {"<%ApplicationName%>", "Bubble Harbour"}, {"<%ApplicationPrice%>", "$19.95"},
            {"<%ApplicationVersionNumber%>", "2"},    {"<%URLRoot%>", "http://127.0.0.1/"},
            {"<%ApplicationID%>", "1001"}};
        for (const auto& [name, value] : tokens)
            host->AddToken(name, value);
        return host;
    }

    static std::string PageOf(const CFormHostWindow* host)
    {
        const CFormControl* page = host->GetCurrentPage();
        return page ? page->GetControlName().GetText() : "-";
    }

    // The screen drawn over the backdrop, and a copy of what it drew.
    void DrawInto(CFrame& copy)
    {
        m_Target.FillRect({0, 0, m_Target.GetWidth(), m_Target.GetHeight()}, CColor(24, 40, 72, 255));
        m_pScreen->Draw();
        copy.Create(m_Target.GetWidth(), m_Target.GetHeight(), 16);
        for (int32_t y = 0; y < m_Target.GetHeight(); ++y)
            std::memcpy(RawRow(copy, y), RawRow(m_Target, y), size_t(m_Target.GetWidth()) * 2);
    }

    CFont* m_pMainFont = nullptr;
    std::string m_Layout;
    float m_Scale = 1.0f;
    CFrame m_Target;
    std::unique_ptr<CScriptedInput> m_pScreen;
};

TEST_F(LongServerMessage, KeepsToItsBoxOnTheOrderPage)
{
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{800, 600}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        CFormHostWindow* host = NewSession(width, height);
        host->GetFormString() = kOrderString;
        ASSERT_TRUE(host->LoadForm("ZMPurchasingLayout", "SendingPage"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (PageOf(host) == "SendingPage" && std::chrono::steady_clock::now() < deadline) {
            m_pScreen->Tick(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(PageOf(host), "OrderPage");
        auto* error = host->FindControlOfClass<CFormStaticControl>("ErrorText");
        ASSERT_TRUE(error && error->GetWindow());
        EXPECT_EQ(error->GetCurrentText().GetLength(), kMessageLength) << "the whole message arrived";
        CJStaticText* window = error->GetWindow();
        const CJWindow* page = window->GetParent();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(window->IsCaptionCut());
        const CIntRect box = window->GetRect();
        EXPECT_TRUE(ZmContains({0, 0, page->GetWidth(), page->GetHeight()}, box))
            << "the text's window " << box.left << "," << box.top << "," << box.right << "," << box.bottom
            << " inside the page of " << page->GetWidth() << " x " << page->GetHeight();

        // What the text adds to the page, against the page with the text emptied.
        m_pScreen->Tick(33);
        const CIntRect screenBox = window->GetScreenRect();
        CFrame withMessage, withoutMessage;
        DrawInto(withMessage);
        EXPECT_FALSE(ZmWriteTestPicture("long-message/" + size, withMessage).empty());
        error->SetText(CStr());
        DrawInto(withoutMessage);
        const CIntRect drawn = ZmDifferingPixels(withMessage, withoutMessage);
        EXPECT_FALSE(drawn.IsEmpty()) << "the message is drawn";
        EXPECT_TRUE(ZmContains(screenBox, drawn))
            << "what the text draws " << drawn.left << "," << drawn.top << "," << drawn.right << "," << drawn.bottom
            << " inside its box " << screenBox.left << "," << screenBox.top << "," << screenBox.right << ","
            << screenBox.bottom;
        host->ClosePages();
    }
}

} // namespace
