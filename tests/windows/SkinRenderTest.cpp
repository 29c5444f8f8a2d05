// The sample skins drawn as a menu would draw them: a framed window, a dialog with
// buttons and labels, and the bevel styles, in both skins, into one 16-bit frame
// written as test-pictures/skins/sample-skins.png for people to look at.

#include "blit/NormalBlitType.h"
#include "graphics/frames/Frame.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/windows/SkinFixtures.h"
#include "windows/Bevel.h"
#include "windows/Button.h"
#include "windows/FramedWindow.h"
#include "windows/StaticText.h"
#include "windows/ThemeWindow.h"

#include <gtest/gtest.h>

namespace {

// A button whose look the test chooses.
class CLookButton : public CJButton
{
public:
    using CJButton::CJButton;
    void SetLook(bool pressed, bool inside) { SetPressState(pressed, inside); }
};

// A window that fills its area with the screen's backdrop colour and draws bevels.
class CBevelBoard : public CJWindow
{
public:
    using CJWindow::CJWindow;
    void Draw(CFrameInterface* frame) override
    {
        const CColor white(255, 255, 255, 255);
        for (int32_t style = 0; style <= 4; ++style)
            for (int32_t stronger = 0; stronger <= 1; ++stronger) {
                const CIntRect rect{8 + style * 44, 8 + stronger * 34, 8 + style * 44 + 36, 8 + stronger * 34 + 26};
                DrawBevel(GetFont(), frame, rect, white, white, style, kBevelAllSides, stronger != 0);
            }
        CJWindow::Draw(frame);
    }
};

// The backdrop behind the windows: a dusk gradient.
class CBackdrop : public CJWindow
{
public:
    using CJWindow::CJWindow;
    void Draw(CFrameInterface* frame) override
    {
        for (int32_t y = 0; y < GetHeight(); ++y) {
            const double t = double(y) / GetHeight();
            const CColor row(int(40 + 70 * t), int(52 + 40 * t), int(86 - 20 * t), 255);
            frame->FillRect({0, y, GetWidth(), y + 1}, row);
        }
        CJWindow::Draw(frame);
    }
};

class SkinRender : public CSampleSkinTest
{
protected:
    // A dialog with a heading, labels and three buttons (normal, under the pointer,
    // pressed) at the place, built in the skin.
    CJDialogWindow* AddDialog(CJWindow& parent, const char* skin, const CIntRect& rect)
    {
        CJThemeWindow theme(skin);
        auto* dialog = new CJDialogWindow(&theme, "Options");
        parent.AddChild(dialog, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        dialog->SetRect(rect);
        auto* label = new CJStaticText(dialog, "Music volume and the colour of the cards.");
        dialog->AddChild(label, kPlaceTopLeft, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
        auto* second = new CJStaticText(dialog, "Shortcut: Alt+&S");
        dialog->AddChild(second, kPlaceBelowPrevious, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
        const char* captions[] = {"Play", "Options", "Quit"};
        for (int32_t i = 0; i < 3; ++i) {
            auto* button = new CLookButton(dialog, captions[i]);
            button->SetSize(button->GetWidth() + 24, button->GetHeight() + 6);
            button->SetLook(i == 2, i >= 1);
            dialog->AddChild(button, i == 0 ? kPlaceBelowPrevious : kPlaceRightOfPrevious, nullptr, kPlaceDefault,
                             kPlaceDefault, kPlaceNoGrow);
        }
        return dialog;
    }

    CJFramedWindow* AddFramed(CJWindow& parent, const char* skin, const CIntRect& rect)
    {
        CJThemeWindow theme(skin);
        auto* window = new CJFramedWindow(&theme, "Bevels");
        parent.AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        window->SetRect(rect);
        auto* board = new CBevelBoard(window, nullptr);
        window->AddChild(board, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        board->SetRect({10, window->GetClientTop() + 4, rect.GetWidth() - 10, rect.GetHeight() - 10});
        return window;
    }

    CCanvas m_Canvas{640, 400, 16};
};

TEST_F(SkinRender, BothSampleSkinsDrawFramedWindowsDialogsAndBevels)
{
    CFont font;
    Prepare(font, "!default.ttf", 11);
    CScriptedInput input(&m_Canvas.Frame(), &font);
    CScreenWindow& screen = input.Screen();
    auto* backdrop = new CBackdrop(&screen, nullptr);
    screen.AddChild(backdrop, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    backdrop->SetRect({0, 0, 640, 400});

    ASSERT_NE(Plain(), nullptr);
    ASSERT_NE(Classic(), nullptr);
    AddDialog(*backdrop, "Plain", {20, 30, 310, 190});
    AddFramed(*backdrop, "Plain", {20, 210, 310, 380});
    CJDialogWindow* classic = AddDialog(*backdrop, "Classic", {330, 30, 620, 190});
    AddFramed(*backdrop, "Classic", {330, 210, 620, 380});
    // The classic title bar of the active window takes the active tile.
    backdrop->ActivateChild(classic);
    ASSERT_TRUE(classic->IsActive());

    input.Draw();
    EXPECT_FALSE(ZmWriteTestPicture("skins/sample-skins", m_Canvas.Frame(), 2).empty());
    EXPECT_TRUE(m_Canvas.CanariesIntact());
}

} // namespace
