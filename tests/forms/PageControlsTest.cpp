/*
 * Loads small forms written as text into a form host on a scripted 1024 x 768 screen and checks
 * the windows made by static texts, page frames and embedded forms. A test stores its forms, loads
 * one by name, looks its controls up in the host and compares captions and rectangles with
 * worked-out values. Controls outlive their windows: switching or closing pages takes the windows
 * away, so a window has to be asked for again after a switch.
 */
#include "forms/EmbeddedFormControl.h"
#include "forms/FormHostWindow.h"
#include "forms/FrameControl.h"
#include "forms/StaticControl.h"
#include "windows/StaticText.h"

#include "tests/forms/FormTestSupport.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PageControls : public FormDataFixture
{
protected:
    void SetUp() override
    {
        FormDataFixture::SetUp();
        m_pHost = new CFormHostWindow(&m_Input.Screen(), 1024, 768, m_Scale);
        m_Input.Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    }
    void TearDown() override
    {
        // The windows, the host among them, go before the base fixture undoes its own setup, in
        // the reverse order of SetUp.
        m_Input.DestroyScreen();
        FormDataFixture::TearDown();
    }

    CScriptedInput m_Input{1024, 768};
    // At 1.0 the numbers in a form's text are pixels on the screen, so the tests can compare them
    // directly.
    float m_Scale = 1.0f;
    CFormHostWindow* m_pHost = nullptr;
};

TEST_F(PageControls, AShortTextKeepsItsWidthAndALongOneWrapsAtTheWrapWidth)
{
    // The number given to a static field is its wrap width, an upper limit and not a fixed size.
    // The form's text holds a backslash and an n as two characters; the control turns them into a
    // real line break, as the first caption check shows.
    PutLooseForm("Texts", FormOf({PageWith("P", {StaticField("Short", "One\\nTwo", 200),
                                                 StaticField("Long", "one two three four five six seven", 60),
                                                 StaticField("Moved", "x", 100,
                                                             "Position Method=Position Top Right\r\n"
                                                             "Control Position=300,20\r\n")})}));
    ASSERT_TRUE(m_pHost->LoadForm("Texts", ""));
    auto* shortText = m_pHost->FindControlOfClass<CFormStaticControl>("Short");
    auto* longText = m_pHost->FindControlOfClass<CFormStaticControl>("Long");
    auto* moved = m_pHost->FindControlOfClass<CFormStaticControl>("Moved");
    ASSERT_TRUE(shortText && longText && moved);
    CJStaticText* shortWindow = shortText->GetWindow();
    CJStaticText* longWindow = longText->GetWindow();
    ASSERT_TRUE(shortWindow && longWindow);
    EXPECT_STREQ(shortWindow->GetCaption(), "One\nTwo");
    EXPECT_LT(shortWindow->GetWidth(), 200);
    EXPECT_EQ(shortWindow->GetHeight() >= 2 * m_Input.Font().GetLineHeight(), true);
    EXPECT_EQ(longWindow->GetWidth(), 60);
    const std::string wrapped = longWindow->GetCaption();
    // The line breaks added by wrapping are stored in the caption itself, so the reference window
    // below needs no wrap width to lay out the same lines.
    EXPECT_NE(wrapped.find('\n'), std::string::npos);
    // At least the height of the text laid out at the wrap width, and all of its lines
    // as the window draws them inside its bevel.
    EXPECT_GE(longWindow->GetHeight(), m_Input.Font().GetLayoutHeightSz("one two three four five six seven", 60, 2, 0,
                                                                       0, 0, 0, 0, 0));
    auto* lines = new CJStaticText(m_pHost, wrapped.c_str());
    lines->SetBevelUnits(2);
    lines->SetCaption(wrapped.c_str());
    EXPECT_GE(longWindow->GetHeight(), lines->GetHeight());
    delete lines;
    // With the top right method the position names that corner, so x = 300 is the right edge
    // whatever the width of the text.
    EXPECT_EQ(moved->GetWindow()->GetRect().right, 300);
    EXPECT_EQ(moved->GetWindow()->GetRect().top, 20);
}

