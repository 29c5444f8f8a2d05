#pragma once

#include "runtime/strings/Str.h"

#include <cstdint>

// The shared install folder that the games of one machine use to exchange the newest
// library and archives: the registry's program-files folder (the machine's
// "ProgramFilesDir" under "SOFTWARE\Microsoft\Windows\CurrentVersion", '\' read as
// '/'; else the machine's, PlatformGetProgramFilesFolder: /opt unless the environment
// names another) followed by "/ZelmorantMolvix". The first fallback to /opt in a
// process says so in one debugger-output line.
CStr GetSharedInstallFolder();
// The shared install folder + "/Molvix": the shared library and product archive.
CStr GetSharedProductFolder();
// The shared install folder + "/Channels/" + the channel in decimal.
CStr GetSharedChannelFolder(int32_t channel);
