// One frame of a window tree: the screen window's tick (input routing and the tree's
// ticks) and its drawing into a 1024 x 768 16-bit frame, for 200 windows: 20 panels of
// 9 children each. Plain windows draw nothing of their own, so their figure is the
// toolkit's own cost per frame (walks, geometry, proxy offsets and clips); filled
// windows paint their whole visible area, which a frame of opaque controls costs at
// least. The peer is one memset of the frame, the least a full repaint can cost. A
// moving pointer adds the routing of a pointer move through every window.
#include "graphics/frames/Frame.h"
#include "tests/windows/ControlFixtures.h"
#include "windows/JWindow.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// 20 panels in 5 columns and 4 rows, each holding 3 x 3 children.
class CWindowTree
{
public:
    explicit CWindowTree(bool filled)
    {
        m_Frame.Create(kWidth, kHeight, 16);
        m_pScreen = std::make_unique<CScreenWindow>(&m_Frame, nullptr);
        for (int32_t panel = 0; panel < 20; ++panel) {
            CJWindow* p = Make(m_pScreen.get(), filled, CColor(40, 60, 90 + panel * 5, 255));
            p->SetRect({(panel % 5) * 204 + 2, (panel / 5) * 192 + 2, (panel % 5) * 204 + 202,
                        (panel / 5) * 192 + 190});
            for (int32_t child = 0; child < 9; ++child) {
                CJWindow* c = Make(p, filled, CColor(120, 100 + child * 10, 60, 255));
                c->SetRect({(child % 3) * 66 + 2, (child / 3) * 62 + 2, (child % 3) * 66 + 64, (child / 3) * 62 + 60});
            }
        }
    }

    CScreenWindow& Screen() { return *m_pScreen; }
    CFrame& Frame() { return m_Frame; }

private:
    static CJWindow* Make(CJWindow* parent, bool filled, const CColor& color)
    {
        CJWindow* window = filled ? new CFilledWindow(parent, color) : new CJWindow(parent, nullptr);
        parent->AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        return window;
    }

    CFrame m_Frame;
    std::unique_ptr<CScreenWindow> m_pScreen;
};

void RunFrames(benchmark::State& state, bool filled, bool movingPointer)
{
    CMouseState& mouse = CMouseState::GetInstance();
    mouse.Reset();
    CWindowTree tree(filled);
    int32_t x = 0;
    for (auto _ : state) {
        if (movingPointer) {
            x = (x + 7) % kWidth;
            mouse.StorePosition(x, (x * 3) % kHeight);
        }
        tree.Screen().Tick(1.0f / 60.0f);
        tree.Screen().DrawTree();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 200);
    mouse.Reset();
}

void BM_PlainTree(benchmark::State& state) { RunFrames(state, false, false); }
void BM_PlainTreeMovingPointer(benchmark::State& state) { RunFrames(state, false, true); }
void BM_FilledTree(benchmark::State& state) { RunFrames(state, true, false); }
void BM_FilledTreeMovingPointer(benchmark::State& state) { RunFrames(state, true, true); }

void BM_MemsetFrame(benchmark::State& state)
{
    CFrame frame;
    frame.Create(kWidth, kHeight, 16);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(frame.GetPixels(), ++value, size_t(kWidth) * kHeight * 2);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_PlainTree);
BENCHMARK(BM_PlainTreeMovingPointer);
BENCHMARK(BM_FilledTree);
BENCHMARK(BM_FilledTreeMovingPointer);
BENCHMARK(BM_MemsetFrame);

} // namespace
