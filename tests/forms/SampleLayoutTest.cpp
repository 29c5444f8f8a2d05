// The sample forms: each file is in the writer's exact form, and the pages of the
// purchase layout, drawn through a form host with the sample skins from the product
// archive the build made, are written as PNG pictures
// (test-pictures/forms/<skin>/<page>.png) for people to look at. The referral layout's
// pages are drawn by the referral tests (tests/interface/ReferralLayoutTest.cpp).

#include "forms/Form.h"
#include "forms/FormHostWindow.h"
#include "forms/FrameControl.h"
#include "forms/GuiFormsLibrary.h"
#include "forms/PictureControl.h"
#include "forms/PictureSequenceControl.h"
#include "forms/StaticControl.h"
#include "graphics/frames/Frame.h"
#include "objects/libraries/SequenceLibrary.h"
#include "windows/StaticText.h"

#include "tests/support/PngWriter.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/TempFolder.h"
#include "tests/windows/SkinFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The sample's form files, below sample/.
const char* const kSampleFormFiles[] = {
    "archives/Molvix/Resources/ZMPurchasingLayout.guiform.txt",
    "archives/Molvix/Resources/PurchaseHeader.guiform.txt",
    "archives/Molvix/Resources/ZMReferralLayout.guiform.txt",
};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SamplePath(const std::string& name) { return std::string(ZM_SOURCE_DIR) + "/sample/" + name; }

TEST(SampleForms, EachFileIsWhatTheWriterWritesForIt)
{
    CTestTempFolder folder;
    CFileSystem::SetDataRoot(folder.Path().c_str());
    for (const char* name : kSampleFormFiles) {
        SCOPED_TRACE(name);
        const std::string text = ReadBytes(SamplePath(name));
        ASSERT_FALSE(text.empty());
        size_t lineFeeds = 0, lineEnds = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                ++lineFeeds;
                lineEnds += i > 0 && text[i - 1] == '\r';
            }
        EXPECT_EQ(lineEnds, lineFeeds) << "CR LF line ends";
        folder.WriteFile("Read.guiform.txt", text);
        CForm form;
        ASSERT_TRUE(form.LoadFromFile("Read.guiform.txt", 0));
        ASSERT_TRUE(form.SaveToFile("Written.guiform.txt", 0));
        EXPECT_EQ(ReadBytes(folder.File("Written.guiform.txt")), text);
    }
    CFileSystem::Reset();
}

// The product archive of the sample install with the skins, pictures, fonts and
// forms, its libraries opened as a menu session opens them. The tokens are those of a
// purchase of "Bubble Harbour".
class SampleLayout : public CSampleSkinTest
{
protected:
    void SetUp() override
    {
        CSampleSkinTest::SetUp();
        CFileSystem::SetLibraryPath(m_Dir.File("libZelmorantMolvix.so").c_str());
        GetSequenceLibrary().SetSource("Sequences", "Resources", 0);
        GetGuiFormsLibrary().SetSource(nullptr, "Resources", 0);
        m_Target.Create(1024, 768, 16);
        g_DefaultWindowFont = &m_Font;
        m_Font.SetFontFamily(FamilyOf("!default.ttf"));
        m_Font.SetPointSize(15.0f);
    }
    void TearDown() override
    {
        delete m_pInput;
        m_pInput = nullptr;
        GetGuiFormsLibrary().Clear();
        GetSequenceLibrary().Clear();
        CSampleSkinTest::TearDown();
    }

