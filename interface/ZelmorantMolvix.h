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

/*
 * Error codes, the result of zmdll_Initialize and zmdll_EnterMenuSession. After a
 * failed zmdll_Initialize, zmdll_GetLastErrorInformation names the cause.
 *   ZM_ERROR_CODE_NONE: done.
 *   ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL: from zmdll_Initialize, LibVersionNumber is
 *     below 6, the registry's "DebugMode" is 2 (a failure forced for testing), or the
 *     library could not learn its own file's path; from zmdll_EnterMenuSession, no
 *     session was entered.
 *   ZM_ERROR_CODE_FOLDER_NOT_WRITABLE: from zmdll_Initialize, the library's folder
 *     takes no new file (a read-only medium); no archive was mounted.
 * The other results:
 *   zmdll_IsTheMenuSessionComplete: false while the session runs; true once it has
 *     ended (the menu returned to the game, WM_CLOSE, or an update was staged), when
 *     the system pointer is the game's again.
 *   zmdll_HandleWindowsMessage: whether the message was taken. Always false outside a
 *     session; WM_CLOSE answers false (true only in debug mode 3).
 *   zmdll_GetNumberOfRectsToUpdate: the rectangles the last frame changed; 0 before
 *     the session's first frame and outside a session.
 *   zmdll_GetUpdateRect: one of them, in the game's buffer; 0,0,1,1 outside a session.
 *   zmdll_GetValueAs...: the named configuration value, or the default given when no
 *     name/value list of the game's data holds the name.
 *   zmdll_GetDLLVersionAsInt: the build number (3); zmdll_GetDLLVersionAsString the
 *     version line, "Zelmorant Molvix DLL Version 1.0 Build 3".
 *   zmdll_IsASystemUpdateRequired: true when an update is staged in the library's
 *     Update/ folder: the game should exit and apply it before it loads the library
 *     again.
 */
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

/*
 * The window messages the library reads, with the numbers and parameters of the
 * Windows messages they are named after. A Windows build that includes <windows.h>
 * first keeps its own definitions, which are the same.
 *
 * Mouse messages carry the pointer's position in the game's client area in lParam
 * (ZM_POINT_LPARAM). A button's release must not reach the library in the same frame
 * as its press: the next frame would see neither, and the click is lost. A game that
 * gets both between two zmdll_DrawNextFrameIntoBuffer calls hands the release on
 * after the next draw.
 *
 * Key messages carry the virtual key in wParam and the key's scan code in lParam
 * (ZM_KEY_LPARAM). WM_KEYDOWN of the virtual keys listed below types that key (the
 * arrows, Home, F5, ...); everything else is typed by WM_CHAR, so a game sends, as
 * Windows does, WM_CHAR for typed text and for Backspace (8), Tab (9), Enter (13)
 * and Escape (27). Shift, Ctrl and Alt count as held from WM_KEYDOWN of their scan
 * code to its WM_KEYUP.
 *
 * The library draws its own pointer into the buffer: a game hides the system
 * pointer over the menu. WM_SETCURSOR (HTCLIENT in the low half of lParam) is taken.
 */
