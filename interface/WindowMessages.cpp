/*
 * Turns the window messages a game passes on into menu input. Key messages update the key state
 * and queue characters, mouse messages set buttons and the menu's pointer, and closing ends the
 * menu session. The result says whether the message was handled; until a session runs the answer
 * is false and no input state changes. Key translation reads the Ctrl state that earlier key
 * messages left, so messages must arrive in order.
 */
#include "interface/WindowMessages.h"

#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"
#include "interface/MenuSession.h"
#include "interface/ModuleInfo.h"
#include "platform/WindowState.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"

namespace {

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

// The numbers are the public header's, which games send.
constexpr CVirtualKey kVirtualKeys[] = {
    {VK_PRIOR, 7},
    {VK_NEXT, 15},
    {VK_END, 14},
    {VK_HOME, 5},
    {VK_LEFT, 11},
    {VK_UP, 6},
    {VK_RIGHT, 12},
    {VK_DOWN, 10},
    {VK_INSERT, 16},
    {VK_DELETE, 17},
    {VK_F1, 19},
    {VK_F4, 20},
    {VK_F5, 2},
    {VK_F6, 28},
    {VK_F7, 21},
    {VK_F8, 23},
    {VK_F9, 29},
    {VK_F10, 25},
    {VK_F11, 26},
};

// Windows numbers the digit keys by their ASCII codes, so a translated digit is the character
// itself.
constexpr uint32_t kVirtualKeyFirstDigit = '0';
constexpr uint32_t kVirtualKeyLastDigit = '9';

// Bits 16 to 24 of a key message: the scan code with the extended-key bit.
uint32_t ScanCode(uint32_t lParam) { return (lParam >> 16) & 0x1ff; }

} // namespace

// Tab and the digits give a code only with Ctrl held: Ctrl+5 gives 0x35, a plain 5 gives 0. Plain
// ones come as WM_CHAR, and a code here as well would enter them twice. Keys outside the table
// give 0.
uint8_t TranslateVirtualKey(uint32_t virtualKey)
{
    if (virtualKey == VK_TAB || (virtualKey >= kVirtualKeyFirstDigit && virtualKey <= kVirtualKeyLastDigit)) {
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
    // The menu's pointer is seeded from the system once, so that a click arriving before the first
    // mouse move lands where the pointer stands.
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
    case WM_CLOSE:
        // The session is ended before the tick, so that the root window runs once more with the
        // end already requested.
        state.EndMenuSession();
        state.TickRootWindow(kCloseTick);
        return state.m_DebugMode == kCloseHandledDebugMode;
    case WM_SETCURSOR:
        // Outside the client area the cursor is left to the default handling, which shows the
        // sizing arrows on borders.
        if ((lParam & 0xffff) != HTCLIENT)
            return false;
        mouse.ApplySystemCursor();
        return true;
    case WM_CONTEXTMENU:
        keys.PutCharacter(kContextMenuCode);
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        keys.PutCharacter(TranslateVirtualKey(wParam));
        // Right Ctrl arrives with lParam 0x011D0001 and gives 0x11D; the extended-key bit keeps it
        // apart from left Ctrl, 0x01D.
        keys.KeyDown(ScanCode(lParam));
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        keys.KeyUp(ScanCode(lParam));
        return true;
    case WM_CHAR:
    case WM_SYSCHAR:
        keys.PutCharacter(uint8_t(wParam & 0xff));
        return true;
    case WM_MOUSEMOVE: {
        const int32_t x = int32_t(lParam & 0xffff);
        // The high word is signed: 0xFFFB means -5, a point above the window's client area.
        const int32_t y = int32_t(int16_t(uint16_t(lParam >> 16)));
        // The frame's pointer tracking reads the desktop pointer back.
        PlatformSetCursorPos(x, y);
        SetMenuMousePosition(x, y);
        return true;
    }
    case WM_LBUTTONDOWN:
        mouse.ButtonDown(kMouseLeft);
        return true;
    case WM_LBUTTONUP:
        mouse.ButtonUp(kMouseLeft);
        return true;
    case WM_LBUTTONDBLCLK:
        mouse.DoubleClick(kMouseLeft);
        return true;
    case WM_RBUTTONDOWN:
        mouse.ButtonDown(kMouseRight);
        return true;
    case WM_RBUTTONUP:
        mouse.ButtonUp(kMouseRight);
        return true;
    case WM_RBUTTONDBLCLK:
        mouse.DoubleClick(kMouseRight);
        return true;
    case WM_MBUTTONDOWN:
        mouse.ButtonDown(kMouseMiddle);
        return true;
    case WM_MBUTTONUP:
        mouse.ButtonUp(kMouseMiddle);
        return true;
    case WM_MBUTTONDBLCLK:
        mouse.DoubleClick(kMouseMiddle);
        return true;
    default:
        return false;
    }
}
