/*
 * Checks how an image button control picks its size, its pictures and its action. Show builds a
 * scripted screen with a form host on it, loads a form with the button on page A and an empty page
 * B, and keeps pointers to the control and its window. The tests then switch pages, change
 * pictures or click. Comparing frame pointers tells the library's own picture from a scaled copy.
 */
#include "forms/ImageButtonControl.h"

#include "forms/FormHostWindow.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "objects/libraries/FrameLibrary.h"
#include "windows/ImageButton.h"

#include "tests/forms/InteractiveFormSupport.h"
#include "tests/forms/SampleFormSupport.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The sample pictures: the Plain skin's button faces are 64 x 32.
constexpr const char* kFace = "Skins/Plain/Button";
constexpr const char* kHover = "Skins/Plain/Button Hover";
constexpr const char* kPressed = "Skins/Plain/Button Pressed";

class ImageButtonControl : public SampleFormTest
{
protected:
    // May be called again within a test: the new input, host, control and window then take the
    // place of the earlier ones.
    void Show(const Props& props, float scale = 1.0f)
    {
        m_pInput = std::make_unique<CScriptedInput>(1024, 768);
        m_pHost = new CFormHostWindow(&m_pInput->Screen(), 1024, 768, scale);
        m_pInput->Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        // The defaults come first and the test's own properties after them, so a later "Control
        // Position" overrides the one given here.
        Props all = {{"Control Position", "100,60"}, {"Button Text", "Buy"}};
        all.insert(all.end(), props.begin(), props.end());
        // Page B has no controls; it is there to be switched to, which takes the button's window
        // away.
        PutLooseForm("Buttons", FormOf({PageOf("A", {Control("CFormImageButtonControl", "Buy", all)}), PageOf("B", {})}));
        ASSERT_TRUE(m_pHost->LoadForm("Buttons", "A"));
        m_pInput->Tick();
        m_pControl = m_pHost->FindControlOfClass<CFormImageButtonControl>("Buy");
        ASSERT_NE(m_pControl, nullptr);
        m_pWindow = static_cast<CJImageButton*>(m_pControl->GetWindow());
        ASSERT_NE(m_pWindow, nullptr);
    }
    void TearDown() override
    {
        // The screen and its windows go first, while the data root and the libraries behind their
        // pictures are still in place.
        m_pInput.reset();
        SampleFormTest::TearDown();
    }
    static CFrame* Library(const char* name)
    {
        return GetFrameLibrary().GetItem(GetFrameLibrary().FindOrDie(name));
    }
    std::string Size() const
    {
        return std::to_string(m_pWindow->GetWidth()) + "x" + std::to_string(m_pWindow->GetHeight());
    }

    std::unique_ptr<CScriptedInput> m_pInput;
    CFormHostWindow* m_pHost = nullptr;
    CFormImageButtonControl* m_pControl = nullptr;
    // Belongs to the page as Show first displayed it. After a page switch the window has to be
    // fetched again from m_pControl.
    CJImageButton* m_pWindow = nullptr;
};

TEST_F(ImageButtonControl, OnlyAHoverImageGivesTheSize)
{
    Show({{"Hover Image Name", kHover}});
    EXPECT_EQ(Size(), "64x32");
    // The same pointer as the library's means that the picture is shown without a copy.
    EXPECT_EQ(m_pWindow->GetImage(CJImageButton::kImageHover), Library(kHover));
    EXPECT_EQ(m_pWindow->GetImage(CJImageButton::kImageDefault), nullptr);
    EXPECT_EQ(m_pWindow->GetScreenRect().left, 100);
    EXPECT_EQ(m_pWindow->GetScreenRect().top, 60);
}

