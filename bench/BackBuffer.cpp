// The menu's back buffer, one 1024 x 768 frame at 16 bits: the copy of the changed
// areas into the host's buffer against the full copy, and the full copy into each host
// format. memcpy of the same destination bytes is the limit, SDL_ConvertPixels the
// peer (SDL_BlitSurface for the 8-bit palette, which SDL_ConvertPixels does not write).
//
// Cases are named Operation/Who; pixels per second count the back buffer's pixels
// (the whole frame, also for the 5 % copy, so its figure compares with the full one).
// The Cold cases time the same frames with both buffers out of the caches, the
// GridsOnly cases the same frames without the pixels. The MarkRect cases time the
// marking of rectangles alone.
#include "bench/ScreenBench.h"
#include "blit/NormalBlitType.h"
#include "blit/Rgb555OutputBlitType.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/DirtyRectFrame.h"
#include "graphics/frames/IntRect.h"

#include <benchmark/benchmark.h>

#if defined(ZM_BENCH_HAVE_SDL2)
#include <SDL.h>
#endif

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The back buffer full of random pixels, every mark cleared.
CDirtyRectFrame& Screen()
{
    static CDirtyRectFrame* s_pScreen = [] {
        auto* screen = new CDirtyRectFrame;
        screen->SetHistoryLength(1); // as the menu session runs it
        screen->Resize(kWidth, kHeight, 16);
        std::mt19937 random(7);
        for (int64_t i = 0; i < kPixels * 2; ++i)
            screen->GetPixels()[i] = uint8_t(random());
        CFrame sink;
        sink.Create(kWidth, kHeight, 16);
        screen->CopyDirtyToOutput(sink, 0, 0, &GetNormalBlitType());
        screen->EndFrame();
        screen->CopyDirtyToOutput(sink, 0, 0, &GetNormalBlitType());
        screen->EndFrame();
        return screen;
    }();
    return *s_pScreen;
}

// One buffer per format for all cases, so each case copies between the same two
// addresses (a large copy's speed depends on how they fall on pages).
CHostBuffer& Host(int32_t depth)
{
    static CHostBuffer* s_pBuffers[5] = {};
    CHostBuffer*& buffer = s_pBuffers[depth / 8];
    if (!buffer)
        buffer = new CHostBuffer(kWidth, kHeight, depth);
    return *buffer;
}

// Two shapes of a frame in which 5 % of the screen changed, placed where they do not
// line up with the cells. Widgets: a menu where little moves, the cursor (32 x 32), two
// highlighted buttons (240 x 48), an animation (96 x 96) and a progress bar
// (300 x 20). Sprites: twelve of 64 x 51 spread over the screen, the harder case of
// many short rows.
const std::vector<CIntRect>& Widgets()
{
    static const std::vector<CIntRect> s_Areas = {
        {611, 283, 643, 315}, {93, 517, 333, 565}, {693, 517, 933, 565}, {467, 141, 563, 237}, {361, 677, 661, 697}};
    return s_Areas;
}

const std::vector<CIntRect>& Sprites()
{
    static const std::vector<CIntRect> s_Areas = [] {
        std::vector<CIntRect> areas;
        for (int32_t i = 0; i < 12; ++i) {
            const int32_t x = 37 + (i % 4) * 241;
            const int32_t y = 19 + (i / 4) * 247;
            areas.push_back({x, y, x + 64, y + 51});
        }
        return areas;
    }();
    return s_Areas;
}

// The whole frame through the dirty-area copy, as a full redraw makes it, with the
// blit type the session takes for the host's format.
void FullCopy(benchmark::State& state, int32_t depth, CBlitType& type = GetNormalBlitType())
{
    CDirtyRectFrame& screen = Screen();
    CHostBuffer& host = Host(depth);
    for (auto _ : state) {
        screen.MarkAllDirty();
        benchmark::DoNotOptimize(screen.BuildUpdateRects(host.m_Frame, 0, 0).GetCount());
        screen.CopyDirtyToOutput(host.m_Frame, 0, 0, &type);
        screen.EndFrame();
        benchmark::ClobberMemory();
    }
    screen.CopyDirtyToOutput(host.m_Frame, 0, 0, &type);
    screen.EndFrame();
    screen.Clear();
    Finish(state);
}

void BM_FullFrame16_OursDirtyCopy(benchmark::State& state) { FullCopy(state, 16); }

