// Full frames at every screen size, through the exports as a game draws them: each
// session runs in a worker process of its own that loads the library with dlopen from
// a copy of the sample install (SessionWorker.h), and each frame is timed there, wall
// and CPU time. With ZM_BASE_BUILD naming the build folder of another commit, each
// session case runs for both builds in turn (BeforeAfter.h). Sizes from 640 x 480 to
// 3840 x 2160; modes 0 palette indices, 1 5-5-5, 2 5-6-5, 3 24-bit, 4 32-bit.
//
//   BareCopy/Mode/Width            the limit: the whole back buffer of the menu at that
//                                  game size (16 bits) copied once into the game's
//                                  buffer at the menu's offset with the blit type the
//                                  session takes for the mode (the copy out alone, in
//                                  this process, by this build's engine)
//   FullFrame/Menu/Mode/Width/Build
//                                  a full frame of the front page of the purchase (0) or
//                                  referral (1) menu, the pointer outside the window,
//                                  the update check skipped (its cost has benchmarks
//                                  of its own in bench_ReferralCatalogue); x_bare is
//                                  its median over BareCopy's of the same mode
//                                  and size, k the exponent of its cost in the game
//                                  buffer's pixels from the size before (k_first: from
//                                  640 x 480)
//   PageSwitch/Width/Build         the frame in which the referral menu switches between
//                                  its front page and the game list, both ways in turn
//                                  (32-bit, no update check); x_full is its median over
//                                  the same session's full frame
//
// Counters in milliseconds: wall_med, wall_min, cpu_med, cpu_min.
#include "bench/BeforeAfter.h"
#include "bench/ScreenBench.h"
#include "blit/NormalBlitType.h"
#include "blit/Rgb555OutputBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "tests/support/DesignPoint.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>

namespace {

using zmbench::CSessionWorker;
using zmbench::CTimes;

constexpr char kProgram[] = "bench_FullFrames";
constexpr int32_t kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1280, 720},
                                 {1920, 1080}, {2560, 1440}, {3840, 2160}};
constexpr int kFullFrames = 15;
constexpr int kPageSwitches = 12;

// Points of the sample layout's design.
constexpr int32_t kBrowseAll[] = {160, 726};
constexpr int32_t kFrontPage[] = {110, 726};
// Above the window whatever its size.
constexpr int32_t kOutside[] = {100, -2000};

int32_t BytesPerPixel(int64_t mode) { return zmbench::BytesPerPixel(mode); }

// The menu's part of a game buffer of that size: its offset and the back buffer's size.
CIntRect MenuArea(int32_t width, int32_t height)
{
    const CWindowPoint topLeft = DesignPointInWindow(width, height, 0, 0);
    const CWindowPoint bottomRight = DesignPointInWindow(width, height, 1024, 768);
    return CIntRect{topLeft.m_X, topLeft.m_Y, bottomRight.m_X, bottomRight.m_Y};
}

int64_t Nanoseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string Key(const char* name, int64_t a, int64_t b, int64_t c, int64_t d = 0)
{
    return std::string(name) + "/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c) + "/" +
           std::to_string(d);
}

// One worker per build and menu at the size of the cases that run now: those of the
// size before end when the size changes.
CSessionWorker* Session(benchmark::State& state, int64_t build, uint16_t menuType, int32_t width, int32_t height)
{
    static std::map<std::tuple<int64_t, uint16_t>, std::unique_ptr<CSessionWorker>> s_Workers;
    static int32_t s_Width = 0;
    static int32_t s_Height = 0;
    if (width != s_Width || height != s_Height) {
        s_Workers.clear();
        s_Width = width;
        s_Height = height;
    }
    std::unique_ptr<CSessionWorker>& worker = s_Workers[{build, menuType}];
    if (!worker) {
        worker = std::make_unique<CSessionWorker>(zmbench::BuildFolder(build) / "sample-install", kProgram);
        if (!worker->IsReady() || !worker->Enter(menuType, width, height)) {
            worker.reset();
            state.SkipWithError("no session: build the sample install (of both builds) first");
            return nullptr;
        }
        worker->SetCubePalette();
        worker->Message(WM_MOUSEMOVE, kOutside[0], kOutside[1]);
        worker->Frame(ZM_DRAW_TYPE_FULL, false);
        worker->Frames(3, false);
    }
    return worker.get();
}

CBlitType& OutputBlitType(int64_t mode)
{
    if (mode == ZM_BUFFER_MODE_16_BIT_555)
        return GetRgb555OutputBlitType();
    return GetNormalBlitType();
}

