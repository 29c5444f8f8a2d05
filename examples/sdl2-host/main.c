/* A game window that shows the library's menus, for a studio to copy: an SDL2 window
 * whose surface is the library's buffer, the frame loop, the window's events handed
 * over as window messages, and the end of the session.
 *
 *   zm-sdl2-host [purchase|referral] [WIDTHxHEIGHT]
 *
 * The library finds its archives in its own folder: ship them beside it. */
#include "TypedText.h"

#include <SDL.h>
#include <ZelmorantMolvix.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The keys the library reads as keys: virtual key, PC scan code, extended flag, and
 * the control character the key types as well (as on Windows). */
static const struct { SDL_Scancode sdl; uint32_t vk, scan, extended, character; } kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, 0, 8},  {SDL_SCANCODE_TAB, VK_TAB, 0x0F, 0, 9},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, 0, 13},  {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, 0, 27},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, 1, 0},    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, 1, 0},
    {SDL_SCANCODE_END, VK_END, 0x4F, 1, 0},         {SDL_SCANCODE_HOME, VK_HOME, 0x47, 1, 0},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, 1, 0},       {SDL_SCANCODE_UP, VK_UP, 0x48, 1, 0},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, 1, 0},     {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, 1, 0},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, 1, 0},   {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, 1, 0},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, 0, 0},           {SDL_SCANCODE_F4, VK_F4, 0x3E, 0, 0},
    {SDL_SCANCODE_F5, VK_F5, 0x3F, 0, 0},           {SDL_SCANCODE_F6, VK_F6, 0x40, 0, 0},
    {SDL_SCANCODE_F7, VK_F7, 0x41, 0, 0},           {SDL_SCANCODE_F8, VK_F8, 0x42, 0, 0},
    {SDL_SCANCODE_F9, VK_F9, 0x43, 0, 0},           {SDL_SCANCODE_F10, VK_F10, 0x44, 0, 0},
    {SDL_SCANCODE_F11, VK_F11, 0x57, 0, 0},         {SDL_SCANCODE_LSHIFT, 0x10, ZM_SCAN_CODE_LEFT_SHIFT, 0, 0},
    {SDL_SCANCODE_RSHIFT, 0x10, ZM_SCAN_CODE_RIGHT_SHIFT, 0, 0}, {SDL_SCANCODE_LCTRL, 0x11, ZM_SCAN_CODE_CONTROL, 0, 0},
    {SDL_SCANCODE_RCTRL, 0x11, ZM_SCAN_CODE_CONTROL, 1, 0},      {SDL_SCANCODE_LALT, 0x12, ZM_SCAN_CODE_ALT, 0, 0},
};

static void Send(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    zmdll_HandleWindowsMessage(NULL, message, wParam, lParam);
}

static void SendKey(const SDL_KeyboardEvent* key)
{
    const int down = key->type == SDL_KEYDOWN;
    const int ctrl = (key->keysym.mod & KMOD_CTRL) != 0;
    size_t i;
    for (i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
        const uint32_t lParam = ZM_KEY_LPARAM(kKeys[i].scan, kKeys[i].extended);
        if (kKeys[i].sdl != key->keysym.scancode)
            continue;
        if ((key->keysym.mod & KMOD_ALT) || kKeys[i].vk == VK_F10)
            Send(down ? WM_SYSKEYDOWN : WM_SYSKEYUP, kKeys[i].vk, lParam);
        else
            Send(down ? WM_KEYDOWN : WM_KEYUP, kKeys[i].vk, lParam);
        if (down && kKeys[i].character && !ctrl)
            Send(WM_CHAR, kKeys[i].character, lParam);
    }
    /* Ctrl with a letter types its control character (Ctrl+C is 3). */
    if (down && ctrl && key->keysym.sym >= SDLK_a && key->keysym.sym <= SDLK_z)
        Send(WM_CHAR, (uint32_t)(key->keysym.sym - SDLK_a + 1), 1);
}

/* Typed text, UTF-8, as one WM_CHAR per character that Windows-1252 has (the game's
 * code page: "€" is 0x80). */
static void SendText(const char* text)
{
    uint32_t code;
    while (*text) {
        text = NextWindows1252Code(text, &code);
        if (code >= 0x20)
            Send(WM_CHAR, code, 1);
    }
}

static uint32_t ButtonMessage(Uint8 button, int down, int clicks)
{
    const uint32_t first = button == SDL_BUTTON_RIGHT ? WM_RBUTTONDOWN : button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                                                                   : WM_LBUTTONDOWN;
    return !down ? first + 1 : clicks == 2 ? first + 2 : first; /* up, double click, down */
}

