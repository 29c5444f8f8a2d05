#pragma once

class CStr;

// What every exported call shares: the usage check, the call trace of debug mode 4 and
// the switch of the current folder to the library's folder around the calls that touch
// files.

// Reports a usage error when the condition is false: one debugger-output line and, in
// any debug mode but 0, a message box and a break into an attached debugger. The
// caller decides what happens next.
void ReportApiUsageError(bool condition, const CStr& message);
// The usage error "<function>: Must call ZM_Initialize before calling this function."
// when the library is not initialised; returns whether it is.
bool CheckApiInitialised(const char* function);

// True in debug mode 4.
bool IsApiTraceEnabled();
// "DLL call: " + text + a line feed to the debugger output.
void TraceApiCall(const CStr& text);

// Stores the current folder and makes the library's folder current; a second call
// before DoPostAPICallCode reports a usage error and changes nothing.
void DoPreAPICallCode();
// Makes the stored folder current again.
void DoPostAPICallCode();
