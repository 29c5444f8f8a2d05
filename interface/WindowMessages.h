#pragma once

#include <cstdint>

// Records what a message of the game's window says about the pointer and the keys;
// the menu's next frame delivers it. True when the message was taken.
bool ZM_HandleWindowsMessage(void* windowHandle, uint32_t messageId, uint32_t wParam, uint32_t lParam);

// The engine's key code of a Windows virtual key (0 for a key that types nothing).
// Tab and the digits type only while Ctrl is held.
uint8_t TranslateVirtualKey(uint32_t virtualKey);
