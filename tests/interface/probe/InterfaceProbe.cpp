// A game stand-in for the interface tests: loads the library from the path given
// first, then makes the calls that the remaining arguments name, in order, and prints
// one line per call. Each test runs it afresh, so every case starts with the state of
// a newly started game.
//
//   zm-interface-probe LIBRARY COMMAND [ARGUMENTS] COMMAND [ARGUMENTS] ...
//
// Commands (a string argument "<null>" passes a null pointer):
//   init ID NAME CHANNEL PRICE BUILT_WITH_DEBUG LIB_VERSION   -> init=CODE
//   shutdown                                                  -> shutdown
//   enter TYPE WIDTH HEIGHT                                   -> enter=CODE
//   complete                                                  -> complete=0|1
//   draw BUFFER_MODE DRAW_TYPE       (a buffer of its own)    -> draw
//   draw-null BUFFER_MODE DRAW_TYPE                           -> draw
//   rects                                                     -> rects=N
//   rect INDEX                                                -> rect=L,T,R,B
//   message ID WPARAM LPARAM                                  -> message=0|1
//   palette | palette-null                                    -> palette
//   palette-cube     (6 x 6 x 6 levels, then greys)           -> palette
//   buffer WIDTH HEIGHT PITCH  (a game buffer: HEIGHT rows of PITCH bytes, guarded)
//                                                             -> buffer
//   frame BUFFER_MODE DRAW_TYPE  (into that buffer; the guard after it checked)
//                                                             -> frame guard=ok|overrun
//   frame-pitch BUFFER_MODE DRAW_TYPE PITCH (that buffer, another pitch) -> frame
//   frame-checked BUFFER_MODE DRAW_TYPE PREVIOUS_UPDATE_FAILED (that buffer, with the
//                    frame's update check)
//                                                             -> frame guard=ok|overrun
//   allrects         (every rectangle, each checked to lie inside the buffer)
//                                                             -> allrects=N inside=0|1 [L,T,R,B ...]
//   hash BUFFER_MODE (of every row's pixels, padding left out) -> hash=HEX
//   fill BUFFER_MODE BYTE (every row's pixels of that buffer set to the byte, the
//                    padding left as it is)                   -> fill
//   padding BUFFER_MODE (whether the bytes past each row's pixels are as "buffer" left
//                    them)                                    -> padding=kept|changed
//   rgb BUFFER_MODE X Y (a pixel as red, green, blue)          -> rgb=RRGGBB
//   pixels BUFFER_MODE FILE (every pixel as bytes red, green, blue, rows top first)
//                                                             -> pixels=WIDTHxHEIGHT
//   string NAME DEFAULT                                       -> string=[TEXT]
//   string-twice NAME1 NAME2 DEFAULT  (the first result as the second default)
//                                                             -> string-twice=[TEXT]
//   int NAME DEFAULT                                          -> int=N
//   float NAME DEFAULT                                        -> float=%.9g
//   lasterror                                                 -> lasterror=TEXT
//   version                                                   -> version=TEXT
//   versionint                                                -> versionint=N
//   update                                                    -> update=0|1
//   cwd                                                       -> cwd=FOLDER
//   chdir FOLDER                                              -> chdir
//   rename FROM TO                   (files of the test)      -> rename
//   fds                    (descriptors open in the probe)    -> fds=N
//   sleep MILLISECONDS                                        -> sleep
//   clock-step NANOSECONDS  (from now on the monotonic clock of the process stands
//                    still but for NANOSECONDS at every frame that "play" draws)
//                                                             -> clock-step
//   play SCRIPT LAST_FRAME MODE WIDTH HEIGHT DRAW_TYPE BUFFERS
//                    (the frames of a zm-host message script, up to LAST_FRAME or
//                    the session's end, each drawn into the next of BUFFERS game
//                    buffers in turn, whose reported rectangles are then copied into
//                    a buffer of their own, the screen; both hashed like "hash"; the
//                    script's pointer positions are taken as the menu's at 1024 x 768
//                    and moved to where the menu lies at WIDTH x HEIGHT)
//                                                             -> play=FRAME screen=HEX drawn=HEX ...
//                                                                play-end=FRAME
//   mark TEXT              (a line to find in a trace of the run) -> mark=TEXT
//
// After every call the current folder is compared with the one before it; a change
// prints "folder changed by COMMAND". Exit status 0, or 1 for a bad command line or a
// library that does not load.

