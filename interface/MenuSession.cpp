#include "interface/MenuSession.h"

#include "blit/NormalBlitType.h"
#include "blit/Rgb555OutputBlitType.h"
#include "forms/FormControl.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/DirtyRectFrame.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"
#include "interface/FrameUpdateCheck.h"
#include "interface/InterfaceLibraries.h"
#include "interface/LastError.h"
#include "interface/MenuSessionHostWindow.h"
#include "interface/ModuleInfo.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "platform/WindowState.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/os/PointerProbe.h"
#include "runtime/strings/Str.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"
#include "windows/ThemeWindow.h"

#include <cstring>

namespace {

constexpr ZMIntRect kNoSessionRect = {0, 0, 1, 1};
constexpr ZMIntRect kNoRect = {0, 0, 0, 0};

// The float nearest 4/3, compared in double: at exactly 4:3 the width decides.
constexpr double kWideRatio = double(1.3333334f);
constexpr float kPerDesignHeight = 0.0013020834f;
constexpr float kPerDesignWidth = 0.0009765625f;
// The ticks around a staged update and a closed window.
constexpr float kFixedTick = 0.033333335f;
// The root window's alignment code for the host window.
constexpr int32_t kHostWindowPlacement = 5;

constexpr char kMainFont[] = "Molvix Main 1024";
constexpr char kCursorSequence[] = "MousePointer";
constexpr char kThemeName[] = "Plain";
constexpr char kReferralBackground[] = "Referral_Background";
constexpr char kPurchaseBackground[] = "Purchase_Background";
// The most buffers a game may draw into in turn and still be given only the changes.
constexpr uint32_t kLongestBufferChain = 4;

// The game's palette; the inverse map built from it keeps a pointer to it.
CColorTable g_GamePalette;

// Bytes of a pixel in the game's buffer; 0 for an unknown mode.
int32_t BytesPerPixel(uint16_t bufferMode)
{
    static constexpr int32_t kBytes[] = {1, 2, 2, 3, 4};
    return bufferMode <= ZM_BUFFER_MODE_32_BIT ? kBytes[bufferMode] : 0;
}

CBlitType& OutputBlitType(uint16_t bufferMode)
{
    if (bufferMode == ZM_BUFFER_MODE_16_BIT_555)
        return GetRgb555OutputBlitType();
    return GetNormalBlitType();
}

// A frame laid over the game's buffer, whose pixels it never owns or frees. Its row
// table is its own.
class CHostBufferFrame
{
public:
    CHostBufferFrame(void* pixels, int32_t width, int32_t height, int32_t depth, int32_t rowPixels)
    {
        m_Frame.m_Width = uint16_t(width);
        m_Frame.m_Height = uint16_t(height);
        m_Frame.SetPixelFormat(depth);
        m_Frame.m_pPixels = static_cast<uint8_t*>(pixels);
        m_Frame.UpdateGeometry(rowPixels, true);
    }
    ~CHostBufferFrame()
    {
        CFrame::FreeRowTable(m_Frame.m_pRowOffsets);
        m_Frame.ForgetPlanes();
    }
    CHostBufferFrame(const CHostBufferFrame&) = delete;
    CHostBufferFrame& operator=(const CHostBufferFrame&) = delete;