// A text keeps to its page of 600 x 400: lines that would reach past its bottom are
// left out (a centred text keeps as far up as down), the last one shown ending in
// "..."; a text that fits is laid out as it always was.
TEST_F(PageControls, ATextKeepsToItsPageLeavingOutTheLinesBeyondIt)
{
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "word ";
    // Starting at 340 leaves 60 pixels to the page bottom at 400. Centred on y = 40, a text can
    // reach 40 up to the page top, so it may reach only 40 down, to 80, although the page goes on.
    const struct
    {
        const char* m_Name;
        const char* m_Placement;
        int32_t m_Top;
        int32_t m_Bottom;
    } cases[] = {
        {"NearTheBottom", "Control Position=10,340\r\n", 340, 400},
        {"Centred", "Position Method=Position Center\r\nControl Position=300,40\r\n", 0, 80},
    };
    std::vector<std::string> fields;
    for (const auto& c : cases)
        fields.push_back(StaticField(c.m_Name, words, 300, c.m_Placement));
    fields.push_back(StaticField("Fits", "One\\nTwo\\nThree", 300, "Control Position=10,10\r\n"));
    PutLooseForm("Texts", FormOf({PageWith("P", fields)}));
    ASSERT_TRUE(m_pHost->LoadForm("Texts", ""));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CJStaticText* window = m_pHost->FindControlOfClass<CFormStaticControl>(c.m_Name)->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsCaptionCut());
        EXPECT_GE(window->GetRect().top, c.m_Top);
        EXPECT_LE(window->GetRect().bottom, c.m_Bottom);
        EXPECT_GT(window->GetHeight(), 2 * m_Input.Font().GetLineHeight()) << "the lines that fit are shown";
        const std::string shown = window->GetShownCaption().GetText();
        // Without this check a shorter text would make size() - 3 wrap around and substr throw.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        EXPECT_EQ(window->GetWidth(), 300) << "at its wrap width";
    }
    CJStaticText* fits = m_pHost->FindControlOfClass<CFormStaticControl>("Fits")->GetWindow();
    // The reference has the same text and bevel but no page to keep to, so equal heights show that
    // the limit leaves a fitting text alone.
    auto* alone = new CJStaticText(m_pHost, "One\nTwo\nThree");
    alone->SetBevelUnits(2);
    alone->SetCaption("One\nTwo\nThree");
    EXPECT_FALSE(fits->IsCaptionCut());
    EXPECT_EQ(fits->GetHeight(), alone->GetHeight());
    delete alone;
}

