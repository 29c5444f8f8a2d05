#include "runtime/os/FatalError.h"

#include "platform/MessageBox.h"
#include "platform/WindowState.h"
#include "runtime/os/DesktopShell.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> g_Exiting{false};

} // namespace

void ShowMessageBox(const char* title, const char* text)
{
    PlatformSetCursor(kArrowCursor);
    BringDesktopToFront();
    PlatformShowMessageBox(title, text);
    PlatformSetCursor(kNoCursor);
}

void ReportFatalError(const char* title, const char* text) { ReportFatalErrorWithCode(title, text, -1); }

void ReportFatalErrorWithCode(const char* title, const char* text, int exitCode)
{
    ShowMessageBox(title, text);
    // A report raised by an exit handler or static destructor while the process is
    // already ending must not start the exit a second time.
    if (g_Exiting.exchange(true))
        std::_Exit(exitCode);
    std::exit(exitCode);
}
