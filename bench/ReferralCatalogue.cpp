// The referral menu at a real catalogue's size and at real screen sizes, through the
// exports as a game calls them. Each install (build/catalogue-installs/N: the sample
// data with a catalogue of N games, signed as the sample install is) runs in a worker
// process of its own (SessionWorker.h), whose frames are timed in the worker and
// reported as manual time; every frame runs the update check, as a game that does not
// skip it has it. Sessions are 32-bit; sizes are 1024 x 768 unless a name says 1080
// (1920 x 1080). The cases with a Build take turns between this build and the one
// ZM_BASE_BUILD names (BeforeAfter.h) and report wall_med, wall_min, cpu_med and
// cpu_min in milliseconds.
//
//   OpenAllGames/N         the frame in which "Browse All Games" opens the game list,
//                          again and again in one session after a first opening (back
//                          to the front page between, not timed)
//   OpenAllGamesFirst/N/Build
//                          the same, the first time in a new process, on an install
//                          whose picture caches are not written yet (a game's first
//                          start)
//   OpenAllGamesFirstOfLaterStart/N/Build
//                          the same in a new process on an install whose caches an
//                          earlier process wrote (every later start of the game)
//   EnterSession/N/Build   entering the referral session in a new process on such an
//                          install, with its first frame (enter_ms: the call alone)
//   ListIdleFrame/N        a frame of the game list with nothing happening
//   PeakMemory/N           a new process that opens the list, scrolls it five notches
//                          and goes back: its peak resident memory (peak_MB)
//   MemoryAfterSizes/K     a new process that runs twenty referral sessions (the list
//                          opened in each) at the last K of twenty sizes, the last one
//                          last, then ends: the C heap in use (heap_MB) and resident
//                          memory (resident_MB) at the end
//   PageSwitchFirst1080/Build
//                          the first page switch of a new process (the front page to
//                          the game list) at 1920 x 1080, on an install whose picture
//                          caches are not written yet (a game's first start)
//   PageSwitchFirstOfLaterStart1080/Build
//                          the same on an install whose caches an earlier process at
//                          1920 x 1080 wrote
//   PageSwitchFirstOfSession1080
//                          the same in a second session, at 1920 x 1080, after one at
//                          1024 x 768 that showed both pages
//   PageSwitchLater1080    later switches of one session, between the game list and the
//                          front page: the median (median_ms) and its ratio to a full
//                          drawing of the same session (full_draw_ms, x_full_draw)
//   IdleFrame/Menu/Width/Check
//                          an idle frame of a referral (1) or purchase (0) front page,
//                          with the update check or told to skip it (Check 0), the
//                          pointer where neither menu has a control; cpu_us is its
//                          processor time
#include "bench/BeforeAfter.h"
#include "bench/SessionWorker.h"
#include "interface/ZelmorantMolvix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zmbench::CSessionWorker;
using zmbench::CWorkerAnswer;

constexpr char kProgram[] = "bench_ReferralCatalogue";

// Points of the sample layout's design.
constexpr int32_t kBrowseAll[] = {160, 726};
constexpr int32_t kFrontPage[] = {110, 726};
constexpr int32_t kBackToGame[] = {893, 726};
constexpr int32_t kInTheList[] = {600, 400};
constexpr int32_t kNoControl[] = {4, 4};
constexpr uint32_t kWheelTowardPlayer = 0xFF880000;

// The installs the build made, or those of the folder ZM_CATALOGUE_INSTALLS names (a
// copy kept from another build, to measure it in the same run's conditions); those of
// the base build (BeforeAfter.h) for the cases that take turns.
std::filesystem::path Catalogue(int64_t games, int64_t build = zmbench::kThisBuild)
{
    const char* folder = std::getenv("ZM_CATALOGUE_INSTALLS");
    std::filesystem::path installs = std::filesystem::path(ZM_BINARY_DIR) / "catalogue-installs";
    if (build == zmbench::kBaseBuild)
        installs = zmbench::BuildFolder(build) / "catalogue-installs";
    else if (folder && *folder)
        installs = folder;
    return installs / std::to_string(games);
}

