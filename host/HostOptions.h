#pragma once

// The command-line values that zm-host and zm-preview share: numbers, the menu, the
// menu's size and the buffer mode. Each parser is false (and leaves the value alone)
// for text that is not wholly a value in range.

#include <cstdint>

// The largest menu side the hosts make a buffer for.
constexpr int32_t kMaxMenuSide = 16384;

bool ParseInt(const char* text, int32_t* value);
bool ParseFloat(const char* text, float* value);
bool ParseIntIn(const char* text, int32_t low, int32_t high, int32_t* value);
// "purchase" or "referral".
bool ParseMenu(const char* text, uint16_t* menuType);
// "WxH", each side from 1 to kMaxMenuSide.
bool ParseSize(const char* text, int32_t* width, int32_t* height);
// A buffer mode, 0 to 4.
bool ParseMode(const char* text, uint16_t* mode);

// "purchase" or "referral", as --menu names the menu type.
const char* MenuName(uint16_t menuType);