// The grids' share of a frame: the same calls onto an output without pixels, which
// draws nothing; change(screen) marks the frame.
template <typename Change>
void GridsOnly(benchmark::State& state, Change change)
{
    CDirtyRectFrame& screen = Screen();
    CFrame output;
    output.m_Width = uint16_t(kWidth);
    output.m_Height = uint16_t(kHeight);
    output.SetPixelFormat(16);
    for (auto _ : state) {
        change(screen);
        benchmark::DoNotOptimize(screen.BuildUpdateRects(output, 0, 0).GetCount());
        screen.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
        screen.EndFrame();
        benchmark::ClobberMemory();
    }
    screen.CopyDirtyToOutput(output, 0, 0, &GetNormalBlitType());
    screen.EndFrame();
    screen.Clear();
    Finish(state);
}

void BM_FullFrame16_OursGridsOnly(benchmark::State& state)
{
    GridsOnly(state, [](CDirtyRectFrame& screen) { screen.MarkAllDirty(); });
}

// One draw of the whole frame, without the grids.
void BM_FullFrame16_OursOneDraw(benchmark::State& state)
{
    CDirtyRectFrame& screen = Screen();
    CHostBuffer& host = Host(16);
    for (auto _ : state) {
        host.m_Frame.DrawFrameAt(&screen, 0, 0, &GetNormalBlitType());
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// The areas changed as a drawing would change them: one pixel in the top row of each
// cell they reach, flipped, and the areas marked.
void ChangeAreas(CDirtyRectFrame& screen, const std::vector<CIntRect>& areas)
{
    auto* pixels = reinterpret_cast<uint16_t*>(screen.GetPixels());
    for (const CIntRect& area : areas) {
        for (int32_t y = area.top; y < area.bottom; y = (y | 31) + 1)
            for (int32_t x = area.left; x < area.right; x = (x | 31) + 1)
                pixels[y * kWidth + x] ^= 1;
        screen.MarkRect(area);
    }
}

// A frame in which 5 % of the screen changed: the areas changed and marked, listed
// for the host and copied.
void FivePercent(benchmark::State& state, const std::vector<CIntRect>& areas)
{
    CDirtyRectFrame& screen = Screen();
    CHostBuffer& host = Host(16);
    size_t rects = 0;
    for (auto _ : state) {
        ChangeAreas(screen, areas);
        rects = screen.BuildUpdateRects(host.m_Frame, 0, 0).GetCount();
        screen.CopyDirtyToOutput(host.m_Frame, 0, 0, &GetNormalBlitType());
        screen.EndFrame();
        benchmark::ClobberMemory();
    }
    screen.CopyDirtyToOutput(host.m_Frame, 0, 0, &GetNormalBlitType());
    screen.EndFrame();
    screen.Clear();
    state.counters["rects"] = double(rects);
    Finish(state);
}

// The same areas copied by memcpy, row by row: the limit of the small copy.
void FivePercentMemcpy(benchmark::State& state, const std::vector<CIntRect>& areas)
{
    std::vector<uint8_t> source(size_t(kPixels) * 2, 1), destination(source.size());
    for (auto _ : state) {
        for (const CIntRect& area : areas)
            for (int32_t y = area.top; y < area.bottom; ++y) {
                const size_t at = (size_t(y) * kWidth + size_t(area.left)) * 2;
                std::memcpy(destination.data() + at, source.data() + at, size_t(area.GetWidth()) * 2);
            }
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// The same frames with both buffers out of the caches, as after the game drew its own
// picture: a block larger than the last-level cache is written before each frame,
// which is not timed.
void EvictCaches()
{
    static std::vector<uint8_t> s_Block(size_t(48) << 20);
    for (size_t i = 0; i < s_Block.size(); i += 64)
        s_Block[i] = uint8_t(s_Block[i] + 1);
    benchmark::ClobberMemory();
}

template <typename Frame>
void Cold(benchmark::State& state, Frame frame)
{
    for (auto _ : state) {
        EvictCaches();
        const auto start = std::chrono::steady_clock::now();
        frame();
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    Finish(state);
}

void BM_ColdFullFrame16_OursDirtyCopy(benchmark::State& state)
{
    CDirtyRectFrame& screen = Screen();
    CHostBuffer& host = Host(16);
    Cold(state, [&] {
        screen.MarkAllDirty();
        benchmark::DoNotOptimize(screen.BuildUpdateRects(host.m_Frame, 0, 0).GetCount());
        screen.CopyDirtyToOutput(host.m_Frame, 0, 0, &GetNormalBlitType());
        screen.EndFrame();
    });
    screen.CopyDirtyToOutput(host.m_Frame, 0, 0, &GetNormalBlitType());
    screen.EndFrame();
    screen.Clear();
}

void ColdFivePercent(benchmark::State& state, const std::vector<CIntRect>& areas)
{
    CDirtyRectFrame& screen = Screen();
    CHostBuffer& host = Host(16);
    Cold(state, [&] {
        ChangeAreas(screen, areas);
        benchmark::DoNotOptimize(screen.BuildUpdateRects(host.m_Frame, 0, 0).GetCount());
        screen.CopyDirtyToOutput(host.m_Frame, 0, 0, &GetNormalBlitType());
        screen.EndFrame();
    });
    screen.CopyDirtyToOutput(host.m_Frame, 0, 0, &GetNormalBlitType());
    screen.EndFrame();
    screen.Clear();
}

void BM_ColdFivePercentWidgets16_OursDirtyCopy(benchmark::State& state) { ColdFivePercent(state, Widgets()); }
void BM_ColdFivePercentSprites16_OursDirtyCopy(benchmark::State& state) { ColdFivePercent(state, Sprites()); }

void BM_FivePercentWidgets16_OursDirtyCopy(benchmark::State& state) { FivePercent(state, Widgets()); }
void BM_FivePercentWidgets16_Memcpy(benchmark::State& state) { FivePercentMemcpy(state, Widgets()); }
void BM_FivePercentSprites16_OursDirtyCopy(benchmark::State& state) { FivePercent(state, Sprites()); }
void BM_FivePercentSprites16_Memcpy(benchmark::State& state) { FivePercentMemcpy(state, Sprites()); }
void BM_FivePercentWidgets16_OursGridsOnly(benchmark::State& state)
{
    GridsOnly(state, [](CDirtyRectFrame& screen) { ChangeAreas(screen, Widgets()); });
}
void BM_FivePercentSprites16_OursGridsOnly(benchmark::State& state)
{
    GridsOnly(state, [](CDirtyRectFrame& screen) { ChangeAreas(screen, Sprites()); });
}

void BM_FullFrame16_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * 2); }

// MarkRect alone: 64 rectangles of one size (a glyph, a tile of an edge, a button, a
// panel) spread over the screen, into a grid cleared before each round (Fresh) or into
// cells that are already marked (Again), as a frame draws over the same places many
// times. Items per second count calls.
void MarkRects(benchmark::State& state, bool clearEachRound)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    CDirtyRectGrid grid;
    grid.Resize(kWidth, kHeight);
    std::vector<CIntRect> rects;
    std::mt19937 random(11);
    for (int32_t i = 0; i < 64; ++i) {
        const int32_t x = int32_t(random() % uint32_t(kWidth - width));
        const int32_t y = int32_t(random() % uint32_t(kHeight - height));
        rects.push_back({x, y, x + width, y + height});
    }
    for (auto _ : state) {
        if (clearEachRound)
            grid.ClearAll();
        for (const CIntRect& rect : rects)
            grid.MarkRect(rect);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rects.size()));
}

void BM_MarkRect_Fresh(benchmark::State& state) { MarkRects(state, true); }
void BM_MarkRect_Again(benchmark::State& state) { MarkRects(state, false); }

// The copy into each host format.

void BM_HostCopyTo8_Ours(benchmark::State& state)
{
    BuildCubeInverseMap();
    FullCopy(state, 8);
    g_Rgb565InverseMap.SetKind(CColorTable::kKindNone);
}

void BM_HostCopyTo555_Ours(benchmark::State& state) { FullCopy(state, 16, GetRgb555OutputBlitType()); }

void BM_HostCopyTo565_Ours(benchmark::State& state) { FullCopy(state, 16); }
void BM_HostCopyTo24_Ours(benchmark::State& state) { FullCopy(state, 24); }
void BM_HostCopyTo32_Ours(benchmark::State& state) { FullCopy(state, 32); }

void BM_HostCopyTo8_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels)); }
void BM_HostCopyTo555_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * 2); }
void BM_HostCopyTo565_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * 2); }
void BM_HostCopyTo24_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * 3); }
void BM_HostCopyTo32_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * 4); }

