#pragma once

#include <cstdint>

// Registry numbers. Reads ask the current user's hive and the machine's; the
// machine's value wins when both hold one, except over a value that a write had to
// put into the user's hive because the machine's could not take it. found (optional)
// tells whether any hive held the value; the result is 0 when none did.
uint32_t ReadRegistryDword(const char* keyPath, const char* valueName, bool* found = nullptr);
// Writes to the machine's hive, else to the current user's; true when a write was
// made (and will be what reads return).
bool WriteRegistryDword(const char* keyPath, const char* valueName, uint32_t value);
