// The sample skin "Plain" as a menu session draws it, at the display depth of a session
// (16 bits) in a 1024 x 768 frame: the bordered background of a 400 x 300 window of the
// skin per call (its texture shaped by four corner masks, each re-textured in place on
// every call, then the frame of corner and edge pictures and the title plate), beside
// the same border without its masks (the texture tiled over the whole window); and one
// frame (the screen's tick and its drawing) of a whole skinned purchase dialog. The
// skin, its pictures and fonts come from the product archive the build made
// (build/sample-install/game/Molvix.dat).
#include "bench/FontFolder.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ProxyFrame.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "runtime/files/ArchiveMountTable.h"
#include "tests/support/SampleInstall.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/Button.h"
#include "windows/CheckBox.h"
#include "windows/EditBox.h"
#include "windows/FramedWindow.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"
#include "windows/SkinThemeLibrary.h"
#include "windows/StaticText.h"
#include "windows/ThemeWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// The data root with DejaVu Sans, the product archive mounted over it and the
// libraries opened in a session's order: frames, fonts, skins.
class CSampleSkins
{
public:
    CSampleSkins()
    {
        if (!zmtest::MountSampleArchive()) {
            std::fprintf(stderr, "the sample install is made by the build: %s\n", zmtest::SampleArchivePath().c_str());
            return;
        }
        zmtest::OpenSampleLibraries();
        m_pPlain = zmtest::FindPlainSkin();
    }
    ~CSampleSkins()
    {
        zmtest::CloseSampleLibraries();
        CArchiveMountTable::GetInstance().UnmountAll();
    }

    // Null when the sample install is missing.
    CJWindowAlphaTheme* Plain() const { return m_pPlain; }

private:
    CBenchFontFolder m_Folder{"zm-bench-skins"};
    CJWindowAlphaTheme* m_pPlain = nullptr;
};

CSampleSkins& Skins()
{
    static CSampleSkins s_Skins;
    return s_Skins;
}

// A dusk backdrop filling the screen behind the skinned windows.
class CBackdrop : public CJWindow
{
public:
    using CJWindow::CJWindow;
    void Draw(CFrameInterface* frame) override
    {
        frame->FillRect({0, 0, GetWidth(), GetHeight()}, CColor(58, 64, 84, 255));
        CJWindow::Draw(frame);
    }
};

// A screen with the backdrop and, on it, the window the test adds.
class CSkinScreen
{
public:
    CSkinScreen()
    {
        CMouseState::GetInstance().Reset();
        m_Frame.Create(kWidth, kHeight, 16);
        m_pScreen = std::make_unique<CScreenWindow>(&m_Frame, nullptr);
        m_pBackdrop = new CBackdrop(m_pScreen.get(), nullptr);
        m_pScreen->AddChild(m_pBackdrop, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pBackdrop->SetRect({0, 0, kWidth, kHeight});
    }

    // A window of the skin at the rect, built with a theme window as its parent and
    // then put on the backdrop.
    template <class T> T* Add(const CIntRect& rect, const char* caption)
    {
        CJThemeWindow theme("Plain");
        auto* window = new T(&theme, caption);
        m_pBackdrop->AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        window->SetRect(rect);
        return window;
    }

    void RunFrame()
    {
        m_pScreen->Tick(1.0f / 60.0f);
        m_pScreen->DrawTree();
    }

    CFrame& Frame() { return m_Frame; }

private:
    CFrame m_Frame;
    std::unique_ptr<CScreenWindow> m_pScreen;
    CJWindow* m_pBackdrop = nullptr;
};

// The window border of the skin, or the same border without its corner masks.
void RunBorderedBackground(benchmark::State& state, bool masked)
{
    CJWindowAlphaTheme* plain = Skins().Plain();
    if (!plain) {
        state.SkipWithError("the sample skin Plain did not load");
        return;
    }
    auto* border = static_cast<CAlphaSkinBorder*>(plain->GetOptions().m_pWindowBorder.Get());
    // Without masks for this run only.
    int32_t* masks[] = {&border->m_TopLeftAlpha, &border->m_TopRightAlpha, &border->m_BottomLeftAlpha,
                        &border->m_BottomRightAlpha};
    int32_t saved[4];
    for (int32_t i = 0; i < 4; ++i) {
        saved[i] = *masks[i];
        if (!masked)
            *masks[i] = 0;
    }

    CSkinScreen screen;
    auto* window = screen.Add<CJFramedWindow>({300, 200, 700, 500}, "");
    screen.RunFrame();
    // The proxy as the tree hands it to the window: its origin on the window's corner,
    // its clip the window's visible area.
    COffsetClippedProxyFrame proxy(&screen.Frame());
    proxy.SetOffset(-window->GetScreenRect().left, -window->GetScreenRect().top);
    proxy.SetClipRect(window->GetClipRect());
    const CIntRect rect{0, 0, window->GetWidth(), window->GetHeight()};
    for (auto _ : state)
        CJWindowAlphaTheme::DrawBorderedBackground(window, &proxy, rect, border, true, false);
    for (int32_t i = 0; i < 4; ++i)
        *masks[i] = saved[i];
    state.counters["pixels/s"] =
        benchmark::Counter(double(state.iterations()) * rect.GetWidth() * rect.GetHeight(), benchmark::Counter::kIsRate);
}

void BM_BorderedBackground400x300FourMasks(benchmark::State& state) { RunBorderedBackground(state, true); }
void BM_BorderedBackground400x300NoMasks(benchmark::State& state) { RunBorderedBackground(state, false); }
BENCHMARK(BM_BorderedBackground400x300FourMasks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BorderedBackground400x300NoMasks)->Unit(benchmark::kMicrosecond);

// A purchase dialog of the skin: its frame and title, a heading, a label over an edit
// box, a check box and two buttons (the pointer rests elsewhere), one bordered
// background per button.
void BM_SkinnedDialogFrame(benchmark::State& state)
{
    if (!Skins().Plain()) {
        state.SkipWithError("the sample skin Plain did not load");
        return;
    }
    CSkinScreen screen;
    auto* dialog = screen.Add<CJDialogWindow>({312, 234, 712, 534}, "Unlock the full game");
    auto place = [dialog](CJWindow* child, int32_t code) {
        dialog->AddChild(child, code, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
        return child;
    };
    place(new CJStaticText(dialog, "Enter the key from your receipt."), kPlaceTopLeft);
    place(new CJEditBox(dialog, "ABCD-EFGH-IJKL"), kPlaceBelowPrevious)->SetWidth(300);
    place(new CJCheckBox(dialog, "Remember this &computer", nullptr), kPlaceBelowPrevious);
    for (const char* caption : {"&Unlock", "Cancel"}) {
        auto* button = new CJButton(dialog, caption);
        button->SetSize(button->GetWidth() + 24, button->GetHeight() + 6);
        place(button, caption[0] == '&' ? kPlaceBelowPrevious : kPlaceRightOfPrevious);
    }
    screen.RunFrame();
    for (auto _ : state)
        screen.RunFrame();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinnedDialogFrame)->Unit(benchmark::kMicrosecond);

} // namespace
