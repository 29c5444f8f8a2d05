#pragma once

#include "runtime/strings/Str.h"

#include <cstdint>

// Registry keys of the product. Under the product key "SOFTWARE\ZelmorantMolvix\":
// "DebugMode" and "AlwaysConnected"; under an application's key (the product key and
// the application's ID in decimal): "ChannelID", "DoneFirstSharedUpdateAttempt" and,
// for each data set D, "Highest" + D + "Version" ("HighestMolvixVersion"): the highest
// version of the set ever found installed, below which no update is staged. All are
// 32-bit numbers.

CStr GetGlobalRegistryKey();
CStr GetApplicationRegistryKey(int32_t applicationId);
// "Highest" + D + "Version".
CStr GetHighestVersionValueName(const char* dataSet);

// The channel in use: the application's "ChannelID" when the registry holds one, else
// the default.
int32_t GetChannelID(int32_t applicationId, int32_t defaultChannelId);
