/*
 * Keeps two separate records in one shared object: two flag bits per key, and a queue of typed
 * codes read oldest first. A press sets both bits while a release drops just the down bit, so a
 * quick tap still answers IsPressedSinceClear until ClearPressed runs.
 */
#include "windows/KeyboardState.h"

#include "runtime/os/LocalisableString.h"

namespace {

const CLocalisableString g_NoKeyMapping("No Key Mapping", nullptr);

} // namespace

CKeyboardState& CKeyboardState::GetInstance()
{
    static CKeyboardState state;
    return state;
}

// The initialisers zero word 0, which the ClearAll loops skip.
CKeyboardState::CKeyboardState() : m_Keys{}, m_Ring{} { ClearAll(); }

void CKeyboardState::KeyDown(uint32_t index)
{
    if (index < kKeyCount)
        m_Keys[index] |= kKeyDownBit | kKeyPressedBit;
}

void CKeyboardState::KeyUp(uint32_t index)
{
    if (index < kKeyCount)
        m_Keys[index] &= ~kKeyDownBit;
}

bool CKeyboardState::IsKeyDown(uint32_t index) const
{
    if (index == 0)
        return true;
    return index < kKeyCount && (m_Keys[index] & kKeyDownBit) != 0;
}

bool CKeyboardState::IsPressedSinceClear(uint32_t index) const
{
    return index < kKeyCount && (m_Keys[index] & kKeyPressedBit) != 0;
}

void CKeyboardState::PutCharacter(uint8_t code)
{
    if (code == 0)
        return;
    m_Ring[m_WritePosition] = code;
    m_WritePosition = (m_WritePosition + 1) % kRingSize;
    // After nine codes from empty, the write position is 9. A tenth fills slot 9 and wraps it to
    // 0, onto the oldest code, so the read position moves to 1 and the count returns to 9.
    if (++m_Count == kRingSize) {
        m_Count = kRingSize - 1;
        m_ReadPosition = (m_ReadPosition + 1) % kRingSize;
    }
}

uint8_t CKeyboardState::TakeTypedCode()
{
    if (m_Count == 0)
        return 0;
    const uint8_t code = m_Ring[m_ReadPosition];
    m_ReadPosition = (m_ReadPosition + 1) % kRingSize;
    --m_Count;
    return code;
}

void CKeyboardState::ClearPressed()
{
    for (uint32_t i = 1; i < kKeyCount; ++i)
        m_Keys[i] &= ~kKeyPressedBit;
}

void CKeyboardState::ClearDown()
{
    for (uint32_t i = 1; i < kKeyCount; ++i)
        m_Keys[i] &= ~kKeyDownBit;
}

void CKeyboardState::ClearTyped()
{
    m_Count = 0;
    m_WritePosition = 0;
    m_ReadPosition = 0;
}

void CKeyboardState::ClearAll()
{
    ClearPressed();
    ClearDown();
    ClearTyped();
}
