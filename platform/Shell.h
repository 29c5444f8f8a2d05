#pragma once

// Programs, documents and web pages leave the process through a replaceable launcher,
// so a host or a test can observe or answer them. The default launcher starts the
// program directly from its argument vector: no shell ever reads the text.

// argv ends with a null entry; argv[0] is the program. Returns whether it started.
using LaunchSink = bool (*)(const char* const* argv, void* user);

// A null sink restores the default.
void SetLaunchSink(LaunchSink sink, void* user);

// Starts argv[0] (searched on PATH when it holds no '/') with the arguments.
bool PlatformLaunch(const char* const* argv);

// Opens a document or web address with the desktop's own handler ("xdg-open").
bool PlatformOpenWithDesktop(const char* target);
