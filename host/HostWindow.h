#pragma once

// The live window of zm-host (--window): a window of the menu's size whose events
// become the window messages a game hands the library, and which shows the game's
// buffer as the update rectangles bring it. Built over SDL2 when the build found it.

#include "host/MessageScript.h"
#include "interface/ZelmorantMolvix.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CHostBuffer;

class CHostWindow
{
public:
    // Whether this build of zm-host can open a window.
    static bool IsAvailable();
    // A shown window, or null with the reason in `error`.
    static std::unique_ptr<CHostWindow> Open(int32_t width, int32_t height, const std::string& title,
                                             std::string* error);

    virtual ~CHostWindow() = default;

    // What the game passes the library as its window with every message.
    virtual void* Handle() = 0;
    // The messages of the events that arrived since the last call, in their order:
    // pointer moves (each after a WM_SETCURSOR over the client area), buttons, the
    // wheel, keys with their scan codes, typed characters, and WM_CLOSE once when the
    // window is asked to close.
    virtual void TakeMessages(std::vector<CHostMessage>& messages) = 0;
    // Shows or hides the system's pointer over the window. A game leaves a WM_SETCURSOR
    // that the library did not take to the system, which shows its arrow; one the
    // library took means that the menu draws its own pointer.
    virtual void ShowSystemPointer(bool show) = 0;
    // Copies the rectangles of the buffer to the window and shows it; without
    // rectangles the window keeps what it shows (unless it lost it).
    virtual void Show(const CHostBuffer& buffer, std::span<const ZMIntRect> rects) = 0;
    // Sleeps until the next frame is due, about 60 a second.
    virtual void WaitForNextFrame() = 0;
};
