#include "TypedText.h"

/* The characters of Windows-1252's codes 0x80 to 0x9F; 0 where it has none. */
static const uint16_t kCodes80To9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

const char* NextWindows1252Code(const char* text, uint32_t* code)
{
    const unsigned char* p = (const unsigned char*)text;
    uint32_t c = *p++, least = 0;
    int more = 0, i;
    *code = 0;
    if (c >= 0xC2 && c < 0xE0)
        c &= 0x1F, more = 1, least = 0x80;
    else if (c >= 0xE0 && c < 0xF0)
        c &= 0x0F, more = 2, least = 0x800;
    else if (c >= 0xF0 && c < 0xF5)
        c &= 0x07, more = 3, least = 0x10000;
    else if (c >= 0x80)
        return (const char*)p; /* a lone continuation byte or no lead byte at all */
    for (i = 0; i < more; ++i) {
        if ((*p & 0xC0) != 0x80)
            return (const char*)p; /* cut short: the next character starts here */
        c = c << 6 | (*p++ & 0x3F);
    }
    if (c < least)
        return (const char*)p; /* a longer form than the character needs */
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        *code = c;
    for (i = 0; i < 32 && c > 0xFF; ++i)
        if (kCodes80To9F[i] == c)
            *code = 0x80 + (uint32_t)i;
    return (const char*)p;
}
