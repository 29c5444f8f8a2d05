/*
 * Turns command-line text into checked values. ParseSize and ParseMode rest on ParseIntIn, and
 * that on ParseInt; results go into locals first, so a failure leaves the caller's variables
 * unchanged.
 */
#include "host/HostOptions.h"

#include "interface/ZelmorantMolvix.h"

#include <cstdlib>
#include <cstring>
#include <string>

bool ParseInt(const char* text, int32_t* value)
{
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    // No digits leave `end` at the start, and "12px" leaves it at the 'p'. Text too large for long
    // long saturates, so the 32-bit range check refuses it too.
    if (end == text || *end != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    *value = int32_t(parsed);
    return true;
}

bool ParseFloat(const char* text, float* value)
{
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    if (end == text || *end != 0)
        return false;
    *value = parsed;
    return true;
}

bool ParseIntIn(const char* text, int32_t low, int32_t high, int32_t* value)
{
    int32_t parsed = 0;
    if (!ParseInt(text, &parsed) || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

bool ParseMenu(const char* text, uint16_t* menuType)
{
    if (std::strcmp(text, "purchase") == 0)
        *menuType = ZM_MENU_TYPE_PURCHASING;
    else if (std::strcmp(text, "referral") == 0)
        *menuType = ZM_MENU_TYPE_REFERRAL;
    else
        return false;
    return true;
}

bool ParseSize(const char* text, int32_t* width, int32_t* height)
{
    const char* x = std::strchr(text, 'x');
    if (!x)
        return false;
    // The width is copied out because ParseInt wants its text to end after the number. "800x600x2"
    // fails on the "x2" left after the height.
    const std::string first(text, x);
    int32_t w = 0;
    int32_t h = 0;
    if (!ParseIntIn(first.c_str(), 1, kMaxMenuSide, &w) || !ParseIntIn(x + 1, 1, kMaxMenuSide, &h))
        return false;
    *width = w;
    *height = h;
    return true;
}

bool ParseMode(const char* text, uint16_t* mode)
{
    int32_t parsed = 0;
    if (!ParseIntIn(text, ZM_BUFFER_MODE_8_BIT_PALETTIZED, ZM_BUFFER_MODE_32_BIT, &parsed))
        return false;
    *mode = uint16_t(parsed);
    return true;
}

// A type other than referral is named "purchase".
const char* MenuName(uint16_t menuType) { return menuType == ZM_MENU_TYPE_REFERRAL ? "referral" : "purchase"; }
