#pragma once

#include <cstdint>

// The game's configuration values by name, from the name/value lists of the
// application, the channel and the product (the first that holds a name wins), as
// they are at the first call after a successful initialisation. A name no list holds
// gives the default, and so does every name before the library is initialised
// successfully.

// The characters stay valid until the next call or ZM_ShutDown.
const char* ZM_GetValueAsString(const char* name, const char* defaultValue);
int32_t ZM_GetValueAsInt(const char* name, int32_t defaultValue);
float ZM_GetValueAsFloat(const char* name, float defaultValue);

// Forgets the values: the first call after the next successful initialisation reads
// the lists again.
void ForgetConfigValues();
// Frees the characters of the last string value.
void FreeValueStringResult();
