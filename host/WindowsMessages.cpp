/*
 * Turns a window message's number into its name and back through one table, so a message added to
 * the table is known to both lookups.
 */
#include "host/WindowsMessages.h"

#include <strings.h>

namespace win {

namespace {

struct CMessageName
{
    const char* m_Name;
    uint32_t m_Message;
};

constexpr CMessageName kMessageNames[] = {
    {"WM_CLOSE", WM_CLOSE},
    {"WM_SETCURSOR", WM_SETCURSOR},
    {"WM_CONTEXTMENU", WM_CONTEXTMENU},
    {"WM_KEYDOWN", WM_KEYDOWN},
    {"WM_KEYUP", WM_KEYUP},
    {"WM_CHAR", WM_CHAR},
    {"WM_SYSKEYDOWN", WM_SYSKEYDOWN},
    {"WM_SYSKEYUP", WM_SYSKEYUP},
    {"WM_SYSCHAR", WM_SYSCHAR},
    {"WM_MOUSEMOVE", WM_MOUSEMOVE},
    {"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
    {"WM_LBUTTONUP", WM_LBUTTONUP},
    {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK},
    {"WM_RBUTTONDOWN", WM_RBUTTONDOWN},
    {"WM_RBUTTONUP", WM_RBUTTONUP},
    {"WM_RBUTTONDBLCLK", WM_RBUTTONDBLCLK},
    {"WM_MBUTTONDOWN", WM_MBUTTONDOWN},
    {"WM_MBUTTONUP", WM_MBUTTONUP},
    {"WM_MBUTTONDBLCLK", WM_MBUTTONDBLCLK},
    {"WM_MOUSEWHEEL", WM_MOUSEWHEEL},
};

} // namespace

std::string MessageName(uint32_t message)
{
    for (const CMessageName& entry : kMessageNames) {
        if (entry.m_Message == message)
            return entry.m_Name;
    }
    // The decimal text does not go back: 1024 becomes "1024", which MessageNumber does not know.
    return std::to_string(message);
}

bool MessageNumber(const std::string& name, uint32_t* message)
{
    for (const CMessageName& entry : kMessageNames) {
        // Case is ignored, so "wm_close" finds WM_CLOSE, but the name must match whole. For an
        // unknown name `*message` keeps what it held, so callers must look at the result first.
        if (strcasecmp(entry.m_Name, name.c_str()) == 0) {
            *message = entry.m_Message;
            return true;
        }
    }
    return false;
}

} // namespace win
