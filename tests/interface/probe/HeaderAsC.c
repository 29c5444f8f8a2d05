/* The public header is C99 as well as C++: this file only has to compile, with the
 * message and key-parameter helpers expanded. */
#include "interface/ZelmorantMolvix.h"

int zm_probe_header_is_c(void)
{
    const uint32_t key = ZM_KEY_LPARAM(ZM_SCAN_CODE_CONTROL, 1);
    const uint32_t point = ZM_POINT_LPARAM(-1, 2);
    return ZM_ERROR_CODE_NONE + (int)sizeof(ZMIntRect) + (int)(key >> 24) + (int)(point >> 16) + WM_CLOSE + VK_F11;
}