    CFrame& Get() { return m_Frame; }

private:
    CFrame m_Frame;
};

void SetMenuMousePosition(CApiState& state, int32_t x, int32_t y)
{
    CMouseState::GetInstance().StorePosition(x - state.m_XOffset, y - state.m_YOffset);
}

void SetPointerInside(bool inside)
{
    CMouseState& mouse = CMouseState::GetInstance();
    if (inside)
        mouse.MarkInside();
    else
        mouse.MarkOutside();
    mouse.SetEnginePointerActive(inside);
}

// The scale of the design into the game's size and where the scaled menu starts.
void ComputeGeometry(CApiState& state)
{
    const double ratio = double(state.m_MenuWidth) / double(state.m_MenuHeight);
    const bool heightDecides = ratio >= kWideRatio;
    state.m_Scale = heightDecides ? float(state.m_MenuHeight) * kPerDesignHeight
                                  : float(state.m_MenuWidth) * kPerDesignWidth;
    const int32_t scaledWidth = int32_t(float(kMenuDesignWidth) * state.m_Scale);
    const int32_t scaledHeight = int32_t(float(kMenuDesignHeight) * state.m_Scale);
    state.m_XOffset = heightDecides ? (state.m_MenuWidth - scaledWidth) / 2 : 0;
    state.m_YOffset = heightDecides ? 0 : (state.m_MenuHeight - scaledHeight) / 2;
}

// The screen frame and root window of the game's size, made anew when it changed.
void PrepareScreen(CApiState& state, int32_t menuWidth, int32_t menuHeight)
{
    if (state.m_pScreenFrame && menuWidth == state.m_MenuWidth && menuHeight == state.m_MenuHeight)
        return;
    state.m_MenuWidth = menuWidth;
    state.m_MenuHeight = menuHeight;
    state.m_XOffset = 0;
    state.m_YOffset = 0;
    ComputeGeometry(state);
    delete state.m_pRootWindow;
    state.m_pRootWindow = nullptr;
    delete state.m_pScreenFrame;
    state.m_UpdateRects.RemoveAll();
    state.m_pScreenFrame = new CDirtyRectFrame;
    state.m_pScreenFrame->SetHistoryLength(1);
    state.m_pScreenFrame->SetChangeDetection(true);
    state.m_pScreenFrame->SetDeferredRestore(true);
    state.m_RecentBuffers.RemoveAll();
    const int32_t screenWidth = int32_t(float(kMenuDesignWidth) * state.m_Scale);
    const int32_t screenHeight = int32_t(float(kMenuDesignHeight) * state.m_Scale);
    state.m_pScreenFrame->Resize(screenWidth, screenHeight, int32_t(GetDisplayDepth()));
    CScaledFrameCache::GetInstance().SetScreenSize(screenWidth, screenHeight);
    state.m_pRootWindow = new CScreenWindow(state.m_pScreenFrame, g_DefaultWindowFont);
    CSequenceLibrary& sequences = GetSequenceLibrary();
    CMouseState::GetInstance().SetCursorSequence(sequences.GetItem(sequences.FindOrDie(kCursorSequence)), true,
                                                 false);
}

void OpenSessionResources()
{
    OpenMenuSessionLibraries();
    CResourceLibrary<CFont>& fonts = GetFontLibrary();
    g_DefaultWindowFont = fonts.GetItem(fonts.FindOrDie(kMainFont));
    SetWindowTextureLibraries(&GetFrameLibrary(), &GetFrameLibrary());
}

// Where the pointer is, read before the frame's tick. The game's window stands at the
// virtual desktop's origin with the game's size as its client area.
void TrackPointer(CApiState& state)
{
    int32_t x = 0;
    int32_t y = 0;
    PlatformGetCursorPos(x, y);
    if (!CModuleInfo::GetInstance().GetWindowHandle()) {
        SetMenuMousePosition(state, x, y);
        SetPointerInside(true);
        return;
    }
    const bool inside = x >= state.m_XOffset && x < state.m_MenuWidth - state.m_XOffset && y >= state.m_YOffset &&
                        y < state.m_MenuHeight - state.m_YOffset;
    if (inside)
        SetMenuMousePosition(state, x, y);
    SetPointerInside(inside);
}

// The menu type's background, at the root window's size.
void PaintBackground(CApiState& state)
{
    CFrameLibrary& frames = GetFrameLibrary();
    const char* name = state.m_MenuType == ZM_MENU_TYPE_REFERRAL ? kReferralBackground : kPurchaseBackground;
    CFrameInterface* background = frames.GetItem(frames.FindOrDie(name));
    const CIntRect& root = state.m_pRootWindow->GetRect();
    const int32_t width = root.right - root.left;
    const int32_t height = root.bottom - root.top;
    CScaledFrameRef copy;
    if (background && (background->GetWidth() != width || background->GetHeight() != height)) {
        copy = CScaledFrameCache::GetInstance().Acquire(background, width, height);
        background = copy.Get();
    }
    state.m_pScreenFrame->SetBackground(background);
    state.m_BackgroundCopy = copy;
    state.m_pScreenFrame->Clear();
}

// How many frames ago the game gave this buffer (with the same rows and mode), among
// the last few; 0 when it did not.
uint32_t FramesSinceBufferUse(const CApiState& state, const CApiState::CGameBufferUse& use)
{
    const CValueArray<CApiState::CGameBufferUse>& recent = state.m_RecentBuffers;
    for (uint32_t i = recent.GetCount(); i-- > 0;)
        if (recent[i] == use)
            return recent.GetCount() - i;
    return 0;
}

void RememberBufferUse(CApiState& state, const CApiState::CGameBufferUse& use)
{
    CValueArray<CApiState::CGameBufferUse>& recent = state.m_RecentBuffers;
    if (recent.GetCount() < kLongestBufferChain) {
        recent.Add(use);
        return;
    }
    for (uint32_t i = 1; i < recent.GetCount(); ++i)
        recent[i - 1] = recent[i];
    recent[recent.GetCount() - 1] = use;
}

// Whether the game's buffer holds what was copied into it the last time it was given:
// then what changed since is all it needs. A game that draws into a few buffers in turn
// has the screen keep changes for as many frames as it has buffers.
bool BufferIsUpToDate(CApiState& state, const CApiState::CGameBufferUse& use)
{
    const uint32_t since = FramesSinceBufferUse(state, use);
    if (since == 0)
        return false;
    CDirtyRectFrame& screen = *state.m_pScreenFrame;
    if (since <= uint32_t(screen.GetHistoryLength()))
        return true;
    // The changes of the frames in between are gone.
    screen.SetHistoryLength(int32_t(since));
    return false;
}

// After the tree is drawn: the changed areas into the game's buffer in its format, and
// the rectangles the game is told about. False when there is no format to copy in.
bool CopyToGameBuffer(CApiState& state, uint8_t* buffer, int32_t pitch, uint16_t bufferMode)
{
    CDirtyRectFrame& screen = *state.m_pScreenFrame;
    const int32_t bytes = BytesPerPixel(bufferMode);
    const int32_t width = state.m_MenuWidth;
    const int32_t height = state.m_MenuHeight;
    // Rows a whole number of pixels apart are drawn in place; other pitches go through
    // a frame of the game's format whose drawn areas are then copied row by row.
    const bool inPlace = bytes == 0 || pitch % bytes == 0;
    CFrame* pitchFrame = nullptr;
    if (!inPlace) {
        pitchFrame = state.m_pPitchFrame;
        if (!pitchFrame || pitchFrame->GetWidth() != width || pitchFrame->GetHeight() != height ||
            pitchFrame->GetBitDepth() != bytes * 8) {
            delete pitchFrame;
            pitchFrame = state.m_pPitchFrame = new CFrame;
            pitchFrame->Create(width, height, bytes * 8);
        }
    }
    CHostBufferFrame header(buffer, width, height, bytes * 8, bytes ? pitch / bytes : 0);
    CFrame& output = inPlace ? header.Get() : *pitchFrame;

    const CValueArray<CIntRect>& areas = screen.BuildUpdateRects(output, state.m_XOffset, state.m_YOffset);
    state.m_UpdateRects.RemoveAll();
    for (const CIntRect& area : areas)
        state.m_UpdateRects.Add(area);
    if (bytes == 0)
        return false;
    screen.CopyDirtyToOutput(output, state.m_XOffset, state.m_YOffset, &OutputBlitType(bufferMode));
    if (inPlace || !pitchFrame->GetPixels())
        return true;
    for (const CIntRect& area : state.m_UpdateRects) {
        const size_t rowBytes = size_t(area.right - area.left) * size_t(bytes);
        for (int32_t y = area.top; y < area.bottom; ++y)
            std::memcpy(buffer + ptrdiff_t(y) * pitch + ptrdiff_t(area.left) * bytes,
                        pitchFrame->GetPixels() + (ptrdiff_t(y) * width + area.left) * bytes, rowBytes);
    }
    return true;
}

// A full draw leaves the game's menu area zero wherever the copy of the screen does not
// write: the copy of everything marked writes the screen's whole area at the menu's
// offset, every pixel of it whatever was there, so only the letterbox around it is
// zeroed (all of it when the copy may write less). Only the menu's pixels: the rest of
// a row may be the game's.
void ClearForFullDraw(const CApiState& state, uint8_t* pixels, int32_t pitch, uint16_t bufferMode)
{
    const size_t bytes = size_t(BytesPerPixel(bufferMode));
    const int32_t width = state.m_MenuWidth;
    const int32_t height = state.m_MenuHeight;
    const CDirtyRectFrame& screen = *state.m_pScreenFrame;
    CIntRect copied{0, 0, 0, 0};
    if (screen.GetPixels() && OutputBlitType(bufferMode).IsOpaque()) {
        copied = CIntRect{state.m_XOffset, state.m_YOffset, state.m_XOffset + screen.GetWidth(),
                          state.m_YOffset + screen.GetHeight()};
        if (!IntersectRects(CIntRect{0, 0, width, height}, copied) || copied.IsEmpty())
            copied = CIntRect{0, 0, 0, 0};
    }
    // Rows above and below the copy whole; beside it, only where there is a letterbox.
    const auto zeroRow = [&](int32_t y) { std::memset(pixels + ptrdiff_t(y) * pitch, 0, size_t(width) * bytes); };
    for (int32_t y = 0; y < copied.top; ++y)
        zeroRow(y);
    const size_t left = size_t(copied.left) * bytes;
    const size_t right = size_t(width - copied.right) * bytes;
    for (int32_t y = copied.top; y < copied.bottom && (left || right); ++y) {
        uint8_t* row = pixels + ptrdiff_t(y) * pitch;
        std::memset(row, 0, left);
        std::memset(row + size_t(copied.right) * bytes, 0, right);
    }
    for (int32_t y = std::max(copied.bottom, 0); y < height; ++y)
        zeroRow(y);
}

} // namespace

