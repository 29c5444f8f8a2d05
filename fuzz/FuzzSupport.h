#pragma once

// What the fuzz targets that build windows share, beside the folders and files of
// ScratchFolder.h: fatal reports that end the input instead of the process; the
// libFuzzer settings and the start of the menu targets; the sample install the build
// makes, its small stand-ins and its layouts as loose forms; the input taken piece by
// piece; and a screen over a 16-bit frame with a pinned clock, whose host input comes
// from the input's bytes.

#include "fuzz/ScratchFolder.h"
#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "graphics/text/Font.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "tests/support/ToolkitScreen.h"
#include "windows/Bevel.h"
#include "windows/JWindow.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Thrown where the library would end the process after its message box.
struct CFatalReport
{
};

// Every message box but a usage error's comes before the end of the process.
// ZM_FUZZ_VERBOSE writes each box to standard error.
inline void EndTheInput(const char* title, const char* text, void*)
{
    static const bool verbose = std::getenv("ZM_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "[%s]\n%s\n", title ? title : "", text ? text : "");
    if (title && std::strcmp(title, "Error In ZelmorantMolvix API Usage") == 0)
        return;
    throw CFatalReport();
}

inline void EndInputsAtFatalReports() { SetMessageBoxSink(&EndTheInput, nullptr); }

inline bool LaunchNothing(const char* const*, void*) { return true; }

// What every target that runs forms or sessions sets first: fatal reports end the
// input, no program or web page is started, and the registry lives in the folder, as
// does the shared install folder when the registry names none.
inline void KeepTheProcessInside(const CProcessFolder& folder)
{
    EndInputsAtFatalReports();
    SetLaunchSink(&LaunchNothing, nullptr);
    const fs::path registry = folder / "registry";
    fs::create_directories(registry);
    setenv("ZELMORANTMOLVIX_REGISTRY_DIR", registry.c_str(), 1);
    setenv("ZELMORANTMOLVIX_PROGRAM_FILES_DIR", (folder / "ProgramFiles").c_str(), 1);
}

// libFuzzer's entropic schedule counts how often each rare feature has been seen, and
// looks every feature an input reaches up in the list of rare ones. A menu input
// reaches tens of thousands of features, and at tens of inputs a second a feature
// stays below the default threshold of 255 sightings for many minutes, so the list
// stays long and the look-ups took more time than the inputs. The menu targets count
// a feature rare below 16 sightings, unless the command line says otherwise.
inline void CountFewerFeaturesRare(int* argc, char*** argv)
{
    AddFuzzerFlag(argc, argv, "entropic_feature_frequency_threshold", "16");
}

// What a menu target does as it starts, from LLVMFuzzerInitialize: its libFuzzer
// flags, its data made once (prepare), and the empty input. A fuzzing run starts with
// the empty input and a run of seed files with the first file; run here, the empty
// input leaves the first input of either the same start (the pictures, fonts and
// skins of the first page loaded, their scaled copies made).
template <typename F>
int StartMenuTarget(int* argc, char*** argv, F&& prepare)
{
    KeepArtifactsWhereTheRunStarts(argc, argv);
    CountFewerFeaturesRare(argc, argv);
    prepare();
    static const uint8_t kNothing[1] = {};
    LLVMFuzzerTestOneInput(kNothing, 0);
    return 0;
}

// The sample install the build makes: ZM_FUZZ_SAMPLE_INSTALL, else "sample-install"
// beside the folder of the program (the build tree's layout). Ends the process when
// it is missing: a target without its data would fuzz nothing.
inline fs::path SampleInstall()
{
    fs::path folder;
    if (const char* named = std::getenv("ZM_FUZZ_SAMPLE_INSTALL"))
        folder = named;
    else
        folder = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "sample-install";
    if (!fs::exists(folder / "game" / "Molvix.dat")) {
        std::fprintf(stderr, "no sample install at %s (set ZM_FUZZ_SAMPLE_INSTALL)\n", folder.c_str());
        std::exit(2);
    }
    return folder;
}

// Small stand-ins, loose below the data root, for the sample's largest pictures (the
// catalogue's game pictures, the menus' backgrounds and the cover) and for the
// purchase pages' spinner. The menus make a scaled copy of every picture they show,
// and a page a scaled copy of each frame of its spinner, and at the sample's sizes
// those copies took most of an input's time; the copies' code is the same for a few
// pixels. Written before the product archive is mounted: a file of a name the archive
// holds too (the spinner's properties) can be written to disk only then.
inline void SaveSampleStandIns()
{
    std::vector<std::pair<std::string, std::string>> pictures;
    for (int id = 1001; id <= 1013; ++id)
        pictures.push_back({"Resources", std::to_string(id) + "L"});
    pictures.push_back({"Resources", "Purchase_Background"});
    pictures.push_back({"Resources", "Referral_Background"});
    pictures.push_back({"Resources/Pictures", "Bubble Harbour Cover"});
    uint8_t seed = 1;
    auto fill = [&seed](CFrame& frame) {
        uint8_t* pixels = frame.GetPixels();
        const int32_t count = frame.GetWidth() * frame.GetHeight();
        for (int32_t i = 0; i < count; ++i) {
            pixels[4 * i] = uint8_t(seed * 37);
            pixels[4 * i + 1] = uint8_t(i * 11);
            pixels[4 * i + 2] = seed;
            pixels[4 * i + 3] = 255;
        }
        ++seed;
    };
    for (const auto& [folder, name] : pictures) {
        CFrame picture;
        picture.Create(16, 12, 32);
        fill(picture);
        if (!picture.SaveMasterFile(folder.c_str(), name.c_str(), 65, true, 0))
            std::abort();
    }
    // As the sample's pictures tool writes the spinner: its master, then its properties.
    CSequence spinner;
    spinner.ResetToDefaults();
    spinner.m_FramesPerSecond = 12.0f;
    for (int i = 0; i < 2; ++i) {
        auto* frame = new CFrame();
        frame->Create(6, 6, 32);
        fill(*frame);
        spinner.AddFrame(frame, false, false);
    }
    fs::create_directories(fs::path(CFileSystem::GetDataRoot().GetText()) / "Resources" / "Anim" / "-Spinner");
    if (!spinner.SaveMaster("Resources/Anim", "Spinner", 100, true, false))
        std::abort();
    if (!spinner.SaveToFile("Resources/Anim/-Spinner/Properties.txt", 0))
        std::abort();
}

// The layout form of the product archive (mounted) as the loose form of that name
// beside the library in the game folder, which every load of the name reads anew, so
// that no input finds the controls another one changed: a form of the "GUI Forms"
// library is read once and keeps what a session typed and chose.
inline void CopyLayoutAsLooseForm(const fs::path& game, const char* archived, const char* looseName)
{
    const CInFolder inGame(game);
    CFileBuf file;
    CStr name("Resources/");
    name += archived;
    name += ".guiform.txt";
    if (!file.Open(name.GetText(), FILE_READ))
        std::abort();
    std::string text(size_t(file.GetSize()), '\0');
    file.Read(text.data(), int32_t(text.size()));
    WriteFile(game / "Molvix" / (std::string(looseName) + ".guiform.txt"), text);
}

// The input taken from the front; past its end every value is 0 and every text empty.
class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_pData(data), m_Size(size) {}

    bool IsEmpty() const { return m_Size == 0; }
    size_t GetSize() const { return m_Size; }
    uint8_t Byte()
    {
        if (m_Size == 0)
            return 0;
        --m_Size;
        return *m_pData++;
    }
    uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
    uint32_t Dword() { return uint32_t(Word()) | (uint32_t(Word()) << 16); }
    // The bytes up to the separator, which is taken too; the rest without one.
    std::string UpTo(char separator)
    {
        const void* found = std::memchr(m_pData, separator, m_Size);
        const size_t count = found ? size_t(static_cast<const uint8_t*>(found) - m_pData) : m_Size;
        std::string text(reinterpret_cast<const char*>(m_pData), count);
        const size_t taken = found ? count + 1 : count;
        m_pData += taken;
        m_Size -= taken;
        return text;
    }
    std::string Rest() { return UpTo('\0'); }

private:
    const uint8_t* m_pData;
    size_t m_Size;
};

