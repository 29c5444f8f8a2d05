#pragma once

// Modal message boxes, debugger output and debugger breaks leave the process through
// replaceable sinks, so a host or a test can observe or answer them. The default
// message box writes title and text to standard error and answers at once (it never
// blocks); the default debugger output is discarded unless
// ZELMORANTMOLVIX_DEBUG_OUTPUT is "stderr" or a file path; the default break stops in
// a debugger only when one is attached.

using MessageBoxSink = void (*)(const char* title, const char* text, void* user);
using DebugOutputSink = void (*)(const char* text, void* user);
using DebugBreakSink = void (*)(void* user);

// A null sink restores the default.
void SetMessageBoxSink(MessageBoxSink sink, void* user);
void SetDebugOutputSink(DebugOutputSink sink, void* user);
void SetDebugBreakSink(DebugBreakSink sink, void* user);

// A modal box with one OK button; returns when it is closed.
void PlatformShowMessageBox(const char* title, const char* text);
void PlatformDebugOutput(const char* text);
void PlatformDebugBreak();

// True when a debugger (any tracer) is attached to the process.
bool PlatformIsDebuggerAttached();
