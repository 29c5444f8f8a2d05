/* The smallest game that links the installed library: it initialises it, runs a
 * purchase session at 640 x 480 (letterboxed, a padded 32-bit buffer) for a few
 * frames, checks that the menu drew and that every update rectangle lies inside the
 * buffer, then closes the session and shuts down.
 *
 *   zm-minimal-host HTTP_MODULE
 *
 * HTTP_MODULE is the path of the HTTP module the library must have loaded from its own
 * folder by the end (the menu's first page starts a download). Prints the version
 * line; exit status 0 when everything held. */
#include <ZelmorantMolvix.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kWidth = 640, kHeight = 480, kPitch = kWidth * 4 + 64, kFrames = 10 };

static int Fail(const char* what)
{
    fprintf(stderr, "zm-minimal-host: %s\n", what);
    return 1;
}

int main(int argc, char** argv)
{
    unsigned char* buffer;
    int frame, i, drawn = 0;
    if (argc != 2)
        return Fail("usage: zm-minimal-host HTTP_MODULE");
    printf("version=%s\n", zmdll_GetDLLVersionAsString());
    if (zmdll_Initialize(1001, "Bubble Harbour", 7, 19.95f, 0, 6) != ZM_ERROR_CODE_NONE)
        return Fail(zmdll_GetLastErrorInformation());
    if (zmdll_EnterMenuSession(ZM_MENU_TYPE_PURCHASING, kWidth, kHeight) != ZM_ERROR_CODE_NONE)
        return Fail("the session was not entered");
    buffer = calloc(kHeight, kPitch);
    if (!buffer)
        return Fail("out of memory");
    for (frame = 0; frame < kFrames; ++frame) {
        int count;
        zmdll_DrawNextFrameIntoBuffer(buffer, kPitch, ZM_BUFFER_MODE_32_BIT, ZM_DRAW_TYPE_MINIMAL, false, false);
        count = zmdll_GetNumberOfRectsToUpdate();
        for (i = 0; i < count; ++i) {
            const ZMIntRect r = zmdll_GetUpdateRect(i);
            if (r.Left < 0 || r.Top < 0 || r.Right > kWidth || r.Bottom > kHeight || r.Left >= r.Right ||
                r.Top >= r.Bottom)
                return Fail("an update rectangle outside the buffer");
        }
        if (frame == 0 && count != 1)
            return Fail("the first frame did not report the whole buffer");
    }
    for (i = 0; i < kWidth * 4; ++i)
        drawn |= buffer[(size_t)(kHeight / 2) * kPitch + (size_t)i];
    if (!drawn)
        return Fail("the menu drew nothing");
    if (!dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD))
        return Fail("the HTTP module beside the library was not loaded");
    zmdll_HandleWindowsMessage(NULL, WM_CLOSE, 0, 0);
    if (!zmdll_IsTheMenuSessionComplete())
        return Fail("WM_CLOSE did not end the session");
    zmdll_ShutDown();
    free(buffer);
    printf("session ran: %d frames\n", kFrames);
    return 0;
}
