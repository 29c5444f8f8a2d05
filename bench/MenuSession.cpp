// Frames of a real purchase session at 1024 x 768, as a game draws them: the library
// is loaded with dlopen from a copy of the sample install and every frame is one call
// of zmdll_DrawNextFrameIntoBuffer (tick, drawing of the window tree, the copy into
// the game's buffer and the update rectangles). Per buffer mode: an idle frame (the
// pointer outside the window, minimal drawing), a frame whose pointer moves (minimal
// drawing) and a full frame, with memcpy of the whole buffer as the anchor. The copy
// into each format alone, against SDL_ConvertPixels, is measured by bench_BackBuffer.
//
// Cases are named Frame/Mode; pixels per second count the menu's pixels.
#include "bench/ScreenBench.h"
#include "interface/ZelmorantMolvix.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CLibrary
{
    decltype(&zmdll_Initialize) Initialize = nullptr;
    decltype(&zmdll_EnterMenuSession) EnterMenuSession = nullptr;
    decltype(&zmdll_DrawNextFrameIntoBuffer) DrawNextFrameIntoBuffer = nullptr;
    decltype(&zmdll_GetNumberOfRectsToUpdate) GetNumberOfRectsToUpdate = nullptr;
    decltype(&zmdll_HandleWindowsMessage) HandleWindowsMessage = nullptr;
    decltype(&zmdll_SetPalette) SetPalette = nullptr;
    bool m_Ready = false;
};

template <typename T>
void Resolve(void* library, const char* name, T& function)
{
    function = reinterpret_cast<T>(dlsym(library, name));
}

// The copy of the game folder, removed when the benchmark ends.
struct CTemporaryFolder
{
    fs::path m_Path;
    ~CTemporaryFolder()
    {
        std::error_code error;
        if (!m_Path.empty())
            fs::remove_all(m_Path, error);
    }
};

