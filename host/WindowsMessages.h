#pragma once

// The window messages a game hands the library, with their Windows numbers and the
// meaning of their parameters, written out here since no Windows header exists on
// this platform. The messages and keys the library reads come from its public header
// (WM_KEYDOWN, VK_LEFT, HTCLIENT, ...); here are the others the sample host sends.

#include "interface/ZelmorantMolvix.h"

#include <cstdint>
#include <string>

namespace win {

constexpr uint32_t WM_MOUSEWHEEL = 0x020A;      // wParam: wheel delta (signed high 16 bits), MK_ flags

// Which buttons and modifier keys are down, in the wParam of mouse messages.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

constexpr int32_t WHEEL_DELTA = 120;            // one notch of the wheel

// Virtual-key codes of keys the library types only through WM_CHAR, or not at all.
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;              // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_SNAPSHOT = 0x2C;          // Print Screen
constexpr uint32_t VK_0 = 0x30;                 // digits 0x30-0x39, letters 0x41-0x5A as their capitals
constexpr uint32_t VK_A = 0x41;
constexpr uint32_t VK_LWIN = 0x5B;
constexpr uint32_t VK_RWIN = 0x5C;
constexpr uint32_t VK_APPS = 0x5D;
constexpr uint32_t VK_NUMPAD0 = 0x60;           // keypad digits 0x60-0x69
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_OEM_1 = 0xBA;             // ;:
constexpr uint32_t VK_OEM_PLUS = 0xBB;          // =+
constexpr uint32_t VK_OEM_COMMA = 0xBC;
constexpr uint32_t VK_OEM_MINUS = 0xBD;
constexpr uint32_t VK_OEM_PERIOD = 0xBE;
constexpr uint32_t VK_OEM_2 = 0xBF;             // /?
constexpr uint32_t VK_OEM_3 = 0xC0;             // `~
constexpr uint32_t VK_OEM_4 = 0xDB;             // [{
constexpr uint32_t VK_OEM_5 = 0xDC;             // \|
constexpr uint32_t VK_OEM_6 = 0xDD;             // ]}
constexpr uint32_t VK_OEM_7 = 0xDE;             // '"
constexpr uint32_t VK_OEM_102 = 0xE2;           // the extra key of European keyboards

// A client position: x in the low 16 bits, y in the high 16 bits, each as 16-bit
// two's complement (the library reads x unsigned and y signed).
constexpr uint32_t MakePointLParam(int32_t x, int32_t y)
{
    return (uint32_t(x) & 0xFFFF) | ((uint32_t(y) & 0xFFFF) << 16);
}

// A key message's lParam: the repeat count in bits 0-15, the keyboard's scan code in
// 16-23, the extended-key flag in 24, Alt held in 29, the key down before in 30 and
// the key going up in 31.
struct CKeyLParam
{
    uint32_t m_ScanCode = 0;
    bool m_Extended = false;
    bool m_AltDown = false;
    bool m_WasDown = false;
    bool m_GoingUp = false;
};

constexpr uint32_t MakeKeyLParam(const CKeyLParam& key)
{
    return 1u | ((key.m_ScanCode & 0xFF) << 16) | (key.m_Extended ? 1u << 24 : 0u) | (key.m_AltDown ? 1u << 29 : 0u) |
           (key.m_WasDown ? 1u << 30 : 0u) | (key.m_GoingUp ? 1u << 31 : 0u);
}

// The name of a message ("WM_CLOSE"), or its number in decimal when it has none here.
std::string MessageName(uint32_t message);
// The number of a message named as MessageName gives it; false for an unknown name.
bool MessageNumber(const std::string& name, uint32_t* message);

} // namespace win
