/*
 * Turns key presses and typed text into Windows keyboard messages. KeyCodeOfUsage maps a USB HID
 * usage to a virtual key and scan code, by arithmetic for letters and digits and by table for the
 * rest. AppendKeyMessages builds the key message from that and adds a WM_CHAR for control
 * characters only. Printable characters come from AppendTextMessages, and this split keeps a
 * character from being typed twice.
 */
#include "host/KeyMessages.h"

#include "host/WindowsMessages.h"

namespace {

// USB HID keyboard usage ids.
constexpr int kUsageA = 4;
constexpr int kUsageZ = 29;
constexpr int kUsage1 = 30;
constexpr int kUsage0 = 39;

// The extended flag separates keys that share a scan code: both Enter keys have 28, and only the
// keypad's is extended.
struct CKeyEntry
{
    int m_Usage;
    uint32_t m_VirtualKey;
    uint32_t m_ScanCode;
    bool m_Extended;
};

// Scan codes of the letters A to Z.
constexpr uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Searched by usage, so the order of rows is free. Home and keypad 7 both have scan code 71 and
// differ in virtual key and extended flag.
constexpr CKeyEntry kKeys[] = {
    {40, VK_RETURN, 28, false},      {41, VK_ESCAPE, 1, false},
    {42, VK_BACK, 14, false},        {43, VK_TAB, 15, false},
    {44, win::VK_SPACE, 57, false},       {45, win::VK_OEM_MINUS, 12, false},
    {46, win::VK_OEM_PLUS, 13, false},    {47, win::VK_OEM_4, 26, false},
    {48, win::VK_OEM_6, 27, false},       {49, win::VK_OEM_5, 43, false},
    {50, win::VK_OEM_5, 43, false},       {51, win::VK_OEM_1, 39, false},
    {52, win::VK_OEM_7, 40, false},       {53, win::VK_OEM_3, 41, false},
    {54, win::VK_OEM_COMMA, 51, false},   {55, win::VK_OEM_PERIOD, 52, false},
    {56, win::VK_OEM_2, 53, false},       {57, win::VK_CAPITAL, 58, false},
    {58, VK_F1, 59, false},          {59, VK_F1 + 1, 60, false},
    {60, VK_F1 + 2, 61, false},      {61, VK_F1 + 3, 62, false},
    {62, VK_F1 + 4, 63, false},      {63, VK_F1 + 5, 64, false},
    {64, VK_F1 + 6, 65, false},      {65, VK_F1 + 7, 66, false},
    {66, VK_F1 + 8, 67, false},      {67, VK_F1 + 9, 68, false},
    {68, VK_F1 + 10, 87, false},     {69, VK_F1 + 11, 88, false},
    {70, win::VK_SNAPSHOT, 55, true},     {71, win::VK_SCROLL, 70, false},
    {72, win::VK_PAUSE, 69, false},       {73, VK_INSERT, 82, true},
    {74, VK_HOME, 71, true},         {75, VK_PRIOR, 73, true},
    {76, VK_DELETE, 83, true},       {77, VK_END, 79, true},
    {78, VK_NEXT, 81, true},         {79, VK_RIGHT, 77, true},
    {80, VK_LEFT, 75, true},         {81, VK_DOWN, 80, true},
    {82, VK_UP, 72, true},           {83, win::VK_NUMLOCK, 69, true},
    {84, win::VK_DIVIDE, 53, true},       {85, win::VK_MULTIPLY, 55, false},
    {86, win::VK_SUBTRACT, 74, false},    {87, win::VK_ADD, 78, false},
    {88, VK_RETURN, 28, true},       {89, win::VK_NUMPAD0 + 1, 79, false},
    {90, win::VK_NUMPAD0 + 2, 80, false}, {91, win::VK_NUMPAD0 + 3, 81, false},
    {92, win::VK_NUMPAD0 + 4, 75, false}, {93, win::VK_NUMPAD0 + 5, 76, false},
    {94, win::VK_NUMPAD0 + 6, 77, false}, {95, win::VK_NUMPAD0 + 7, 71, false},
    {96, win::VK_NUMPAD0 + 8, 72, false}, {97, win::VK_NUMPAD0 + 9, 73, false},
    {98, win::VK_NUMPAD0, 82, false},     {99, win::VK_DECIMAL, 83, false},
    {100, win::VK_OEM_102, 86, false},    {101, win::VK_APPS, 93, true},
    {224, win::VK_CONTROL, 29, false},    {225, win::VK_SHIFT, 42, false},
    {226, win::VK_MENU, 56, false},       {227, win::VK_LWIN, 91, true},
    {228, win::VK_CONTROL, 29, true},     {229, win::VK_SHIFT, 54, false},
    {230, win::VK_MENU, 56, true},        {231, win::VK_RWIN, 92, true},
};

// The control character a key press types, 0 for none.
uint32_t ControlCharacter(const CKeyCode& key, const CKeyModifiers& modifiers)
{
    // Ordinary keys, the space bar included, give 0 here because their characters arrive as text.
    switch (key.m_VirtualKey) {
    case VK_RETURN:
        return modifiers.m_Ctrl ? 10 : 13;
    case VK_BACK:
        return modifiers.m_Ctrl ? 127 : 8;
    case VK_TAB:
        return modifiers.m_Ctrl ? 0 : 9;
    case VK_ESCAPE:
        return 27;
    default:
        // Ctrl+C gives 3. With Alt held as well the keys mean AltGr, which types text, so no
        // control character is made.
        if (modifiers.m_Ctrl && !modifiers.m_Alt && key.m_VirtualKey >= win::VK_A && key.m_VirtualKey < win::VK_A + 26)
            return key.m_VirtualKey - win::VK_A + 1;
        return 0;
    }
}

// Code points of UTF-8 text; a malformed byte stands for itself.
template <typename F>
void ForEachCodePoint(const char* text, F&& function)
{
    // Read as unsigned, since bytes from 0x80 up could be negative as plain char and fail the lead
    // byte comparisons.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Strips the length bits of the lead byte. For C3 A9 one byte follows, the mask is 0x1F,
        // C3 leaves 3, and 3 << 6 | 0x29 gives E9.
        if (more)
            c &= 0x3F >> more;
        // Stops at the first byte that is not a continuation. The closing zero is such a byte, so
        // a sequence cut short does not run past the end of the text.
        for (; more > 0 && (*p & 0xC0) == 0x80; --more)
            c = (c << 6) | (*p++ & 0x3F);
        function(c);
    }
}

} // namespace