// A font whose glyphs are all one blank frame 6 pixels wide and 10 tall, for windows
// built without a skin font: one frame, so that no text an input shows makes the font
// grow.
class CBlankFont : public CFont
{
public:
    CBlankFont()
    {
        m_Ascent = 10;
        m_Glyph.Create(6, 10, 32);
    }
    CFrame* GetGlyph(uint32_t code) override
    {
        return code < kFirstPrintableCode || code > kMaxGlyphCode ? nullptr : &m_Glyph;
    }
    void ClearGlyphCache() override {}

private:
    CFrame m_Glyph;
};

// A screen window over a 16-bit frame of its own, with the clock pinned and the
// pointer and keyboard state cleared; the screen and its tree go with it.
class CFuzzScreen
{
public:
    // The first frame and every drawInterval-th after it draw the tree.
    CFuzzScreen(int32_t width, int32_t height, CFont* font, uint32_t drawInterval = 8) : m_DrawInterval(drawInterval)
    {
        m_Target.Create(width, height, 16);
        PinPlatformClock(int64_t(m_Milliseconds) * 1000000);
        m_pScreen = MakeToolkitScreen(&m_Target, font);
    }
    ~CFuzzScreen()
    {
        delete m_pScreen;
        g_DefaultWindowFont = nullptr;
        ClearToolkitInput();
        UnpinPlatformClock();
    }
    CFuzzScreen(const CFuzzScreen&) = delete;
    CFuzzScreen& operator=(const CFuzzScreen&) = delete;