TEST_F(ImageButtonControl, PicturesOfTheSizeAreShownAsTheyAreAndOthersThroughCopies)
{
    Show({{"Default Image Name", kFace}, {"Press Image Name", kPressed}});
    EXPECT_EQ(m_pWindow->GetImage(CJImageButton::kImageDefault), Library(kFace));
    EXPECT_EQ(m_pWindow->GetImage(CJImageButton::kImagePressed), Library(kPressed));

    // The authored 100 x 40 at scale 0.5 gives 50 x 20, which differs from the 64 x 32 picture and
    // so calls for a copy.
    Show({{"Default Image Name", kFace}, {"Press Image Name", kPressed}, {"Scaled Width", "100"}, {"Scaled Height", "40"}},
         0.5f);
    EXPECT_EQ(Size(), "50x20");
    EXPECT_EQ(m_pControl->GetPictureWidth(), 50);
    CFrame* face = m_pWindow->GetImage(CJImageButton::kImageDefault);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face, Library(kFace));
    EXPECT_EQ(face->GetWidth(), 50);
    EXPECT_EQ(face->GetHeight(), 20);

    // The new picture is fitted to the size that the button already has, and its name replaces the
    // authored one in the property.
    m_pControl->SetDefaultImage(kHover);
    CFrame* hover = m_pWindow->GetImage(CJImageButton::kImageDefault);
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->GetWidth(), 50);
    EXPECT_STREQ(m_pControl->m_DefaultImageName.GetText(), kHover);

    // The page goes; the window paints its copies once more before it closes.
    m_pHost->SwitchPage("B");
    m_pInput->Draw();
    m_pInput->Tick();
    m_pInput->Draw();
    // The control outlives its window and answers null while its page is not shown.
    EXPECT_EQ(m_pControl->GetWindow(), nullptr);
}

TEST_F(ImageButtonControl, APageShownAgainShowsTheCopiesItShowedBefore)
{
    Show({{"Default Image Name", kFace}, {"Hover Image Name", kHover}, {"Scaled Width", "100"}, {"Scaled Height", "40"}});
    const CFrame* face = m_pWindow->GetImage(CJImageButton::kImageDefault);
    const CFrame* hover = m_pWindow->GetImage(CJImageButton::kImageHover);
    // Makes sure that a copy is in use at all; 100 x 40 differs from 64 x 32 even at scale 1.
    // Otherwise the count below would prove nothing.
    ASSERT_NE(face, Library(kFace));
    const uint64_t made = CScaledFrameCache::GetInstance().GetCopiesMade();
    m_pHost->SwitchPage("B");
    m_pInput->Tick();
    m_pHost->SwitchPage("A");
    m_pInput->Tick();
    // Showing the page again creates the window anew, so the pointer kept by Show is not used
    // here.
    auto* window = static_cast<CJImageButton*>(m_pControl->GetWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetImage(CJImageButton::kImageDefault), face);
    EXPECT_EQ(window->GetImage(CJImageButton::kImageHover), hover);
    // An unchanged count shows that the copies were found again and not made a second time.
    EXPECT_EQ(CScaledFrameCache::GetInstance().GetCopiesMade(), made);
}

TEST_F(ImageButtonControl, WithoutPicturesTheCaptionStaysWhereItWasAdded)
{
    // The position is expected unscaled, at -30 and 40, although the scale is 0.5.
    Show({{"Control Position", "-30,40"}}, 0.5f);
    EXPECT_EQ(m_pWindow->GetImage(CJImageButton::kImageDefault), nullptr);
    EXPECT_EQ(m_pWindow->GetScreenRect().left, -30);
    EXPECT_EQ(m_pWindow->GetScreenRect().top, 40);
    // A picture given later takes its own scaled size.
    m_pControl->SetDefaultImage(kFace);
    // No scaled size was authored, so the picture's own 64 x 32 is halved to 32 x 16.
    EXPECT_EQ(m_pControl->GetPictureWidth(), 32);
    EXPECT_EQ(Size(), "32x16");
}

TEST_F(ImageButtonControl, AClickRunsTheActionAndSetActionLastsAsLongAsTheWindow)
{
    Show({{"Default Image Name", kFace}, LogAction("Action", "authored")});
    // Lives on the stack, so the control may refer to it but must not delete it.
    CTestLogFormAction other;
    other.m_LogText = "other";
    // Asks for the window at each click because a page switch replaces it. Press and release are
    // separate steps, 5 pixels inside the corner.
    auto click = [this] {
        const CIntRect& r = m_pControl->GetWindow()->GetScreenRect();
        m_pInput->Run({{{MoveTo(r.left + 5, r.top + 5), Press(0)}}, {{Release(0)}}});
    };
    click();
    m_pControl->SetAction(&other);
    click();
    // Closing the window ends the override, so the third click runs the authored action again.
    m_pHost->SwitchPage("B");
    m_pHost->SwitchPage("A");
    m_pInput->Tick();
    click();
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"authored", "other", "authored"}));
}

} // namespace
