/*
 * Has glibc release free heap memory, keeping no extra padding on top.
 */
#include "platform/HeapTrim.h"

#include <malloc.h>

void PlatformReturnFreeHeapPages() { malloc_trim(0); }
