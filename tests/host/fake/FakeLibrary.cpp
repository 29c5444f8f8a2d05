// A stand-in for libZelmorantMolvix.so in the sample host's tests: the sixteen exports
// over a menu that is a known pattern (FakePattern.h). It writes the calls that matter
// to the file named by ZM_FAKE_LIBRARY_LOG, one line each:
//
//   Initialize ID NAME
//   SetPalette
//   EnterMenuSession TYPE WIDTH HEIGHT
//   Message FRAME MESSAGE 0xWPARAM 0xLPARAM   FRAME: the frame that is drawn next
//   Draw FRAME PITCH MODE DRAWTYPE SKIP PREVIOUSFAILED
//   Complete
//   ShutDown
//
// The first frame copies the whole menu; later ones copy only the squares that the
// pointer moves of the frame marked, and report them as update rectangles. WM_CLOSE
// ends the session. The 8-bit mode draws the palette entries nearest the colours.
// With ZM_FAKE_LIBRARY_REFUSE_SESSIONS set, no session starts, as in a library that
// has none.

#include "interface/ZelmorantMolvix.h"
#include "tests/host/fake/FakePattern.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The exports work as a small state machine over one shared CFakeState. EnterMenuSession paints
// the pattern into m_Menu and starts a session. Pointer messages then change m_Menu at once and
// queue the changed squares in m_Dirty. The next draw moves that queue to m_Rects, converts those
// squares into the caller's buffer, and leaves m_Rects for the two rectangle queries. The close
// message stops drawing, and the session is over once the host asks whether it is complete.
constexpr uint32_t kClose = 16;
constexpr uint32_t kSetCursor = 32;
constexpr uint32_t kMouseMove = 512;

struct CFakeState
{
    FILE* m_pLog = nullptr;
    // True from a successful enter until the close message; drawing, messages and the rectangle
    // queries depend on it.
    bool m_Running = false;
    // Outlives m_Running until the completion query has logged the end, so that "Complete" is
    // written once per session.
    bool m_InSession = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Frame = 0;
    // 256 entries of three bytes each, in the order red, green, blue. It belongs to no session, so
    // entering one leaves it as it was.
    unsigned char m_Palette[768] = {};
    // One 0xRRGGBB value per pixel, row after row, with the marks already painted in.
    std::vector<uint32_t> m_Menu;
    // Squares marked since the last draw; overlapping or repeated ones are kept as separate
    // entries.
    std::vector<ZMIntRect> m_Dirty;
    // What the last draw copied, held unchanged until the next draw or session so that the host
    // can read it by index.
    std::vector<ZMIntRect> m_Rects;
};

