// The form host window: LoadForm and the first SwitchPage of a page of 60 controls
// (read from a loose form file, tokens applied, the page's windows built) at scale
// 0.75 and 1.0; switching between two such pages, the left page's windows closing in
// the tick that follows; and ApplyTokens over the 200 controls of a form with the 29
// tokens of a menu session. The controls are static texts (each with a token and a
// line break) and framed panels; there is no peer to compare with, the figures are
// the cost per menu page shown.
#include "forms/Form.h"
#include "forms/FormHostWindow.h"
#include "runtime/files/FileSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string StaticText(int index)
{
    return "Child Control=CFormStaticControl\r\n{\r\nPosition Method=Position Center\r\nControl Position=" +
           std::to_string(40 + (index % 10) * 95) + "," + std::to_string(40 + (index / 10) * 60) +
           "\r\nControl Name=Text" + std::to_string(index) + "\r\nText=Item <%Token" + std::to_string(index % 29) +
           "%>\\nsecond line\r\nWrap Width=90\r\n}\r\n";
}

std::string Page(const std::string& name, int controls)
{
    std::string text = "Field=CFormFrameControl\r\n{\r\nControl Name=" + name + "\r\nChild Controls=Array\r\n{\r\n";
    for (int i = 0; i < controls; ++i)
        text += i % 12 == 11 ? "Child Control=CFormFrameControl\r\n{\r\nText=Panel\r\nWidth=80\r\nHeight=40\r\n}\r\n"
                             : StaticText(i);
    return text + "}\r\nFull Screen=1\r\n}\r\n";
}

// A data root with the loose forms "Bench" (pages A and B of 60 controls) and "Big"
// (one page of 200).
class CBenchData
{
public:
    CBenchData()
    {
        m_Root = std::filesystem::temp_directory_path() / ("zm-bench-forms-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Root / "Molvix");
        Write("Bench", {Page("A", 60), Page("B", 60)});
        Write("Big", {Page("Big", 200)});
        CFileSystem::SetDataRoot((m_Root / "Molvix").c_str());
        CFileSystem::SetLibraryPath((m_Root / "libZelmorantMolvix.so").c_str());
    }
    ~CBenchData() { std::filesystem::remove_all(m_Root); }

private:
    void Write(const std::string& name, const std::initializer_list<std::string>& pages)
    {
        std::string text = "CForm\r\n{\r\nFields=Array\r\n{\r\n";
        for (const std::string& page : pages)
            text += page;
        std::ofstream(m_Root / "Molvix" / (name + ".guiform.txt"), std::ios::binary) << text << "}\r\n}\r\n";
    }

    std::filesystem::path m_Root;
};

CBenchData& Data()
{
    static CBenchData s_Data;
    return s_Data;
}

std::unique_ptr<CFormHostWindow> MakeHost(float scale)
{
    Data();
    auto host = std::make_unique<CFormHostWindow>(nullptr, 1024, 768, scale);
    for (int i = 0; i < 29; ++i)
        host->AddToken(("<%Token" + std::to_string(i) + "%>").c_str(), ("value " + std::to_string(i)).c_str());
    return host;
}

void BM_LoadFormAndFirstSwitchPage(benchmark::State& state)
{
    std::unique_ptr<CFormHostWindow> host = MakeHost(float(state.range(0)) / 100.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(host->LoadForm("Bench", "A"));
        state.PauseTiming();
        host->ClosePages();
        host->Tick(0.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFormAndFirstSwitchPage)->Arg(75)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_SwitchPagesAB(benchmark::State& state)
{
    std::unique_ptr<CFormHostWindow> host = MakeHost(1.0f);
    host->LoadForm("Bench", "A");
    bool toB = true;
    for (auto _ : state) {
        host->SwitchPage(toB ? "B" : "A");
        host->Tick(0.0f);
        toB = !toB;
    }
}
BENCHMARK(BM_SwitchPagesAB)->Unit(benchmark::kMicrosecond);

void BM_ApplyTokens200Controls(benchmark::State& state)
{
    std::unique_ptr<CFormHostWindow> host = MakeHost(1.0f);
    for (auto _ : state) {
        state.PauseTiming();
        host->LoadForm("Big", "Big");
        host->ClosePages();
        host->Tick(0.0f);
        state.ResumeTiming();
        // The first pass replaces every token; the second searches texts free of them.
        host->ApplyTokens();
    }
}
BENCHMARK(BM_ApplyTokens200Controls)->Unit(benchmark::kMicrosecond);

} // namespace
