/*
 * Checks how picture and animation controls choose what their windows draw: the library's own
 * frame when the size matches, otherwise a scaled copy, with "!None" standing in for a picture
 * that cannot be had. The fixture writes its images to disk, points the libraries at them and
 * opens a form host; tests then load forms from text and compare pointers, sizes and pixels.
 * Pointer equality tells a shared frame from a copy. A window can stay in the tree after its
 * control has let it go, so the order of Tick and Draw calls matters.
 */
#include "blit/BlitTypeRegistry.h"
#include "blit/NormalBlitType.h"
#include "forms/FormHostWindow.h"
#include "forms/PictureControl.h"
#include "forms/PictureSequenceControl.h"
#include "forms/StaticControl.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "graphics/sequences/Sequence.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "platform/MessageBox.h"
#include "windows/SequenceWindow.h"

#include "tests/forms/FormTestSupport.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A window that runs its control's action once, from its first tick.
class CActionOnTickWindow : public CJWindow
{
public:
    CActionOnTickWindow(CJWindow* parent, CFormAction* action) : CJWindow(parent, ""), m_pAction(action) {}
    // The pointer is cleared before the action runs, so a tick arriving during the action would
    // not start it again; every later tick passes null to RunFormAction. The action runs ahead of
    // the base Tick, while the screen's windows are still being ticked.
    void Tick(float seconds) override
    {
        CFormAction* action = m_pAction;
        m_pAction = nullptr;
        RunFormAction(action);
        CJWindow::Tick(seconds);
    }

private:
    CFormAction* m_pAction;
};

// A control whose window runs "Action" from its first tick.
class CTestTickControl : public CFormControl
{
    ZM_DECLARE_CLASS(CTestTickControl);

public:
    CTestTickControl() { InitDeclaredProperties(); }
    ~CTestTickControl() override { ReleaseDeclaredProperties(); }

    // themeParent only goes to the window's constructor; the window joins the tree under
    // container. The action pointer is read here, so the property has to be set before the page is
    // shown.
    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override
    {
        m_pWindow = new CActionOnTickWindow(themeParent, m_pAction.Get());
        container->AddChild(m_pWindow, kPlaceTopLeftSpaced, nullptr, 0, 0, kPlacePixels);
        return m_pWindow;
    }
    void DestroyControlWindow() override { DestroyControlWindowDefault(m_pWindow); }

    CFormActionPtr m_pAction;
    CJWindow* m_pWindow = nullptr;
};

void CTestTickControl::DeclareProperties(CPropertyDeclarer<CTestTickControl>& d)
{
    d.Object("Action", &CTestTickControl::m_pAction, nullptr, "Run from the window's first tick");
}
CClassDescriptor* CTestTickControl::GetStaticDescriptor()
{
    return DescribeFormClass<CTestTickControl, CFormControl>("CTestTickControl");
}
// Registers the class during static initialization, before a test runs, so that "Child
// Control=CTestTickControl" in a form can be resolved by name.
CClassRegistrar g_TestTickControlRegistrar(CTestTickControl::GetStaticDescriptor());

// extra lands directly before the closing brace, so each line in it must bring its own line end.
std::string Picture(const std::string& name, const std::string& image, const std::string& extra = "")
{
    return "Child Control=CFormPictureControl\r\n{\r\nControl Name=" + name + "\r\nImage File Name=" + image + "\r\n" +
           extra + "}\r\n";
}

std::string Animation(const std::string& name, const std::string& sequence)
{
    return "Child Control=CFormPictureSequenceControl\r\n{\r\nControl Name=" + name +
           "\r\nControl Position=200,100\r\nPosition Method=Position Center\r\nSequence File Name=" + sequence +
           "\r\n}\r\n";
}

// A full screen page puts its children at the same coordinates on the screen as in the form, which
// the pixel comparison relies on.
std::string FullPage(const std::string& name, const std::vector<std::string>& children)
{
    return PageWith(name, children, "Full Screen=1\r\n");
}

