// Frame cost and throughput of an asynchronous download: the time one Poll takes
// and the bytes a second that arrive while a 50 MB body streams in from a server on
// 127.0.0.1, polled as a game's frame loop would (busy, 1000 and 60 frames a second). The peer is the blocking Get of the same body, which
// holds its caller for the whole transfer.
//
// The server and the module's loading are those of bench/LoopbackBody.h.

#include "bench/LoopbackBody.h"
#include "platform/ProcessPaths.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"
#include "runtime/web/WebTransfer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace BenchWeb;

std::string OutputPath()
{
    CStr folder;
    PlatformGetOwnTempFolder(&folder);
    return std::string(folder.GetText()) + "/bench-download.bin";
}

bool Prepare(benchmark::State& state)
{
    if (!LoadModuleBesideBin() || !CWebTransfer::GetInstance().IsAvailable() || Server().Port() == 0) {
        state.SkipWithError("the HTTP module or the loopback server is missing");
        return false;
    }
    return true;
}

void BM_PollWhileDownloading50MB(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    const auto frame = std::chrono::microseconds(state.range(0));
    CWebTransfer& service = CWebTransfer::GetInstance();
    std::vector<double> polls;
    bool succeeded = true;
    double seconds = 0;
    for (auto _ : state) {
        CFileBuf output;
        const std::string path = OutputPath();
        output.Open(path.c_str(), FILE_CREATE | FILE_WRITE);
        const auto start = std::chrono::steady_clock::now();
        auto nextFrame = start;
        service.StartGet(BodyUrl().c_str(), output, true, nullptr);
        for (;;) {
            const auto before = std::chrono::steady_clock::now();
            const bool done = service.Poll();
            polls.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
            if (done)
                break;
            // Frames start on a fixed cadence, so the poll's own time does not slow it.
            if (frame.count()) {
                nextFrame += frame;
                std::this_thread::sleep_until(nextFrame);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        succeeded = succeeded && service.Succeeded() && service.GetBytesReceived() == kBodySize;
        output.Close();
        std::remove(path.c_str());
    }
    if (!succeeded)
        state.SkipWithError("the download did not succeed");
    std::sort(polls.begin(), polls.end());
    double total = 0;
    for (double poll : polls)
        total += poll;
    state.counters["worst_poll_us"] = polls.back();
    state.counters["p99_poll_us"] = polls[polls.size() * 99 / 100];
    state.counters["mean_poll_us"] = total / double(polls.size());
    state.counters["polls"] = double(polls.size());
    state.counters["MB_per_s"] = double(kBodySize) * double(state.iterations()) / seconds / 1e6;
    state.counters["polls_per_s"] = double(polls.size()) / seconds;
}

void BM_BlockingGet50MB(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CWebTransfer& service = CWebTransfer::GetInstance();
    bool succeeded = true;
    for (auto _ : state) {
        CFileBuf output;
        const std::string path = OutputPath();
        output.Open(path.c_str(), FILE_CREATE | FILE_WRITE);
        succeeded = service.Get(BodyUrl().c_str(), output, true, nullptr) && succeeded;
        output.Close();
        std::remove(path.c_str());
    }
    if (!succeeded)
        state.SkipWithError("the download did not succeed");
    state.SetBytesProcessed(int64_t(kBodySize) * state.iterations());
}

} // namespace

BENCHMARK(BM_PollWhileDownloading50MB)
    ->ArgName("frame_us")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(16667)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BlockingGet50MB)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