int main(int argc, char** argv)
{
    uint16_t menu = ZM_MENU_TYPE_PURCHASING;
    int width = 1024, height = 768, i, mode;
    uint32_t pressedThisFrame = 0, held[3][2], heldCount = 0; /* releases: message, lParam */
    SDL_Rect* rects = NULL;
    SDL_Window* window;
    SDL_Surface *screen, *buffer;
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "referral") == 0)
            menu = ZM_MENU_TYPE_REFERRAL;
        else if (sscanf(argv[i], "%dx%d", &width, &height) != 2 && strcmp(argv[i], "purchase") != 0)
            return fprintf(stderr, "usage: zm-sdl2-host [purchase|referral] [WIDTHxHEIGHT]\n"), 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0 ||
        !(window = SDL_CreateWindow("Menu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0)) ||
        !(screen = SDL_GetWindowSurface(window)))
        return fprintf(stderr, "SDL: %s\n", SDL_GetError()), 1;
    /* The library draws 16-, 24- and 32-bit surfaces directly; any other is drawn
     * through a 32-bit buffer. 32-bit pixels are bytes blue, green, red, unused. */
    switch (screen->format->format) {
    case SDL_PIXELFORMAT_RGB565: mode = ZM_BUFFER_MODE_16_BIT_565; break;
    case SDL_PIXELFORMAT_RGB555: mode = ZM_BUFFER_MODE_16_BIT_555; break;
    case SDL_PIXELFORMAT_BGR24: mode = ZM_BUFFER_MODE_24_BIT; break;
    case SDL_PIXELFORMAT_RGB888: case SDL_PIXELFORMAT_ARGB8888: mode = ZM_BUFFER_MODE_32_BIT; break;
    default: mode = -1;
    }
    buffer = mode >= 0 ? screen : SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    mode = mode >= 0 ? mode : ZM_BUFFER_MODE_32_BIT;

    /* Your game's identity: its id, name, channel and price; LibVersionNumber 6. */
    if (!buffer || zmdll_Initialize(1001, "Bubble Harbour", 7, 19.95f, 0, 6) != ZM_ERROR_CODE_NONE)
        return fprintf(stderr, "zmdll_Initialize: %s\n", zmdll_GetLastErrorInformation()), 1;
    if (zmdll_EnterMenuSession(menu, width, height) != ZM_ERROR_CODE_NONE)
        return fprintf(stderr, "the menu session did not start\n"), 1;
    SDL_ShowCursor(SDL_DISABLE); /* the menu draws its own pointer */
    SDL_StartTextInput();
    while (!zmdll_IsTheMenuSessionComplete()) {
        const Uint32 start = SDL_GetTicks();
        SDL_Event event;
        int count;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT: Send(WM_CLOSE, 0, 0); break; /* ends the session at once */
            case SDL_MOUSEMOTION: Send(WM_MOUSEMOVE, 0, ZM_POINT_LPARAM(event.motion.x, event.motion.y)); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int down = event.type == SDL_MOUSEBUTTONDOWN;
                const uint32_t message = ButtonMessage(event.button.button, down, event.button.clicks);
                const uint32_t bit = 1u << (event.button.button & 7);
                const uint32_t point = ZM_POINT_LPARAM(event.button.x, event.button.y);
                Send(WM_MOUSEMOVE, 0, point);
                /* A release in the frame of its press waits for the next frame, or
                 * the menu would never see the button down. */
                if (!down && (pressedThisFrame & bit) && heldCount < 3)
                    held[heldCount][0] = message, held[heldCount++][1] = point;
                else
                    Send(message, 0, point);
                pressedThisFrame |= down ? bit : 0;
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: SendKey(&event.key); break;
            case SDL_TEXTINPUT: SendText(event.text.text); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    SDL_UpdateWindowSurface(window); /* the surface still holds the whole menu */
                break;
            }
        }
        if (SDL_MUSTLOCK(buffer))
            SDL_LockSurface(buffer);
        zmdll_DrawNextFrameIntoBuffer(buffer->pixels, buffer->pitch, (uint16_t)mode, ZM_DRAW_TYPE_MINIMAL, false,
                                      false);
        if (SDL_MUSTLOCK(buffer))
            SDL_UnlockSurface(buffer);
        /* Only the rectangles the frame changed are copied to the window. */
        count = zmdll_GetNumberOfRectsToUpdate();
        if (count > 0 && (rects = realloc(rects, sizeof *rects * (size_t)count)) != NULL) {
            for (i = 0; i < count; ++i) {
                const ZMIntRect r = zmdll_GetUpdateRect(i);
                rects[i].x = r.Left, rects[i].y = r.Top, rects[i].w = r.Right - r.Left, rects[i].h = r.Bottom - r.Top;
                if (buffer != screen)
                    SDL_BlitSurface(buffer, &rects[i], screen, &rects[i]);
            }
            SDL_UpdateWindowSurfaceRects(window, rects, count);
        }
        pressedThisFrame = 0;
        for (i = 0; i < (int)heldCount; ++i)
            Send(held[i][0], 0, held[i][1]);
        heldCount = 0;
        if (SDL_GetTicks() - start < 16)
            SDL_Delay(16 - (SDL_GetTicks() - start));
    }
    SDL_ShowCursor(SDL_ENABLE);
    if (zmdll_IsASystemUpdateRequired())
        printf("An update is staged: restart the game to apply it.\n");
    zmdll_ShutDown();
    free(rects);
    if (buffer != screen)
        SDL_FreeSurface(buffer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
