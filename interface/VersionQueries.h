#pragma once

#include <cstdint>

// The library's version line; the characters stay valid until the next call.
const char* ZM_GetDLLVersionAsString();
// The build number.
int32_t ZM_GetDLLVersionAsInt();