double Megabytes(int64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

using zmbench::Median;

// A new worker with a session of that menu entered and its first frames drawn; null
// (with the benchmark skipped) when it cannot start.
std::unique_ptr<CSessionWorker> StartSession(benchmark::State& state, int64_t games, uint16_t menuType, int32_t width,
                                             int32_t height, const std::filesystem::path& copy = {},
                                             int64_t build = zmbench::kThisBuild)
{
    auto worker = std::make_unique<CSessionWorker>(Catalogue(games, build), kProgram, copy);
    if (!worker->IsReady() || !worker->Enter(menuType, width, height)) {
        state.SkipWithError("no session: build the catalogue installs first (target zm_catalogue_installs)");
        return nullptr;
    }
    worker->Frame(ZM_DRAW_TYPE_FULL);
    worker->Frames(3);
    return worker;
}

// One worker per catalogue, menu and size for the whole run, on its front page between
// benchmarks.
CSessionWorker* Session(benchmark::State& state, int64_t games, uint16_t menuType, int32_t width, int32_t height)
{
    static std::map<std::tuple<int64_t, uint16_t, int32_t, int32_t>, std::unique_ptr<CSessionWorker>> s_Workers;
    std::unique_ptr<CSessionWorker>& worker = s_Workers[{games, menuType, width, height}];
    if (!worker)
        worker = StartSession(state, games, menuType, width, height);
    return worker.get();
}

CWorkerAnswer Click(CSessionWorker& worker, const int32_t* point) { return worker.Click(point[0], point[1]); }

void ReportCpu(benchmark::State& state, int64_t cpuNs, const char* name, double unit)
{
    if (state.iterations() > 0)
        state.counters[name] = double(cpuNs) / unit / double(state.iterations());
}

// Each iteration one frame with nothing happening.
void IdleFrames(benchmark::State& state, CSessionWorker& worker, bool checkForUpdates = true)
{
    int64_t cpu = 0;
    for (auto _ : state) {
        const CWorkerAnswer frame = worker.Frame(ZM_DRAW_TYPE_MINIMAL, checkForUpdates);
        state.SetIterationTime(double(frame.m_WallNs) * 1e-9);
        cpu += frame.m_CpuNs;
    }
    ReportCpu(state, cpu, "cpu_us", 1e3);
}

void BM_OpenAllGames(benchmark::State& state)
{
    CSessionWorker* worker = Session(state, state.range(0), ZM_MENU_TYPE_REFERRAL, 1024, 768);
    if (!worker)
        return;
    // The first opening is OpenAllGamesFirst's.
    Click(*worker, kBrowseAll);
    Click(*worker, kFrontPage);
    worker->Frames(2);
    int64_t cpu = 0;
    for (auto _ : state) {
        const CWorkerAnswer opened = Click(*worker, kBrowseAll);
        state.SetIterationTime(double(opened.m_WallNs) * 1e-9);
        cpu += opened.m_CpuNs;
        Click(*worker, kFrontPage);
        worker->Frames(2);
    }
    ReportCpu(state, cpu, "cpu_ms", 1e6);
}

// "Browse All Games" in a new process each iteration, the first page switch it makes;
// on a new copy of the install, or on one on which an earlier process at the same size
// showed both pages.
void FirstOpenOfTheList(benchmark::State& state, int64_t games, int32_t width, int32_t height, bool laterStart,
                        int64_t build)
{
    zmbench::CTimes times;
    for (auto _ : state) {
        zmbench::CTemporaryFolder copy;
        if (laterStart) {
            copy.m_Path = CSessionWorker::CopyInstall(Catalogue(games, build), kProgram);
            std::unique_ptr<CSessionWorker> earlier =
                StartSession(state, games, ZM_MENU_TYPE_REFERRAL, width, height, copy.m_Path, build);
            if (!earlier)
                return;
            Click(*earlier, kBrowseAll);
            earlier->Frames(2);
            Click(*earlier, kFrontPage);
            earlier->Frames(2);
        }
        std::unique_ptr<CSessionWorker> worker =
            StartSession(state, games, ZM_MENU_TYPE_REFERRAL, width, height, copy.m_Path, build);
        if (!worker)
            return;
        times.Add(state, Click(*worker, kBrowseAll));
    }
    times.Report(state);
}

void BM_OpenAllGamesFirst(benchmark::State& state)
{
    FirstOpenOfTheList(state, state.range(0), 1024, 768, false, state.range(1));
}
void BM_OpenAllGamesFirstOfLaterStart(benchmark::State& state)
{
    FirstOpenOfTheList(state, state.range(0), 1024, 768, true, state.range(1));
}

// Entering the referral session in a new process, on an install an earlier process at
// the same size ran a session on (a later start of the game): the call (enter_ms) and
// with the session's first frame (the manual time).
void BM_EnterSession(benchmark::State& state)
{
    const int64_t games = state.range(0);
    const int64_t build = state.range(1);
    zmbench::CTemporaryFolder copy;
    copy.m_Path = CSessionWorker::CopyInstall(Catalogue(games, build), kProgram);
    if (!StartSession(state, games, ZM_MENU_TYPE_REFERRAL, 1024, 768, copy.m_Path, build))
        return;
    zmbench::CTimes times;
    std::vector<double> enters;
    for (auto _ : state) {
        CSessionWorker worker(Catalogue(games, build), kProgram, copy.m_Path);
        const CWorkerAnswer entered = worker.TimedEnter(ZM_MENU_TYPE_REFERRAL, 1024, 768);
        if (!worker.IsReady() || !entered.m_Ok) {
            state.SkipWithError("no session: build the catalogue installs (of both builds) first");
            return;
        }
        const CWorkerAnswer first = worker.Frame(ZM_DRAW_TYPE_FULL);
        times.Add(state, entered.m_WallNs + first.m_WallNs, entered.m_CpuNs + first.m_CpuNs);
        enters.push_back(double(entered.m_WallNs) * 1e-6);
    }
    times.Report(state);
    state.counters["enter_ms"] = Median(enters);
}

void BM_ListIdleFrame(benchmark::State& state)
{
    CSessionWorker* worker = Session(state, state.range(0), ZM_MENU_TYPE_REFERRAL, 1024, 768);
    if (!worker)
        return;
    Click(*worker, kBrowseAll);
    worker->Frames(10);
    IdleFrames(state, *worker);
    Click(*worker, kFrontPage);
    worker->Frames(2);
}

void BM_PeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<CSessionWorker> worker = StartSession(state, state.range(0), ZM_MENU_TYPE_REFERRAL, 1024, 768);
        if (!worker)
            return;
        int64_t wall = 0;
        wall += Click(*worker, kBrowseAll).m_WallNs;
        worker->Frames(5);
        for (int notch = 0; notch < 5; ++notch) {
            worker->Message(zmbench::kMouseWheel, kInTheList[0], kInTheList[1], kWheelTowardPlayer);
            for (int i = 0; i < 10; ++i)
                wall += worker->Frame().m_WallNs;
        }
        wall += Click(*worker, kFrontPage).m_WallNs;
        worker->Frames(3);
        state.SetIterationTime(double(wall) * 1e-9);
        state.counters["peak_MB"] = Megabytes(worker->PeakResidentBytes());
    }
}

