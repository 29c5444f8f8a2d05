#ifndef ZELMORANTMOLVIX_H
#define ZELMORANTMOLVIX_H

/*
 * ZelmorantMolvix: full-screen purchase and referral menus drawn into a game's own
 * frame buffer. A game loads libZelmorantMolvix.so (linked or with dlopen) and calls
 * these sixteen functions, all from one thread.
 *
 * A clean sequence:
 *   zmdll_Initialize (LibVersionNumber 6 or above, a non-null name);
 *   zmdll_EnterMenuSession, then once per frame: every window message through
 *   zmdll_HandleWindowsMessage, zmdll_DrawNextFrameIntoBuffer with
 *   ZM_DRAW_TYPE_MINIMAL, zmdll_GetNumberOfRectsToUpdate and zmdll_GetUpdateRect for
 *   each rectangle, until zmdll_IsTheMenuSessionComplete answers true;
 *   zmdll_ShutDown.
 *
 * Strings returned by the library belong to it: the value of zmdll_GetValueAsString
 * stays valid until its next call or zmdll_ShutDown, that of
 * zmdll_GetDLLVersionAsString until its next call; the last-error text is constant.
 */

#include <stdbool.h>
#include <stdint.h>

/* Error codes. */
#define ZM_ERROR_CODE_NONE 0
#define ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL 5
#define ZM_ERROR_CODE_FOLDER_NOT_WRITABLE 6

/* Menu types. */
#define ZM_MENU_TYPE_PURCHASING 0
#define ZM_MENU_TYPE_REFERRAL 1

/* Pixel formats of the game's buffer. */
#define ZM_BUFFER_MODE_8_BIT_PALETTIZED 0 /* palette indices; call zmdll_SetPalette first */
#define ZM_BUFFER_MODE_16_BIT_555 1       /* red in bits 10-14, green 5-9, blue 0-4 */
#define ZM_BUFFER_MODE_16_BIT_565 2       /* red in bits 11-15, green 5-10, blue 0-4 */
#define ZM_BUFFER_MODE_24_BIT 3           /* bytes blue, green, red */
#define ZM_BUFFER_MODE_32_BIT 4           /* bytes blue, green, red, a fourth byte */

/* Draw types. */
#define ZM_DRAW_TYPE_FULL 0    /* clear, redraw and copy the whole menu */
#define ZM_DRAW_TYPE_MINIMAL 1 /* copy only the changed areas, listed as update rectangles */

/* A rectangle of the game's buffer: right and bottom are exclusive. */
typedef struct ZMIntRect
{
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
} ZMIntRect;

#if defined(__GNUC__)
#define ZM_API __attribute__((visibility("default")))
#else
#define ZM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

ZM_API uint16_t zmdll_Initialize(int32_t ApplicationID, const char* ApplicationName, int32_t DefaultChannelID,
                                 float ApplicationPrice, uint16_t BuiltWithDebug, int32_t LibVersionNumber);
ZM_API void zmdll_ShutDown(void);

/*
 * Starts a menu session drawn at the game's size and clears the last-error text.
 * Returns ZM_ERROR_CODE_NONE when the session runs. It returns
 * ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL and starts nothing when:
 *   - MenuWidthInPixels or MenuHeightInPixels is 0 or less;
 *   - zmdll_Initialize has not been called, was refused for its LibVersionNumber,
 *     or zmdll_ShutDown came after it;
 *   - the last zmdll_Initialize failed later on (its last-error text says why: read
 *     it before this call, which clears it);
 *   - a session is running (the one before has not ended).
 * All but the third are usage errors (reported to the debugger output, and in a
 * message box in a debug mode). No refusal sets a last-error text: only the failures
 * of zmdll_Initialize do. A MenuType other than ZM_MENU_TYPE_PURCHASING and
 * ZM_MENU_TYPE_REFERRAL is a usage error too, but the session starts, as a purchase
 * menu.
 */
ZM_API uint16_t zmdll_EnterMenuSession(uint16_t MenuType, int32_t MenuWidthInPixels, int32_t MenuHeightInPixels);
ZM_API bool zmdll_IsTheMenuSessionComplete(void);
/* The buffer holds MenuHeightInPixels rows of DestinationPitchInBytes bytes; a full
 * draw clears only the first MenuWidthInPixels pixels of each row. */
ZM_API void zmdll_DrawNextFrameIntoBuffer(void* pDestinationBuffer, int32_t DestinationPitchInBytes,
                                          uint16_t BufferMode, uint16_t DrawType, bool SkipUpdateCheck,
                                          bool PreviousUpdateFailed);
ZM_API int32_t zmdll_GetNumberOfRectsToUpdate(void);
ZM_API ZMIntRect zmdll_GetUpdateRect(int32_t Index);
/* Message numbers and parameters as the Windows messages they are named after. */
ZM_API bool zmdll_HandleWindowsMessage(void* WindowHandle, uint32_t MessageID, uint32_t WParam, uint32_t LParam);
/* 256 entries of three bytes: red, green, blue. */
ZM_API void zmdll_SetPalette(const unsigned char* pPaletteData);

ZM_API const char* zmdll_GetValueAsString(const char* Name, const char* DefaultValue);
ZM_API int32_t zmdll_GetValueAsInt(const char* Name, int32_t DefaultValue);
ZM_API float zmdll_GetValueAsFloat(const char* Name, float DefaultValue);

ZM_API const char* zmdll_GetLastErrorInformation(void);
ZM_API const char* zmdll_GetDLLVersionAsString(void);
ZM_API int32_t zmdll_GetDLLVersionAsInt(void);
ZM_API bool zmdll_IsASystemUpdateRequired(void);

#ifdef __cplusplus
}
#endif

#endif