uint16_t ZM_EnterMenuSession(uint16_t menuType, int32_t menuWidth, int32_t menuHeight)
{
    CApiState& state = CApiState::GetInstance();
    ClearLastErrorText();
    ReportApiUsageError(menuType == ZM_MENU_TYPE_PURCHASING || menuType == ZM_MENU_TYPE_REFERRAL,
                        "ZM_EnterMenuSession: Invalid 'MenuType' parameter.");
    ReportApiUsageError(menuWidth > 0, "ZM_EnterMenuSession: Invalid 'MenuWidthInPixels' parameter.");
    ReportApiUsageError(menuHeight > 0, "ZM_EnterMenuSession: Invalid 'MenuHeightInPixels' parameter.");
    const bool initialised = CheckApiInitialised("ZM_EnterMenuSession");
    ReportApiUsageError(!state.m_SessionRunning,
                        "ZM_EnterMenuSession: A menu session is already running. Call "
                        "ZM_IsTheMenuSessionComplete until it returns true before entering another.");
    // A menu of no size cannot be scaled, before initialisation none of its data is
    // mounted, and a second window over a running session would share its state: no
    // session starts.
    // A failed initialisation mounted no data either.
    if (menuWidth <= 0 || menuHeight <= 0 || !initialised || !state.m_DataReady || state.m_SessionRunning)
        return ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL;

    state.m_InSession = true;
    state.m_SessionEverEntered = true;
    state.FinishEndedSession();
    // The pages of a session read the mounted archives again and again.
    CArchiveMountTable::GetInstance().HoldArchivesOpen(true);
    if (state.m_FirstSessionPending) {
        state.m_FirstSessionPending = false;
        OpenSessionResources();
    }
    state.m_MenuType = menuType;
    state.m_pFirstFrameBuffer = nullptr;
    ForgetSharedFolderComparison();
    state.m_PointerPositionKnown = false;
    PrepareScreen(state, menuWidth, menuHeight);

    CMouseState& mouse = CMouseState::GetInstance();
    mouse.MarkInside();
    mouse.SetEnginePointerActive(true);

    auto* themeWindow = new CJThemeWindow(kThemeName);
    auto* host = new CMenuSessionHostWindow(themeWindow, menuType, state.m_Scale);
    state.m_pRootWindow->AddChild(host, kHostWindowPlacement, nullptr, 0, 0, 0);
    delete themeWindow;
    state.m_pHostWindow = host;

    state.m_SessionRunning = true;
    return ZM_ERROR_CODE_NONE;
}

