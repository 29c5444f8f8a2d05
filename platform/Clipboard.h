#pragma once

#include <cstdint>
#include <memory>

// The process's clipboard: sized byte blocks by format. The library opens no window
// and shares no desktop clipboard, so the blocks live in the process; what one window
// copies another pastes, and tests put raw blocks on it (terminated or not) with
// PlatformSetClipboardData.
//
// "Text" in any mix of case is the standard text format 1; any other name has a
// format of its own from 0xC000 on, the same for every spelling of the name that
// differs only in ASCII case.
constexpr uint32_t kClipboardTextFormat = 1;
constexpr uint32_t kFirstRegisteredClipboardFormat = 0xC000;

// A copy of a clipboard block: its bytes followed by one zero byte that is not part
// of it, so the bytes read as text never run past the block.
class CClipboardBlock
{
public:
    CClipboardBlock() = default;
    CClipboardBlock(CClipboardBlock&&) noexcept = default;
    CClipboardBlock& operator=(CClipboardBlock&&) noexcept = default;
    CClipboardBlock(const CClipboardBlock&) = delete;
    CClipboardBlock& operator=(const CClipboardBlock&) = delete;

    // Room for size bytes (zeroed) and the terminator; false without memory, and the
    // block is then empty.
    bool Allocate(uint32_t size);
    void Free();

    bool IsEmpty() const { return !m_pBytes; }
    uint8_t* GetBytes() { return m_pBytes.get(); }
    const uint8_t* GetBytes() const { return m_pBytes.get(); }
    uint32_t GetSize() const { return m_Size; }
    // The bytes up to the first zero, which is at the block's end at the latest; null
    // for an empty block.
    const char* GetText() const { return reinterpret_cast<const char*>(m_pBytes.get()); }

private:
    std::unique_ptr<uint8_t[]> m_pBytes;
    uint32_t m_Size = 0;
};

// The format of the name; 0 for a null or empty name.
uint32_t PlatformRegisterClipboardFormat(const char* name);
// Removes every block.
void PlatformEmptyClipboard();
// Keeps a copy of the bytes as the format's block, replacing the one it had; false for
// format 0 or without memory (the format's old block is kept then).
bool PlatformSetClipboardData(uint32_t format, const void* bytes, uint32_t size);
// A copy of the format's block; false when the format has none (or without memory).
bool PlatformGetClipboardData(uint32_t format, CClipboardBlock& block);
