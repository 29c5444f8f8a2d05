// The controls of a purchase page at the display depth of a menu session (16 bits),
// with DejaVu Sans as the font: one frame (the screen's tick and its drawing into a
// 1024 x 768 frame) of a page of 40 mixed controls (labels, push buttons, edit boxes,
// check boxes and a radio ring, progress bars, scroll bars, image buttons, animations)
// in the classic and in a textured theme; 1,000 characters typed into an edit box,
// each followed by a drawing of the box (which places the caret); and the caret index
// of a pointer position in texts of 100 to 10,000 characters, against the rule taken
// literally (the width of the first n characters for every n from the end), the peer
// whose cost grows with the square of the text.
#include "bench/FontFolder.h"
#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "graphics/text/Font.h"
#include "tests/windows/ControlFixtures.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/Button.h"
#include "windows/CheckBox.h"
#include "windows/EditBox.h"
#include "windows/ImageButton.h"
#include "windows/MouseState.h"
#include "windows/ProgressBar.h"
#include "windows/ScreenWindow.h"
#include "windows/ScrollBar.h"
#include "windows/SequenceWindow.h"
#include "windows/StaticText.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// DejaVu Sans at 13 points, for the whole run.
CBenchFont& Fonts()
{
    static CBenchFont s_Fonts("zm-bench-controls", 13.0f);
    return s_Fonts;
}

// A frame of a solid colour.
std::unique_ptr<CFrame> MakePicture(int32_t width, int32_t height, const CColor& color)
{
    auto frame = std::make_unique<CFrame>();
    frame->Create(width, height, 16);
    frame->FillRect({0, 0, width, height}, color);
    return frame;
}