    // A host of the skin's theme filling a screen over the target.
    CFormHostWindow* NewHost(const char* skin, float scale = 1.0f)
    {
        delete m_pInput;
        m_pInput = new CScriptedInput(&m_Target, &m_Font);
        auto* host = new CFormHostWindow(&m_pInput->Screen(), 1024, 768, scale);
        host->SetTheme(FindSkinTheme(skin));
        m_pInput->Screen().AddChild(host, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        const std::pair<const char*, const char*> tokens[] = {
            {"<%ProductName%>", "Zelmorant Molvix"}, {"<%LibVersionNumber%>", "3"},
            {"<%ApplicationName%>", "Bubble Harbour"}, {"<%ApplicationPrice%>", "$19.95"},
            {"<%ApplicationVersionNumber%>", "2"},    {"<%ApplicationID%>", "1001"},
            {"<%URLRoot%>", "https://games.example.com/"}, {"<%URLPurchaseAddition%>", "purchase/"}};
        for (const auto& [name, value] : tokens)
            host->AddToken(name, value);
        return host;
    }
    // One tick, the dusk backdrop, the screen drawn, the picture written.
    void Picture(const std::string& name)
    {
        m_pInput->Tick();
        m_Target.FillRect({0, 0, 1024, 768}, CColor(24, 40, 72, 255));
        m_pInput->Draw();
        EXPECT_FALSE(ZmWriteTestPicture("forms/" + name, m_Target).empty()) << name;
    }

    CFont m_Font;
    CFrame m_Target;
    CScriptedInput* m_pInput = nullptr;
};

TEST_F(SampleLayout, ThePagesAreDrawnThroughTheFormHostInBothSkins)
{
    for (const char* skin : {"Plain", "Classic"}) {
        SCOPED_TRACE(skin);
        CFormHostWindow* host = NewHost(skin);
        ASSERT_TRUE(host->LoadForm("ZMPurchasingLayout", "OrderPage"));
        for (const char* page : {"OrderPage", "ValidationError", "PostFailed", "ThankYou"}) {
            host->SwitchPage(page);
            Picture(std::string(skin) + "/" + page);
        }
        host->ClosePages();
    }
}

TEST_F(SampleLayout, TheOrderPageShowsTokensPicturesNoAnimationAndAPanelOfItsOwnSkin)
{
    CFormHostWindow* host = NewHost("Plain");
    ASSERT_TRUE(host->LoadForm("ZMPurchasingLayout", "OrderPage"));
    auto* title = host->FindControlOfClass<CFormStaticControl>("Title");
    ASSERT_TRUE(title && title->GetWindow());
    // The title is one line, centred; the line below it is a text of its own.
    EXPECT_STREQ(title->GetCurrentText().GetText(), "Buy Bubble Harbour today");
    EXPECT_EQ(std::string(title->GetWindow()->GetCaption()).find('\n'), std::string::npos);
    auto* subtitle = host->FindControlOfClass<CFormStaticControl>("Subtitle");
    ASSERT_TRUE(subtitle && subtitle->GetWindow());
    EXPECT_STREQ(subtitle->GetCurrentText().GetText(), "and keep every level you unlocked");

    auto* cover = host->FindControlOfClass<CFormPictureControl>("Cover");
    ASSERT_TRUE(cover && cover->GetScaledCopy());
    EXPECT_EQ(cover->GetWindow()->GetWidth(), 180);
    EXPECT_EQ(cover->GetWindow()->GetHeight(), 135);
    // A spinner turns only while an order is on its way, on the sending page.
    auto* spinner = host->FindControlOfClass<CFormPictureSequenceControl>("SendingSpinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->GetWindow(), nullptr);
    EXPECT_EQ(host->FindControlOfClass<CFormPictureSequenceControl>("Spinner"), nullptr);
    // The header's logo comes from the embedded form, at its own size.
    CForm* header = GetGuiFormsLibrary().GetItem(GetGuiFormsLibrary().FindOrDie("PurchaseHeader"));
    auto* logo = static_cast<CFormPictureControl*>(header->FindControl(CStr("Logo")));
    ASSERT_TRUE(logo && logo->GetWindow());
    EXPECT_EQ(logo->GetScaledCopy(), nullptr);
    EXPECT_EQ(logo->GetWindow()->GetWidth(), 64);
    // The captionless header bar takes the skin without the title plate.
    auto* bar = static_cast<CFormFrameControl*>(header->FindControl(CStr("HeaderBar")));
    ASSERT_TRUE(bar && bar->GetWindow());
    EXPECT_EQ(bar->GetWindow()->GetTheme(), FindSkinTheme("Plain Panel"));

    // The panel with "Theme To Use" and everything in it take that skin; its sibling
    // keeps the host's, and a text with a skin of its own takes that one.
    auto* details = host->FindControlOfClass<CFormFrameControl>("DetailsPanel");
    auto* order = host->FindControlOfClass<CFormFrameControl>("OrderPanel");
    auto* detailsText = host->FindControlOfClass<CFormStaticControl>("DetailsText");
    auto* nameLabel = host->FindControlOfClass<CFormStaticControl>("NameLabel");
    ASSERT_TRUE(details && order && detailsText && nameLabel);
    EXPECT_EQ(order->GetWindow()->GetTheme(), FindSkinTheme("Plain Form"));
    EXPECT_EQ(nameLabel->GetWindow()->GetTheme(), FindSkinTheme("Plain Form"));
    EXPECT_EQ(details->GetWindow()->GetTheme(), FindSkinTheme("Plain"));
    EXPECT_EQ(detailsText->GetWindow()->GetTheme(), FindSkinTheme("Plain"));
    EXPECT_EQ(cover->GetWindow()->GetTheme(), FindSkinTheme("Plain"));
    EXPECT_EQ(title->GetWindow()->GetTheme(), FindSkinTheme("Plain Title"));
}

TEST_F(SampleLayout, AnUnknownThemeToUseTakesTheFirstSkinAndSaysSo)
{
    std::ofstream(Root() + "/Themed.guiform.txt", std::ios::binary)
        << "CForm\r\n{\r\nFields=Array\r\n{\r\nField=CFormFrameControl\r\n{\r\nControl Name=P\r\n"
           "Theme To Use=Marble\r\n}\r\n}\r\n}\r\n";
    CFormHostWindow* host = NewHost("Plain");
    ZmExpectDebugOutput("ZelmorantMolvix: no skin theme is named \"Marble\"; the first, \"Classic\", is used.\n");
    ASSERT_TRUE(host->LoadForm("Themed", "P"));
    EXPECT_EQ(host->FindControlOfClass<CFormFrameControl>("P")->GetWindow()->GetTheme(), Classic());
}

TEST_F(SampleLayout, TheOrderPageAtThreeQuartersScale)
{
    CFormHostWindow* host = NewHost("Plain", 0.75f);
    ASSERT_TRUE(host->LoadForm("ZMPurchasingLayout", "OrderPage"));
    auto* cover = host->FindControlOfClass<CFormPictureControl>("Cover");
    ASSERT_TRUE(cover && cover->GetWindow());
    EXPECT_EQ(cover->GetWindow()->GetWidth(), 135);
    EXPECT_EQ(cover->GetWindow()->GetHeight(), 101);
    Picture("Plain/OrderPage-0.75");
}

} // namespace
