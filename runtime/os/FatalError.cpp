#include "runtime/os/FatalError.h"

#include "platform/MessageBox.h"

#include <cstdlib>

void ShowMessageBox(const char* title, const char* text) { PlatformShowMessageBox(title, text); }

void ReportFatalError(const char* title, const char* text) { ReportFatalErrorWithCode(title, text, -1); }

void ReportFatalErrorWithCode(const char* title, const char* text, int exitCode)
{
    ShowMessageBox(title, text);
    std::exit(exitCode);
}
