#pragma once

// One menu session of zm-host, run as a game runs it: the palette in the 8-bit mode,
// zmdll_EnterMenuSession, then each frame every window message of the frame (from the
// script and from the live window), zmdll_DrawNextFrameIntoBuffer with the minimal draw
// type into the game's buffer, the update rectangles, and zmdll_IsTheMenuSessionComplete,
// until the session completes or the frames run out.

#include "host/LibraryExports.h"
#include "host/MessageScript.h"

#include <cstdint>
#include <string>
#include <vector>

struct CSessionOptions
{
    uint16_t m_MenuType = ZM_MENU_TYPE_PURCHASING;
    int32_t m_Width = 1024;
    int32_t m_Height = 768;
    uint16_t m_Mode = ZM_BUFFER_MODE_32_BIT;
    // The most frames to draw; 0 draws until the session completes.
    int32_t m_Frames = 0;
    // Frames written as PNG files into m_PngFolder.
    std::vector<int32_t> m_PngFrames;
    std::string m_PngFolder;
    bool m_Window = false;
    // Each frame's messages, update rectangles and drawing time are printed.
    bool m_Verbose = true;
    // Passed with the first frame: the last update did not go in.
    bool m_PreviousUpdateFailed = false;
};

// What a session ended with, as zm-host's exit status.
enum class ESessionResult
{
    Ran = 0,           // the session completed or its frames ran out
    NotAvailable = 3,  // zmdll_EnterMenuSession did not succeed
    HostFailed = 4,    // no window, or a picture could not be written
};

// Runs the session, printing each frame's messages, update rectangles and drawing time
// when the options ask for it.
ESessionResult RunMenuSession(const CExports& exports, const CSessionOptions& options, const CMessageScript& script);