// Twenty sizes a game's window may be resized through, wide and narrow.
constexpr int32_t kSizes[][2] = {{1024, 768}, {800, 600},   {1280, 720}, {1920, 1080}, {1366, 768},
                                 {1600, 900}, {1280, 1024}, {640, 480},  {1440, 900},  {1680, 1050},
                                 {1152, 864}, {1280, 800},  {960, 540},  {1920, 1200}, {1536, 864},
                                 {1360, 768}, {1400, 1050}, {1024, 600}, {1600, 1200}, {1280, 960}};

void BM_MemoryAfterSizes(benchmark::State& state)
{
    const int64_t sizes = state.range(0);
    for (auto _ : state) {
        auto worker = std::make_unique<CSessionWorker>(Catalogue(12), kProgram);
        if (!worker->IsReady()) {
            state.SkipWithError("no session: build the catalogue installs first (target zm_catalogue_installs)");
            return;
        }
        int64_t wall = 0;
        for (int session = 0; session < 20; ++session) {
            // The last sessions are at the last size, so that both cases end alike.
            const int32_t* size = kSizes[std::size(kSizes) - size_t(sizes) + size_t(session) % size_t(sizes)];
            if (!worker->Enter(ZM_MENU_TYPE_REFERRAL, size[0], size[1])) {
                state.SkipWithError("no session");
                return;
            }
            wall += worker->Frame(ZM_DRAW_TYPE_FULL).m_WallNs;
            worker->Frames(2);
            wall += Click(*worker, kBrowseAll).m_WallNs;
            worker->Frames(2);
            Click(*worker, kFrontPage);
            if (!worker->EndSession(kBackToGame[0], kBackToGame[1])) {
                state.SkipWithError("the session did not end");
                return;
            }
        }
        state.SetIterationTime(double(wall) * 1e-9);
        state.counters["heap_MB"] = Megabytes(worker->HeapBytesInUse());
        state.counters["resident_MB"] = Megabytes(worker->ResidentBytes());
        state.counters["peak_MB"] = Megabytes(worker->PeakResidentBytes());
    }
}

void BM_PageSwitchFirst1080(benchmark::State& state) { FirstOpenOfTheList(state, 12, 1920, 1080, false, state.range(0)); }
void BM_PageSwitchFirstOfLaterStart1080(benchmark::State& state)
{
    FirstOpenOfTheList(state, 12, 1920, 1080, true, state.range(0));
}

