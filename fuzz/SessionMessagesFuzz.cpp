// A game's window messages during a live menu session, through the exports as a game
// calls them: the input chooses the menu and the buffer mode, then a stream of window
// messages with frames between them, until the session completes, the input ends or
// its frames are used up; a closing message ends a session that goes on. Every frame
// ticks the menu. It draws into the game's buffer (the minimal draw and its update
// rectangles, or a full draw) when the input asks, once an input, and when it is the
// session's last frame; the others are given a buffer the library cannot write, which
// it does not draw into, as for a game's bad pointer: a drawn frame draws the whole
// window tree, which costs more than ten ticks. The install is a copy of the sample
// install in the process's scratch folder, and the engine linked into this program
// stands in for its library file. The HTTP module is left out, so no transfer leaves
// the process, and nothing is launched. A fatal report with the sample data is a
// finding.
//
// The library is initialised once, before the first input, and a session of each
// menu runs then, so that every input, the first one of a run of seed files too, finds
// what the first sessions leave (the libraries open, the shared folder compared, the
// first-attempt registry value written). Each input then starts from the same state:
// the clock, the pointer, the keys and the product flags as that start left them, a
// new screen and root window, and the layout forms read anew (they are loose copies of
// the sample's, which every session reads again; a form of the "GUI Forms" library
// keeps what a session typed and chose). What stays are the loaded pictures, fonts and
// skins and the caches over them, which hold the same data for every input.
//
// Input: a menu byte, a buffer-mode byte, then messages of six bytes: a kind, a byte
// of flags, and two 16-bit values. Flags: bit 0, a frame after the message; bit 5,
// that frame draws; bit 6, a full draw; bits 1 to 3 all set, five seconds pass; bit 7,
// a mouse message's own coordinates.

#include "fuzz/MenuFuzzSupport.h"

#include "interface/ApiState.h"
#include "interface/ZelmorantMolvix.h"
#include "platform/InternetApi.h"
#include "platform/ProcessPaths.h"
#include "runtime/files/FileSystem.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace fuzz;

// Small: a drawn frame draws the whole window tree, and the pictures are scaled to
// the menu. The points of the input lie in a menu of 640 x 480, scaled to this one, so
// that a seed clicks the same buttons at any size.
constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 36;
constexpr int32_t kPointWidth = 640;
constexpr int32_t kPointHeight = 480;
constexpr int32_t kMaxPitch = kWidth * 4 + 12;
// A tick costs about a tenth of a millisecond, a drawn frame one and a half.
constexpr int kMaxFrames = 20;
constexpr int kMaxDrawnFrames = 1;
constexpr int kMaxMessages = 96;
constexpr uint64_t kStartMilliseconds = 100000;
void* const kWindow = reinterpret_cast<void*>(uintptr_t(0x1000));
constexpr uint32_t kCloseMessage = 0x0010;

// The sample install below the process's folder, with the registry there naming its
// program-files folder. The shared product folder holds the installed set, as an
// earlier session would have published it: the library file is the sample's own, so
// the installed set is the signed release and nothing is copied to or fro.
class CSessionInstall
{
public:
    CSessionInstall()
    {
        const fs::path sample = SampleInstall();
        const fs::path game = Game();
        std::error_code error;
        fs::create_directories(game);
        for (const fs::directory_entry& entry : fs::directory_iterator(sample / "game")) {
            if (entry.path().filename() == InternetApi::kInternetModuleFileName)
                continue;
            fs::copy(entry.path(), game / entry.path().filename(), fs::copy_options::recursive, error);
        }
        fs::copy(sample / "ProgramFiles", m_Folder / "ProgramFiles", fs::copy_options::recursive, error);
        const fs::path shared = m_Folder / "ProgramFiles" / "ZelmorantMolvix" / "Molvix";
        fs::create_directories(shared);
        for (const char* name : {"Molvix.dat", "libZelmorantMolvix.so", "Molvix.manifest", "Molvix.manifest.sig"})
            fs::copy_file(game / name, shared / name, fs::copy_options::overwrite_existing, error);
        CFileSystem::SetDataRoot((game / "Molvix").c_str());
        SaveSampleStandIns();
        const fs::path registry = m_Folder / "registry";
        fs::create_directories(registry);
        std::string escaped;
        for (char c : (m_Folder / "ProgramFiles").string())
            escaped += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
        WriteFile(registry / "LocalMachine.reg", "ZelmorantMolvix registry 1\n"
                                                 "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
                                                 "\"ProgramFilesDir\"=\"" + escaped + "\"\n");
        setenv("ZELMORANTMOLVIX_REGISTRY_DIR", registry.c_str(), 1);
        PlatformSetLibraryPath((game / "libZelmorantMolvix.so").c_str());
    }

