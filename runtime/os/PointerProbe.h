#pragma once

// True when the byte at the address cannot be read or cannot be written. Never faults.
bool IsBadPointer(const void* address);