// The first switch of a session at 1920 x 1080 in a process whose earlier session at
// 1024 x 768 loaded the menus' pictures and wrote their caches.
void BM_PageSwitchFirstOfSession1080(benchmark::State& state)
{
    int64_t cpu = 0;
    for (auto _ : state) {
        std::unique_ptr<CSessionWorker> worker = StartSession(state, 12, ZM_MENU_TYPE_REFERRAL, 1024, 768);
        if (!worker)
            return;
        Click(*worker, kBrowseAll);
        worker->Frames(2);
        Click(*worker, kFrontPage);
        if (!worker->EndSession(kBackToGame[0], kBackToGame[1]) || !worker->Enter(ZM_MENU_TYPE_REFERRAL, 1920, 1080)) {
            state.SkipWithError("no second session");
            return;
        }
        worker->Frame(ZM_DRAW_TYPE_FULL);
        worker->Frames(3);
        const CWorkerAnswer opened = Click(*worker, kBrowseAll);
        state.SetIterationTime(double(opened.m_WallNs) * 1e-9);
        cpu += opened.m_CpuNs;
    }
    ReportCpu(state, cpu, "cpu_ms", 1e6);
}

void BM_PageSwitchLater1080(benchmark::State& state)
{
    CSessionWorker* worker = Session(state, 12, ZM_MENU_TYPE_REFERRAL, 1920, 1080);
    if (!worker)
        return;
    // The first switch each way is not timed.
    Click(*worker, kBrowseAll);
    worker->Frames(2);
    Click(*worker, kFrontPage);
    worker->Frames(2);
    std::vector<double> fullDraws;
    for (int i = 0; i < 9; ++i)
        fullDraws.push_back(double(worker->Frame(ZM_DRAW_TYPE_FULL).m_WallNs) * 1e-6);
    std::vector<double> switches;
    bool toList = true;
    for (auto _ : state) {
        const CWorkerAnswer switched = Click(*worker, toList ? kBrowseAll : kFrontPage);
        toList = !toList;
        state.SetIterationTime(double(switched.m_WallNs) * 1e-9);
        switches.push_back(double(switched.m_WallNs) * 1e-6);
        worker->Frames(2);
    }
    if (!toList) {
        Click(*worker, kFrontPage);
        worker->Frames(2);
    }
    const double fullDraw = Median(fullDraws);
    state.counters["median_ms"] = Median(switches);
    state.counters["full_draw_ms"] = fullDraw;
    state.counters["x_full_draw"] = fullDraw > 0.0 ? Median(switches) / fullDraw : 0.0;
}

void BM_IdleFrame(benchmark::State& state)
{
    const auto menuType = uint16_t(state.range(0));
    const auto width = int32_t(state.range(1));
    const bool checkForUpdates = state.range(2) != 0;
    CSessionWorker* worker = Session(state, 12, menuType, width, width == 1920 ? 1080 : 768);
    if (!worker)
        return;
    // The pointer rests where neither menu has a control.
    worker->Message(WM_MOUSEMOVE, kNoControl[0], kNoControl[1]);
    worker->Frames(5);
    IdleFrames(state, *worker, checkForUpdates);
}

BENCHMARK(BM_OpenAllGames)->Arg(12)->Arg(1000)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
// The cases that take turns between builds (BeforeAfter.h), the build last.
const bool g_RegisteredInTurns = [] {
    const struct
    {
        const char* m_Name;
        void (*m_Function)(benchmark::State&);
        bool m_Games;
        int m_Iterations;
    } cases[] = {{"BM_OpenAllGamesFirst", BM_OpenAllGamesFirst, true, 5},
                 {"BM_OpenAllGamesFirstOfLaterStart", BM_OpenAllGamesFirstOfLaterStart, true, 5},
                 {"BM_EnterSession", BM_EnterSession, true, 5},
                 {"BM_PageSwitchFirst1080", BM_PageSwitchFirst1080, false, 5},
                 {"BM_PageSwitchFirstOfLaterStart1080", BM_PageSwitchFirstOfLaterStart1080, false, 5}};
    for (const auto& c : cases)
        for (const int64_t games : {12, 1000, 10000}) {
            if (!c.m_Games && games != 12)
                continue;
            for (const int64_t build : zmbench::Builds()) {
                benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(c.m_Name, c.m_Function);
                if (c.m_Games)
                    b->ArgNames({"Games", "Build"})->Args({games, build});
                else
                    b->ArgName("Build")->Arg(build);
                b->Iterations(c.m_Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
            }
        }
    return true;
}();
BENCHMARK(BM_ListIdleFrame)->Arg(12)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakMemory)->Arg(12)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfterSizes)->Arg(1)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSwitchFirstOfSession1080)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSwitchLater1080)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrame)
    ->ArgNames({"Menu", "Width", "Check"})
    ->Args({ZM_MENU_TYPE_REFERRAL, 1024, 1})
    ->Args({ZM_MENU_TYPE_REFERRAL, 1024, 0})
    ->Args({ZM_MENU_TYPE_PURCHASING, 1024, 1})
    ->Args({ZM_MENU_TYPE_REFERRAL, 1920, 1})
    ->Args({ZM_MENU_TYPE_REFERRAL, 1920, 0})
    ->Args({ZM_MENU_TYPE_PURCHASING, 1920, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
