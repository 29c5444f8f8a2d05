#pragma once

// The desktop's shell and the browser.

// Brings the desktop to the front.
void BringDesktopToFront();
// Opens a file of the engine's own temporary folder or an http/https address with the
// desktop's handler; anything else is refused. True when the handler started.
bool ShellOpen(const char* target);
// Opens an http/https address with the browser the registry names for "http" (else
// "https"), or the desktop's handler when the registry names none. True when the
// browser started.
bool OpenUrlInBrowser(const char* address);
// An address that may leave the process: "http://" or "https://" (any case) and more,
// without control characters.
bool IsWebAddress(const char* address);
