#pragma once

// A menu session in a process of its own: a forked worker loads the built library
// from a copy of an install (game/, ProgramFiles/ and registry/, as the sample install
// and the catalogue installs have them) with dlopen, as a game loads it, and makes the
// calls the benchmark sends it. The benchmark process never loads the library, so the
// figures of each install, its peak memory among them, are that worker's alone, and
// several installs are measured side by side in one run. Each frame is timed in the
// worker (wall and CPU time), so the benchmarks report those times as manual time.
#include "bench/SessionLibrary.h"
#include "interface/ZelmorantMolvix.h"

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zmbench {

constexpr uint32_t kMouseWheel = 0x020A;

struct CWorkerAnswer
{
    int64_t m_WallNs = 0;
    int64_t m_CpuNs = 0;
    int64_t m_Value = 0;
    bool m_Ok = false;
};

class CSessionWorker
{
public:
    // The worker over a new copy of the install, initialised as "Bubble Harbour" of
    // channel 7 (unless told to wait for Initialize); or, given a copy made by
    // CopyInstall, over that copy, which it leaves (with the caches and settings its
    // sessions wrote) for the next worker.
    CSessionWorker(const std::filesystem::path& install, const char* program, const std::filesystem::path& copy = {},
                   bool initialise = true)
    {
        int commands[2];
        int answers[2];
        if (pipe(commands) != 0)
            return;
        if (pipe(answers) != 0) {
            close(commands[0]);
            close(commands[1]);
            return;
        }
        std::fflush(nullptr);
        m_Pid = fork();
        if (m_Pid == 0) {
            close(commands[1]);
            close(answers[0]);
            Serve(install, program, copy, initialise, commands[0], answers[1]);
            _exit(0);
        }
        close(commands[0]);
        close(answers[1]);
        m_Commands = commands[1];
        m_Answers = answers[0];
        m_Ready = m_Pid > 0 && Call(kReady, {}).m_Ok;
    }
    ~CSessionWorker()
    {
        if (m_Pid > 0) {
            Call(kQuit, {});
            close(m_Commands);
            close(m_Answers);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
    }
    CSessionWorker(const CSessionWorker&) = delete;
    CSessionWorker& operator=(const CSessionWorker&) = delete;

    bool IsReady() const { return m_Ready; }
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }

    bool Enter(uint16_t menuType, int32_t width, int32_t height) { return TimedEnter(menuType, width, height).m_Ok; }
    // The same, the call timed.
    CWorkerAnswer TimedEnter(uint16_t menuType, int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
        return Call(kEnter, {menuType, width, height});
    }
    // One frame into a buffer of the session's size in the buffer mode (32-bit unless
    // told otherwise), rows a whole number of pixels long; the update check runs, as a
    // game that does not skip it has it, unless told otherwise.
    CWorkerAnswer Frame(uint16_t drawType = ZM_DRAW_TYPE_MINIMAL, bool checkForUpdates = true,
                        uint16_t mode = ZM_BUFFER_MODE_32_BIT)
    {
        return Call(kFrame, {drawType, checkForUpdates ? 1 : 0, mode});
    }
    // The game's palette for 8-bit buffers: CubePalette.
    void SetCubePalette() { Call(kPalette, {}); }
    // zmdll_Initialize as "Bubble Harbour" of channel 7, and zmdll_ShutDown, timed.
    CWorkerAnswer Initialize() { return Call(kInitialize, {}); }
    CWorkerAnswer ShutDown() { return Call(kShutDown, {}); }
    // The pointer moved to a point of the design, then the message there.
    void Message(uint32_t message, int32_t x, int32_t y, uint32_t wParam = 0)
    {
        const CWindowPoint point = DesignPointInWindow(m_Width, m_Height, x, y);
        Call(kMessage, {int32_t(message), point.m_X, point.m_Y, int32_t(wParam)});
    }
    // A press and a release in frames of their own, as the menu sees buttons; the
    // answer is the release's frame, in which the click acts.
    CWorkerAnswer Click(int32_t x, int32_t y, bool checkForUpdates = true)
    {
        Message(WM_LBUTTONDOWN, x, y, 1);
        Frame(ZM_DRAW_TYPE_MINIMAL, checkForUpdates);
        Message(WM_LBUTTONUP, x, y);
        return Frame(ZM_DRAW_TYPE_MINIMAL, checkForUpdates);
    }
    void Frames(int count, bool checkForUpdates = true)
    {
        for (int i = 0; i < count; ++i)
            Frame(ZM_DRAW_TYPE_MINIMAL, checkForUpdates);
    }
    // The session's return button, then frames until it is complete.
    bool EndSession(int32_t returnX, int32_t returnY)
    {
        Click(returnX, returnY);
        for (int i = 0; i < 10; ++i) {
            if (Call(kComplete, {}).m_Value != 0)
                return true;
            Frame();
        }
        return Call(kComplete, {}).m_Value != 0;
    }
    // The worker's peak resident memory, its resident memory now, and the bytes its C
    // heap has handed out and not taken back.
    int64_t PeakResidentBytes() { return Call(kPeakResident, {}).m_Value; }
    int64_t ResidentBytes() { return Call(kResident, {}).m_Value; }
    int64_t HeapBytesInUse() { return Call(kHeapInUse, {}).m_Value; }

private:
    enum ECommand : int32_t
    {
        kReady,
        kEnter,
        kFrame,
        kMessage,
        kComplete,
        kPeakResident,
        kResident,
        kHeapInUse,
        kPalette,
        kInitialize,
        kShutDown,
        kQuit,
    };
    struct CCommand
    {
        int32_t m_Kind = kQuit;
        int32_t m_Arguments[4] = {};
    };

    CWorkerAnswer Call(ECommand kind, std::initializer_list<int32_t> arguments)
    {
        CCommand command;
        command.m_Kind = kind;
        int32_t i = 0;
        for (int32_t argument : arguments)
            command.m_Arguments[i++] = argument;
        CWorkerAnswer answer;
        if (m_Pid <= 0 || !WriteAll(m_Commands, &command, sizeof command) || !ReadAll(m_Answers, &answer, sizeof answer))
            return CWorkerAnswer();
        return answer;
    }

    static bool WriteAll(int fd, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = write(fd, bytes, size);
            if (n <= 0)
                return false;
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }
    static bool ReadAll(int fd, void* data, size_t size)
    {
        auto* bytes = static_cast<uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = read(fd, bytes, size);
            if (n <= 0)
                return false;
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }

    static int64_t Nanoseconds(clockid_t clock)
    {
        timespec now = {};
        clock_gettime(clock, &now);
        return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    // Pages resident now, from /proc.
    static int64_t Resident()
    {
        std::ifstream statm("/proc/self/statm");
        int64_t size = 0;
        int64_t resident = 0;
        statm >> size >> resident;
        return resident * int64_t(sysconf(_SC_PAGESIZE));
    }

public:
    // A copy of the install a worker runs on, with a registry whose program-files
    // folder is the copy's own.
    static std::filesystem::path CopyInstall(const std::filesystem::path& install, const char* program)
    {
        namespace fs = std::filesystem;
        std::string pattern = "/tmp/zm-" + std::string(program) + "-XXXXXX";
        const char* folder = mkdtemp(pattern.data());
        if (!folder)
            return {};
        const fs::path copy = folder;
        std::error_code error;
        for (const char* part : {"game", "ProgramFiles"})
            fs::copy(install / part, copy / part, fs::copy_options::recursive, error);
        WriteRegistryNamingProgramFiles(copy / "registry", copy / "ProgramFiles");
        return copy;
    }

private:
    static void Serve(const std::filesystem::path& install, const char* program, const std::filesystem::path& given,
                      bool initialise, int commands, int answers)
    {
        const std::filesystem::path copy = given.empty() ? CopyInstall(install, program) : given;
        CTemporaryFolder removal;
        if (given.empty())
            removal.m_Path = copy;
        CLibrary library;
        if (!copy.empty())
            OpenLibrary(copy / "game" / "libZelmorantMolvix.so", copy / "registry", program, &library, initialise);
        std::vector<uint8_t> buffer;
        int32_t width = 0;
        static int s_Window;
        CCommand command;
        while (ReadAll(commands, &command, sizeof command)) {
            const int32_t* a = command.m_Arguments;
            CWorkerAnswer answer;
            answer.m_Ok = library.m_Initialised;
            // The call between the stamps is timed.
            int64_t cpu = 0;
            int64_t wall = 0;
            const auto start = [&] {
                cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
                wall = Nanoseconds(CLOCK_MONOTONIC);
            };
            const auto stop = [&] {
                answer.m_WallNs = Nanoseconds(CLOCK_MONOTONIC) - wall;
                answer.m_CpuNs = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
            };
            switch (command.m_Kind) {
            case kReady:
                answer.m_Ok = initialise ? library.m_Initialised : library.m_Loaded;
                break;
            case kEnter:
                width = a[1];
                buffer.assign(size_t(a[1]) * size_t(a[2]) * 4, 0);
                start();
                answer.m_Ok = answer.m_Ok &&
                              library.EnterMenuSession(uint16_t(a[0]), a[1], a[2]) == ZM_ERROR_CODE_NONE;
                stop();
                break;
            case kFrame:
                start();
                library.DrawNextFrameIntoBuffer(buffer.data(), width * BytesPerPixel(a[2]), uint16_t(a[2]),
                                                uint16_t(a[0]), a[1] == 0, false);
                answer.m_Value = library.GetNumberOfRectsToUpdate();
                stop();
                break;
            case kPalette:
                if (library.m_Loaded)
                    library.SetPalette(CubePalette());
                break;
            case kInitialize:
                if (!library.m_Loaded)
                    break;
                start();
                InitializeLibrary(&library);
                stop();
                answer.m_Ok = library.m_Initialised;
                break;
            case kShutDown:
                if (!library.m_Initialised)
                    break;
                start();
                library.ShutDown();
                stop();
                library.m_Initialised = false;
                break;
            case kMessage: {
                const uint32_t lParam = ZM_POINT_LPARAM(a[1], a[2]);
                library.HandleWindowsMessage(&s_Window, WM_MOUSEMOVE, 0, lParam);
                if (uint32_t(a[0]) != WM_MOUSEMOVE)
                    library.HandleWindowsMessage(&s_Window, uint32_t(a[0]), uint32_t(a[3]), lParam);
                break;
            }
            case kComplete:
                answer.m_Value = library.IsTheMenuSessionComplete() ? 1 : 0;
                break;
            case kPeakResident: {
                rusage usage = {};
                getrusage(RUSAGE_SELF, &usage);
                answer.m_Value = int64_t(usage.ru_maxrss) * 1024;
                break;
            }
            case kResident:
                answer.m_Value = Resident();
                break;
            case kHeapInUse: {
                const struct mallinfo2 info = mallinfo2();
                answer.m_Value = int64_t(info.uordblks + info.hblkhd);
                break;
            }
            default:
                WriteAll(answers, &answer, sizeof answer);
                return;
            }
            if (!WriteAll(answers, &answer, sizeof answer))
                return;
        }
    }

    pid_t m_Pid = -1;
    int m_Commands = -1;
    int m_Answers = -1;
    bool m_Ready = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

} // namespace zmbench
