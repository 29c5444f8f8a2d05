#pragma once

// The modal OK box over the desktop window, and the fatal report that shows it and
// ends the process.

// Shows the arrow cursor, brings the desktop to the front and shows the box; once it
// is closed no cursor is set, so the pointer stays hidden until the next change.
void ShowMessageBox(const char* title, const char* text);

// Shows the box, then ends the process through the normal exit (exit handlers and
// static destructors run) with exit code -1.
[[noreturn]] void ReportFatalError(const char* title, const char* text);

// As ReportFatalError with another exit code (the font code ends with 1).
[[noreturn]] void ReportFatalErrorWithCode(const char* title, const char* text, int exitCode);
