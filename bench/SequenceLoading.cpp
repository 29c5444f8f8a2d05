// A 60-frame animation (a spinner: a translucent ring whose bright arc turns from frame
// to frame, on transparent black) loaded as the sequence library loads it, at 16 bits
// with the default sequence filters: from a cache that carries its master's time (one
// binary record, frames taken in place where they lie aligned), against a rebuild from
// its master (the strip inflated, each frame cut out, encoded and dithered down to 16
// bits, the cache written and stamped). The argument is the side of a frame in pixels.
// The peer of the cache read is a plain copy of the cache file's bytes into memory
// (std::ifstream), the limit a cache hit can reach.
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/sequences/Sequence.h"
#include "graphics/sequences/SequenceFiles.h"
#include "runtime/files/FileSystem.h"
#include "runtime/strings/Str.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kFrames = 60;

// Frame i of the spinner, side x side pixels, its hot spot in the middle.
CFrame* SpinnerFrame(int32_t side, int32_t i)
{
    auto* frame = new CFrame;
    frame->Create(side, side, 32);
    const float turn = 6.2831853f * float(i) / float(kFrames);
    for (int32_t y = 0; y < side; ++y) {
        uint8_t* row = frame->GetPixels() + size_t(frame->GetRowOffsets()[y]) * 4;
        for (int32_t x = 0; x < side; ++x) {
            const float dx = (float(x) + 0.5f) / float(side) - 0.5f, dy = (float(y) + 0.5f) / float(side) - 0.5f;
            const float radius = std::sqrt(dx * dx + dy * dy);
            const float ring = 1.0f - std::fabs(radius - 0.36f) / 0.12f;
            if (ring <= 0.0f)
                continue;
            float arc = std::cos(std::atan2(dy, dx) - turn) * 0.5f + 0.5f;
            arc *= arc;
            row[4 * x + 0] = uint8_t(90 + 160 * arc);
            row[4 * x + 1] = uint8_t(60 + 120 * arc);
            row[4 * x + 2] = uint8_t(30 + 60 * arc);
            row[4 * x + 3] = uint8_t(255.0f * std::fmin(1.0f, ring * 2.0f) * (0.35f + 0.65f * arc));
        }
    }
    frame->SetOrigin(-side / 2, -side / 2);
    return frame;
}

class CSpinnerFolder
{
public:
    explicit CSpinnerFolder(int32_t side)
    {
        m_Folder = fs::temp_directory_path() / ("zm-bench-sequences-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(side));
        fs::create_directories(m_Folder / "Molvix");
        CFileSystem::Reset();
        CFileSystem::SetDataRoot((m_Folder / "Molvix").string().c_str());
        SetDisplayDepth(16);
        CSequence spinner;
        for (int32_t i = 0; i < kFrames; ++i)
            spinner.AddFrame(SpinnerFrame(side, i), false, false);
        spinner.m_FramesPerSecond = 30.0f;
        spinner.SaveMaster("Resources", "Spinner", 65, false, true);
        m_MasterBytes = fs::file_size(m_Folder / "Molvix/Cache/Resources/Spinner.Sequence");
    }
    ~CSpinnerFolder()
    {
        CFileSystem::Reset();
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    fs::path CachePath() const { return m_Folder / "Molvix/Cache/Resources/-Spinner.seq16"; }
    uintmax_t m_MasterBytes = 0;

private:
    fs::path m_Folder;
};

bool LoadSpinner()
{
    CLoadFilter filters;
    GetDefaultSequenceLoadFilters().CopyListTo(filters);
    CSequence spinner;
    const bool loaded = spinner.Load("Resources", "Spinner", &filters) && spinner.GetFrameCount() == kFrames;
    benchmark::DoNotOptimize(spinner.GetFrame(kFrames - 1));
    return loaded;
}

void BM_LoadSequenceFromUpToDateCache(benchmark::State& state)
{
    const auto side = int32_t(state.range(0));
    CSpinnerFolder folder(side);
    if (!LoadSpinner()) {
        state.SkipWithError("the spinner does not load");
        return;
    }
    for (auto _ : state)
        LoadSpinner();
    state.counters["cache bytes"] = double(fs::file_size(folder.CachePath()));
    state.counters["master bytes"] = double(folder.m_MasterBytes);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_RebuildSequenceFromMaster(benchmark::State& state)
{
    const auto side = int32_t(state.range(0));
    CSpinnerFolder folder(side);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(folder.CachePath());
        state.ResumeTiming();
        if (!LoadSpinner()) {
            state.SkipWithError("the spinner does not load");
            return;
        }
    }
    state.counters["master bytes"] = double(folder.m_MasterBytes);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The peer: the cache file's bytes read into memory, nothing decoded or checked.
void BM_ReadSequenceCacheBytesOnly(benchmark::State& state)
{
    CSpinnerFolder folder(int32_t(state.range(0)));
    LoadSpinner();
    for (auto _ : state) {
        std::ifstream in(folder.CachePath(), std::ios::binary);
        std::vector<char> bytes(size_t(fs::file_size(folder.CachePath())));
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_LoadSequenceFromUpToDateCache)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildSequenceFromMaster)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSequenceCacheBytesOnly)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
