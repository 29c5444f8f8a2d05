#pragma once

// Gives the pages of freed heap blocks back to the system, so that the room a large
// free left inside the heap no longer counts as the process's memory.
void PlatformReturnFreeHeapPages();
