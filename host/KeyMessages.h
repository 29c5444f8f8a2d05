#pragma once

// The window messages that key presses and typed text become, as Windows makes them
// for a game's window: WM_KEYDOWN and WM_KEYUP (WM_SYSKEYDOWN and WM_SYSKEYUP with Alt
// held, and for F10) with the virtual key and the keyboard's scan code, and WM_CHAR
// for what the keys type. Keys are named by their USB HID usage id, the numbering of
// SDL's scancodes, and laid out as on a US keyboard.

#include "host/MessageScript.h"

#include <cstdint>
#include <vector>

struct CKeyCode
{
    uint32_t m_VirtualKey = 0;
    uint32_t m_ScanCode = 0; // the PC keyboard's scan code (set 1)
    bool m_Extended = false; // the keys of the extended block and the right-hand modifiers
};

// False for a key that has no virtual key here.
bool KeyCodeOfUsage(int usage, CKeyCode* key);

struct CKeyModifiers
{
    bool m_Ctrl = false;
    bool m_Alt = false;
};

// The messages of one key event: the key message, then, for a press of a key that
// types a control character (Enter, Backspace, Tab, Escape, Ctrl with a letter), its
// WM_CHAR, since such keys bring no typed text. A repeat is a press of a key that is
// already down. Keys without a virtual key give nothing.
void AppendKeyMessages(int usage, bool down, bool repeat, const CKeyModifiers& modifiers,
                       std::vector<CHostMessage>& messages);

// One WM_CHAR (WM_SYSCHAR with Alt alone held) for each character of UTF-8 text that
// has a one-byte form (Latin-1, control characters left out); others are dropped.
void AppendTextMessages(const char* utf8, const CKeyModifiers& modifiers, std::vector<CHostMessage>& messages);
