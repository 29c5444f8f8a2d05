#pragma once

#include "platform/Clipboard.h"

#include <cstdint>

// Places count bytes as the block of the named format after emptying the clipboard;
// false when nothing was placed. "Text" in any case is the standard text format.
bool SetClipboardText(const char* formatName, const void* bytes, uint32_t count);
// A copy of the named format's block (empty when there is none), with its size; its
// text never runs past the block.
CClipboardBlock GetClipboardText(const char* formatName);

// The text clipboard of the edit boxes. It keeps the text of the last paste, which
// stays valid until the next paste.
class CClipboard
{
public:
    static CClipboard& GetInstance();

    // Places the count bytes and a terminating zero as the text; false when nothing
    // was placed.
    bool CopyText(const char* characters, uint32_t count);
    // The clipboard's text up to its first zero, or null when it holds none.
    const char* PasteText();

private:
    CClipboard() = default;
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;

    CClipboardBlock m_LastPaste;
};