CFakeState& State()
{
    static CFakeState state;
    return state;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Log(const char* format, ...)
{
    CFakeState& state = State();
    // The file is opened at the first logged line and then stays open. While the variable is unset
    // or the file can't be opened, each call tries again and drops its line.
    if (!state.m_pLog) {
        const char* path = std::getenv("ZM_FAKE_LIBRARY_LOG");
        if (!path || !(state.m_pLog = std::fopen(path, "a")))
            return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(state.m_pLog, format, arguments);
    va_end(arguments);
    std::fputc('\n', state.m_pLog);
    // Flushed line by line, so a reader sees each call at once and a host that crashes loses none
    // of the earlier lines.
    std::fflush(state.m_pLog);
}

uint8_t NearestPaletteIndex(uint32_t rgb)
{
    const unsigned char* palette = State().m_Palette;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = long(palette[3 * i]) - long((rgb >> 16) & 255);
        const long dg = long(palette[3 * i + 1]) - long((rgb >> 8) & 255);
        const long db = long(palette[3 * i + 2]) - long(rgb & 255);
        const long distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries; the negative
        // start value makes entry 0 the first candidate.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return uint8_t(best);
}

void StorePixel(uint8_t* p, uint16_t mode, uint32_t rgb)
{
    const uint32_t r = (rgb >> 16) & 255;
    const uint32_t g = (rgb >> 8) & 255;
    const uint32_t b = rgb & 255;
    uint16_t v = 0;
    switch (mode) {
    case ZM_BUFFER_MODE_8_BIT_PALETTIZED:
        p[0] = NearestPaletteIndex(rgb);
        break;
    case ZM_BUFFER_MODE_16_BIT_555:
        // Keeps the top five bits of each channel: 0xFFFF00 gives 31 << 10 | 31 << 5, which is
        // 0x7FE0.
        v = uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        // Copied as bytes because the caller's buffer and pitch need not align the pixel to two
        // bytes.
        std::memcpy(p, &v, 2);
        break;
    case ZM_BUFFER_MODE_16_BIT_565:
        // Green keeps six bits here, so red moves up by one: 0xFF0000 gives 0xF800.
        v = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        std::memcpy(p, &v, 2);
        break;
    default:
        p[0] = uint8_t(b);
        p[1] = uint8_t(g);
        p[2] = uint8_t(r);
        if (mode == ZM_BUFFER_MODE_32_BIT)
            p[3] = 0;
        break;
    }
}

void CopyRect(uint8_t* buffer, int32_t pitch, uint16_t mode, const ZMIntRect& rect)
{
    // Bytes per pixel, indexed directly by the buffer mode, so the mode must be range-checked
    // before this point, as the draw export does.
    static const int bytes[5] = {1, 2, 2, 3, 4};
    const CFakeState& state = State();
    for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
        for (int32_t x = rect.Left; x < rect.Right; ++x)
            StorePixel(buffer + std::ptrdiff_t(y) * pitch + std::ptrdiff_t(x) * bytes[mode], mode,
                       state.m_Menu[size_t(y) * size_t(state.m_Width) + size_t(x)]);
    }
}

void Mark(int32_t x, int32_t y)
{
    CFakeState& state = State();
    // Clamping both edges cuts the square at the menu's border. In a menu 640 wide, x = 639 leaves
    // the single column 639 to 640, while x = 640 gives 640 to 640, which is empty and is dropped
    // below.
    const ZMIntRect mark = {std::clamp(x, 0, state.m_Width), std::clamp(y, 0, state.m_Height),
                            std::clamp(x + kFakeMarkSide, 0, state.m_Width),
                            std::clamp(y + kFakeMarkSide, 0, state.m_Height)};
    if (mark.Left == mark.Right || mark.Top == mark.Bottom)
        return;
    for (int32_t my = mark.Top; my < mark.Bottom; ++my) {
        for (int32_t mx = mark.Left; mx < mark.Right; ++mx) {
            // The colour comes from the pattern and not from m_Menu, so marking a pixel a second
            // time leaves it marked instead of turning it back.
            state.m_Menu[size_t(my) * size_t(state.m_Width) + size_t(mx)] =
                FakeMarkColour(FakePatternColour(mx, my, state.m_Width, state.m_Height));
        }
    }
    state.m_Dirty.push_back(mark);
}

} // namespace

uint16_t zmdll_Initialize(int32_t ApplicationID, const char* ApplicationName, int32_t, float, uint16_t, int32_t)
{
    // A null name is replaced because passing null to %s is undefined.
    Log("Initialize %d %s", ApplicationID, ApplicationName ? ApplicationName : "(null)");
    return ZM_ERROR_CODE_NONE;
}

void zmdll_ShutDown(void) { Log("ShutDown"); }

