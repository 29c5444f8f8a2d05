// A menu picture of 1024 x 768 loaded as the frame library loads it, at 16 bits: from a
// cache that carries its master's time (one read of the planes), against a rebuild
// from its master (inflate or JPEG decode, dithered encoding, conversion, and the
// cache written and stamped). The picture is a textured, mostly opaque background with
// a translucent vignette; the master is stored in the form the size rule picks
// (argument 0) or forced lossless (argument 1). The peer of the cache read is a
// plain copy of the cache file's bytes into memory (std::ifstream), the limit a
// cache hit can reach.
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/StandAloneFrame.h"
#include "runtime/files/FileSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

class CPictureFolder
{
public:
    explicit CPictureFolder(bool forceLossless)
    {
        m_Folder = fs::temp_directory_path() / ("zm-bench-frames-" + std::to_string(::getpid()) +
                                                (forceLossless ? "-lossless" : "-chosen"));
        fs::create_directories(m_Folder / "Molvix");
        CFileSystem::Reset();
        CFileSystem::SetDataRoot((m_Folder / "Molvix").string().c_str());
        SetDisplayDepth(16);
        CFrame picture;
        picture.Create(kWidth, kHeight, 32);
        std::mt19937 random(11);
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = picture.GetPixels() + size_t(picture.GetRowOffsets()[y]) * 4;
            for (int32_t x = 0; x < kWidth; ++x) {
                const float dx = float(x - kWidth / 2) / kWidth, dy = float(y - kHeight / 2) / kHeight;
                const float edge = std::sqrt(dx * dx + dy * dy) * 2.2f;
                const uint8_t grain = uint8_t(random() & 7);
                row[4 * x + 0] = uint8_t(60 + (x / 32 % 2) * 40 + grain);
                row[4 * x + 1] = uint8_t(80 + y * 120 / kHeight + grain);
                row[4 * x + 2] = uint8_t(140 + x * 100 / kWidth);
                row[4 * x + 3] = edge < 0.8f ? 255 : uint8_t(edge >= 1.0f ? 40 : 255 - (edge - 0.8f) * 1075.0f);
            }
        }
        picture.SaveMasterFile("Resources", "Background", 65, forceLossless, 0);
        m_MasterBytes = fs::file_size(m_Folder / "Molvix/Cache/Resources/Background.Frame");
    }
    ~CPictureFolder()
    {
        CFileSystem::Reset();
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    fs::path CachePath() const { return m_Folder / "Molvix/Cache/Resources/-Background.frm16"; }
    uintmax_t m_MasterBytes = 0;

private:
    fs::path m_Folder;
};

bool LoadBackground()
{
    CStandAloneFrame frame;
    const bool loaded = frame.Load("Resources", "Background", nullptr, true, 0);
    benchmark::DoNotOptimize(frame.GetPixels());
    return loaded;
}

void BM_LoadFromUpToDateCache(benchmark::State& state)
{
    CPictureFolder folder(state.range(0) != 0);
    if (!LoadBackground()) {
        state.SkipWithError("the picture does not load");
        return;
    }
    for (auto _ : state)
        LoadBackground();
    state.counters["cache bytes"] = double(fs::file_size(folder.CachePath()));
    state.counters["master bytes"] = double(folder.m_MasterBytes);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_RebuildFromMaster(benchmark::State& state)
{
    CPictureFolder folder(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(folder.CachePath());
        state.ResumeTiming();
        if (!LoadBackground()) {
            state.SkipWithError("the picture does not load");
            return;
        }
    }
    state.counters["master bytes"] = double(folder.m_MasterBytes);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The peer: the cache file's bytes read into memory, nothing decoded or checked.
void BM_ReadCacheBytesOnly(benchmark::State& state)
{
    CPictureFolder folder(false);
    LoadBackground();
    for (auto _ : state) {
        std::ifstream in(folder.CachePath(), std::ios::binary);
        std::vector<char> bytes(size_t(fs::file_size(folder.CachePath())));
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(BM_LoadFromUpToDateCache)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildFromMaster)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCacheBytesOnly)->Unit(benchmark::kMicrosecond);
