// The referral menu of the sample install at 1024 x 768 in the 32-bit buffer mode,
// through the exports as a game draws it (the library loaded with dlopen from a copy of
// the sample install):
//
//   FrontPageFirstShow   entering a referral session and its first full frame: the
//                        layout read, the front page's twenty bindings and pictures,
//                        the whole menu drawn and copied (ending the session between
//                        iterations is not timed)
//   ScrollingListFrame   one minimal frame of the game list of all games while it
//                        scrolls smoothly: a click of the scroll bar's arrow every two
//                        frames, eight down, then eight up
//   ScrollingList_Memcpy memcpy of the whole buffer, the anchor
//   IdleFrame/Mode/Width the front page with nothing changing (the pointer outside the
//                        window, minimal drawing), in the 5-6-5 and 32-bit modes at
//                        1024 x 768 and 1920 x 1080; counters: rects and area
//                        (pixels) reported per frame and area% of the game buffer
//   FullFrame/Mode/Width the same frame drawn full, the case to compare it with
//
// Pixels per second count the menu's pixels (the game buffer's for the last two).
#include "bench/ScreenBench.h"
#include "bench/SessionLibrary.h"
#include "interface/ZelmorantMolvix.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using zmbench::CLibrary;
using zmbench::CSession;

constexpr int32_t kPitch = kWidth * 4;

// Where the sample layout has its buttons at scale 1.
constexpr int32_t kBrowseAll[] = {160, 726};
constexpr int32_t kBackToGame[] = {893, 726};
constexpr int32_t kListArrowDown[] = {979, 625};
constexpr int32_t kListArrowUp[] = {979, 91};

CLibrary& Library()
{
    static CLibrary* s_pLibrary = zmbench::LoadSampleLibrary("bench_ReferralSession");
    return *s_pLibrary;
}

std::vector<uint8_t>& Buffer()
{
    static std::vector<uint8_t> s_Buffer(size_t(kPixels) * 4);
    return s_Buffer;
}

int g_Window;

void Draw(CLibrary& library, uint16_t drawType)
{
    library.DrawNextFrameIntoBuffer(Buffer().data(), kPitch, ZM_BUFFER_MODE_32_BIT, drawType, true, false);
    benchmark::DoNotOptimize(library.GetNumberOfRectsToUpdate());
}

void Message(CLibrary& library, uint32_t message, const int32_t* point)
{
    const uint32_t lParam = ZM_POINT_LPARAM(point[0], point[1]);
    library.HandleWindowsMessage(&g_Window, WM_MOUSEMOVE, 0, lParam);
    if (message != WM_MOUSEMOVE)
        library.HandleWindowsMessage(&g_Window, message, message == WM_LBUTTONDOWN ? 1 : 0, lParam);
}

// A press and its release in frames of their own, as the menu sees the buttons.
void Click(CLibrary& library, const int32_t* point)
{
    Message(library, WM_LBUTTONDOWN, point);
    Draw(library, ZM_DRAW_TYPE_MINIMAL);
    Message(library, WM_LBUTTONUP, point);
    Draw(library, ZM_DRAW_TYPE_MINIMAL);
}

// "Back to the Game", then frames until the session says it is complete.
bool EndSession(CLibrary& library)
{
    Click(library, kBackToGame);
    for (int i = 0; i < 10; ++i) {
        if (library.IsTheMenuSessionComplete())
            return true;
        Draw(library, ZM_DRAW_TYPE_MINIMAL);
    }
    return library.IsTheMenuSessionComplete();
}

void BM_FrontPageFirstShow(benchmark::State& state)
{
    CLibrary& library = Library();
    if (!library.m_Initialised) {
        state.SkipWithError("the library did not initialise: build the sample install first");
        return;
    }
    for (auto _ : state) {
        if (library.EnterMenuSession(ZM_MENU_TYPE_REFERRAL, kWidth, kHeight) != ZM_ERROR_CODE_NONE) {
            state.SkipWithError("no referral session");
            return;
        }
        Draw(library, ZM_DRAW_TYPE_FULL);
        state.PauseTiming();
        const bool ended = EndSession(library);
        state.ResumeTiming();
        if (!ended) {
            state.SkipWithError("the session did not end");
            return;
        }
    }
    Finish(state);
}

void BM_ScrollingListFrame(benchmark::State& state)
{
    CLibrary& library = Library();
    if (!library.m_Initialised || library.EnterMenuSession(ZM_MENU_TYPE_REFERRAL, kWidth, kHeight) != ZM_ERROR_CODE_NONE) {
        state.SkipWithError("no referral session: build the sample install first");
        return;
    }
    Draw(library, ZM_DRAW_TYPE_FULL);
    Click(library, kBrowseAll);
    Draw(library, ZM_DRAW_TYPE_FULL);
    // The menu sees the buttons once a frame: each click of an arrow is a press and a
    // release in frames of their own, and scrolls one row smoothly; after eight clicks
    // (past either end of the list) the other arrow takes over.
    int32_t frame = 0;
    bool down = true;
    for (auto _ : state) {
        const int32_t* arrow = down ? kListArrowDown : kListArrowUp;
        Message(library, frame % 2 == 0 ? WM_LBUTTONDOWN : WM_LBUTTONUP, arrow);
        if (++frame == 16) {
            frame = 0;
            down = !down;
        }
        Draw(library, ZM_DRAW_TYPE_MINIMAL);
        benchmark::ClobberMemory();
    }
    // Out of the timed loop.
    Message(library, WM_LBUTTONUP, kListArrowDown);
    Draw(library, ZM_DRAW_TYPE_MINIMAL);
    if (!EndSession(library))
        state.SkipWithError("the session did not end");
    Finish(state);
}

void BM_ScrollingList_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * 4); }

void FrontPageFrame(benchmark::State& state, uint16_t drawType)
{
    static CSession s_Session(Library(), ZM_MENU_TYPE_REFERRAL);
    const int64_t mode = state.range(0);
    const int32_t width = int32_t(state.range(1));
    if (!s_Session.Enter(width, width == 1920 ? 1080 : 768)) {
        state.SkipWithError("no referral session: build the sample install first");
        return;
    }
    Library().HandleWindowsMessage(&g_Window, WM_MOUSEMOVE, 0, ZM_POINT_LPARAM(0, -1));
    s_Session.Draw(mode, ZM_DRAW_TYPE_FULL);
    s_Session.Draw(mode, ZM_DRAW_TYPE_MINIMAL);
    int64_t rects = 0;
    int64_t area = 0;
    for (auto _ : state) {
        s_Session.Draw(mode, drawType);
        rects += Library().GetNumberOfRectsToUpdate();
        area += s_Session.ReportedArea();
        benchmark::ClobberMemory();
    }
    ReportUpdateRects(state, rects, area, s_Session.Pixels());
}

void BM_IdleFrame(benchmark::State& state) { FrontPageFrame(state, ZM_DRAW_TYPE_MINIMAL); }
void BM_FullFrame(benchmark::State& state) { FrontPageFrame(state, ZM_DRAW_TYPE_FULL); }

BENCHMARK(BM_FrontPageFirstShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollingListFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollingList_Memcpy)->Unit(benchmark::kMicrosecond);
// Mode 2 is 5-6-5, 4 32-bit; one size after the other.
BENCHMARK(BM_IdleFrame)->Args({2, 1024})->Args({4, 1024})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrame)->Args({2, 1024})->Args({4, 1024})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame)->Args({2, 1920})->Args({4, 1920})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrame)->Args({2, 1920})->Args({4, 1920})->Unit(benchmark::kMicrosecond);

} // namespace