bool ZM_IsTheMenuSessionComplete()
{
    CApiState& state = CApiState::GetInstance();
    CheckApiInitialised("ZM_IsTheMenuSessionComplete");
    if (state.m_SessionRunning)
        return false;
    SetPointerInside(false);
    state.m_InSession = false;
    return true;
}

void ZM_DrawNextFrameIntoBuffer(void* buffer, int32_t pitchInBytes, uint16_t bufferMode, uint16_t drawType,
                                bool skipUpdateCheck, bool previousUpdateFailed)
{
    CApiState& state = CApiState::GetInstance();
    ReportApiUsageError(buffer != nullptr, "ZM_DrawNextFrameIntoBuffer: Invalid 'pDestinationBuffer' parameter.");
    ReportApiUsageError(bufferMode <= ZM_BUFFER_MODE_32_BIT, "ZM_DrawNextFrameIntoBuffer: Invalid 'BufferMode' parameter.");
    ReportApiUsageError(drawType == ZM_DRAW_TYPE_FULL || drawType == ZM_DRAW_TYPE_MINIMAL,
                        "ZM_DrawNextFrameIntoBuffer: Invalid 'DrawType' parameter.");
    CheckApiInitialised("ZM_DrawNextFrameIntoBuffer");
    ReportApiUsageError(state.m_InSession,
                        "ZM_DrawNextFrameIntoBuffer: Must call ZM_EnterMenuSession before calling this function.");
    state.m_RectsAskedSinceDraw = false;
    if (drawType == ZM_DRAW_TYPE_MINIMAL)
        state.m_MinimalDrawSeen = true;
    if (!state.m_SessionRunning)
        return;

    // The rows the frame writes must fit the game's buffer, and 8-bit pixels need the
    // game's palette: a frame that would write outside the buffer or without a palette
    // is not drawn.
    const int32_t bytes = BytesPerPixel(bufferMode);
    const bool pitchFits = pitchInBytes > 0 && int64_t(pitchInBytes) >= int64_t(state.m_MenuWidth) * bytes;
    ReportApiUsageError(pitchFits, "ZM_DrawNextFrameIntoBuffer: Invalid 'DestinationPitchInBytes' parameter.");
    const bool paletteReady = bufferMode != ZM_BUFFER_MODE_8_BIT_PALETTIZED || state.m_PaletteSet;
    ReportApiUsageError(paletteReady,
                        "ZM_DrawNextFrameIntoBuffer: Must call ZM_SetPalette before drawing into an 8-bit buffer.");
    if (!buffer || !pitchFits || !paletteReady)
        return;

    if (state.m_PointerPositionKnown)
        TrackPointer(state);
    bool fullDraw = drawType == ZM_DRAW_TYPE_FULL;
    if (!state.m_pFirstFrameBuffer) {
        state.m_pFirstFrameBuffer = buffer;
        fullDraw = true;
        PaintBackground(state);
    }
    // A buffer that does not hold the frames copied before it is drawn full.
    const CApiState::CGameBufferUse use{buffer, pitchInBytes, bufferMode};
    const bool upToDate = BufferIsUpToDate(state, use);
    fullDraw = fullDraw || !upToDate;
    state.m_SystemUpdateRequired = false;
    if (previousUpdateFailed && state.m_pHostWindow)
        state.m_pHostWindow->SwitchPage(kLastUpdateFailedPage);

    const float seconds = state.GetFrameTime();
    CMouseState::GetInstance().AdvanceCursor(seconds);
    state.TickRootWindow(seconds);

    if (const char* notice = RunFrameUpdateCheck(state.m_MenuType, skipUpdateCheck)) {
        if (state.m_pHostWindow)
            state.m_pHostWindow->SwitchPage(notice);
        state.TickRootWindow(kFixedTick);
    }

    auto* pixels = static_cast<uint8_t*>(buffer);
    if (!IsBadPointer(pixels)) {
        if (fullDraw) {
            ClearForFullDraw(state, pixels, pitchInBytes, bufferMode);
            state.m_pScreenFrame->MarkAllDirty();
        }
        state.m_pRootWindow->DrawTree();
        CMouseState::GetInstance().DrawCursor(state.m_pScreenFrame);
        // The frame ends once its changes are in the game's buffer; with no format to
        // copy them in, they wait for the next.
        if (CopyToGameBuffer(state, pixels, pitchInBytes, bufferMode))
            state.m_pScreenFrame->EndFrame();
        RememberBufferUse(state, use);
        if (fullDraw) {
            state.m_UpdateRects.RemoveAll();
            state.m_UpdateRects.Add(CIntRect{0, 0, state.m_MenuWidth, state.m_MenuHeight});
        }
        state.m_pScreenFrame->Clear();
    }

    if (state.m_SystemUpdateRequired) {
        state.EndMenuSession();
        state.TickRootWindow(kFixedTick);
    }
}

