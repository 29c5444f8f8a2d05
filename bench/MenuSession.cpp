// Frames of a real purchase session, as a game draws them: the library is loaded with
// dlopen from a copy of the sample install and every frame is one call of
// zmdll_DrawNextFrameIntoBuffer (tick, drawing of the window tree, the copy into the
// game's buffer and the update rectangles). Per buffer mode and game size (1024 x 768
// and 1920 x 1080): an idle frame (the pointer outside the window, minimal drawing, the
// spinner turning), a frame whose pointer moves (minimal drawing), a frame in which the
// focused "Name" box gets one character (typed, then taken back with Backspace in the
// next, minimal drawing) and a full frame, with memcpy of the whole buffer as the
// anchor. Compare a case with the full frame of the same mode and size in the same run.
// The copy into each format alone, against SDL_ConvertPixels, is measured by
// bench_BackBuffer.
//
// Cases are named Frame/Mode/Width; pixels per second count the game buffer's pixels.
// Counters: rects and area (pixels) reported per frame, area% of the game buffer, and
// for the typed frames boxCells, the pixels of the cells under the "Name" box.
#include "bench/ScreenBench.h"
#include "bench/SessionLibrary.h"
#include "interface/ZelmorantMolvix.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using zmbench::CLibrary;
using zmbench::CSession;

// Typed characters come with the scan code of the A key.
constexpr uint32_t kTypedKey = ZM_KEY_LPARAM(0x1e, false);
// The "Name" box of the sample order form as designed (its outline included).
constexpr int32_t kNameBox[] = {692, 338, 966, 361};

CLibrary& Library()
{
    static CLibrary* s_pLibrary = [] {
        CLibrary* library = zmbench::LoadSampleLibrary("bench_MenuSession");
        if (!library->m_Initialised)
            return library;
        library->SetPalette(zmbench::CubePalette());
        return library;
    }();
    return *s_pLibrary;
}

CSession& Session()
{
    static CSession s_Session(Library(), ZM_MENU_TYPE_PURCHASING);
    return s_Session;
}

enum class EFrame
{
    kIdle,
    kMovingPointer,
    kTypedCharacter,
    kFull,
};

int g_Window;

void Message(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    Library().HandleWindowsMessage(&g_Window, message, wParam, lParam);
}

// Pixels of the cells of 32 x 32 that the rectangle (design coordinates) touches.
int64_t CellArea(const CSession& session, const int32_t* rect)
{
    const uint32_t topLeft = session.DesignPoint(rect[0], rect[1]);
    const uint32_t bottomRight = session.DesignPoint(rect[2], rect[3]);
    const int32_t columns = int32_t(bottomRight & 0xffff) / 32 - int32_t(topLeft & 0xffff) / 32 + 1;
    const int32_t rows = int32_t(bottomRight >> 16) / 32 - int32_t(topLeft >> 16) / 32 + 1;
    return int64_t(columns) * rows * 32 * 32;
}

void SessionFrame(benchmark::State& state, EFrame frame)
{
    const int64_t mode = state.range(0);
    const int32_t width = int32_t(state.range(1));
    const int32_t height = width == 1920 ? 1080 : 768;
    CSession& session = Session();
    if (!session.Enter(width, height)) {
        state.SkipWithError("no session: build the sample install first");
        return;
    }
    // A full frame in this mode first, and the pointer where the case wants it.
    if (frame == EFrame::kTypedCharacter) {
        const uint32_t box = session.DesignPoint((kNameBox[0] + kNameBox[2]) / 2, (kNameBox[1] + kNameBox[3]) / 2);
        Message(WM_MOUSEMOVE, 0, box);
        session.Draw(mode, ZM_DRAW_TYPE_FULL);
        Message(WM_LBUTTONDOWN, 1, box);
        session.Draw(mode, ZM_DRAW_TYPE_MINIMAL);
        Message(WM_LBUTTONUP, 0, box);
        session.Draw(mode, ZM_DRAW_TYPE_MINIMAL);
    }
    Message(WM_MOUSEMOVE, 0,
            frame == EFrame::kMovingPointer ? session.DesignPoint(300, 300) : ZM_POINT_LPARAM(0, -1));
    session.Draw(mode, ZM_DRAW_TYPE_FULL);
    session.Draw(mode, ZM_DRAW_TYPE_MINIMAL);
    int32_t step = 0;
    int64_t rects = 0;
    int64_t area = 0;
    for (auto _ : state) {
        if (frame == EFrame::kMovingPointer) {
            step = (step + 7) % 400;
            Message(WM_MOUSEMOVE, 0, session.DesignPoint(300 + step, 300 + step / 2));
        } else if (frame == EFrame::kTypedCharacter) {
            step ^= 1;
            Message(WM_CHAR, step ? 'a' : VK_BACK, kTypedKey);
        }
        session.Draw(mode, frame == EFrame::kFull ? ZM_DRAW_TYPE_FULL : ZM_DRAW_TYPE_MINIMAL);
        rects += Library().GetNumberOfRectsToUpdate();
        area += session.ReportedArea();
        benchmark::ClobberMemory();
    }
    if (frame == EFrame::kTypedCharacter) {
        // Out of the timed loop: the box loses its character and its focus.
        if (step)
            Message(WM_CHAR, VK_BACK, kTypedKey);
        Message(WM_MOUSEMOVE, 0, ZM_POINT_LPARAM(0, -1));
        session.Draw(mode, ZM_DRAW_TYPE_MINIMAL);
        state.counters["boxCells"] = double(CellArea(session, kNameBox));
    }
    ReportUpdateRects(state, rects, area, session.Pixels());
}

void BM_IdleFrame(benchmark::State& state) { SessionFrame(state, EFrame::kIdle); }
void BM_MovingPointerFrame(benchmark::State& state) { SessionFrame(state, EFrame::kMovingPointer); }
void BM_TypedCharacterFrame(benchmark::State& state) { SessionFrame(state, EFrame::kTypedCharacter); }
void BM_FullFrame(benchmark::State& state) { SessionFrame(state, EFrame::kFull); }
void BM_FullBuffer_Memcpy(benchmark::State& state)
{
    const int64_t pixels = state.range(1) == 1920 ? 1920 * 1080 : kPixels;
    Memcpy(state, size_t(pixels) * size_t(zmbench::BytesPerPixel(state.range(0))));
    state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}

// Mode 0 palette indices, 1 5-5-5, 2 5-6-5, 3 24-bit, 4 32-bit; one size after the
// other, so the session is entered once per size.
const bool g_Registered = [] {
    const struct
    {
        const char* m_Name;
        void (*m_Function)(benchmark::State&);
    } cases[] = {{"BM_IdleFrame", BM_IdleFrame},
                 {"BM_MovingPointerFrame", BM_MovingPointerFrame},
                 {"BM_TypedCharacterFrame", BM_TypedCharacterFrame},
                 {"BM_FullFrame", BM_FullFrame},
                 {"BM_FullBuffer_Memcpy", BM_FullBuffer_Memcpy}};
    for (const int64_t width : {1024, 1920})
        for (const auto& c : cases)
            for (int64_t mode = 0; mode <= 4; ++mode)
                benchmark::RegisterBenchmark(c.m_Name, c.m_Function)->Args({mode, width});
    return true;
}();

} // namespace
