/*
 * Walks through the sample referral layout with scripted pointer input, from the front page to the
 * game list, a game's page and back. The fixture gives the libraries their sources, then builds a
 * frame, an input script and a form host under the script's screen. Each click goes through that
 * screen to a control's window, and the test then reads the controls and draws a picture. The
 * steps form one chain: each starts from the page, filter and scroll position the last one left.
 */
#include "forms/ButtonControl.h"
#include "forms/FormHostWindow.h"
#include "forms/GuiFormsLibrary.h"
#include "forms/ImageButtonControl.h"
#include "forms/StaticControl.h"
#include "interface/ApiState.h"
#include "interface/InterfaceLibraries.h"
#include "interface/RadioListWindow.h"
#include "interface/ReferralApplicationGrid.h"
#include "interface/ReferralApplicationListControl.h"
#include "interface/ReferralFilterListControl.h"
#include "windows/Button.h"
#include "windows/GridWindow.h"
#include "windows/ScrollBar.h"

#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/SinkRecorder.h"
#include "tests/windows/SkinFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The sample referral layout over the sample install's product archive, shown by a form
// host on a 1024 x 768 16-bit frame with DejaVu Sans as the windows' font. Each step
// writes test-pictures/referral/<name>.png.
class ReferralLayout : public CSampleSkinTest
{
protected:
    void SetUp() override
    {
        CSampleSkinTest::SetUp();
        GetGameInformationLibrary().SetSource(nullptr, "Resources", 0);
        GetApplicationListLibrary().SetSource(nullptr, "Resources", 0);
        GetManagerInformationLibrary().SetSource(nullptr, "Resources", 0);
        GetGuiFormsLibrary().SetSource(nullptr, "Resources", 0);
        Prepare(m_Font, "!default.ttf", 13.0f);
        g_DefaultWindowFont = &m_Font;
        m_Target.Create(1024, 768, 16);
        m_pInput = std::make_unique<CScriptedInput>(&m_Target, &m_Font);
        // The fixture never deletes the host; it hangs under the input's screen from the next line
        // on, so the pointer is of no use once the input is reset.
        m_pHost = new CFormHostWindow(&m_pInput->Screen(), 1024, 768, 1.0f);
        m_pInput->Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pHost->AddToken("<%ApplicationName%>", "Bubble Harbour");
    }
    // The input and its screen go first, while the session's objects and the libraries still
    // exist. The session is then ended and finished, and only after that are the libraries
    // emptied.
    void TearDown() override
    {
        m_pInput.reset();
        // The objects the screens made, as an ended session lets them go.
        CApiState::GetInstance().EndMenuSession();
        CApiState::GetInstance().FinishEndedSession();
        GetGuiFormsLibrary().Clear();
        GetGameInformationLibrary().Clear();
        GetApplicationListLibrary().Clear();
        GetManagerInformationLibrary().Clear();
        CSampleSkinTest::TearDown();
    }

    // The tick lets the windows take in the last input before they are drawn. Filling the whole
    // frame first keeps the previous picture from showing through. An empty result from the writer
    // counts as a failure.
    void Picture(const char* name)
    {
        m_pInput->Tick();
        m_Target.FillRect({0, 0, 1024, 768}, CColor(30, 41, 60, 255));
        m_pInput->Draw();
        EXPECT_FALSE(ZmWriteTestPicture(std::string("referral/") + name, m_Target).empty()) << name;
    }
    template <typename T>
    T* Find(const char* name)
    {
        return m_pHost->FindControlOfClass<T>(name);
    }
    // The assertion leaves only this helper: on a null window the test records the failure and
    // carries on without the click.
    void Click(const CJWindow* window)
    {
        ASSERT_NE(window, nullptr);
        m_pInput->ClickCentreOf(window->GetScreenRect());
    }
    // Gives an empty string while no page is shown, so a comparison fails instead of reading
    // through null.
    std::string CurrentPage() const
    {
        return m_pHost->GetCurrentPage() ? m_pHost->GetCurrentPage()->GetControlName().GetText() : "";
    }

    // The input is given the addresses of the font and the frame, so both are declared ahead of it
    // and destroyed after it.
    CFont m_Font;
    CFrame m_Target;
    std::unique_ptr<CScriptedInput> m_pInput;
    CFormHostWindow* m_pHost = nullptr;
};