// The page: 8 labels, 8 push buttons, 6 edit boxes, 3 check boxes and a radio ring of
// 3, 4 progress bars, 2 scroll bars, 4 image buttons and 2 animations.
class CControlPage
{
public:
    explicit CControlPage(bool textured)
    {
        CFont& font = Fonts().Font();
        g_DefaultWindowFont = &font;
        m_Frame.Create(kWidth, kHeight, 16);
        m_pScreen = std::make_unique<CScreenWindow>(&m_Frame, &font);
        if (textured) {
            m_pTheme = std::make_unique<CJWindowAlphaTheme>();
            m_pScreen->SetTheme(m_pTheme.get());
        }
        for (uint32_t i = 0; i < 2; ++i)
            m_Pictures[i] = MakePicture(96, 32, CColor(200, 120 + 60 * i, 40, 255));
        for (uint32_t i = 0; i < 4; ++i) {
            auto* frame = MakePicture(48, 48, CColor(40 * i, 200, 255 - 40 * i, 255)).release();
            m_Sequence.AddFrame(frame, false, false);
        }
        m_Sequence.RecomputeBounds();

        auto* panel = new CFilledWindow(m_pScreen.get(), CColor(58, 64, 84, 255));
        m_pScreen->AddChild(panel, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        panel->SetRect({0, 0, kWidth, kHeight});
        for (int32_t i = 0; i < 8; ++i)
            Put(panel, new CJStaticText(panel, "Choose your edition:"), 20, 20 + 40 * i);
        for (int32_t i = 0; i < 8; ++i)
            Put(panel, new CJButton(panel, i % 2 ? "&Buy Now" : "Continue"), 220, 20 + 40 * i);
        for (int32_t i = 0; i < 6; ++i) {
            auto* box = new CJEditBox(panel, "Ada Lovelace");
            Put(panel, box, 380, 20 + 40 * i)->SetWidth(200);
            if (i == 0)
                panel->ActivateChild(box);
        }
        CJButton* ring = nullptr;
        for (int32_t i = 0; i < 6; ++i) {
            auto* box = new CJCheckBox(panel, i < 3 ? "Send me news" : "Gift wrap", i < 3 ? nullptr : ring);
            if (i >= 3)
                ring = box;
            box->SetChecked(i % 2);
            Put(panel, box, 620, 20 + 40 * i);
        }
        for (int32_t i = 0; i < 4; ++i) {
            auto* bar = new CJProgressBar(panel, 100.0f);
            bar->SetCaptionTemplate("%d%%");
            bar->SetValue(float(20 * i + 15));
            Put(panel, bar, 620, 270 + 40 * i)->SetWidth(240);
        }
        auto* vertical = new CJScrollBar(panel, CJScrollBar::kVertical);
        Put(panel, vertical, 980, 20)->SetHeight(400);
        vertical->SetPosition(300.0f, true);
        auto* horizontal = new CJScrollBar(panel, CJScrollBar::kHorizontal);
        Put(panel, horizontal, 20, 700)->SetWidth(900);
        for (int32_t i = 0; i < 4; ++i) {
            auto* image = new CJImageButton(panel, "", nullptr);
            image->SetDefaultFrame(m_Pictures[0].get());
            image->SetHoverFrame(m_Pictures[1].get());
            Put(panel, image, 20 + 120 * i, 360);
        }
        for (int32_t i = 0; i < 2; ++i)
            Put(panel, new CJSequenceWindow(panel, &m_Sequence, ""), 520 + 80 * i, 360);
    }
    ~CControlPage()
    {
        m_pScreen.reset();
        g_DefaultWindowFont = nullptr;
    }

    void RunFrame()
    {
        m_pScreen->Tick(1.0f / 60.0f);
        m_pScreen->DrawTree();
    }
    uint32_t CountControls() const
    {
        return m_pScreen->GetFirstChild() ? m_pScreen->GetFirstChild()->CountChildren() : 0;
    }

private:
    static CJWindow* Put(CJWindow* panel, CJWindow* control, int32_t x, int32_t y)
    {
        panel->AddChild(control, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        control->SetPosition(x, y);
        return control;
    }

    CFrame m_Frame;
    std::unique_ptr<CJWindowAlphaTheme> m_pTheme;
    std::unique_ptr<CScreenWindow> m_pScreen;
    std::unique_ptr<CFrame> m_Pictures[2];
    CSequence m_Sequence;
};

void RunPage(benchmark::State& state, bool textured)
{
    CMouseState::GetInstance().Reset();
    CControlPage page(textured);
    page.RunFrame();
    for (auto _ : state)
        page.RunFrame();
    state.counters["controls"] = double(page.CountControls());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ControlPageClassic(benchmark::State& state) { RunPage(state, false); }
void BM_ControlPageTextured(benchmark::State& state) { RunPage(state, true); }
BENCHMARK(BM_ControlPageClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlPageTextured)->Unit(benchmark::kMicrosecond);

// An edit box alone on a screen, focused.
class CTypingBox
{
public:
    CTypingBox()
    {
        CFont& font = Fonts().Font();
        g_DefaultWindowFont = &font;
        m_Frame.Create(640, 60, 16);
        m_pScreen = std::make_unique<CScreenWindow>(&m_Frame, &font);
        m_pBox = new CJEditBox(m_pScreen.get(), "");
        m_pScreen->AddChild(m_pBox, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pBox->SetRect({10, 10, 610, 40});
    }
    ~CTypingBox()
    {
        m_pScreen.reset();
        g_DefaultWindowFont = nullptr;
    }

    CScreenWindow& Screen() { return *m_pScreen; }
    CJEditBox& Box() { return *m_pBox; }

private:
    CFrame m_Frame;
    std::unique_ptr<CScreenWindow> m_pScreen;
    CJEditBox* m_pBox;
};

void BM_TypeIntoEditBox(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    CTypingBox typing;
    for (auto _ : state) {
        typing.Box().SetCaption("");
        for (int32_t i = 0; i < count; ++i) {
            typing.Box().KeyPressed(uint32_t('a' + i % 26));
            typing.Screen().DrawTree();
        }
    }
    state.counters["chars/s"] = benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypeIntoEditBox)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

std::string Letters(int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += char('a' + i % 26);
    return text;
}

// Both look for the caret at the middle of the text.
void BM_CaretFromX(benchmark::State& state)
{
    CTypingBox typing;
    const CStr text(Letters(int32_t(state.range(0))).c_str());
    typing.Box().SetCaption(text.GetText());
    // The middle of the text lies under x = 598 once the box scrolls it into view.
    const int32_t middle = int32_t(Fonts().Font().GetTextWidth(text) / 2);
    typing.Box().ScrollIntoView(middle, middle + 1, 600, middle * 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(typing.Box().IndexFromX(598));
}
BENCHMARK(BM_CaretFromX)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The caret rule taken literally: the width of the first n characters for each n from
// the end down to the first that lies before the position.
uint32_t CaretFromXByPrefixes(CFont& font, const CStr& text, uint32_t target)
{
    for (uint32_t n = text.GetLength(); n >= 1; --n)
        if (font.GetTextWidth(text, int32_t(n)) - 2u < target)
            return n;
    return 0;
}

void BM_CaretFromXByPrefixes(benchmark::State& state)
{
    const CStr text(Letters(int32_t(state.range(0))).c_str());
    CFont& font = Fonts().Font();
    const uint32_t target = font.GetTextWidth(text) / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(CaretFromXByPrefixes(font, text, target));
}
BENCHMARK(BM_CaretFromXByPrefixes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