#ifndef WM_CLOSE
#define WM_CLOSE 0x0010 /* ends the session at once */
#endif
#ifndef WM_SETCURSOR
#define WM_SETCURSOR 0x0020
#endif
#ifndef WM_CONTEXTMENU
#define WM_CONTEXTMENU 0x007B
#endif
#ifndef WM_KEYDOWN
#define WM_KEYDOWN 0x0100
#endif
#ifndef WM_KEYUP
#define WM_KEYUP 0x0101
#endif
#ifndef WM_CHAR
#define WM_CHAR 0x0102 /* wParam: the character, one byte (Windows-1252) */
#endif
#ifndef WM_SYSKEYDOWN
#define WM_SYSKEYDOWN 0x0104 /* a key pressed with Alt held, and F10 */
#endif
#ifndef WM_SYSKEYUP
#define WM_SYSKEYUP 0x0105
#endif
#ifndef WM_SYSCHAR
#define WM_SYSCHAR 0x0106
#endif
#ifndef WM_MOUSEMOVE
#define WM_MOUSEMOVE 0x0200
#endif
#ifndef WM_LBUTTONDOWN
#define WM_LBUTTONDOWN 0x0201
#endif
#ifndef WM_LBUTTONUP
#define WM_LBUTTONUP 0x0202
#endif
#ifndef WM_LBUTTONDBLCLK
#define WM_LBUTTONDBLCLK 0x0203 /* the second press of a double click, in place of WM_LBUTTONDOWN */
#endif
#ifndef WM_RBUTTONDOWN
#define WM_RBUTTONDOWN 0x0204
#endif
#ifndef WM_RBUTTONUP
#define WM_RBUTTONUP 0x0205
#endif
#ifndef WM_RBUTTONDBLCLK
#define WM_RBUTTONDBLCLK 0x0206
#endif
#ifndef WM_MBUTTONDOWN
#define WM_MBUTTONDOWN 0x0207
#endif
#ifndef WM_MBUTTONUP
#define WM_MBUTTONUP 0x0208
#endif
#ifndef WM_MBUTTONDBLCLK
#define WM_MBUTTONDBLCLK 0x0209
#endif
#ifndef HTCLIENT
#define HTCLIENT 1 /* WM_SETCURSOR: the pointer is over the client area */
#endif

/* The virtual keys the library types itself (the digits, 0x30 to 0x39 as on Windows,
 * and Tab only while Ctrl is held), and those of the keys that also need a WM_CHAR. */
#ifndef VK_BACK
#define VK_BACK 0x08
#endif
#ifndef VK_TAB
#define VK_TAB 0x09
#endif
#ifndef VK_RETURN
#define VK_RETURN 0x0D
#endif
#ifndef VK_ESCAPE
#define VK_ESCAPE 0x1B
#endif
#ifndef VK_PRIOR
#define VK_PRIOR 0x21 /* Page Up */
#endif
#ifndef VK_NEXT
#define VK_NEXT 0x22 /* Page Down */
#endif
#ifndef VK_END
#define VK_END 0x23
#endif
#ifndef VK_HOME
#define VK_HOME 0x24
#endif
#ifndef VK_LEFT
#define VK_LEFT 0x25
#endif
#ifndef VK_UP
#define VK_UP 0x26
#endif
#ifndef VK_RIGHT
#define VK_RIGHT 0x27
#endif
#ifndef VK_DOWN
#define VK_DOWN 0x28
#endif
#ifndef VK_INSERT
#define VK_INSERT 0x2D
#endif
#ifndef VK_DELETE
#define VK_DELETE 0x2E
#endif
#ifndef VK_F1
#define VK_F1 0x70
#endif
#ifndef VK_F4
#define VK_F4 0x73
#endif
#ifndef VK_F5
#define VK_F5 0x74
#endif
#ifndef VK_F6
#define VK_F6 0x75
#endif
#ifndef VK_F7
#define VK_F7 0x76
#endif
#ifndef VK_F8
#define VK_F8 0x77
#endif
#ifndef VK_F9
#define VK_F9 0x78
#endif
#ifndef VK_F10
#define VK_F10 0x79
#endif
#ifndef VK_F11
#define VK_F11 0x7A
#endif

/* The PC keyboard's scan codes (set 1) of the keys held with others; the right-hand
 * Ctrl and Alt are the same codes with the extended-key flag. */
#define ZM_SCAN_CODE_CONTROL 0x1D
#define ZM_SCAN_CODE_LEFT_SHIFT 0x2A
#define ZM_SCAN_CODE_RIGHT_SHIFT 0x36
#define ZM_SCAN_CODE_ALT 0x38

/* lParam of a mouse message: x in bits 0-15, y in bits 16-31, each two's complement. */
#define ZM_POINT_LPARAM(x, y) (((uint32_t)(x) & 0xFFFFu) | (((uint32_t)(y) & 0xFFFFu) << 16))
/* lParam of a key message: the repeat count 1, the scan code in bits 16-23 and the
 * extended-key flag in bit 24 (the library reads bits 16-24). */
#define ZM_KEY_LPARAM(scanCode, extended) \
    (1u | (((uint32_t)(scanCode) & 0xFFu) << 16) | ((extended) ? 0x01000000u : 0u))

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