#include "host/MessageScript.h"
#include "interface/ZelmorantMolvix.h"
#include "tests/support/DesignPoint.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The clock of "clock-step": -1 while the real one runs.
int64_t g_FakeClockNanoseconds = -1;
int64_t g_FakeClockStep = 0;

} // namespace

// The library reads the monotonic clock through the C library's clock_gettime, which
// this definition stands in for in the whole process (the probe exports it): frames
// drawn by "play" then see the same times in every run.
extern "C" int clock_gettime(clockid_t clock, struct timespec* time)
{
    if (clock == CLOCK_MONOTONIC && g_FakeClockNanoseconds >= 0) {
        time->tv_sec = time_t(g_FakeClockNanoseconds / 1000000000);
        time->tv_nsec = long(g_FakeClockNanoseconds % 1000000000);
        return 0;
    }
    return int(syscall(SYS_clock_gettime, clock, time));
}

namespace {

struct CExports
{
    decltype(&zmdll_Initialize) Initialize;
    decltype(&zmdll_ShutDown) ShutDown;
    decltype(&zmdll_EnterMenuSession) EnterMenuSession;
    decltype(&zmdll_IsTheMenuSessionComplete) IsTheMenuSessionComplete;
    decltype(&zmdll_DrawNextFrameIntoBuffer) DrawNextFrameIntoBuffer;
    decltype(&zmdll_GetNumberOfRectsToUpdate) GetNumberOfRectsToUpdate;
    decltype(&zmdll_GetUpdateRect) GetUpdateRect;
    decltype(&zmdll_HandleWindowsMessage) HandleWindowsMessage;
    decltype(&zmdll_SetPalette) SetPalette;
    decltype(&zmdll_GetValueAsString) GetValueAsString;
    decltype(&zmdll_GetValueAsInt) GetValueAsInt;
    decltype(&zmdll_GetValueAsFloat) GetValueAsFloat;
    decltype(&zmdll_GetLastErrorInformation) GetLastErrorInformation;
    decltype(&zmdll_GetDLLVersionAsString) GetDLLVersionAsString;
    decltype(&zmdll_GetDLLVersionAsInt) GetDLLVersionAsInt;
    decltype(&zmdll_IsASystemUpdateRequired) IsASystemUpdateRequired;
};

template <typename T>
bool Resolve(void* library, const char* name, T* function)
{
    *function = reinterpret_cast<T>(dlsym(library, name));
    if (!*function)
        std::fprintf(stderr, "probe: no function %s\n", name);
    return *function != nullptr;
}

bool ResolveAll(void* library, CExports* e)
{
    bool ok = true;
    ok &= Resolve(library, "zmdll_Initialize", &e->Initialize);
    ok &= Resolve(library, "zmdll_ShutDown", &e->ShutDown);
    ok &= Resolve(library, "zmdll_EnterMenuSession", &e->EnterMenuSession);
    ok &= Resolve(library, "zmdll_IsTheMenuSessionComplete", &e->IsTheMenuSessionComplete);
    ok &= Resolve(library, "zmdll_DrawNextFrameIntoBuffer", &e->DrawNextFrameIntoBuffer);
    ok &= Resolve(library, "zmdll_GetNumberOfRectsToUpdate", &e->GetNumberOfRectsToUpdate);
    ok &= Resolve(library, "zmdll_GetUpdateRect", &e->GetUpdateRect);
    ok &= Resolve(library, "zmdll_HandleWindowsMessage", &e->HandleWindowsMessage);
    ok &= Resolve(library, "zmdll_SetPalette", &e->SetPalette);
    ok &= Resolve(library, "zmdll_GetValueAsString", &e->GetValueAsString);
    ok &= Resolve(library, "zmdll_GetValueAsInt", &e->GetValueAsInt);
    ok &= Resolve(library, "zmdll_GetValueAsFloat", &e->GetValueAsFloat);
    ok &= Resolve(library, "zmdll_GetLastErrorInformation", &e->GetLastErrorInformation);
    ok &= Resolve(library, "zmdll_GetDLLVersionAsString", &e->GetDLLVersionAsString);
    ok &= Resolve(library, "zmdll_GetDLLVersionAsInt", &e->GetDLLVersionAsInt);
    ok &= Resolve(library, "zmdll_IsASystemUpdateRequired", &e->IsASystemUpdateRequired);
    return ok;
}

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The descriptors open in this process, the one that lists them not counted.
int OpenDescriptorCount()
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(folder))
        count += entry->d_name[0] != '.';
    closedir(folder);
    return count - 1;
}

