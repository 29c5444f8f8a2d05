// A game's window messages during a live menu session, through the exports as a game
// calls them: the input chooses the menu and the buffer mode, then a stream of window
// messages with frames drawn between them into the game's buffer (the minimal draw
// and its update rectangles, sometimes a full draw), until the session completes; a
// closing message ends a session that does not. The install is a copy of the sample
// install in a temporary folder whose library file is a copy of this program: the
// library's folder is where the file holding the engine lies. The HTTP module is left
// out, so no transfer leaves the process, and nothing is launched. A fatal report
// with the sample data is a finding.
//
// Input: a menu byte, a buffer-mode byte, then messages of six bytes: a kind, a byte
// of flags, and two 16-bit values.

#include "fuzz/FuzzSupport.h"

#include "interface/ZelmorantMolvix.h"
#include "runtime/files/FileSystem.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace fuzz;

constexpr char kInstallVariable[] = "ZM_FUZZ_SESSION_INSTALL";
// Small, since every frame draws what changed and the pictures are scaled to it. The
// points of the input lie in a menu of 640 x 480, scaled to this one, so that a seed
// clicks the same buttons at any size.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kPointWidth = 640;
constexpr int32_t kPointHeight = 480;

// Copies the sample install below a new folder, with this program as its library and
// the small stand-ins for the largest pictures, runs the program there and removes the folder when it ends.
[[noreturn]] void RunFromInstallCopy(char** argv)
{
    const fs::path sample = SampleInstall();
    const fs::path root = ScratchRoot() / ("zm-fuzz-session-" + std::to_string(getpid()));
    std::error_code error;
    fs::remove_all(root, error);
    const fs::path game = root / "game";
    fs::create_directories(game);
    for (const fs::directory_entry& entry : fs::directory_iterator(sample / "game")) {
        if (entry.path().extension() == ".so")
            continue;
        fs::copy(entry.path(), game / entry.path().filename(), fs::copy_options::recursive, error);
    }
    fs::copy(sample / "ProgramFiles", root / "ProgramFiles", fs::copy_options::recursive, error);
    // The installed product set as published to the shared folder by an earlier
    // session: the library here is no signed one, so each session would otherwise copy
    // the whole set there again and remove it when the library's digest disagrees.
    const fs::path shared = root / "ProgramFiles" / "ZelmorantMolvix" / "Molvix";
    fs::create_directories(shared);
    for (const char* name : {"Molvix.dat", "libZelmorantMolvix.so", "Molvix.manifest", "Molvix.manifest.sig"})
        fs::copy_file(sample / "game" / name, shared / name, fs::copy_options::overwrite_existing, error);
    CFileSystem::SetDataRoot((game / "Molvix").c_str());
    SaveSampleStandIns();
    fs::copy_file("/proc/self/exe", game / "libZelmorantMolvix.so", error);
    fs::permissions(game / "libZelmorantMolvix.so", fs::perms::owner_all);
    fs::create_directories(root / "registry");
    std::string programFiles = (root / "ProgramFiles").string();
    std::string escaped;
    for (char c : programFiles)
        escaped += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    WriteFile(root / "registry" / "LocalMachine.reg", "ZelmorantMolvix registry 1\n"
                                                      "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
                                                      "\"ProgramFilesDir\"=\"" + escaped + "\"\n");
    const pid_t child = fork();
    if (child == 0) {
        setenv(kInstallVariable, root.c_str(), 1);
        setenv("ZELMORANTMOLVIX_REGISTRY_DIR", (root / "registry").c_str(), 1);
        execv((game / "libZelmorantMolvix.so").c_str(), argv);
        std::perror("execv");
        _exit(127);
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
    fs::remove_all(root, error);
    _exit(child < 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Every box but a usage error's would end the game here: the sample data must not.
void AbortAtFatalReports(const char* title, const char* text, void*)
{
    if (title && std::string(title) == "Error In ZelmorantMolvix API Usage")
        return;
    std::fprintf(stderr, "fatal report: [%s]\n%s\n", title ? title : "", text ? text : "");
    std::abort();
}

struct CSession
{
    bool m_Initialised = false;
    std::vector<uint8_t> m_Buffer;
    uint64_t m_Milliseconds = 100000;

    void Advance(uint32_t milliseconds)
    {
        m_Milliseconds += milliseconds;
        PinPlatformClock(int64_t(m_Milliseconds) * 1000000);
    }

    void Initialise()
    {
        if (m_Initialised)
            return;
        if (zmdll_Initialize(1001, "Bubble Harbour", 7, 9.95f, 0, 6) != ZM_ERROR_CODE_NONE) {
            std::fprintf(stderr, "zmdll_Initialize: %s\n", zmdll_GetLastErrorInformation());
            std::abort();
        }
        // Once, since every palette builds the inverse map of all 16-bit colours.
        unsigned char palette[768];
        for (int i = 0; i < 768; ++i)
            palette[i] = uint8_t(i * 7);
        zmdll_SetPalette(palette);
        m_Initialised = true;
    }

    void Frame(uint16_t mode, bool full)
    {
        Advance(33);
        const int32_t bytes = mode == 0 ? 1 : mode <= 2 ? 2 : mode == 3 ? 3 : 4;
        const int32_t pitch = kWidth * bytes + 12;
        m_Buffer.resize(size_t(pitch) * kHeight);
        zmdll_DrawNextFrameIntoBuffer(m_Buffer.data(), pitch, mode, full ? ZM_DRAW_TYPE_FULL : ZM_DRAW_TYPE_MINIMAL,
                                      false, false);
        const int32_t count = zmdll_GetNumberOfRectsToUpdate();
        for (int32_t i = 0; i < count; ++i) {
            const ZMIntRect rect = zmdll_GetUpdateRect(i);
            if (rect.Left < 0 || rect.Top < 0 || rect.Right > kWidth || rect.Bottom > kHeight ||
                rect.Left > rect.Right || rect.Top > rect.Bottom)
                std::abort();
        }
    }
};

const uint32_t kMessages[] = {0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x0207, 0x0208, 0x020A,
                              0x0100, 0x0101, 0x0102, 0x0104, 0x0105, 0x0106, 0x0020, 0x007B, 0x0010};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    const char* install = std::getenv(kInstallVariable);
    if (!install)
        RunFromInstallCopy(*argv);
    SetLaunchSink(&LaunchNothing, nullptr);
    SetMessageBoxSink(&AbortAtFatalReports, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSession session;
    session.Initialise();
    CInput input(data, size);
    const uint16_t menu = input.Byte() & 1;
    const uint16_t mode = input.Byte() % 5;
    if (zmdll_EnterMenuSession(menu, kWidth, kHeight) != ZM_ERROR_CODE_NONE)
        return 0;
    session.Frame(mode, true);
    void* window = reinterpret_cast<void*>(uintptr_t(0x1000));
    for (int messages = 0; messages < 96 && !input.IsEmpty() && !zmdll_IsTheMenuSessionComplete(); ++messages) {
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
        zmdll_HandleWindowsMessage(window, message, wParam, lParam);
        if (flags & 1)
            session.Frame(mode, (flags & 0x40) != 0);
        if ((flags & 0x0E) == 0x0E)
            session.Advance(5000);
    }
    // A session that goes on is closed, as a game closing its window does.
    for (int frames = 0; frames < 64 && !zmdll_IsTheMenuSessionComplete(); ++frames) {
        if (frames % 8 == 0)
            zmdll_HandleWindowsMessage(window, 0x0010, 0, 0);
        session.Frame(mode, false);
    }
    if (!zmdll_IsTheMenuSessionComplete()) {
        zmdll_ShutDown();
        session.m_Initialised = false;
    }
    return 0;
}