bool KeyCodeOfUsage(int usage, CKeyCode* key)
{
    // Usage 6 is the third letter: virtual key C with scan code 46.
    if (usage >= kUsageA && usage <= kUsageZ) {
        *key = {win::VK_A + uint32_t(usage - kUsageA), kLetterScanCodes[usage - kUsageA], false};
        return true;
    }
    if (usage >= kUsage1 && usage <= kUsage0) {
        // The digit row runs 1 to 9, then 0; its scan codes run 2 to 11.
        const uint32_t digit = usage == kUsage0 ? 0 : uint32_t(usage - kUsage1 + 1);
        *key = {win::VK_0 + digit, uint32_t(usage - kUsage1 + 2), false};
        return true;
    }
    for (const CKeyEntry& entry : kKeys) {
        if (entry.m_Usage == usage) {
            *key = {entry.m_VirtualKey, entry.m_ScanCode, entry.m_Extended};
            return true;
        }
    }
    // An unknown usage leaves `key` unset, so callers must check the result before reading it.
    return false;
}

void AppendKeyMessages(int usage, bool down, bool repeat, const CKeyModifiers& modifiers,
                       std::vector<CHostMessage>& messages)
{
    CKeyCode key;
    if (!KeyCodeOfUsage(usage, &key))
        return;
    // Alt makes system keys unless Ctrl is held too (AltGr); F10 always does.
    const bool system = (modifiers.m_Alt && !modifiers.m_Ctrl) || key.m_VirtualKey == VK_F10;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                  : (system ? WM_SYSKEYUP : WM_KEYUP);
    // F10 alone is a system key without Alt, so the Alt flag needs both conditions. A release
    // counts as previously down, just as a repeat does.
    const uint32_t lParam = win::MakeKeyLParam(
        {key.m_ScanCode, key.m_Extended, system && modifiers.m_Alt, !down || repeat, !down});
    messages.push_back({message, key.m_VirtualKey, lParam});
    // Only presses type characters, and a repeated press types its character again.
    if (!down)
        return;
    if (const uint32_t character = ControlCharacter(key, modifiers))
        messages.push_back({WM_CHAR, character, lParam});
}

void AppendTextMessages(const char* utf8, const CKeyModifiers& modifiers, std::vector<CHostMessage>& messages)
{
    // Text typed with AltGr, which shows as Ctrl and Alt together, stays an ordinary WM_CHAR.
    const uint32_t message = modifiers.m_Alt && !modifiers.m_Ctrl ? WM_SYSCHAR : WM_CHAR;
    ForEachCodePoint(utf8, [&](uint32_t c) {
        // Passes printable Latin-1 only: E9 goes through, while 20AC is dropped. Control codes are
        // left out because the key press has already sent them. The lParam of 1 is a repeat count
        // of one, with no scan code.
        if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
            messages.push_back({message, c, 1});
    });
}