    CScreenWindow& Screen() { return *m_pScreen; }
    CFrame& Target() { return m_Target; }

    // One frame: the clock advances and the screen ticks, and now and then the tree is
    // drawn (drawing everything each time would take most of an input's time).
    void Frame(uint32_t milliseconds)
    {
        m_Milliseconds += milliseconds;
        PinPlatformClock(int64_t(m_Milliseconds) * 1000000);
        m_pScreen->Tick(float(milliseconds) / 1000.0f);
        if (++m_Frames % m_DrawInterval == 1)
            m_pScreen->DrawTree();
    }
    void Draw() { m_pScreen->DrawTree(); }

    // One step of host input taken from the input (three bytes), as the window-message
    // code records it; false at the end of the input.
    bool Step(CInput& input)
    {
        if (input.IsEmpty())
            return false;
        const uint8_t kind = input.Byte();
        const uint8_t a = input.Byte();
        const uint8_t b = input.Byte();
        Apply(kind, a, b);
        return true;
    }

    // The step of those three bytes, then a frame.
    void Apply(uint8_t kind, uint8_t a, uint8_t b)
    {
        CMouseState& mouse = CMouseState::GetInstance();
        CKeyboardState& keyboard = CKeyboardState::GetInstance();
        const int32_t width = m_Target.GetWidth();
        const int32_t height = m_Target.GetHeight();
        switch (kind % 10) {
        case 0:
            mouse.StorePosition(a * width / 256, b * height / 256);
            break;
        case 1:
            mouse.ButtonDown(1u << (a % 3));
            break;
        case 2:
            mouse.ButtonUp(1u << (a % 3));
            break;
        case 3:
            mouse.DoubleClick(1u << (a % 3));
            break;
        case 4:
            keyboard.KeyDown(a | ((b & 1) << 8));
            break;
        case 5:
            keyboard.KeyUp(a | ((b & 1) << 8));
            break;
        case 6:
            keyboard.PutCharacter(a);
            break;
        case 7:
            mouse.AddWheelNotches(float(int8_t(a)) / 4.0f);
            break;
        case 8:
            // A click: press in this frame, release in the next.
            mouse.StorePosition(a * width / 256, b * height / 256);
            mouse.ButtonDown(1);
            Frame(33);
            mouse.ButtonUp(1);
            break;
        default:
            Frame(1 + a * 4 + b * 1024);
            return;
        }
        Frame(33);
    }

private:
    CFrame m_Target;
    CScreenWindow* m_pScreen = nullptr;
    uint64_t m_Milliseconds = 100000;
    uint32_t m_DrawInterval;
    uint32_t m_Frames = 0;
};

} // namespace fuzz
