/*
 * Inverts the platform's test of one byte, so true means unusable.
 */
#include "runtime/os/PointerProbe.h"

#include "platform/MemoryProbe.h"

bool IsBadPointer(const void* address) { return !PlatformIsByteReadWritable(address); }
