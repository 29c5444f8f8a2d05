#pragma once

#include <cstdint>

// Fills the interface state from the game's identity and the registry, proves the
// library's folder writable and starts the engine's services. Returns an error code of
// ZelmorantMolvix.h; a failure also sets the last-error text. May be called again
// after ZM_ShutDown.
uint16_t ZM_Initialize(int32_t applicationId, const char* applicationName, int32_t defaultChannelId,
                       float applicationPrice, uint16_t builtWithDebug, int32_t libVersionNumber);

// Reports the update-rectangle calls a session never made, lets the resource libraries
// save the items marked modified and unloads every item, lets the archives mounted by
// ZM_Initialize go, and frees the configuration values and the last string value. A
// running session, the screen and the root window stay.
void ZM_ShutDown();
