/* Typed text as the library takes it: one Windows-1252 code per character, as a
 * Windows game's WM_CHAR messages carry them. */
#ifndef ZM_SDL2_HOST_TYPED_TEXT_H
#define ZM_SDL2_HOST_TYPED_TEXT_H

#include <stdint.h>

/* Reads the UTF-8 character at text and sets *code to its Windows-1252 code: ASCII
 * and Latin-1 as themselves, the 27 characters that 1252 puts in 0x80-0x9F (the euro
 * sign, curly quotes, dashes, ...) as those codes, and 0 for any other character and
 * for a broken sequence. Returns the text after it; text must not be at its end. */
const char* NextWindows1252Code(const char* text, uint32_t* code);

#endif
