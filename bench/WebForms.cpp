// The web form controls. A download control's window fetching a 50 MB body from
// 127.0.0.1 into the data folder, ticked as a frame loop would (busy and 1000 frames
// a second), against curl fetching the same URL into a file in the same run (the
// peer: a dedicated command-line client). And the per-frame cost of a shown page
// with two status windows polling a transfer each (a download and a post, on a
// scripted service that never ends them), their status lines set on two static
// texts every frame.
//
// The server and the module's loading are those of bench/LoopbackBody.h.

#include "bench/LoopbackBody.h"
#include "forms/FormHostWindow.h"
#include "forms/WebDownloadControl.h"
#include "forms/WebPostControl.h"
#include "runtime/files/FileSystem.h"
#include "runtime/web/WebTransfer.h"

#include "tests/support/StubWebTransfer.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace BenchWeb;

// A data root of its own, with the loose form "Web" (a page with a download and a
// post control and their two status texts).
class CBenchData
{
public:
    CBenchData()
    {
        m_Root = std::filesystem::temp_directory_path() / ("zm-bench-web-forms-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Root / "Molvix");
        std::ofstream(m_Root / "Molvix" / "Web.guiform.txt", std::ios::binary)
            << "CForm\r\n{\r\nFields=Array\r\n{\r\nField=CFormFrameControl\r\n{\r\nControl Name=Page\r\n"
               "Child Controls=Array\r\n{\r\n"
               "Child Control=CFormWebDownloadURLControl\r\n{\r\nControl Name=Fetch\r\n"
               "Source URL=http://127.0.0.1/x\r\nDestination File Path=Downloads/x.bin\r\n"
               "Name Of Status Form Static Control=DownloadStatus\r\n}\r\n"
               "Child Control=CFormWebPostFormControl\r\n{\r\nControl Name=Poster\r\nServer Name=127.0.0.1\r\n"
               "Submit To Path=/order\r\nName Of Status Form Static Control=PostStatus\r\n}\r\n"
               "Child Control=CFormStaticControl\r\n{\r\nControl Name=DownloadStatus\r\nText=idle\r\n}\r\n"
               "Child Control=CFormStaticControl\r\n{\r\nControl Name=PostStatus\r\nText=idle\r\n}\r\n"
               "}\r\nFull Screen=1\r\n}\r\n}\r\n}\r\n";
        CFileSystem::SetDataRoot((m_Root / "Molvix").c_str());
        CFileSystem::SetLibraryPath((m_Root / "libZelmorantMolvix.so").c_str());
    }
    ~CBenchData() { std::filesystem::remove_all(m_Root); }

    std::filesystem::path DataFile(const char* name) const { return m_Root / "Molvix" / name; }

private:
    std::filesystem::path m_Root;
};

CBenchData& Data()
{
    static CBenchData s_Data;
    return s_Data;
}

void BM_DownloadControl50MB(benchmark::State& state)
{
    Data();
    if (!LoadModuleBesideBin() || !CWebTransfer::GetInstance().IsAvailable() || Server().Port() == 0) {
        state.SkipWithError("the HTTP module or the loopback server is missing");
        return;
    }
    const auto frame = std::chrono::microseconds(state.range(0));
    bool succeeded = true;
    double seconds = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        CWebDownloadStatusWindow window(nullptr);
        const auto start = std::chrono::steady_clock::now();
        auto nextFrame = start;
        succeeded = window.Start(BodyUrl().c_str(), "Downloads/bench.bin") && succeeded;
        while (!window.IsFinished()) {
            window.Tick(0.001f);
            ++ticks;
            if (frame.count()) {
                nextFrame += frame;
                std::this_thread::sleep_until(nextFrame);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        succeeded = succeeded && CWebTransfer::GetInstance().Succeeded() &&
                    std::filesystem::file_size(Data().DataFile("Downloads/bench.bin")) == uintmax_t(kBodySize);
    }
    if (!succeeded)
        state.SkipWithError("the download did not succeed");
    state.counters["MB_per_s"] = double(kBodySize) * double(state.iterations()) / seconds / 1e6;
    state.counters["ticks"] = double(ticks) / double(state.iterations());
}

void BM_Curl50MB(benchmark::State& state)
{
    Data();
    const std::string url = BodyUrl();
    const std::string target = Data().DataFile("Downloads/curl.bin").string();
    bool succeeded = true;
    double seconds = 0;
    for (auto _ : state) {
        const char* argv[] = {"curl", "--silent", "--fail", "--noproxy", "*", "--output", target.c_str(), url.c_str(),
                              nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            succeeded = false;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!succeeded) {
        state.SkipWithError("curl is missing or its download failed");
        return;
    }
    state.counters["MB_per_s"] = double(kBodySize) * double(state.iterations()) / seconds / 1e6;
}

// Both transfers stay active for ever; every poll answers "still running".
class CEndlessService : public CStubWebTransfer
{
public:
    bool StartGet(const CStr&, CFileBuf&, bool, CWebSecurityInfo*) override { return true; }
    bool StartPost(const CStr&, int32_t, bool, const CStr&, const CStr&, CFileBuf&, CWebSecurityInfo*) override
    {
        return true;
    }
    bool Poll() override
    {
        m_Received += 1000;
        return false;
    }
    void GetStatusText(CStr& text) override { text = "Receiving Response"; }
    int32_t GetContentLength() const override { return 1 << 30; }
    int32_t GetBytesReceived() const override { return m_Received; }

private:
    int32_t m_Received = 0;
};

void BM_FrameWithTwoStatusWindowsPolling(benchmark::State& state)
{
    Data();
    CEndlessService service;
    CWebTransferWindow::UseService(&service);
    {
        auto host = std::make_unique<CFormHostWindow>(nullptr, 1024, 768, 1.0f);
        host->LoadForm("Web", "Page");
        auto* download = host->FindControlOfClass<CFormWebDownloadURLControl>("Fetch");
        auto* post = host->FindControlOfClass<CFormWebPostFormControl>("Poster");
        if (!download || !post || !download->StartDownload() || !post->StartPost()) {
            state.SkipWithError("the page did not start its transfers");
        } else {
            for (auto _ : state)
                host->Tick(1.0f / 60.0f);
        }
        host->ClosePages();
        host->Tick(0.0f);
    }
    CWebTransferWindow::UseService(nullptr);
}

} // namespace

BENCHMARK(BM_DownloadControl50MB)
    ->ArgName("frame_us")
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Curl50MB)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithTwoStatusWindowsPolling)->Unit(benchmark::kMicrosecond);