uint16_t zmdll_EnterMenuSession(uint16_t MenuType, int32_t MenuWidthInPixels, int32_t MenuHeightInPixels)
{
    Log("EnterMenuSession %u %d %d", unsigned(MenuType), MenuWidthInPixels, MenuHeightInPixels);
    // A refused call is already logged, and it returns before any state is touched.
    if (MenuWidthInPixels <= 0 || MenuHeightInPixels <= 0 || std::getenv("ZM_FAKE_LIBRARY_REFUSE_SESSIONS"))
        return ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL;
    // A session that loads slowly, so that window input queues up before the first frame.
    if (const char* delay = std::getenv("ZM_FAKE_LIBRARY_ENTER_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    CFakeState& state = State();
    state.m_Width = MenuWidthInPixels;
    state.m_Height = MenuHeightInPixels;
    state.m_Frame = 0;
    // Every pixel is written again below, so marks from an earlier session don't survive.
    state.m_Menu.resize(size_t(state.m_Width) * size_t(state.m_Height));
    for (int32_t y = 0; y < state.m_Height; ++y) {
        for (int32_t x = 0; x < state.m_Width; ++x)
            state.m_Menu[size_t(y) * size_t(state.m_Width) + size_t(x)] =
                FakePatternColour(x, y, state.m_Width, state.m_Height);
    }
    state.m_Dirty.clear();
    state.m_Rects.clear();
    state.m_Running = state.m_InSession = true;
    return ZM_ERROR_CODE_NONE;
}

bool zmdll_IsTheMenuSessionComplete(void)
{
    CFakeState& state = State();
    if (state.m_Running)
        return false;
    // Also returns true when no session was ever entered, but then without a log line.
    if (state.m_InSession)
        Log("Complete");
    state.m_InSession = false;
    return true;
}

void zmdll_DrawNextFrameIntoBuffer(void* pDestinationBuffer, int32_t DestinationPitchInBytes, uint16_t BufferMode,
                                   uint16_t DrawType, bool SkipUpdateCheck, bool PreviousUpdateFailed)
{
    CFakeState& state = State();
    if (!state.m_Running || !pDestinationBuffer || BufferMode > ZM_BUFFER_MODE_32_BIT)
        return;
    // Counted before logging, so the first draw is frame 1; messages log m_Frame + 1 to match the
    // draw that follows them.
    ++state.m_Frame;
    Log("Draw %d %d %u %u %d %d", state.m_Frame, DestinationPitchInBytes, unsigned(BufferMode), unsigned(DrawType),
        int(SkipUpdateCheck), int(PreviousUpdateFailed));
    if (state.m_Frame == 1 || DrawType == ZM_DRAW_TYPE_FULL)
        state.m_Rects = {{0, 0, state.m_Width, state.m_Height}};
    else
        state.m_Rects = state.m_Dirty;
    // Also right after a full copy, since the queued marks are already in m_Menu and went out with
    // it.
    state.m_Dirty.clear();
    for (const ZMIntRect& rect : state.m_Rects)
        CopyRect(static_cast<uint8_t*>(pDestinationBuffer), DestinationPitchInBytes, BufferMode, rect);
}

int32_t zmdll_GetNumberOfRectsToUpdate(void)
{
    const CFakeState& state = State();
    return state.m_Running ? int32_t(state.m_Rects.size()) : 0;
}

ZMIntRect zmdll_GetUpdateRect(int32_t Index)
{
    const CFakeState& state = State();
    // A bad index, or a call outside a running session, gets a one-pixel rectangle at the origin.
    if (!state.m_Running || Index < 0 || size_t(Index) >= state.m_Rects.size())
        return {0, 0, 1, 1};
    return state.m_Rects[size_t(Index)];
}

bool zmdll_HandleWindowsMessage(void*, uint32_t MessageID, uint32_t WParam, uint32_t LParam)
{
    CFakeState& state = State();
    if (!state.m_Running)
        return false;
    Log("Message %d %u 0x%08x 0x%08x", state.m_Frame + 1, MessageID, WParam, LParam);
    switch (MessageID) {
    case kClose:
        state.m_Running = false;
        return false;
    case kSetCursor:
        return (LParam & 0xFFFF) == 1;
    case kMouseMove:
        // The low word is x and the high word a signed y: 0xFFFF0005 is x = 5, y = -1, which marks
        // columns 5 and 6 of row 0 only.
        Mark(int32_t(LParam & 0xFFFF), int32_t(int16_t(LParam >> 16)));
        return true;
    default:
        // Keys, characters and buttons are taken; the wheel and anything else are not.
        return (MessageID >= 256 && MessageID <= 262 && MessageID != 259) || (MessageID >= 513 && MessageID <= 521) ||
               MessageID == 123;
    }
}

void zmdll_SetPalette(const unsigned char* pPaletteData)
{
    Log("SetPalette");
    if (pPaletteData)
        std::memcpy(State().m_Palette, pPaletteData, sizeof State().m_Palette);
}

// The value queries ignore the key and hand back the caller's default, here the very same pointer.
const char* zmdll_GetValueAsString(const char*, const char* DefaultValue) { return DefaultValue; }
int32_t zmdll_GetValueAsInt(const char*, int32_t DefaultValue) { return DefaultValue; }
float zmdll_GetValueAsFloat(const char*, float DefaultValue) { return DefaultValue; }
const char* zmdll_GetLastErrorInformation(void) { return "No error."; }
const char* zmdll_GetDLLVersionAsString(void) { return "Fake Library"; }
int32_t zmdll_GetDLLVersionAsInt(void) { return 1; }
bool zmdll_IsASystemUpdateRequired(void) { return false; }