BENCHMARK(BM_FullFrame16_OursDirtyCopy);
BENCHMARK(BM_FullFrame16_OursGridsOnly);
BENCHMARK(BM_FullFrame16_OursOneDraw);
BENCHMARK(BM_FullFrame16_Memcpy);
BENCHMARK(BM_MarkRect_Fresh)->Args({10, 14})->Args({64, 8})->Args({180, 40})->Args({440, 320});
BENCHMARK(BM_MarkRect_Again)->Args({10, 14})->Args({64, 8})->Args({180, 40})->Args({440, 320});
BENCHMARK(BM_FivePercentWidgets16_OursDirtyCopy);
BENCHMARK(BM_FivePercentWidgets16_Memcpy);
BENCHMARK(BM_FivePercentSprites16_OursDirtyCopy);
BENCHMARK(BM_FivePercentSprites16_Memcpy);
BENCHMARK(BM_FivePercentWidgets16_OursGridsOnly);
BENCHMARK(BM_FivePercentSprites16_OursGridsOnly);
BENCHMARK(BM_ColdFullFrame16_OursDirtyCopy)->UseManualTime()->Iterations(300);
BENCHMARK(BM_ColdFivePercentWidgets16_OursDirtyCopy)->UseManualTime()->Iterations(300);
BENCHMARK(BM_ColdFivePercentSprites16_OursDirtyCopy)->UseManualTime()->Iterations(300);
BENCHMARK(BM_HostCopyTo8_Ours);
BENCHMARK(BM_HostCopyTo8_Memcpy);
BENCHMARK(BM_HostCopyTo555_Ours);
BENCHMARK(BM_HostCopyTo555_Memcpy);
BENCHMARK(BM_HostCopyTo565_Ours);
BENCHMARK(BM_HostCopyTo565_Memcpy);
BENCHMARK(BM_HostCopyTo24_Ours);
BENCHMARK(BM_HostCopyTo24_Memcpy);
BENCHMARK(BM_HostCopyTo32_Ours);
BENCHMARK(BM_HostCopyTo32_Memcpy);

