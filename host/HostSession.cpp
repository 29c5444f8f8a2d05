/*
 * Plays a menu session against the library's exported functions and reports how it ended.
 * CSessionRun holds the buffer, the optional window and two lists that are refilled each frame.
 * SendMessages gathers and delivers the input, Draw lets the library paint and collects the
 * changed rectangles, and the window then copies just those. The order matters: the rectangles
 * belong to the frame drawn last, and completion is asked for after the drawing.
 */
#include "host/HostSession.h"

#include "host/HostBuffer.h"
#include "host/HostOptions.h"
#include "host/HostWindow.h"
#include "host/PngFile.h"
#include "host/WindowsMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const char* ModeName(uint16_t mode)
{
    // Indexed by the mode number, so the order must follow modes 0 to 4.
    static const char* const names[] = {"8-bit palettised", "16-bit 5-5-5", "16-bit 5-6-5", "24-bit", "32-bit"};
    return mode < 5 ? names[mode] : "unknown";
}

std::string PngPath(const CSessionOptions& options, int32_t frame)
{
    // Frame 7 of the purchase menu becomes "purchase-frame-0007.png"; without a folder the name is
    // relative to the working directory.
    char name[64];
    std::snprintf(name, sizeof name, "%s-frame-%04d.png", MenuName(options.m_MenuType), frame);
    return options.m_PngFolder.empty() ? name : options.m_PngFolder + "/" + name;
}

class CSessionRun
{
public:
    CSessionRun(const CExports& exports, const CSessionOptions& options, const CMessageScript& script)
        : m_Exports(exports), m_Options(options), m_Script(script),
          m_Buffer(options.m_Mode, options.m_Width, options.m_Height)
    {
    }

    ESessionResult Run();

private:
    // Hands the library the messages of this frame; true when one of them was WM_CLOSE.
    bool SendMessages(int32_t frame);
    // Draws one frame and asks for its update rectangles.
    void Draw(int32_t frame);
    bool WritePng(int32_t frame);
    // Without a window the game's buffer stands for it: the library only needs a handle
    // that stays the same through the session.
    void* WindowHandle() { return m_pWindow ? m_pWindow->Handle() : &m_Buffer; }

    // These three are references, so the caller's objects must outlive the run.
    const CExports& m_Exports;
    const CSessionOptions& m_Options;
    const CMessageScript& m_Script;
    // One buffer serves all frames: with the minimal draw type, pixels outside the update
    // rectangles have to survive from the frame before. Its address also serves as the window
    // handle when there is no window.
    CHostBuffer m_Buffer;
    std::unique_ptr<CHostWindow> m_pWindow;
    std::vector<ZMIntRect> m_Rects;
    std::vector<CHostMessage> m_Messages;
};

ESessionResult CSessionRun::Run()
{
    std::printf("Menu session: %s, %dx%d, mode %u (%s), pitch %d\n", MenuName(m_Options.m_MenuType), m_Options.m_Width,
                m_Options.m_Height, unsigned(m_Options.m_Mode), ModeName(m_Options.m_Mode), m_Buffer.Pitch());
    if (m_Options.m_Window) {
        std::string error;
        m_pWindow = CHostWindow::Open(m_Options.m_Width, m_Options.m_Height,
                                      std::string("zm-host: ") + MenuName(m_Options.m_MenuType) + " menu", &error);
        if (!m_pWindow) {
            std::fprintf(stderr, "zm-host: no window: %s\n", error.c_str());
            return ESessionResult::HostFailed;
        }
    }
    // Must be the palette that CHostBuffer::Rgb looks indices up in, or the window and the
    // pictures would show other colours than the library chose.
    if (m_Options.m_Mode == ZM_BUFFER_MODE_8_BIT_PALETTIZED)
        m_Exports.SetPalette(HostPalette().data());
    const uint16_t code = m_Exports.EnterMenuSession(m_Options.m_MenuType, m_Options.m_Width, m_Options.m_Height);
    std::printf("EnterMenuSession: %u\n", unsigned(code));
    if (code != ZM_ERROR_CODE_NONE) {
        std::printf("Menu sessions are not available (last error: %s)\n", m_Exports.GetLastErrorInformation());
        return ESessionResult::NotAvailable;
    }

    ESessionResult result = ESessionResult::Ran;
    bool complete = false;
    int32_t drawn = 0;
    // Zero frames means no limit; the loop then ends on completion or WM_CLOSE.
    while (m_Options.m_Frames == 0 || drawn < m_Options.m_Frames) {
        // Frames count from 1, and the script, the picture list and the first-frame flag in Draw
        // use the same count.
        const int32_t frame = ++drawn;
        const bool closed = SendMessages(frame);
        // The frame is drawn even after WM_CLOSE, so the library can still finish the session in
        // it.
        Draw(frame);
        if (m_pWindow)
            m_pWindow->Show(m_Buffer, m_Rects);
        // A picture that cannot be written changes the result but does not stop the session.
        if (std::find(m_Options.m_PngFrames.begin(), m_Options.m_PngFrames.end(), frame) != m_Options.m_PngFrames.end() &&
            !WritePng(frame))
            result = ESessionResult::HostFailed;
        complete = m_Exports.IsTheMenuSessionComplete();
        if (complete) {
            std::printf("Session complete after %d frames.\n", frame);
            break;
        }
        // Tested after completion, so this is reached only when the library got WM_CLOSE and still
        // runs. Leaving here keeps an unlimited session from going on after its window was asked
        // to close.
        if (closed) {
            std::printf("The session did not end on WM_CLOSE.\n");
            break;
        }
        if (m_pWindow)
            m_pWindow->WaitForNextFrame();
    }
    if (!complete)
        std::printf("Session still running after %d frames.\n", drawn);
    if (const size_t unsent = m_Script.CountAfterFrame(drawn))
        std::printf("Script messages not sent: %zu after frame %d.\n", unsent, drawn);
    // With 10 frames drawn, a picture asked for at frame 12 is reported here; it does not change
    // the result.
    for (const int32_t frame : m_Options.m_PngFrames) {
        if (frame > drawn)
            std::printf("Frame %d was not drawn.\n", frame);
    }
    return result;
}