    fs::path Game() const { return m_Folder / "game"; }

private:
    CProcessFolder m_Folder{"session"};
};

// Every box but a usage error's would end the game here: the sample data must not.
void AbortAtFatalReports(const char* title, const char* text, void*)
{
    if (title && std::string(title) == "Error In ZelmorantMolvix API Usage")
        return;
    std::fprintf(stderr, "fatal report: [%s]\n%s\n", title ? title : "", text ? text : "");
    std::abort();
}

class CSession
{
public:
    CSession()
    {
        if (zmdll_Initialize(1001, "Bubble Harbour", 7, 9.95f, 0, 6) != ZM_ERROR_CODE_NONE) {
            std::fprintf(stderr, "zmdll_Initialize: %s\n", zmdll_GetLastErrorInformation());
            std::abort();
        }
        if (m_pUnwritable == MAP_FAILED) {
            std::perror("mmap");
            std::abort();
        }
        // Once, since every palette builds the inverse map of all 16-bit colours.
        unsigned char palette[768];
        for (int i = 0; i < 768; ++i)
            palette[i] = uint8_t(i * 7);
        zmdll_SetPalette(palette);
        for (const char* layout : {"ZMPurchasingLayout", "ZMReferralLayout"})
            CopyLayoutAsLooseForm(m_Install.Game(), layout, layout);
        m_Carried.Take();
        for (uint16_t menu : {ZM_MENU_TYPE_PURCHASING, ZM_MENU_TYPE_REFERRAL}) {
            Begin();
            if (zmdll_EnterMenuSession(menu, kWidth, kHeight) != ZM_ERROR_CODE_NONE)
                std::abort();
            Frame(ZM_BUFFER_MODE_16_BIT_565, false, false);
            DrawLast(ZM_BUFFER_MODE_16_BIT_565);
            Close();
        }
        m_Carried.Take();
    }

    // The state every input starts from.
    void Begin()
    {
        m_Carried.Give();
        ClearToolkitInput();
        m_Milliseconds = kStartMilliseconds;
        PinPlatformClock(int64_t(m_Milliseconds) * 1000000);
        // The first frame measures 33 milliseconds, as every later one does.
        CApiState::GetInstance().m_LastFrameStamp = double(PlatformClockNanoseconds());
        m_Buffer.assign(m_Buffer.size(), 0);
        m_Frames = 0;
        m_DrawnFrames = 0;
        m_LastDrawn = false;
    }

    bool CanTick() const { return m_Frames < kMaxFrames; }
    bool MayDraw() const { return m_DrawnFrames < kMaxDrawnFrames; }

    void Advance(uint32_t milliseconds)
    {
        m_Milliseconds += milliseconds;
        PinPlatformClock(int64_t(m_Milliseconds) * 1000000);
    }

    // A frame that draws into the game's buffer, or ticks over the unwritable one.
    void Frame(uint16_t mode, bool draw, bool full)
    {
        m_DrawnFrames += draw ? 1 : 0;
        m_LastDrawn = draw;
        ++m_Frames;
        Advance(33);
        const int32_t bytes = mode == 0 ? 1 : mode <= 2 ? 2 : mode == 3 ? 3 : 4;
        const int32_t pitch = kWidth * bytes + 12;
        m_Buffer.resize(size_t(pitch) * kHeight);
        zmdll_DrawNextFrameIntoBuffer(draw ? m_Buffer.data() : m_pUnwritable, pitch, mode,
                                      full ? ZM_DRAW_TYPE_FULL : ZM_DRAW_TYPE_MINIMAL, false, false);
        const int32_t count = zmdll_GetNumberOfRectsToUpdate();
        for (int32_t i = 0; i < count; ++i) {
            const ZMIntRect rect = zmdll_GetUpdateRect(i);
            if (rect.Left < 0 || rect.Top < 0 || rect.Right > kWidth || rect.Bottom > kHeight ||
                rect.Left > rect.Right || rect.Top > rect.Bottom)
                std::abort();
        }
    }