// The library over a copy of the sample install's game folder, initialised, with a
// purchase session entered at 1024 x 768.
CLibrary& Library()
{
    static CLibrary* s_pLibrary = [] {
        auto* library = new CLibrary;
        const fs::path source = fs::path(ZM_BINARY_DIR) / "sample-install" / "game";
        char pattern[] = "/tmp/zm-bench-session-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder)
            return library;
        static CTemporaryFolder s_Folder;
        s_Folder.m_Path = folder;
        const fs::path game = fs::path(folder) / "game";
        std::error_code error;
        fs::create_directories(game, error);
        for (const char* name : {"libZelmorantMolvix.so", "Molvix.dat", "Application.dat"})
            fs::copy_file(source / name, game / name, error);
        setenv("ZELMORANTMOLVIX_REGISTRY_DIR", (fs::path(folder) / "registry").c_str(), 1);
        void* handle = dlopen((game / "libZelmorantMolvix.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "bench_MenuSession: %s\n", dlerror());
            return library;
        }
        Resolve(handle, "zmdll_Initialize", library->Initialize);
        Resolve(handle, "zmdll_EnterMenuSession", library->EnterMenuSession);
        Resolve(handle, "zmdll_DrawNextFrameIntoBuffer", library->DrawNextFrameIntoBuffer);
        Resolve(handle, "zmdll_GetNumberOfRectsToUpdate", library->GetNumberOfRectsToUpdate);
        Resolve(handle, "zmdll_HandleWindowsMessage", library->HandleWindowsMessage);
        Resolve(handle, "zmdll_SetPalette", library->SetPalette);
        if (!library->Initialize || !library->EnterMenuSession || !library->DrawNextFrameIntoBuffer ||
            !library->GetNumberOfRectsToUpdate || !library->HandleWindowsMessage || !library->SetPalette)
            return library;
        if (library->Initialize(1001, "Bubble Harbour", 7, 19.95f, 0, 6) != ZM_ERROR_CODE_NONE)
            return library;
        // A cube of 6 levels per channel, then greys.
        static unsigned char palette[768];
        for (int i = 0; i < 256; ++i) {
            palette[3 * i] = static_cast<unsigned char>(i < 216 ? i / 36 * 51 : (i - 216) * 6);
            palette[3 * i + 1] = static_cast<unsigned char>(i < 216 ? i / 6 % 6 * 51 : (i - 216) * 6);
            palette[3 * i + 2] = static_cast<unsigned char>(i < 216 ? i % 6 * 51 : (i - 216) * 6);
        }
        library->SetPalette(palette);
        library->m_Ready = library->EnterMenuSession(ZM_MENU_TYPE_PURCHASING, kWidth, kHeight) == ZM_ERROR_CODE_NONE;
        return library;
    }();
    return *s_pLibrary;
}

constexpr int32_t kBytesPerPixel[] = {1, 2, 2, 3, 4};

std::vector<uint8_t>& Buffer(int64_t mode)
{
    static std::vector<uint8_t> s_Buffers[5];
    std::vector<uint8_t>& buffer = s_Buffers[mode];
    buffer.resize(size_t(kPixels) * size_t(kBytesPerPixel[mode]));
    return buffer;
}

uint32_t Point(int32_t x, int32_t y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }

enum class EFrame
{
    kIdle,
    kMovingPointer,
    kFull,
};

void SessionFrame(benchmark::State& state, EFrame frame)
{
    CLibrary& library = Library();
    if (!library.m_Ready) {
        state.SkipWithError("no session: build the sample install first");
        return;
    }
    const int64_t mode = state.range(0);
    std::vector<uint8_t>& buffer = Buffer(mode);
    const int32_t pitch = kWidth * kBytesPerPixel[mode];
    static int window;
    const auto draw = [&](uint16_t drawType) {
        library.DrawNextFrameIntoBuffer(buffer.data(), pitch, uint16_t(mode), drawType, true, false);
        benchmark::DoNotOptimize(library.GetNumberOfRectsToUpdate());
    };
    // A full frame in this mode first, and the pointer where the case wants it.
    library.HandleWindowsMessage(&window, 512, 0, frame == EFrame::kIdle ? Point(0, -1) : Point(300, 300));
    draw(ZM_DRAW_TYPE_FULL);
    draw(ZM_DRAW_TYPE_MINIMAL);
    int32_t step = 0;
    int64_t rects = 0;
    for (auto _ : state) {
        if (frame == EFrame::kMovingPointer) {
            step = (step + 7) % 400;
            library.HandleWindowsMessage(&window, 512, 0, Point(300 + step, 300 + step / 2));
        }
        draw(frame == EFrame::kFull ? ZM_DRAW_TYPE_FULL : ZM_DRAW_TYPE_MINIMAL);
        rects += library.GetNumberOfRectsToUpdate();
        benchmark::ClobberMemory();
    }
    state.counters["rects"] = benchmark::Counter(double(rects) / double(state.iterations() ? state.iterations() : 1));
    Finish(state);
}

void BM_IdleFrame(benchmark::State& state) { SessionFrame(state, EFrame::kIdle); }
void BM_MovingPointerFrame(benchmark::State& state) { SessionFrame(state, EFrame::kMovingPointer); }
void BM_FullFrame(benchmark::State& state) { SessionFrame(state, EFrame::kFull); }
void BM_FullBuffer_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * size_t(kBytesPerPixel[state.range(0)])); }

// Mode 0 palette indices, 1 5-5-5, 2 5-6-5, 3 24-bit, 4 32-bit.
BENCHMARK(BM_IdleFrame)->DenseRange(0, 4);
BENCHMARK(BM_MovingPointerFrame)->DenseRange(0, 4);
BENCHMARK(BM_FullFrame)->DenseRange(0, 4);
BENCHMARK(BM_FullBuffer_Memcpy)->DenseRange(0, 4);

} // namespace