bool CSessionRun::SendMessages(int32_t frame)
{
    // Script messages go first and the window's are appended after them, so both reach the library
    // in one pass.
    m_Messages.clear();
    for (const CScriptMessage& message : m_Script.MessagesOfFrame(frame))
        m_Messages.push_back(message.m_Message);
    if (m_pWindow)
        m_pWindow->TakeMessages(m_Messages);
    bool closed = false;
    for (const CHostMessage& message : m_Messages) {
        const bool taken =
            m_Exports.HandleWindowsMessage(WindowHandle(), message.m_Message, message.m_WParam, message.m_LParam);
        if (m_Options.m_Verbose)
            std::printf("  %s 0x%08x 0x%08x: %s\n", win::MessageName(message.m_Message).c_str(), message.m_WParam,
                        message.m_LParam, taken ? "taken" : "not taken");
        // A WM_SETCURSOR the library takes hides the system pointer, and one it leaves shows it
        // again.
        if (m_pWindow && message.m_Message == WM_SETCURSOR)
            m_pWindow->ShowSystemPointer(!taken);
        // Accumulated with |= so that messages after WM_CLOSE are still delivered without clearing
        // the flag.
        closed |= message.m_Message == WM_CLOSE;
    }
    return closed;
}

void CSessionRun::Draw(int32_t frame)
{
    const auto start = std::chrono::steady_clock::now();
    // The failed-update flag goes with frame 1 alone; later frames pass false.
    m_Exports.DrawNextFrameIntoBuffer(m_Buffer.Data(), m_Buffer.Pitch(), m_Options.m_Mode, ZM_DRAW_TYPE_MINIMAL, false,
                                      m_Options.m_PreviousUpdateFailed && frame == 1);
    // The time is taken before the rectangles are queried, so it covers the drawing call alone.
    const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A negative count is treated as no rectangles.
    const int32_t count = std::max(m_Exports.GetNumberOfRectsToUpdate(), 0);
    m_Rects.clear();
    for (int32_t i = 0; i < count; ++i)
        m_Rects.push_back(m_Exports.GetUpdateRect(i));
    if (!m_Options.m_Verbose)
        return;
    std::printf("Frame %d: %.2f ms, %d %s", frame, milliseconds, count, count == 1 ? "rect" : "rects");
    for (const ZMIntRect& rect : m_Rects)
        std::printf(" %d,%d-%d,%d", rect.Left, rect.Top, rect.Right, rect.Bottom);
    std::printf("\n");
}

bool CSessionRun::WritePng(int32_t frame)
{
    const std::string path = PngPath(m_Options, frame);
    std::string error;
    if (!WriteBufferPng(path, m_Buffer, &error)) {
        std::fprintf(stderr, "zm-host: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("Frame %d written to %s\n", frame, path.c_str());
    return true;
}

} // namespace

ESessionResult RunMenuSession(const CExports& exports, const CSessionOptions& options, const CMessageScript& script)
{
    CSessionRun run(exports, options, script);
    return run.Run();
}
