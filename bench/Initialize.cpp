// zmdll_Initialize as a game calls it at its start, through the exports: the library
// loaded with dlopen in a worker process over a copy of the sample install
// (SessionWorker.h), the call timed there, wall and CPU time; with ZM_BASE_BUILD the
// builds take turns (BeforeAfter.h). The install's files are in the page cache from the
// copy just made.
//
//   FirstStart/Build    the first call of a new process on a new copy of the install,
//                       each iteration a new one: the game's first start, which copies
//                       the channel archive from the shared install folder
//   LaterStart/Build    the first call of a new process on a copy an earlier process
//                       initialised: every later start of the game
//   Again/Build         later calls of one process, each after zmdll_ShutDown (not
//                       timed)
//
// Counters in milliseconds: wall_med, wall_min, cpu_med, cpu_min.
#include "bench/BeforeAfter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace {

using zmbench::CSessionWorker;
using zmbench::CTimes;
using zmbench::CWorkerAnswer;

constexpr char kProgram[] = "bench_Initialize";

std::filesystem::path Install(benchmark::State& state)
{
    return zmbench::BuildFolder(state.range(0)) / "sample-install";
}

// A worker that has loaded the library but not initialised it, over the copy (a new
// one when none is given); null, with the benchmark skipped, when it cannot start.
std::unique_ptr<CSessionWorker> NewWorker(benchmark::State& state, const std::filesystem::path& copy = {})
{
    auto worker = std::make_unique<CSessionWorker>(Install(state), kProgram, copy, false);
    if (!worker->IsReady()) {
        state.SkipWithError("the library did not load: build the sample install (of both builds) first");
        return nullptr;
    }
    return worker;
}

// One timed call; false, with the benchmark skipped, when it failed.
bool Initialize(benchmark::State& state, CSessionWorker& worker, CTimes& times)
{
    const CWorkerAnswer answer = worker.Initialize();
    if (!answer.m_Ok) {
        state.SkipWithError("zmdll_Initialize failed");
        return false;
    }
    times.Add(state, answer);
    return true;
}

void BM_FirstStart(benchmark::State& state)
{
    CTimes times;
    for (auto _ : state) {
        std::unique_ptr<CSessionWorker> worker = NewWorker(state);
        if (!worker || !Initialize(state, *worker, times))
            return;
    }
    times.Report(state);
}

void BM_LaterStart(benchmark::State& state)
{
    zmbench::CTemporaryFolder copy;
    copy.m_Path = CSessionWorker::CopyInstall(Install(state), kProgram);
    {
        std::unique_ptr<CSessionWorker> first = NewWorker(state, copy.m_Path);
        if (!first || !first->Initialize().m_Ok) {
            state.SkipWithError("zmdll_Initialize failed");
            return;
        }
    }
    CTimes times;
    for (auto _ : state) {
        std::unique_ptr<CSessionWorker> worker = NewWorker(state, copy.m_Path);
        if (!worker || !Initialize(state, *worker, times))
            return;
    }
    times.Report(state);
}

void BM_Again(benchmark::State& state)
{
    std::unique_ptr<CSessionWorker> worker = NewWorker(state);
    if (!worker || !worker->Initialize().m_Ok) {
        state.SkipWithError("zmdll_Initialize failed");
        return;
    }
    CTimes times;
    for (auto _ : state) {
        worker->ShutDown();
        if (!Initialize(state, *worker, times))
            return;
    }
    times.Report(state);
}

const bool g_Registered = [] {
    const struct
    {
        const char* m_Name;
        void (*m_Function)(benchmark::State&);
        int m_Iterations;
    } cases[] = {{"BM_FirstStart", BM_FirstStart, 15}, {"BM_LaterStart", BM_LaterStart, 15}, {"BM_Again", BM_Again, 30}};
    for (const auto& c : cases)
        for (const int64_t build : zmbench::Builds())
            benchmark::RegisterBenchmark(c.m_Name, c.m_Function)
                ->ArgName("Build")
                ->Arg(build)
                ->Iterations(c.m_Iterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
