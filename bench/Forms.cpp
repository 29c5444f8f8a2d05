// The form host window: LoadForm and the first SwitchPage of a page of 60 controls
// (read from a loose form file, tokens applied, the page's windows built) at scale
// 0.75 and 1.0; switching between two such pages, the left page's windows closing in
// the tick that follows; and ApplyTokens over the 200 controls of a form with the 29
// tokens of a menu session. The controls of the two pages are static texts (each with
// a token and a line break), framed panels and 10 pictures stretched from 160 x 120
// to 120 x 90 (scaled again by the host's scale) into copies made on each show, on a
// 16-bit display; the 200 controls are texts and panels. There is no peer to compare
// with, the figures are the cost per menu page shown.
#include "forms/Form.h"
#include "forms/FormHostWindow.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "objects/libraries/FrameLibrary.h"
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

std::string Picture(int index)
{
    return "Child Control=CFormPictureControl\r\n{\r\nControl Position=" + std::to_string(20 + (index % 10) * 95) +
           "," + std::to_string(400 + (index / 10) * 40) +
           "\r\nImage File Name=Photo\r\nScaled Width=120\r\nScaled Height=90\r\n}\r\n";
}

// Every twelfth control a framed panel; with pictures, every sixth from the third a
// picture (10 of 60).
std::string Page(const std::string& name, int controls, bool pictures)
{
    std::string text = "Field=CFormFrameControl\r\n{\r\nControl Name=" + name + "\r\nChild Controls=Array\r\n{\r\n";
    for (int i = 0; i < controls; ++i) {
        if (i % 12 == 11)
            text += "Child Control=CFormFrameControl\r\n{\r\nText=Panel\r\nWidth=80\r\nHeight=40\r\n}\r\n";
        else if (pictures && i % 6 == 2)
            text += Picture(i);
        else
            text += StaticText(i);
    }
    return text + "}\r\nFull Screen=1\r\n}\r\n";
}

// A data root with the loose forms "Bench" (pages A and B of 60 controls) and "Big"
// (one page of 200), and the frames "!None" and "Photo" (160 x 120) in the "Frames"
// library.
class CBenchData
{
public:
    CBenchData()
    {
        m_Root = std::filesystem::temp_directory_path() / ("zm-bench-forms-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Root / "Molvix");
        Write("Bench", {Page("A", 60, true), Page("B", 60, true)});
        Write("Big", {Page("Big", 200, false)});
        CFileSystem::SetDataRoot((m_Root / "Molvix").c_str());
        CFileSystem::SetLibraryPath((m_Root / "libZelmorantMolvix.so").c_str());
        SetDisplayDepth(16);
        WriteFrame("!None", 1, 1);
        WriteFrame("Photo", 160, 120);
        GetFrameLibrary().SetSource("Frames", "Resources", 0);
    }
    ~CBenchData() { std::filesystem::remove_all(m_Root); }

private:
    static void WriteFrame(const char* name, int32_t width, int32_t height)
    {
        CFrame frame;
        frame.Create(width, height, 32);
        uint8_t* pixels = frame.GetPixels();
        for (int32_t i = 0; pixels && i < width * height; ++i) {
            pixels[i * 4 + 0] = uint8_t(i);
            pixels[i * 4 + 1] = uint8_t(i / width * 2);
            pixels[i * 4 + 2] = 90;
            pixels[i * 4 + 3] = 255;
        }
        frame.SaveMasterFile("Resources", name, 100, true, 0);
    }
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