void BM_BareCopy(benchmark::State& state)
{
    const int64_t mode = state.range(0);
    const int32_t width = int32_t(state.range(1));
    const int32_t height = int32_t(state.range(2));
    const CIntRect menu = MenuArea(width, height);
    CFrame back;
    back.Create(menu.GetWidth(), menu.GetHeight(), 16);
    std::mt19937 random(7);
    for (size_t i = 0; i < size_t(menu.GetWidth()) * size_t(menu.GetHeight()) * 2; ++i)
        back.GetPixels()[i] = uint8_t(random());
    if (mode == ZM_BUFFER_MODE_8_BIT_PALETTIZED)
        BuildCubeInverseMap();
    CHostBuffer host(width, height, BytesPerPixel(mode) * 8);
    CTimes times;
    for (auto _ : state) {
        const int64_t cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        const int64_t wall = Nanoseconds(CLOCK_MONOTONIC);
        host.m_Frame.DrawFrameAt(&back, menu.left, menu.top, &OutputBlitType(mode));
        benchmark::ClobberMemory();
        times.Add(state, Nanoseconds(CLOCK_MONOTONIC) - wall, Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
    }
    times.Report(state);
    zmbench::RunMedians()[Key("BareCopy", mode, width, height)] = times.MedianWall();
}

void BM_FullFrame(benchmark::State& state)
{
    const auto menuType = uint16_t(state.range(0));
    const int64_t mode = state.range(1);
    const int32_t width = int32_t(state.range(2));
    const int32_t height = int32_t(state.range(3));
    const int64_t build = state.range(4);
    CSessionWorker* worker = Session(state, build, menuType, width, height);
    if (!worker)
        return;
    // The first frame in another mode is drawn whole in any case.
    worker->Frame(ZM_DRAW_TYPE_FULL, false, uint16_t(mode));
    CTimes times;
    for (auto _ : state)
        times.Add(state, worker->Frame(ZM_DRAW_TYPE_FULL, false, uint16_t(mode)));
    times.Report(state);
    const double median = times.MedianWall();
    std::map<std::string, double>& medians = zmbench::RunMedians();
    medians[Key("FullFrame", menuType, mode, width, build)] = median;
    state.counters["x_bare"] = zmbench::Ratio(median, medians[Key("BareCopy", mode, width, height)]);
    const double pixels = double(width) * double(height);
    // The exponent from an earlier size: cost ~ pixels^k.
    const auto exponent = [&](int32_t otherWidth, int32_t otherHeight) {
        const double other = medians[Key("FullFrame", menuType, mode, otherWidth, build)];
        const double otherPixels = double(otherWidth) * double(otherHeight);
        return other > 0.0 && otherPixels != pixels ? std::log(median / other) / std::log(pixels / otherPixels) : 0.0;
    };
    for (size_t i = 1; i < std::size(kSizes); ++i)
        if (kSizes[i][0] == width)
            state.counters["k"] = exponent(kSizes[i - 1][0], kSizes[i - 1][1]);
    state.counters["k_first"] = exponent(kSizes[0][0], kSizes[0][1]);
}

void BM_PageSwitch(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    const int64_t build = state.range(2);
    CSessionWorker* worker = Session(state, build, ZM_MENU_TYPE_REFERRAL, width, height);
    if (!worker)
        return;
    // The first switch each way is not timed.
    worker->Click(kBrowseAll[0], kBrowseAll[1], false);
    worker->Frames(2, false);
    worker->Click(kFrontPage[0], kFrontPage[1], false);
    worker->Frames(2, false);
    CTimes times;
    bool toList = true;
    for (auto _ : state) {
        const int32_t* button = toList ? kBrowseAll : kFrontPage;
        times.Add(state, worker->Click(button[0], button[1], false));
        toList = !toList;
        worker->Frames(2, false);
    }
    if (!toList) {
        worker->Click(kFrontPage[0], kFrontPage[1], false);
        worker->Frames(2, false);
    }
    worker->Message(WM_MOUSEMOVE, kOutside[0], kOutside[1]);
    worker->Frames(2, false);
    times.Report(state);
    state.counters["x_full"] =
        zmbench::Ratio(times.MedianWall(), zmbench::RunMedians()[Key("FullFrame", ZM_MENU_TYPE_REFERRAL,
                                                                      ZM_BUFFER_MODE_32_BIT, width, build)]);
}

// Size after size; at each, the bare copies, then the full frames of each menu and mode
// with the builds in turns, then the page switches.
const bool g_Registered = [] {
    for (const auto& size : kSizes) {
        for (int64_t mode = 0; mode <= 4; ++mode)
            benchmark::RegisterBenchmark("BM_BareCopy", BM_BareCopy)
                ->ArgNames({"Mode", "Width", "Height"})
                ->Args({mode, size[0], size[1]})
                ->Iterations(kFullFrames * 2)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        for (const int64_t menu : {ZM_MENU_TYPE_PURCHASING, ZM_MENU_TYPE_REFERRAL})
            for (int64_t mode = 0; mode <= 4; ++mode)
                for (const int64_t build : zmbench::Builds())
                    benchmark::RegisterBenchmark("BM_FullFrame", BM_FullFrame)
                        ->ArgNames({"Menu", "Mode", "Width", "Height", "Build"})
                        ->Args({menu, mode, size[0], size[1], build})
                        ->Iterations(kFullFrames)
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond);
        for (const int64_t build : zmbench::Builds())
            benchmark::RegisterBenchmark("BM_PageSwitch", BM_PageSwitch)
                ->ArgNames({"Width", "Height", "Build"})
                ->Args({size[0], size[1], build})
                ->Iterations(kPageSwitches)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
