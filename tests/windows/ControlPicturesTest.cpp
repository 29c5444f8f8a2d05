// Every control drawn in both sample skins (Classic and the textured Plain), in four
// states (normal, hovered, pressed, disabled), into one 16-bit frame fenced with
// canaries, written as test-pictures/controls/controls.png for people to look at.

#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/windows/ControlFixtures.h"
#include "tests/windows/SkinFixtures.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/Button.h"
#include "windows/CheckBox.h"
#include "windows/EditBox.h"
#include "windows/ImageButton.h"
#include "windows/ProgressBar.h"
#include "windows/ScrollBar.h"
#include "windows/SequenceWindow.h"
#include "windows/StaticText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Wide enough for the four state columns: the last cell ends at 150 + 4 * 175 - 8 = 842.
constexpr int32_t kCanvasWidth = 860;
// Two panels with a gap of 20 between them: 610 + 20 + 610 = 1240. A change to kPanelHeight, or to
// the gap in the test below, needs a change here, or the lower panel runs off the canvas.
constexpr int32_t kCanvasHeight = 1240;
constexpr int32_t kFirstColumn = 150;
constexpr int32_t kColumnWidth = 175;
// Has to hold the sum of the rows: y starts at 40, and the twelve rows with 6 pixels after each
// take it to 608. Another row needs a higher panel.
constexpr int32_t kPanelHeight = 610;

// The values double as column numbers: Row stores its column as the state, and the headings in
// BuildPanel follow the same order. kStateCount has to stay last, as it sizes the headings and
// ends the column loops.
enum EState : int32_t
{
    kNormal,
    kHovered,
    kPressed,
    kDisabled,
    kStateCount,
};

// Fills the frame with the edge colour first and then lays the inner colour over it, which leaves
// a border of 3 pixels. A 72 by 30 frame keeps an inner area of 66 by 24.
std::unique_ptr<CFrame> SolidFrame(int32_t width, int32_t height, const CColor& color, const CColor& edge)
{
    auto frame = std::make_unique<CFrame>();
    frame->Create(width, height, 16);
    frame->FillRect({0, 0, width, height}, edge);
    frame->FillRect({3, 3, width - 3, height - 3}, color);
    return frame;
}

class ControlPictures : public CSampleSkinTest
{
protected:
    void SetUp() override
    {
        CSampleSkinTest::SetUp();
        Prepare(m_Font, "!default.ttf", 12);
        const CColor edge(20, 20, 30, 255);
        // The image rows in BuildPanel pick these frames by index, so the order of the four pushes
        // has to match the indices there.
        m_Images.push_back(SolidFrame(72, 30, CColor(230, 90, 60, 255), edge));   // press
        m_Images.push_back(SolidFrame(72, 30, CColor(255, 200, 90, 255), edge));  // hover
        m_Images.push_back(SolidFrame(72, 30, CColor(120, 120, 120, 255), edge)); // disable
        m_Images.push_back(SolidFrame(72, 30, CColor(60, 150, 230, 255), edge));  // default
    }