TEST_F(ReferralLayout, TheFrontPageTheGameListAndTheGamePageAreDrawn)
{
    ASSERT_TRUE(m_pHost->LoadForm("ZMReferralLayout", "Front Page"));
    CApiState::GetInstance().SelectApplicationFilter(0);
    Picture("front-page");
    auto* top = Find<CFormButtonControl>("TopGame1Button");
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->m_ButtonText.GetText(), "1. &Garden Gems&");
    EXPECT_STREQ(Find<CFormImageButtonControl>("FeaturedApplicationImageButton")->m_DefaultImageName.GetText(), "1002L");

    Click(Find<CFormButtonControl>("AllGamesButton")->GetWindow());
    EXPECT_EQ(CurrentPage(), "Game List");
    auto* list = Find<CFormReferralApplicationListControl>("Application List");
    ASSERT_NE(list->GetWindow(), nullptr);
    // Every game the archive's list names, Starfish Solitaire's record included (the
    // game folder's loose copy stands in for it in a session).
    EXPECT_EQ(list->GetWindow()->GetRowCount(), 12u);
    Picture("game-list");

    // The menu takes no wheel message (the message table has none), so the list
    // scrolls by its bar: the down arrow moves it a line step, the thumb by the
    // pointer's travel.
    CGridWindow* grid = list->GetWindow();
    CJScrollBar* bar = grid->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVertical());
    EXPECT_EQ(bar->GetPosition(), 0.0f);
    EXPECT_EQ(grid->GetScrollY(), 0);
    const CIntRect barRect = bar->GetScreenRect();
    // The bar reports its parts relative to its own corner, while the pointer needs frame
    // coordinates. With the bar's left edge at 900, a part from 0 to 16 becomes 900 to 916.
    const auto onScreen = [&](const CIntRect& part) {
        return CIntRect{barRect.left + part.left, barRect.top + part.top, barRect.left + part.right,
                        barRect.top + part.bottom};
    };
    const float lineStep = bar->GetLineStep();
    ASSERT_GT(lineStep, 0.0f);
    m_pInput->ClickCentreOf(onScreen(bar->GetSecondButtonRect()));
    EXPECT_EQ(bar->GetPosition(), lineStep);
    // The bar's position is a float and the grid scrolls by whole pixels with the fraction cut
    // off: a step of 16.5 would scroll 16.
    EXPECT_EQ(grid->GetScrollY(), int32_t(lineStep));
    Picture("game-list-arrow");

    // Asked for after the arrow click, which has already moved the thumb; an earlier rectangle
    // could miss it.
    const CIntRect thumb = onScreen(bar->GetThumbRect());
    const int32_t x = (thumb.left + thumb.right) / 2;
    const int32_t y = (thumb.top + thumb.bottom) / 2;
    // Guards the division by this value in the check of the drag below.
    ASSERT_GT(bar->GetPixelsPerUnit(), 0.0f);
    // Press, two moves of 15 pixels and release, one after another, so the thumb is dragged 30
    // pixels down in all.
    m_pInput->Run({{{MoveTo(x, y), Press(0)}}, {{MoveTo(x, y + 15)}}, {{MoveTo(x, y + 30)}}, {{Release(0)}}});
    // The drag adds to the line step already made. At 0.5 pixels per unit, 30 pixels would add 60
    // units. The tolerance of one unit leaves room for rounding to whole pixels.
    EXPECT_NEAR(bar->GetPosition(), lineStep + 30.0f / bar->GetPixelsPerUnit(), 1.0f)
        << "pixels per unit " << bar->GetPixelsPerUnit() << ", maximum " << bar->GetMaximum();
    EXPECT_NEAR(float(grid->GetScrollY()), bar->GetPosition(), 1.0f);
    EXPECT_GT(grid->GetScrollY(), int32_t(lineStep));
    Picture("game-list-scrolled");

    auto* filters = Find<CFormReferralFilterListControl>("Filter List");
    // The captionless filter panel takes the skin without the title plate.
    EXPECT_EQ(filters->GetWindow()->GetTheme(), FindSkinTheme("Plain Panel"));
    // Choosing a filter refills the list on the same page: the control found earlier is still
    // used, and its rows go from 12 to 5.
    Click(filters->GetWindow()->GetEntry(1));
    EXPECT_EQ(list->GetWindow()->GetRowCount(), 5u);
    Picture("game-list-puzzle");

    // "More Info" of the first puzzle, Bubble Harbour.
    Click(list->GetRowWindow(1));
    EXPECT_EQ(CurrentPage(), "Game Info");
    EXPECT_STREQ(Find<CFormStaticControl>("Application Title")->GetCurrentText().GetText(), "Bubble Harbour");
    Picture("game-info");

    Click(Find<CFormButtonControl>("GameInfoDownloadButton")->GetWindow());
    // A count of one also shows that none of the earlier clicks launched anything.
    ASSERT_EQ(ZmLaunches().size(), 1u);
    EXPECT_EQ(ZmLaunches()[0].back(), "https://games.example.com/redirect?dest_url=download/1001");

    // Back leads to the list the game was opened from, not to the front page.
    Click(Find<CFormButtonControl>("BackButton")->GetWindow());
    EXPECT_EQ(CurrentPage(), "Game List");
    Picture("game-list-again");
}

} // namespace