// Whether the window is in the tree below the root; only addresses are compared.
bool HasDescendant(const CJWindow* root, const CJWindow* window)
{
    // Searches depth first and does not count the root itself. The window may already be deleted,
    // since it is never dereferenced.
    for (const CJWindow* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        if (child == window || HasDescendant(child, window))
            return true;
    return false;
}

// Pictures "!None" (4 x 4), "Logo" (40 x 20) and "Broken" (a master that does not
// read), and the 3-frame animation "Spin" of 16 x 12 frames, in the libraries of a
// 16-bit display; a form host at scale 1.0.
class PictureControls : public FormDataFixture
{
protected:
    void SetUp() override
    {
        FormDataFixture::SetUp();
        AddPicture("!None", 4, 4);
        AddPicture("Logo", 40, 20);
        Put("Cache/Resources/Broken.Frame", "not a frame master");
        CSequence spin;
        spin.ResetToDefaults();
        spin.m_FramesPerSecond = 10.0f;
        spin.m_BlitTypeIndex = CBlitTypeRegistry::GetInstance().Find("Normal");
        for (int32_t i = 0; i < 3; ++i) {
            auto* frame = new CFrame();
            MakeFrame32(*frame, 16, 12, [i](int32_t x, int32_t y) {
                return CBgra{uint8_t(40 * i), uint8_t(10 * x), uint8_t(10 * y), 255};
            });
            spin.AddFrame(frame, false, false);
        }
        ASSERT_TRUE(spin.SaveMaster("Resources", "Spin", 65, true, false));
        // The files must be on disk before the sources are set; a test that removes one sets the
        // source again.
        GetFrameLibrary().SetSource("Frames", "Resources", 0);
        GetSequenceLibrary().SetSource("Sequences", "Resources", 0);
        m_pHost = NewHost(1.0f);
    }
    void TearDown() override
    {
        // Windows may point straight at library frames, so they go before the libraries are
        // cleared.
        m_Input.DestroyScreen();
        GetSequenceLibrary().Clear();
        GetFrameLibrary().Clear();
        FormDataFixture::TearDown();
    }

    void AddPicture(const char* name, int32_t width, int32_t height)
    {
        CFrame picture;
        MakeFrame32(picture, width, height,
                    [](int32_t x, int32_t y) { return CBgra{uint8_t(x * 6), uint8_t(y * 12), 90, 255}; });
        ASSERT_TRUE(picture.SaveMasterFile("Resources", name, 65, true, 0));
    }
    CFormHostWindow* NewHost(float scale)
    {
        auto* host = new CFormHostWindow(&m_Input.Screen(), 1024, 768, scale);
        m_Input.Screen().AddChild(host, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        return host;
    }
    static CFrame* LibraryFrame(const char* name)
    {
        const int32_t index = GetFrameLibrary().FindItem(CStr(name));
        return index < 0 ? nullptr : GetFrameLibrary().GetItem(index);
    }

    // Declared before m_Input: members are built in order and destroyed in reverse, so the depth
    // is set before the screen exists and lasts until it is gone.
    CDisplayDepthScope m_Depth{16};
    CScriptedInput m_Input{1024, 768};
    CFormHostWindow* m_pHost = nullptr;
};

TEST_F(PictureControls, APictureShowsTheLibraryFrameAtItsSizeAndACopyAtAnyOther)
{
    // Sizes are multiplied by the host's scale and cut to whole pixels: 81 * 0.75 = 60.75 gives
    // 60, and 26 * 0.75 = 19.5 gives 19. A dimension not given comes from the picture, so the Logo
    // height of 20 becomes 15. A copy is made only when the result differs from the frame's own
    // size. Of the oversized cases, 4294967295 is the largest unsigned 32-bit value, and 50000 x
    // 50000 is 2,500,000,000 pixels, beyond a signed 32-bit count.
    const struct
    {
        float m_Scale;
        const char* m_Image;
        const char* m_Sizes;
        int32_t m_Width, m_Height;
        const char* m_Shown; // the library frame shown, or null for a scaled copy
    } cases[] = {
        {1.0f, "Logo", "", 40, 20, "Logo"},
        {0.75f, "Logo", "", 30, 15, nullptr},
        {1.0f, "Logo", "Scaled Width=80\r\nScaled Height=10\r\n", 80, 10, nullptr},
        {0.75f, "Logo", "Scaled Width=81\r\n", 60, 15, nullptr},
        {0.75f, "Logo", "Scaled Width=53\r\nScaled Height=26\r\n", 39, 19, nullptr},
        {1.0f, "Missing", "", 4, 4, "!None"},
        {1.0f, "", "", 4, 4, "!None"},
        {1.0f, "Broken", "", 4, 4, "!None"},
        // Sizes no picture is made at show the frame as it is.
        {1.0f, "Logo", "Scaled Width=4294967295\r\n", 40, 20, "Logo"},
        {1.0f, "Logo", "Scaled Width=50000\r\nScaled Height=50000\r\n", 40, 20, "Logo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.m_Image) + " " + c.m_Sizes + " at " + std::to_string(c.m_Scale));
        PutLooseForm("Pictures", FormOf({FullPage("P", {Picture("Pic", c.m_Image, "Control Position=100,60\r\n" +
                                                                              std::string(c.m_Sizes))})}));
        CFormHostWindow* host = NewHost(c.m_Scale);
        ASSERT_TRUE(host->LoadForm("Pictures", "P"));
        auto* picture = host->FindControlOfClass<CFormPictureControl>("Pic");
        ASSERT_TRUE(picture && picture->GetWindow());
        CFormPictureWindow* window = picture->GetWindow();
        EXPECT_EQ(window->GetWidth(), c.m_Width);
        EXPECT_EQ(window->GetHeight(), c.m_Height);
        EXPECT_STREQ(window->GetCaption(), "");
        // ScaleIntByFactor changes its argument in place; at 0.75 the position (100, 60) becomes
        // (75, 45).
        int32_t x = 100, y = 60;
        ScaleIntByFactor(c.m_Scale, x);
        ScaleIntByFactor(c.m_Scale, y);
        EXPECT_EQ(window->GetRect().left, x);
        EXPECT_EQ(window->GetRect().top, y);
        if (c.m_Shown) {
            EXPECT_EQ(window->GetPicture(), LibraryFrame(c.m_Shown));
            EXPECT_EQ(picture->GetScaledCopy(), nullptr);
        } else {
            ASSERT_NE(picture->GetScaledCopy(), nullptr);
            EXPECT_EQ(window->GetPicture(), picture->GetScaledCopy());
            EXPECT_EQ(picture->GetScaledCopy()->GetWidth(), c.m_Width);
            EXPECT_EQ(picture->GetScaledCopy()->GetHeight(), c.m_Height);
        }
        delete host;
    }
}

TEST_F(PictureControls, APictureIsDrawnWithoutAFramePaintedOverIt)
{
    PutLooseForm("Pictures", FormOf({FullPage("P", {Picture("Pic", "Logo", "Control Position=100,60\r\n")})}));
    ASSERT_TRUE(m_pHost->LoadForm("Pictures", "P"));
    m_Input.Tick();
    m_Input.Draw();
    // Made at the depth of the screen's target, so that both sides lose the same colour detail on
    // the way from 32 bits.
    CFrame expected;
    expected.Create(40, 20, m_Input.Target().GetBitDepth());
    expected.DrawFrameAt(LibraryFrame("Logo"), 0, 0, &GetNormalBlitType());
    // The points lie in two opposite corners, one pixel inside them and in the middle: a border
    // painted over the picture would change the outer ones.
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {20, 10}, {38, 18}, {39, 19}})
        EXPECT_EQ(m_Input.Target().GetPixelValue(100 + x, 60 + y), expected.GetPixelValue(x, y)) << x << "," << y;
}

TEST_F(PictureControls, NewImagesReplaceTheCopyAndOnlyPictureControlsTakeThem)
{
    // Only the width is fixed at 30, so each picture keeps its own height: 30 x 20 for Logo, 30 x
    // 4 for "!None".
    PutLooseForm("Pictures", FormOf({FullPage("P", {Picture("Pic", "Logo", "Scaled Width=30\r\n"),
                                              StaticField("Words", "Text", 64)})}));
    ASSERT_TRUE(m_pHost->LoadForm("Pictures", "P"));
    auto* picture = m_pHost->FindControlOfClass<CFormPictureControl>("Pic");
    ASSERT_NE(picture->GetScaledCopy(), nullptr);
    // Each new image replaces the one copy; the sanitizer build sees the old ones go.
    m_pHost->SetPictureControlImage("Pic", "!None");
    EXPECT_EQ(picture->GetWindow()->GetWidth(), 30);
    EXPECT_EQ(picture->GetWindow()->GetHeight(), 4);
    m_pHost->SetPictureControlImage("Pic", "Logo");
    ASSERT_NE(picture->GetScaledCopy(), nullptr);
    EXPECT_EQ(picture->GetScaledCopy()->GetWidth(), 30);
    EXPECT_STREQ(picture->m_ImageFileName.GetText(), "Logo");
    // Not a picture: nothing happens, as for an unknown name.
    m_pHost->SetPictureControlImage("Words", "Logo");
    m_pHost->SetPictureControlImage("Nobody", "Logo");
    EXPECT_STREQ(m_pHost->FindControlOfClass<CFormStaticControl>("Words")->GetCurrentText().GetText(), "Text");
    m_pHost->SetStaticControlText("Pic", "Words");
    EXPECT_STREQ(picture->m_ImageFileName.GetText(), "Logo");
    // An image set while the page is not shown is shown next time.
    m_pHost->ClosePages();
    // The missing picture falls back to the 4 x 4 "!None", which at width 30 needs a scaled copy
    // again, hence the height of 4 below.
    m_pHost->SetPictureControlImage("Pic", "Missing");
    m_pHost->SwitchPage("P");
    EXPECT_EQ(picture->GetWindow()->GetPicture(), picture->GetScaledCopy());
    EXPECT_EQ(picture->GetWindow()->GetHeight(), 4);
}

TEST_F(PictureControls, APageShownAgainShowsTheCopyItShowedBefore)
{
    PutLooseForm("Pictures", FormOf({FullPage("P", {Picture("Pic", "Logo", "Scaled Width=30\r\n")}), FullPage("Q", {})}));
    ASSERT_TRUE(m_pHost->LoadForm("Pictures", "P"));
    auto* picture = m_pHost->FindControlOfClass<CFormPictureControl>("Pic");
    const CFrame* copy = picture->GetScaledCopy();
    ASSERT_NE(copy, nullptr);
    // An equal address alone could be a new copy at a reused place, so the count of copies is
    // compared too. The counter belongs to a singleton and is read after the first show, which
    // leaves out earlier copies.
    const uint64_t made = CScaledFrameCache::GetInstance().GetCopiesMade();
    for (int show = 0; show < 3; ++show) {
        m_pHost->SwitchPage("Q");
        // Gives the windows of P time to close, so the copy has to last without a window showing
        // it.
        m_Input.Tick();
        m_pHost->SwitchPage("P");
        m_Input.Tick();
        m_Input.Draw();
    }
    EXPECT_EQ(picture->GetScaledCopy(), copy);
    EXPECT_EQ(CScaledFrameCache::GetInstance().GetCopiesMade(), made);
}

// A modal page over the current page shows a scaled picture. The modal page has
// ticked when a window of the page below it closes it: the modal's windows close only
// at the end of their next tick, so they are drawn once more, and the picture they
// draw must still be there.
TEST_F(PictureControls, APageSwitchedAwayWhileItsPictureWindowTicksDrawsNoFreedPicture)
{
    const std::string tickerText = "Child Control=CTestTickControl\r\n{\r\nControl Name=Ticker\r\n"
                                   "Action=CTestLogFormAction\r\n{\r\nLog Text=back\r\n}\r\n}\r\n";
    const std::string pictureText = Picture("Pic", "Logo", "Scaled Width=64\r\nScaled Height=32\r\n");
    PutLooseForm("Switching",
                 FormOf({FullPage("A", {tickerText}), PageWith("M", {pictureText}, "Is Modal Window=1\r\n")}));
    ASSERT_TRUE(m_pHost->LoadForm("Switching", "A"));
    m_pHost->SwitchPage("M");
    auto* ticker = m_pHost->FindControlOfClass<CTestTickControl>("Ticker");
    // The ticker's window took the action's pointer when it was created, so a callback set on that
    // same object still counts, provided it is set before the first tick. The cast holds because
    // the form text names CTestLogFormAction.
    static_cast<CTestLogFormAction*>(ticker->m_pAction.Get())->m_OnExecute = [this] { m_pHost->Back(); };
    auto* control = m_pHost->FindControlOfClass<CFormPictureControl>("Pic");
    CFormPictureWindow* window = control->GetWindow();
    ASSERT_NE(window->GetScaledCopy(), nullptr);
    // This tick runs the ticker's action and with it Back(). Afterwards the control reports no
    // window while the old one is still in the tree; asserting that shows that the next Draw
    // really reaches it.
    m_Input.Tick();
    EXPECT_EQ(TakeFormLog(), std::vector<std::string>{"back"});
    EXPECT_EQ(m_pHost->GetModalPage(), nullptr);
    EXPECT_EQ(control->GetWindow(), nullptr);
    ASSERT_TRUE(HasDescendant(m_pHost, window));
    m_Input.Draw();
    m_Input.Tick();
    EXPECT_FALSE(HasDescendant(m_pHost, window));
    m_Input.Draw();
}

TEST_F(PictureControls, AnAnimationIsScaledOnceWithTheScaleOfItsFirstShow)
{
    PutLibraryForm("Animated", FormOf({FullPage("P", {Animation("Spinner", "Spin")})}));
    CFormHostWindow* small = NewHost(0.75f);
    ASSERT_TRUE(small->LoadForm("Animated", "P"));
    auto* spinner = small->FindControlOfClass<CFormPictureSequenceControl>("Spinner");
    ASSERT_TRUE(spinner && spinner->GetWindow() && spinner->GetScaledSequence());
    CSequence* scaled = spinner->GetScaledSequence();
    ASSERT_EQ(scaled->GetFrameCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scaled->GetFrame(int32_t(i))->GetWidth(), 12);
        EXPECT_EQ(scaled->GetFrame(int32_t(i))->GetHeight(), 9);
    }
    EXPECT_FLOAT_EQ(spinner->GetWindow()->GetSpeed(), 10.0f);
    EXPECT_EQ(spinner->GetWindow()->GetSequence(), scaled);
    // Centred on the scaled position (150, 75).
    EXPECT_EQ(spinner->GetWindow()->GetRect(), (CIntRect{144, 71, 156, 80}));
    small->ClosePages();
    delete small;
    // The library form keeps the control, and the control its 0.75 copy.
    ASSERT_TRUE(m_pHost->LoadForm("Animated", "P"));
    EXPECT_EQ(spinner->GetScaledSequence(), scaled);
    // The position follows the new host's scale but the size does not: the 12 x 9 copy centred on
    // (200, 100) starts at 200 - 6 = 194 and 100 - 4 = 96.
    EXPECT_EQ(spinner->GetWindow()->GetRect(), (CIntRect{194, 96, 206, 105}));
    // Half a second at 10 frames per second is five steps, which take a loop of three frames from
    // 0 through 1, 2, 0, 1 to 2.
    m_Input.Tick(500);
    EXPECT_EQ(spinner->GetWindow()->GetFrameIndex(), 2);
}