int32_t ZM_GetNumberOfRectsToUpdate()
{
    CApiState& state = CApiState::GetInstance();
    CheckApiInitialised("ZM_GetNumberOfRectsToUpdate");
    state.m_RectsAskedSinceDraw = true;
    state.m_RectsEverAsked = true;
    if (!state.m_SessionRunning || !state.m_pFirstFrameBuffer)
        return 0;
    return int32_t(state.m_UpdateRects.GetCount());
}

ZMIntRect ZM_GetUpdateRect(int32_t index)
{
    const CApiState& state = CApiState::GetInstance();
    const uint32_t count = state.m_SessionRunning && state.m_pFirstFrameBuffer ? state.m_UpdateRects.GetCount() : 0;
    ReportApiUsageError(uint32_t(index) < count, "ZM_GetUpdateRect: Invalid 'Index' parameter.");
    CheckApiInitialised("ZM_GetUpdateRect");
    ReportApiUsageError(state.m_RectsAskedSinceDraw,
                        "ZM_GetUpdateRect: Must call ZM_GetNumberOfRectsToUpdate before calling this function.");
    if (!state.m_SessionRunning)
        return kNoSessionRect;
    if (uint32_t(index) >= count)
        return kNoRect;
    const CIntRect& rect = state.m_UpdateRects[uint32_t(index)];
    return {rect.left, rect.top, rect.right, rect.bottom};
}

void ZM_SetPalette(const unsigned char* paletteData)
{
    ReportApiUsageError(paletteData != nullptr, "ZM_SetPalette: Invalid 'pPaletteData' parameter.");
    CheckApiInitialised("ZM_SetPalette");
    if (!paletteData)
        return;
    g_GamePalette.SetKind(CColorTable::kKindPalette);
    for (int32_t i = 0; i < 256; ++i)
        g_GamePalette.SetPaletteEntry(i, paletteData[3 * i], paletteData[3 * i + 1], paletteData[3 * i + 2]);
    g_Rgb565InverseMap.BuildRgb565InverseMap(g_GamePalette);
    CApiState& state = CApiState::GetInstance();
    state.m_PaletteSet = true;
    // Every 8-bit pixel copied out so far may stand for another colour now.
    state.m_RecentBuffers.RemoveAll();
}

void SetMenuMousePosition(int32_t x, int32_t y) { SetMenuMousePosition(CApiState::GetInstance(), x, y); }
