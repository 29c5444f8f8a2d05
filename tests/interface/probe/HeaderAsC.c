/* The public header is C as well as C++: this file only has to compile. */
#include "interface/ZelmorantMolvix.h"

int zm_probe_header_is_c(void) { return ZM_ERROR_CODE_NONE + (int)sizeof(ZMIntRect); }
