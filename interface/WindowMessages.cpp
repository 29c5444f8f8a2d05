#include "interface/WindowMessages.h"

#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"
#include "interface/MenuSession.h"
#include "interface/ModuleInfo.h"
#include "platform/WindowState.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"

namespace {

// The Windows message numbers the menu reads.
enum : uint32_t
{
    kWmClose = 16,
    kWmSetCursor = 32,
    kWmContextMenu = 123,
    kWmKeyDown = 256,
    kWmKeyUp = 257,
    kWmChar = 258,
    kWmSysKeyDown = 260,
    kWmSysKeyUp = 261,
    kWmSysChar = 262,
    kWmMouseMove = 512,
    kWmLButtonDown = 513,
    kWmLButtonUp = 514,
    kWmLButtonDblClk = 515,
    kWmRButtonDown = 516,
    kWmRButtonUp = 517,
    kWmRButtonDblClk = 518,
    kWmMButtonDown = 519,
    kWmMButtonUp = 520,
    kWmMButtonDblClk = 521,
};

// WM_SETCURSOR's hit-test code for the client area.
constexpr uint32_t kHitClient = 1;
// The engine code the context-menu key types.
constexpr uint8_t kContextMenuCode = 18;
// Debug mode 3 reports the close message as handled.
constexpr int32_t kCloseHandledDebugMode = 3;
constexpr float kCloseTick = 0.033333335f;

struct CVirtualKey
{
    uint32_t m_VirtualKey;
    uint8_t m_Code;
};

constexpr CVirtualKey kVirtualKeys[] = {
    {33, 7},   // Page Up
    {34, 15},  // Page Down
    {35, 14},  // End
    {36, 5},   // Home
    {37, 11},  // Left
    {38, 6},   // Up
    {39, 12},  // Right
    {40, 10},  // Down
    {45, 16},  // Insert
    {46, 17},  // Delete
    {112, 19}, // F1
    {115, 20}, // F4
    {116, 2},  // F5
    {117, 28}, // F6
    {118, 21}, // F7
    {119, 23}, // F8
    {120, 29}, // F9
    {121, 25}, // F10
    {122, 26}, // F11
};

constexpr uint32_t kVirtualKeyTab = 9;
constexpr uint32_t kVirtualKeyFirstDigit = 48;
constexpr uint32_t kVirtualKeyLastDigit = 57;

// Bits 16 to 24 of a key message: the scan code with the extended-key bit.
uint32_t ScanCode(uint32_t lParam) { return (lParam >> 16) & 0x1ff; }

} // namespace

uint8_t TranslateVirtualKey(uint32_t virtualKey)
{
    if (virtualKey == kVirtualKeyTab || (virtualKey >= kVirtualKeyFirstDigit && virtualKey <= kVirtualKeyLastDigit)) {
        const CKeyboardState& keys = CKeyboardState::GetInstance();
        const bool ctrl = keys.IsKeyDown(kScanLeftCtrl) || keys.IsKeyDown(kScanRightCtrl);
        return ctrl ? uint8_t(virtualKey) : 0;
    }
    for (const CVirtualKey& key : kVirtualKeys)
        if (key.m_VirtualKey == virtualKey)
            return key.m_Code;
    return 0;
}

bool ZM_HandleWindowsMessage(void* windowHandle, uint32_t messageId, uint32_t wParam, uint32_t lParam)
{
    CApiState& state = CApiState::GetInstance();
    // Messages that arrive while zmdll_Initialize runs (a message box of its own may be
    // pumping them) change nothing.
    if (state.m_InsideInitialise)
        return false;
    CheckApiInitialised("ZM_HandleWindowsMessage");
    if (!state.m_SessionRunning)
        return false;
    if (!state.m_PointerPositionKnown) {
        state.m_PointerPositionKnown = true;
        // The game's window stands at the virtual desktop's origin: its client
        // coordinates are the desktop's.
        int32_t x = 0;
        int32_t y = 0;
        PlatformGetCursorPos(x, y);
        SetMenuMousePosition(x, y);
    }
    CModuleInfo::GetInstance().SetWindowHandle(windowHandle);

    CMouseState& mouse = CMouseState::GetInstance();
    CKeyboardState& keys = CKeyboardState::GetInstance();
    switch (messageId) {
    case kWmClose:
        state.EndMenuSession();
        state.TickRootWindow(kCloseTick);
        return state.m_DebugMode == kCloseHandledDebugMode;
    case kWmSetCursor:
        if ((lParam & 0xffff) != kHitClient)
            return false;
        mouse.ApplySystemCursor();
        return true;
    case kWmContextMenu:
        keys.PutCharacter(kContextMenuCode);
        return true;
    case kWmKeyDown:
    case kWmSysKeyDown:
        keys.PutCharacter(TranslateVirtualKey(wParam));
        keys.KeyDown(ScanCode(lParam));
        return true;
    case kWmKeyUp:
    case kWmSysKeyUp:
        keys.KeyUp(ScanCode(lParam));
        return true;
    case kWmChar:
    case kWmSysChar:
        keys.PutCharacter(uint8_t(wParam & 0xff));
        return true;
    case kWmMouseMove: {
        const int32_t x = int32_t(lParam & 0xffff);
        const int32_t y = int32_t(int16_t(uint16_t(lParam >> 16)));
        // The frame's pointer tracking reads the desktop pointer back.
        PlatformSetCursorPos(x, y);
        SetMenuMousePosition(x, y);
        return true;
    }
    case kWmLButtonDown:
        mouse.ButtonDown(kMouseLeft);
        return true;
    case kWmLButtonUp:
        mouse.ButtonUp(kMouseLeft);
        return true;
    case kWmLButtonDblClk:
        mouse.DoubleClick(kMouseLeft);
        return true;
    case kWmRButtonDown:
        mouse.ButtonDown(kMouseRight);
        return true;
    case kWmRButtonUp:
        mouse.ButtonUp(kMouseRight);
        return true;
    case kWmRButtonDblClk:
        mouse.DoubleClick(kMouseRight);
        return true;
    case kWmMButtonDown:
        mouse.ButtonDown(kMouseMiddle);
        return true;
    case kWmMButtonUp:
        mouse.ButtonUp(kMouseMiddle);
        return true;
    case kWmMButtonDblClk:
        mouse.DoubleClick(kMouseMiddle);
        return true;
    default:
        return false;
    }
}
