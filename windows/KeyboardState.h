#pragma once

#include <cstdint>

// Scan codes the windows test for modifiers (extended keys carry 256).
constexpr uint32_t kScanLeftCtrl = 29;
constexpr uint32_t kScanRightCtrl = 285;
constexpr uint32_t kScanLeftShift = 42;
constexpr uint32_t kScanRightShift = 54;
constexpr uint32_t kScanLeftAlt = 56;
constexpr uint32_t kScanRightAlt = 312;

// The keys and typed codes recorded from the host's messages between two ticks: one
// flag word per key (scan code, plus 256 for extended keys) and a ring of ten bytes
// in which at most the nine most recent codes wait.
class CKeyboardState
{
public:
    static constexpr uint32_t kKeyCount = 512;
    static constexpr uint32_t kRingSize = 10;
    static constexpr uint32_t kKeyDownBit = 1;
    static constexpr uint32_t kKeyPressedBit = 2;

    static CKeyboardState& GetInstance();

    // Indices at or above kKeyCount are ignored (KeyDown, KeyUp) or answer false.
    void KeyDown(uint32_t index);
    void KeyUp(uint32_t index);
    // Index 0 always answers true.
    bool IsKeyDown(uint32_t index) const;
    bool IsPressedSinceClear(uint32_t index) const;
    bool IsCtrlDown() const { return IsKeyDown(kScanLeftCtrl) || IsKeyDown(kScanRightCtrl); }
    bool IsShiftDown() const { return IsKeyDown(kScanLeftShift) || IsKeyDown(kScanRightShift); }
    bool IsAltDown() const { return IsKeyDown(kScanLeftAlt) || IsKeyDown(kScanRightAlt); }

    // Code 0 is ignored; a tenth waiting code drops the oldest.
    void PutCharacter(uint8_t code);
    // The oldest waiting code, or 0.
    uint8_t TakeTypedCode();
    uint32_t GetTypedCount() const { return m_Count; }

    // Words 1 to 511; word 0 is never cleared.
    void ClearPressed();
    void ClearDown();
    void ClearTyped();
    void ClearAll();

private:
    CKeyboardState();
    CKeyboardState(const CKeyboardState&) = delete;
    CKeyboardState& operator=(const CKeyboardState&) = delete;

    uint32_t m_Keys[kKeyCount];
    uint8_t m_Ring[kRingSize];
    uint32_t m_Count = 0;
    uint32_t m_WritePosition = 0;
    uint32_t m_ReadPosition = 0;
};