    // The session's last frame draws what the input left, unless the frame before
    // drew it.
    void DrawLast(uint16_t mode)
    {
        if (!zmdll_IsTheMenuSessionComplete() && !m_LastDrawn)
            Frame(mode, true, false);
    }

    // A session that goes on is closed, as a game closing its window does, and one
    // closing message ends it. Then its screen and root window go, to be made anew by
    // the next session, and the library forms it read.
    void Close()
    {
        if (!zmdll_IsTheMenuSessionComplete())
            zmdll_HandleWindowsMessage(kWindow, kCloseMessage, 0, 0);
        if (!zmdll_IsTheMenuSessionComplete()) {
            std::fprintf(stderr, "the session did not end at its closing message\n");
            std::abort();
        }
        // A staged update waits for a restart that never comes: no later input would
        // start from the same state. The shared folder holds the installed set.
        if (zmdll_IsASystemUpdateRequired()) {
            std::fprintf(stderr, "a session staged an update from a shared folder that holds the installed set\n");
            std::abort();
        }
        CApiState& state = CApiState::GetInstance();
        CFont* font = g_DefaultWindowFont;
        state.ReleaseSession();
        g_DefaultWindowFont = font;
        ForgetLibraryForms();
    }

private:
    CSessionInstall m_Install;
    CCarriedState m_Carried;
    std::vector<uint8_t> m_Buffer;
    // As large as the game's buffer, and no access allowed.
    void* m_pUnwritable = mmap(nullptr, size_t(kMaxPitch) * kHeight, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    int m_DrawnFrames = 0;
    bool m_LastDrawn = false;
    uint64_t m_Milliseconds = kStartMilliseconds;
    int m_Frames = 0;
};

CSession& Session()
{
    static CSession session;
    return session;
}

const uint32_t kMessages[] = {0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x0207, 0x0208, 0x020A,
                              0x0100, 0x0101, 0x0102, 0x0104, 0x0105, 0x0106, 0x0020, 0x007B, 0x0010};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return StartMenuTarget(argc, argv, [] {
        SetLaunchSink(&LaunchNothing, nullptr);
        SetMessageBoxSink(&AbortAtFatalReports, nullptr);
        Session();
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSession& session = Session();
    session.Begin();
    CInput input(data, size);
    const uint16_t menu = input.Byte() & 1;
    const uint16_t mode = input.Byte() % 5;
    if (zmdll_EnterMenuSession(menu, kWidth, kHeight) != ZM_ERROR_CODE_NONE)
        std::abort();
    session.Frame(mode, false, false);
    for (int messages = 0; messages < kMaxMessages && session.CanTick() && !input.IsEmpty() &&
                           !zmdll_IsTheMenuSessionComplete();
         ++messages) {
        const uint8_t kind = input.Byte();
        const uint8_t flags = input.Byte();
        const uint16_t first = input.Word();
        const uint16_t second = input.Word();
        const uint32_t message = kind < 0xF0 ? kMessages[kind % (sizeof kMessages / sizeof kMessages[0])] : first;
        uint32_t wParam = flags;
        uint32_t lParam = uint32_t(second) << 16 | first;
        if (message >= 0x0200 && message <= 0x020A) {
            // A point of the menu, mostly.
            const uint32_t x = uint32_t(first % kPointWidth * kWidth / kPointWidth);
            const uint32_t y = uint32_t(second % kPointHeight * kHeight / kPointHeight);
            lParam = (flags & 0x80) ? lParam : (y << 16 | x);
            if (message == 0x020A)
                wParam = uint32_t(int16_t(second)) << 16 | (flags & 0x1F);
        } else if (message >= 0x0100 && message <= 0x0106) {
            wParam = first & 0xFF;
            lParam = 1u | (uint32_t(second & 0x1FF) << 16) | (message & 1 ? 0xC0000000u : 0);
        }
        zmdll_HandleWindowsMessage(kWindow, message, wParam, lParam);
        if (flags & 1)
            session.Frame(mode, (flags & 0x20) != 0 && session.MayDraw(), (flags & 0x40) != 0);
        if ((flags & 0x0E) == 0x0E)
            session.Advance(5000);
    }
    session.DrawLast(mode);
    session.Close();
    return 0;
}