    // A panel of every control in every state, at the top of the panel.
    void BuildPanel(CJWindow& screen, int32_t top, CSkinTheme* theme, const char* title, const CColor& background)
    {
        auto* panel = new CFilledWindow(&screen, background);
        if (theme)
            panel->SetTheme(theme);
        screen.AddChild(panel, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        panel->SetRect({0, top, kCanvasWidth, top + kPanelHeight});
        Label(*panel, title, 10, 8);
        const char* const headings[kStateCount] = {"normal", "hovered", "pressed", "disabled"};
        for (int32_t state = 0; state < kStateCount; ++state)
            Label(*panel, headings[state], kFirstColumn + state * kColumnWidth, 8);

        // Row takes y by reference and moves it down: the first row lies at 40, the second at 40 +
        // 36 + 6 = 82.
        int32_t y = 40;
        Row(*panel, y, 36, "Static text", [](CJWindow& cell) { return Add(cell, new CJStaticText(&cell, "Your &e-mail address")); });
        Row(*panel, y, 36, "Edit box", [](CJWindow& cell) {
            auto* box = new CJEditBox(&cell, "player@example.com");
            Add(cell, box)->SetWidth(160);
            return box;
        });
        Row(*panel, y, 40, "Push button", [](CJWindow& cell) { return Add(cell, new CJButton(&cell, "&Buy Now")); });
        Row(*panel, y, 32, "Check box", [](CJWindow& cell) { return Add(cell, new CJCheckBox(&cell, "Send me &news", nullptr)); });
        Row(*panel, y, 32, "Checked", [](CJWindow& cell) {
            auto* box = new CJCheckBox(&cell, "Gift wrap", nullptr);
            box->SetChecked(1);
            return Add(cell, box);
        });
        // Each check box is given the one before it, which links the three into a ring, and is
        // placed 6 pixels right of that one's edge. The middle one is returned, so it alone is
        // hovered or pressed; the disabled state acts on the cell and so reaches all three.
        Row(*panel, y, 32, "Radio ring", [](CJWindow& cell) {
            CJButton* previous = nullptr;
            CJWindow* middle = nullptr;
            for (int32_t i = 0; i < 3; ++i) {
                const char* const names[] = {"CD", "Download", "Both"};
                auto* member = new CJCheckBox(&cell, names[i], previous);
                cell.AddChild(member, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
                member->SetPosition(i == 0 ? 0 : previous->GetRect().right + 6, 0);
                member->SetBoxBevelStyle(3);
                if (i == 1) {
                    member->SetChecked(1);
                    middle = member;
                }
                previous = member;
            }
            return middle;
        });
        // The button gets plain pointers, while m_Images keeps the ownership of the frames.
        Row(*panel, y, 40, "Image button", [this](CJWindow& cell) {
            auto* button = new CJImageButton(&cell, "", nullptr);
            button->SetPressFrame(m_Images[0].get());
            button->SetHoverFrame(m_Images[1].get());
            button->SetDisableFrame(m_Images[2].get());
            button->SetDefaultFrame(m_Images[3].get());
            return Add(cell, button);
        });
        // With no press, hover or disable frame set, the columns show how the button presents
        // those states from its default frame.
        Row(*panel, y, 36, "Image, default only", [this](CJWindow& cell) {
            auto* button = new CJImageButton(&cell, "", nullptr);
            button->SetDefaultFrame(m_Images[3].get());
            return Add(cell, button);
        });
        // The template is a printf format in which %% stands for one percent sign, so 65 of 100
        // reads as "65% done".
        Row(*panel, y, 36, "Progress bar", [](CJWindow& cell) {
            auto* bar = new CJProgressBar(&cell, 100.0f);
            bar->SetCaptionTemplate("%d%% done");
            bar->SetValue(65.0f);
            Add(cell, bar)->SetWidth(160);
            return bar;
        });
        // The range is set before the position, so that 30 already lies within it.
        Row(*panel, y, 30, "Scroll bar", [](CJWindow& cell) {
            auto* bar = new CJScrollBar(&cell, CJScrollBar::kHorizontal);
            Add(cell, bar)->SetWidth(160);
            bar->SetRange(0.0f, 100.0f);
            bar->SetPosition(30.0f, true);
            return bar;
        });
        Row(*panel, y, 110, "Vertical bar", [](CJWindow& cell) {
            auto* bar = new CJScrollBar(&cell, CJScrollBar::kVertical);
            Add(cell, bar)->SetHeight(100);
            bar->SetRange(0.0f, 40.0f);
            bar->SetPosition(10.0f, true);
            return bar;
        });
        // Row keeps the current column in m_Column while it calls this, so the four columns show
        // frames 0 to 3 of the sequence and not the same frame four times.
        Row(*panel, y, 36, "Animation", [this](CJWindow& cell) {
            auto* window = new CJSequenceWindow(&cell, &m_Sequence, "");
            window->SetFramePosition(float(m_Column));
            return Add(cell, window);
        });
    }

    void Label(CJWindow& parent, const char* text, int32_t x, int32_t y)
    {
        Add(parent, new CJStaticText(&parent, text))->SetPosition(x, y);
    }

    // Hands back the window it was given, so a caller can add and then size or place it in one
    // expression. It is static so that the lambdas without a capture can call it.
    static CJWindow* Add(CJWindow& parent, CJWindow* window)
    {
        parent.AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        return window;
    }

    // One row: its name, and the control made in a cell of each column, put into its
    // column's state.
    void Row(CJWindow& panel, int32_t& y, int32_t height, const char* name, const std::function<CJWindow*(CJWindow&)>& make)
    {
        Label(panel, name, 10, y + 2);
        // The loop counter is a member because the animation row reads it from inside make.
        for (m_Column = 0; m_Column < kStateCount; ++m_Column) {
            auto* cell = new CJWindow(&panel, nullptr);
            panel.AddChild(cell, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
            // Cells are 8 pixels narrower than their column: column 1 runs from 325 to 492, and
            // the next cell starts at 500. The test samples the panel's colour in that gap.
            cell->SetRect({kFirstColumn + m_Column * kColumnWidth, y, kFirstColumn + (m_Column + 1) * kColumnWidth - 8,
                           y + height});
            CJWindow* control = make(*cell);
            m_Controls.push_back({control, m_Column});
        }
        y += height + 6;
    }

    // Hovered: the pointer over the control; pressed: the left button down on it (an
    // edit box takes the focus and a selection); disabled: its cell disabled.
    void PutIntoStates()
    {
        // The handlers are called on the controls themselves and not through the scripted input,
        // whose one pointer could not hover and press so many controls at once.
        for (const auto& [control, state] : m_Controls) {
            const CIntRect& screen = control->GetScreenRect();
            // Mouse positions are screen coordinates, here 3 pixels in from the control's top left
            // corner.
            const CIntPoint inside{screen.left + 3, screen.top + 3};
            CSequence* cursor = nullptr;
            switch (state) {
            case kHovered:
                control->MouseMove(inside, {0, 0}, cursor);
                break;
            case kPressed:
                if (auto* box = dynamic_cast<CJEditBox*>(control)) {
                    box->SetFocused(true);
                    box->SetCaret(7, CJEditBox::kCaretCollapse);
                    box->SetCaret(17, CJEditBox::kCaretExtend);
                } else {
                    // The pointer moves in before the button goes down, as it would with a real
                    // mouse. No release follows, so the control is still held when the frame is
                    // drawn.
                    control->MouseMove(inside, {0, 0}, cursor);
                    control->MouseDown(0, inside);
                }
                break;
            case kDisabled:
                control->GetParent()->SetEnabled(false);
                break;
            default:
                break;
            }
        }
    }

    CFont m_Font;
    // Has to outlive the image buttons, which point to these frames. It does, because the screen
    // belongs to an input object local to the test body.
    std::vector<std::unique_ptr<CFrame>> m_Images;
    CTestSequence m_Sequence{4, 10.0f, 28, 28};
    // Each control with the state it is to be put into, from both panels; PutIntoStates and the
    // final check walk the same list.
    std::vector<std::pair<CJWindow*, int32_t>> m_Controls;
    int32_t m_Column = 0;
};

TEST_F(ControlPictures, EveryControlInBothThemesAndFourStates)
{
    CCanvas canvas(kCanvasWidth, kCanvasHeight, 16);
    CScriptedInput input(&canvas.Frame(), &m_Font);
    // The caret shows in this half of its blink.
    input.Clock().Set(256);
    // Checked first because the second BuildPanel call reads the options through the Plain
    // pointer.
    ASSERT_NE(Classic(), nullptr);
    ASSERT_NE(Plain(), nullptr);
    BuildPanel(input.Screen(), 0, Classic(), "Classic", CColor(92, 98, 116, 255));
    BuildPanel(input.Screen(), kPanelHeight + 20, Plain(), "Plain", Plain()->GetOptions().m_BackgroundColor);
    // Comes after both panels are built, when the controls have their screen positions, and before
    // the one draw that has to show the states.
    PutIntoStates();
    input.Draw();
    EXPECT_TRUE(canvas.CanariesIntact());
    // The picture is written before the pixel checks, so it is there to look at even when one of
    // them fails.
    const std::string path = ZmWriteTestPicture("controls/controls", canvas.Frame());
    EXPECT_FALSE(path.empty());

    // Every control drew something of its own over its panel.
    for (const auto& [control, state] : m_Controls) {
        const CIntRect& rect = control->GetVisibleRect();
        ASSERT_FALSE(rect.IsEmpty()) << control->GetCaption();
        // Takes the panel's colour two pixels left of the control, held at 0. For a control at the
        // left of its cell this falls into the gap between cells; for the middle radio button,
        // into the 6 pixels after its neighbour.
        const uint32_t background = canvas.Get(rect.left - 2 < 0 ? 0 : rect.left - 2, rect.top);
        bool drawn = false;
        // One pixel that differs is enough, and both loops end at the first one found.
        for (int32_t y = rect.top; y < rect.bottom && !drawn; ++y)
            for (int32_t x = rect.left; x < rect.right && !drawn; ++x)
                drawn = canvas.Get(x, y) != background;
        EXPECT_TRUE(drawn) << control->GetCaption() << " in state " << state;
    }
}

} // namespace
