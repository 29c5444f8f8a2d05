#pragma once

#include <cstdint>

// Records what a message of the game's window says about the pointer and the keys;
// the menu's next frame delivers it. True when the message was taken.
bool ZM_HandleWindowsMessage(void* windowHandle, uint32_t messageId, uint32_t wParam, uint32_t lParam);