#if defined(ZM_BENCH_HAVE_SDL2)

void ConvertPixels(benchmark::State& state, int32_t depth, uint32_t format)
{
    CDirtyRectFrame& screen = Screen();
    CHostBuffer& host = Host(depth);
    for (auto _ : state) {
        if (SDL_ConvertPixels(kWidth, kHeight, SDL_PIXELFORMAT_RGB565, screen.GetPixels(), kWidth * 2, format,
                              host.m_Bytes.data(), kWidth * (depth / 8)) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_HostCopyTo8_SDL2Blit(benchmark::State& state)
{
    CDirtyRectFrame& screen = Screen();
    CHostBuffer& host = Host(8);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(screen.GetPixels(), kWidth, kHeight, 16, kWidth * 2,
                                                             SDL_PIXELFORMAT_RGB565);
    SDL_Surface* destination = SDL_CreateRGBSurfaceWithFormatFrom(host.m_Bytes.data(), kWidth, kHeight, 8, kWidth,
                                                                  SDL_PIXELFORMAT_INDEX8);
    SDL_Color colors[256];
    for (int32_t i = 0; i < 256; ++i) {
        const bool cube = i < 216;
        colors[i].r = uint8_t(cube ? i / 36 * 51 : (i - 216) * 6);
        colors[i].g = uint8_t(cube ? i / 6 % 6 * 51 : (i - 216) * 6);
        colors[i].b = uint8_t(cube ? i % 6 * 51 : (i - 216) * 6);
        colors[i].a = 255;
    }
    SDL_SetPaletteColors(destination->format->palette, colors, 0, 256);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_BlitSurface(source, nullptr, destination, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(destination);
    Finish(state);
}

void BM_HostCopyTo555_SDL2(benchmark::State& state) { ConvertPixels(state, 16, SDL_PIXELFORMAT_RGB555); }
void BM_HostCopyTo565_SDL2(benchmark::State& state) { ConvertPixels(state, 16, SDL_PIXELFORMAT_RGB565); }
void BM_HostCopyTo24_SDL2(benchmark::State& state) { ConvertPixels(state, 24, SDL_PIXELFORMAT_BGR24); }
void BM_HostCopyTo32_SDL2(benchmark::State& state) { ConvertPixels(state, 32, SDL_PIXELFORMAT_ARGB8888); }

BENCHMARK(BM_HostCopyTo8_SDL2Blit);
BENCHMARK(BM_HostCopyTo555_SDL2);
BENCHMARK(BM_HostCopyTo565_SDL2);
BENCHMARK(BM_HostCopyTo24_SDL2);
BENCHMARK(BM_HostCopyTo32_SDL2);

#endif

} // namespace