class CArguments
{
public:
    CArguments(int argc, char** argv) : m_Count(argc), m_pValues(argv) {}

    bool AtEnd() const { return m_Next >= m_Count; }
    bool Take(const char** value)
    {
        if (AtEnd())
            return false;
        *value = m_pValues[m_Next++];
        return true;
    }
    bool TakeString(const char** value)
    {
        if (!Take(value))
            return false;
        if (std::strcmp(*value, "<null>") == 0)
            *value = nullptr;
        return true;
    }
    bool TakeInt(long long* value)
    {
        const char* text = nullptr;
        if (!Take(&text))
            return false;
        char* end = nullptr;
        *value = std::strtoll(text, &end, 0);
        return end != text && *end == 0;
    }
    bool TakeFloat(float* value)
    {
        const char* text = nullptr;
        if (!Take(&text))
            return false;
        char* end = nullptr;
        *value = std::strtof(text, &end);
        return end != text && *end == 0;
    }

private:
    int m_Count;
    char** m_pValues;
    int m_Next = 2;
};

// The buffer of "draw": 64 rows of 256 bytes.
std::vector<unsigned char>& DrawBuffer()
{
    static std::vector<unsigned char> buffer(64 * 256);
    return buffer;
}

// The game buffer of "buffer": its rows, then a guard that no frame may touch.
struct CGameBuffer
{
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<unsigned char> bytes;
    static constexpr size_t kGuard = 256;
    static constexpr unsigned char kGuardByte = 0xAB;

    size_t Size() const { return size_t(height) * size_t(pitch); }
    bool GuardIntact() const
    {
        for (size_t i = Size(); i < bytes.size(); ++i)
            if (bytes[i] != kGuardByte)
                return false;
        return true;
    }
};

CGameBuffer& GameBuffer()
{
    static CGameBuffer buffer;
    return buffer;
}

// 216 levels of a colour cube, then 40 greys, red, green, blue per entry.
const unsigned char* CubePalette()
{
    static unsigned char palette[768];
    for (int i = 0; i < 256; ++i) {
        unsigned char* entry = palette + 3 * i;
        if (i < 216) {
            entry[0] = static_cast<unsigned char>(i / 36 * 51);
            entry[1] = static_cast<unsigned char>(i / 6 % 6 * 51);
            entry[2] = static_cast<unsigned char>(i % 6 * 51);
        } else {
            entry[0] = entry[1] = entry[2] = static_cast<unsigned char>((i - 216) * 255 / 39);
        }
    }
    return palette;
}

int BytesPerPixel(long long mode)
{
    static const int kBytes[] = {1, 2, 2, 3, 4};
    return mode >= 0 && mode < 5 ? kBytes[mode] : 0;
}

unsigned Widen(unsigned value, int bits) { return (value << (8 - bits)) | (value >> (2 * bits - 8)); }

unsigned PixelRgb(const CGameBuffer& buffer, long long mode, int x, int y)
{
    const unsigned char* p = buffer.bytes.data() + size_t(y) * size_t(buffer.pitch) + size_t(x) * size_t(BytesPerPixel(mode));
    const unsigned v = unsigned(p[0]) | unsigned(p[1]) << 8;
    switch (mode) {
    case 0: {
        const unsigned char* entry = CubePalette() + 3 * p[0];
        return unsigned(entry[0]) << 16 | unsigned(entry[1]) << 8 | entry[2];
    }
    case 1:
        return Widen(v >> 10 & 31, 5) << 16 | Widen(v >> 5 & 31, 5) << 8 | Widen(v & 31, 5);
    case 2:
        return Widen(v >> 11 & 31, 5) << 16 | Widen(v >> 5 & 63, 6) << 8 | Widen(v & 31, 5);
    default:
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    }
}