TEST_F(PictureControls, AnUnknownAnimationOrAPictureLibraryWithoutNoneEndsTheProcess)
{
    PutLooseForm("Animated", FormOf({FullPage("P", {Animation("Spinner", "Nowhere")})}));
    // The statement runs in a child process, so neither the exit nor the cleared sink touches this
    // one. gtest searches the child's stderr for the text, which has to appear there with no sink
    // set.
    EXPECT_EXIT(
        {
            SetMessageBoxSink(nullptr, nullptr);
            m_pHost->LoadForm("Animated", "P");
        },
        ::testing::ExitedWithCode(255), "The item we are looking for is \"Nowhere\" which should be in the \"Sequences\"");
    std::filesystem::remove(OnDisk("Cache/Resources/!None.Frame"));
    GetFrameLibrary().SetSource("Frames", "Resources", 0);
    PutLooseForm("Pictures", FormOf({FullPage("P", {Picture("Pic", "Missing")})}));
    // The message names "!None" and not "Missing": the first failed lookup only falls back, and
    // the failed fallback ends the process.
    EXPECT_EXIT(
        {
            SetMessageBoxSink(nullptr, nullptr);
            m_pHost->LoadForm("Pictures", "P");
        },
        ::testing::ExitedWithCode(255), "The item we are looking for is \"!None\" which should be in the \"Frames\"");
}

} // namespace
