/*
 * Text crosses the platform clipboard as bytes ending in a zero: a copy builds the whole block
 * before handing it over, and a paste is kept in the one shared CClipboard, which owns what the
 * returned pointer shows.
 */
#include "windows/Clipboard.h"

#include <cstring>

bool SetClipboardText(const char* formatName, const void* bytes, uint32_t count)
{
    const uint32_t format = PlatformRegisterClipboardFormat(formatName);
    // Tested before the emptying, so a failed registration leaves the old contents.
    if (format == 0)
        return false;
    PlatformEmptyClipboard();
    return PlatformSetClipboardData(format, bytes, count);
}

CClipboardBlock GetClipboardText(const char* formatName)
{
    CClipboardBlock block;
    if (const uint32_t format = PlatformRegisterClipboardFormat(formatName))
        PlatformGetClipboardData(format, block);
    return block;
}

CClipboard& CClipboard::GetInstance()
{
    static CClipboard clipboard;
    return clipboard;
}

bool CClipboard::CopyText(const char* characters, uint32_t count)
{
    if (!characters && count)
        return false;
    // UINT32_MAX is refused below, as one more byte would wrap the size to 0.
    CClipboardBlock text;
    // The zero after the characters goes on the clipboard with them.
    if (count == UINT32_MAX || !text.Allocate(count + 1))
        return false;
    if (count)
        std::memcpy(text.GetBytes(), characters, count);
    return SetClipboardText("Text", text.GetBytes(), count + 1);
}

const char* CClipboard::PasteText()
{
    m_LastPaste = GetClipboardText("Text");
    return m_LastPaste.IsEmpty() ? nullptr : m_LastPaste.GetText();
}