// FNV-1a over 8-byte words of every row's pixels (padding left out), the rest byte by
// byte.
unsigned long long HashRows(const unsigned char* bytes, int height, size_t rowBytes, size_t pitch)
{
    unsigned long long hash = 1469598103934665603ull;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bytes + size_t(y) * pitch;
        size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            unsigned long long word;
            std::memcpy(&word, row + i, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
        for (; i < rowBytes; ++i)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

// A pointer message's position as designed at 1024 x 768, where the menu shows it at
// the size: scaled and centred as a session does.
uint32_t ScaledPoint(uint32_t lParam, int width, int height)
{
    const CWindowPoint point = DesignPointInWindow(width, height, int16_t(lParam & 0xffff), int16_t(lParam >> 16));
    return ZM_POINT_LPARAM(point.m_X, point.m_Y);
}

// "play": a script's frames into game buffers used in turn, the reported rectangles
// presented to a screen buffer as a game presents them.
bool Play(const CExports& e, const char* scriptPath, int lastFrame, long long mode, int width, int height,
          uint16_t drawType, int bufferCount)
{
    CMessageScript script;
    std::string error;
    const int bytes = BytesPerPixel(mode);
    if (!script.Load(scriptPath, &error) || bytes == 0 || width <= 0 || height <= 0 || bufferCount < 1) {
        std::fprintf(stderr, "probe: play: %s\n", error.c_str());
        return false;
    }
    // Rows of the 24-bit mode carry spare bytes, as a Windows bitmap's may.
    const size_t rowBytes = size_t(width) * size_t(bytes);
    const size_t pitch = mode == 3 ? (rowBytes + 3) / 4 * 4 + 16 : rowBytes;
    std::vector<std::vector<unsigned char>> buffers(size_t(bufferCount), std::vector<unsigned char>(pitch * size_t(height)));
    std::vector<unsigned char> screen(pitch * size_t(height));
    static int window;
    for (int frame = 1; frame <= lastFrame; ++frame) {
        for (const CScriptMessage& message : script.MessagesOfFrame(frame)) {
            const CHostMessage& m = message.m_Message;
            const bool pointer = m.m_Message >= WM_MOUSEMOVE && m.m_Message <= WM_MBUTTONDBLCLK;
            e.HandleWindowsMessage(&window, m.m_Message, m.m_WParam,
                                   pointer ? ScaledPoint(m.m_LParam, width, height) : m.m_LParam);
        }
        if (g_FakeClockNanoseconds >= 0)
            g_FakeClockNanoseconds += g_FakeClockStep;
        std::vector<unsigned char>& drawn = buffers[size_t(frame - 1) % buffers.size()];
        e.DrawNextFrameIntoBuffer(drawn.data(), int32_t(pitch), uint16_t(mode), drawType, true, false);
        const int count = e.GetNumberOfRectsToUpdate();
        for (int i = 0; i < count; ++i) {
            const ZMIntRect r = e.GetUpdateRect(i);
            if (r.Left < 0 || r.Top < 0 || r.Right > width || r.Bottom > height || r.Left >= r.Right || r.Top >= r.Bottom)
                continue;
            for (int y = r.Top; y < r.Bottom; ++y)
                std::memcpy(screen.data() + size_t(y) * pitch + size_t(r.Left) * size_t(bytes),
                            drawn.data() + size_t(y) * pitch + size_t(r.Left) * size_t(bytes),
                            size_t(r.Right - r.Left) * size_t(bytes));
        }
        std::printf("play=%d rects=%d screen=%016llx drawn=%016llx\n", frame, count,
                    HashRows(screen.data(), height, rowBytes, pitch), HashRows(drawn.data(), height, rowBytes, pitch));
        if (e.IsTheMenuSessionComplete()) {
            std::printf("play-end=%d\n", frame);
            return true;
        }
    }
    std::printf("play-end=%d\n", lastFrame);
    return true;
}

bool RunCommand(const CExports& e, const char* command, CArguments& args)
{
    long long a = 0, b = 0, c = 0, d = 0;
    float x = 0.0f;
    const char* s = nullptr;
    const char* t = nullptr;
    const char* u = nullptr;
    if (std::strcmp(command, "init") == 0) {
        if (!args.TakeInt(&a) || !args.TakeString(&s) || !args.TakeInt(&b) || !args.TakeFloat(&x) ||
            !args.TakeInt(&c) || !args.TakeInt(&d))
            return false;
        std::printf("init=%u\n", unsigned(e.Initialize(int32_t(a), s, int32_t(b), x, uint16_t(c), int32_t(d))));
    } else if (std::strcmp(command, "shutdown") == 0) {
        e.ShutDown();
        std::printf("shutdown\n");
    } else if (std::strcmp(command, "enter") == 0) {
        if (!args.TakeInt(&a) || !args.TakeInt(&b) || !args.TakeInt(&c))
            return false;
        std::printf("enter=%u\n", unsigned(e.EnterMenuSession(uint16_t(a), int32_t(b), int32_t(c))));
    } else if (std::strcmp(command, "complete") == 0) {
        std::printf("complete=%d\n", e.IsTheMenuSessionComplete() ? 1 : 0);
    } else if (std::strcmp(command, "draw") == 0 || std::strcmp(command, "draw-null") == 0) {
        if (!args.TakeInt(&a) || !args.TakeInt(&b))
            return false;
        void* buffer = std::strcmp(command, "draw") == 0 ? DrawBuffer().data() : nullptr;
        e.DrawNextFrameIntoBuffer(buffer, 256, uint16_t(a), uint16_t(b), true, false);
        std::printf("draw\n");
    } else if (std::strcmp(command, "rects") == 0) {
        std::printf("rects=%d\n", e.GetNumberOfRectsToUpdate());
    } else if (std::strcmp(command, "rect") == 0) {
        if (!args.TakeInt(&a))
            return false;
        const ZMIntRect r = e.GetUpdateRect(int32_t(a));
        std::printf("rect=%d,%d,%d,%d\n", r.Left, r.Top, r.Right, r.Bottom);
    } else if (std::strcmp(command, "message") == 0) {
        if (!args.TakeInt(&a) || !args.TakeInt(&b) || !args.TakeInt(&c))
            return false;
        static int window;
        std::printf("message=%d\n", e.HandleWindowsMessage(&window, uint32_t(a), uint32_t(b), uint32_t(c)) ? 1 : 0);
    } else if (std::strcmp(command, "palette") == 0) {
        static unsigned char palette[768];
        e.SetPalette(palette);
        std::printf("palette\n");
    } else if (std::strcmp(command, "palette-cube") == 0) {
        e.SetPalette(CubePalette());
        std::printf("palette\n");
    } else if (std::strcmp(command, "buffer") == 0) {
        if (!args.TakeInt(&a) || !args.TakeInt(&b) || !args.TakeInt(&c) || a < 0 || b < 0 || c < 0)
            return false;
        CGameBuffer& buffer = GameBuffer();
        buffer.width = int(a);
        buffer.height = int(b);
        buffer.pitch = int(c);
        buffer.bytes.assign(buffer.Size() + CGameBuffer::kGuard, CGameBuffer::kGuardByte);
        std::printf("buffer\n");
    } else if (std::strcmp(command, "frame") == 0 || std::strcmp(command, "frame-pitch") == 0 ||
               std::strcmp(command, "frame-checked") == 0) {
        CGameBuffer& buffer = GameBuffer();
        if (!args.TakeInt(&a) || !args.TakeInt(&b) || buffer.bytes.empty())
            return false;
        c = buffer.pitch;
        if (std::strcmp(command, "frame-pitch") == 0 && !args.TakeInt(&c))
            return false;
        const bool checked = std::strcmp(command, "frame-checked") == 0;
        long long failed = 0;
        if (checked && !args.TakeInt(&failed))
            return false;
        e.DrawNextFrameIntoBuffer(buffer.bytes.data(), int32_t(c), uint16_t(a), uint16_t(b), !checked, failed != 0);
        std::printf("frame guard=%s\n", buffer.GuardIntact() ? "ok" : "overrun");
    } else if (std::strcmp(command, "allrects") == 0) {
        const CGameBuffer& buffer = GameBuffer();
        const int count = e.GetNumberOfRectsToUpdate();
        bool inside = true;
        std::string list;
        for (int i = 0; i < count; ++i) {
            const ZMIntRect r = e.GetUpdateRect(i);
            inside &= r.Left >= 0 && r.Top >= 0 && r.Left < r.Right && r.Top < r.Bottom && r.Right <= buffer.width &&
                      r.Bottom <= buffer.height;
            char text[64];
            std::snprintf(text, sizeof text, " %d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom);
            list += text;
        }
        std::printf("allrects=%d inside=%d%s\n", count, inside ? 1 : 0, list.c_str());
    } else if (std::strcmp(command, "hash") == 0) {
        const CGameBuffer& buffer = GameBuffer();
        if (!args.TakeInt(&a))
            return false;
        const size_t rowBytes = size_t(buffer.width) * size_t(BytesPerPixel(a));
        std::printf("hash=%016llx\n", HashRows(buffer.bytes.data(), buffer.height, rowBytes, size_t(buffer.pitch)));
    } else if (std::strcmp(command, "fill") == 0) {
        CGameBuffer& buffer = GameBuffer();
        if (!args.TakeInt(&a) || !args.TakeInt(&b) || BytesPerPixel(a) == 0)
            return false;
        const size_t rowBytes = size_t(buffer.width) * size_t(BytesPerPixel(a));
        for (int y = 0; y < buffer.height; ++y)
            std::memset(buffer.bytes.data() + size_t(y) * size_t(buffer.pitch), int(b), rowBytes);
        std::printf("fill\n");
    } else if (std::strcmp(command, "padding") == 0) {
        const CGameBuffer& buffer = GameBuffer();
        if (!args.TakeInt(&a) || BytesPerPixel(a) == 0)
            return false;
        const size_t rowBytes = size_t(buffer.width) * size_t(BytesPerPixel(a));
        bool kept = true;
        for (int y = 0; y < buffer.height; ++y)
            for (size_t i = rowBytes; i < size_t(buffer.pitch); ++i)
                kept &= buffer.bytes[size_t(y) * size_t(buffer.pitch) + i] == CGameBuffer::kGuardByte;
        std::printf("padding=%s\n", kept ? "kept" : "changed");
    } else if (std::strcmp(command, "rgb") == 0) {
        const CGameBuffer& buffer = GameBuffer();
        if (!args.TakeInt(&a) || !args.TakeInt(&b) || !args.TakeInt(&c) || BytesPerPixel(a) == 0 || b < 0 ||
            c < 0 || b >= buffer.width || c >= buffer.height)
            return false;
        std::printf("rgb=%06x\n", PixelRgb(buffer, a, int(b), int(c)));
    } else if (std::strcmp(command, "pixels") == 0) {
        const CGameBuffer& buffer = GameBuffer();
        if (!args.TakeInt(&a) || !args.TakeString(&s) || BytesPerPixel(a) == 0)
            return false;
        std::FILE* file = std::fopen(s, "wb");
        if (!file)
            return false;
        for (int py = 0; py < buffer.height; ++py)
            for (int px = 0; px < buffer.width; ++px) {
                const unsigned rgb = PixelRgb(buffer, a, px, py);
                const unsigned char bytes[3] = {static_cast<unsigned char>(rgb >> 16),
                                                static_cast<unsigned char>(rgb >> 8), static_cast<unsigned char>(rgb)};
                std::fwrite(bytes, 1, 3, file);
            }
        const bool written = std::fclose(file) == 0;
        std::printf("pixels=%dx%d%s\n", buffer.width, buffer.height, written ? "" : " (not written)");
    } else if (std::strcmp(command, "palette-null") == 0) {
        e.SetPalette(nullptr);
        std::printf("palette\n");
    } else if (std::strcmp(command, "string") == 0) {
        if (!args.TakeString(&s) || !args.TakeString(&t))
            return false;
        std::printf("string=[%s]\n", e.GetValueAsString(s, t));
    } else if (std::strcmp(command, "string-twice") == 0) {
        if (!args.TakeString(&s) || !args.TakeString(&t) || !args.TakeString(&u))
            return false;
        const char* first = e.GetValueAsString(s, u);
        std::printf("string-twice=[%s]\n", e.GetValueAsString(t, first));
    } else if (std::strcmp(command, "int") == 0) {
        if (!args.TakeString(&s) || !args.TakeInt(&a))
            return false;
        std::printf("int=%d\n", e.GetValueAsInt(s, int32_t(a)));
    } else if (std::strcmp(command, "float") == 0) {
        if (!args.TakeString(&s) || !args.TakeFloat(&x))
            return false;
        std::printf("float=%.9g\n", double(e.GetValueAsFloat(s, x)));
    } else if (std::strcmp(command, "lasterror") == 0) {
        std::printf("lasterror=%s\n", e.GetLastErrorInformation());
    } else if (std::strcmp(command, "version") == 0) {
        std::printf("version=%s\n", e.GetDLLVersionAsString());
    } else if (std::strcmp(command, "versionint") == 0) {
        std::printf("versionint=%d\n", e.GetDLLVersionAsInt());
    } else if (std::strcmp(command, "update") == 0) {
        std::printf("update=%d\n", e.IsASystemUpdateRequired() ? 1 : 0);
    } else if (std::strcmp(command, "cwd") == 0) {
        std::printf("cwd=%s\n", CurrentFolder().c_str());
    } else if (std::strcmp(command, "rename") == 0) {
        if (!args.Take(&s) || !args.Take(&t) || std::rename(s, t) != 0)
            return false;
        std::printf("rename\n");
    } else if (std::strcmp(command, "clock-step") == 0) {
        if (!args.TakeInt(&a) || a < 0)
            return false;
        g_FakeClockNanoseconds = 1000000000000ll;
        g_FakeClockStep = a;
        std::printf("clock-step\n");
    } else if (std::strcmp(command, "play") == 0) {
        long long frames = 0, w = 0, h = 0, type = 0, count = 0;
        if (!args.TakeString(&s) || !s || !args.TakeInt(&frames) || !args.TakeInt(&a) || !args.TakeInt(&w) ||
            !args.TakeInt(&h) || !args.TakeInt(&type) || !args.TakeInt(&count))
            return false;
        return Play(e, s, int(frames), a, int(w), int(h), uint16_t(type), int(count));
    } else if (std::strcmp(command, "mark") == 0) {
        if (!args.Take(&s))
            return false;
        std::printf("mark=%s\n", s);
    } else if (std::strcmp(command, "fds") == 0) {
        std::printf("fds=%d\n", OpenDescriptorCount());
    } else if (std::strcmp(command, "sleep") == 0) {
        if (!args.TakeInt(&a) || a < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(a));
        std::printf("sleep\n");
    } else if (std::strcmp(command, "chdir") == 0) {
        if (!args.Take(&s) || chdir(s) != 0)
            return false;
        std::printf("chdir\n");
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zm-interface-probe LIBRARY COMMAND [ARGUMENTS] ...\n");
        return 1;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    CExports exports = {};
    if (!library || !ResolveAll(library, &exports)) {
        std::fprintf(stderr, "probe: %s\n", library ? "missing exports" : dlerror());
        return 1;
    }
    CArguments args(argc, argv);
    const char* command = nullptr;
    while (args.Take(&command)) {
        const std::string before = CurrentFolder();
        if (!RunCommand(exports, command, args)) {
            std::fprintf(stderr, "probe: bad command or arguments at %s\n", command);
            return 1;
        }
        if (std::strcmp(command, "chdir") != 0 && CurrentFolder() != before)
            std::printf("folder changed by %s\n", command);
        std::fflush(stdout);
    }
    return 0;
}