TEST_F(PageControls, ASetTextSurvivesThePageAndRestoreBringsBackTheTextAfterTokens)
{
    PutLooseForm("Texts", FormOf({PageWith("A", {StaticField("Title", "Hello <%Name%>", 400)}), PageWith("B", {})}));
    m_pHost->AddToken("<%Name%>", "Player");
    ASSERT_TRUE(m_pHost->LoadForm("Texts", "A"));
    auto* title = m_pHost->FindControlOfClass<CFormStaticControl>("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->GetWindow()->GetCaption(), "Hello Player");
    m_pHost->SwitchPage("B");
    EXPECT_EQ(title->GetWindow(), nullptr);
    // Set while the page is not shown: kept in the control.
    m_pHost->SetStaticControlText("TITLE", "Changed");
    m_pHost->SetStaticControlText("B", "ignored: not a static text");
    m_pHost->SwitchPage("A");
    EXPECT_STREQ(title->GetWindow()->GetCaption(), "Changed");
    // The page is showing, so the live window has to change too. The default is the text with the
    // token replaced, not the raw "<%Name%>".
    title->RestoreDefaultText();
    EXPECT_STREQ(title->GetWindow()->GetCaption(), "Hello Player");
}

TEST_F(PageControls, AFullScreenFrameCoversTheContainerAndOthersAreScaledAndPlaced)
{
    m_pHost->ClosePages();
    // Full is given a position, a method and a caption to show that Full Screen=1 overrules all
    // three.
    PutLooseForm("Frames", FormOf({PageWith("Full", {}, "Text=Caption\r\nFull Screen=1\r\nControl Position=50,60\r\n"
                                                        "Position Method=Position Center\r\n"),
                                   PageWith("Box", {}, "Text=Caption\r\nControl Position=512,384\r\n"
                                                       "Position Method=Position Center\r\n")}));
    ASSERT_TRUE(m_pHost->LoadForm("Frames", "Full"));
    auto* full = m_pHost->FindControlOfClass<CFormFrameControl>("Full");
    ASSERT_NE(full->GetWindow(), nullptr);
    EXPECT_EQ(full->GetWindow()->GetRect(), (CIntRect{0, 0, 1024, 768}));
    EXPECT_STREQ(full->GetWindow()->GetCaption(), "");
    m_pHost->SwitchPage("Box");
    auto* box = m_pHost->FindControlOfClass<CFormFrameControl>("Box");
    // The page is 600 x 400 and centred on (512, 384): 512 - 300 = 212 and 384 - 200 = 184, then
    // 212 + 600 = 812 and 184 + 400 = 584.
    EXPECT_EQ(box->GetWindow()->GetRect(), (CIntRect{212, 184, 812, 584}));
    EXPECT_STREQ(box->GetWindow()->GetCaption(), "Caption");
    // Pages are framed windows that never move, inside a dialog window.
    EXPECT_FALSE(box->GetWindow()->IsMovable());
    EXPECT_GT(box->GetWindow()->GetClientTop(), 0);
    EXPECT_TRUE(m_pHost->IsDialogWindow());
}

TEST_F(PageControls, AnEmbeddedFormShowsAllItsPagesInsideTheContainer)
{
    PutLibraryForm("Header", FormOf({PageWith("H1", {StaticField("Logo", "L", 100)}), PageWith("H2", {})}));
    PutLooseForm("Main", FormOf({PageWith("P", {"Child Control=CFormEmbeddedForm\r\n{\r\nControl Name=Embed\r\n"
                                                "Embedded Form File Name=Header\r\n}\r\n",
                                                "Child Control=CFormEmbeddedForm\r\n{\r\nControl Name=None\r\n}\r\n"})}));
    ASSERT_TRUE(m_pHost->LoadForm("Main", ""));
    auto* page = m_pHost->FindControlOfClass<CFormFrameControl>("P");
    auto* embed = m_pHost->FindControlOfClass<CFormEmbeddedForm>("Embed");
    ASSERT_TRUE(page && embed && embed->GetEmbeddedForm());
    CForm* header = embed->GetEmbeddedForm();
    auto* h1 = static_cast<CFormFrameControl*>(header->GetPage(0));
    auto* h2 = static_cast<CFormFrameControl*>(header->GetPage(1));
    ASSERT_TRUE(h1->GetWindow() && h2->GetWindow());
    // Both embedded pages are open at once, directly under the window of the page that embeds
    // them, with no window in between.
    EXPECT_EQ(h1->GetWindow()->GetParent(), page->GetWindow());
    EXPECT_EQ(h2->GetWindow()->GetParent(), page->GetWindow());
    // Tokens and names of the host's form do not reach into the embedded one.
    EXPECT_EQ(m_pHost->FindControl("Logo"), nullptr);
    m_pHost->ClosePages();
    // h1 can still be read although the embedding control has let its form go, because the form
    // came from the library, which keeps it.
    EXPECT_EQ(h1->GetWindow(), nullptr);
    EXPECT_EQ(embed->GetEmbeddedForm(), nullptr);
}

TEST_F(PageControls, AFormThatEmbedsItselfStopsAtTheDepthLimit)
{
    const std::string embedSelf = "Child Control=CFormEmbeddedForm\r\n{\r\nEmbedded Form File Name=Loop\r\n}\r\n";
    // Loop embeds Other, which embeds Loop twice.
    PutLibraryForm("Loop", FormOf({PageWith("L", {"Child Control=CFormEmbeddedForm\r\n{\r\n"
                                                  "Embedded Form File Name=Other\r\n}\r\n"})}));
    // Each Loop brings in two more through Other, so without a depth limit the load would never
    // end.
    PutLibraryForm("Other", FormOf({PageWith("O", {embedSelf, embedSelf})}));
    ZmAllowDebugOutput();
    ASSERT_TRUE(m_pHost->LoadForm("Loop", ""));
    // One message is expected for the whole load, not one for each branch that reaches the limit.
    EXPECT_EQ(ZmDebugOutput().size(), 1u);
    m_Input.Tick();
    m_Input.Draw();
    m_pHost->ClosePages();
    // Closed windows leave the tree on a later tick, so the host may still have children before
    // this one.
    m_Input.Tick();
    EXPECT_FALSE(m_pHost->HasChildren());
}

} // namespace
