// Frames read straight from TGA files. The system's own frames come from their masters
// and caches, so nothing reaches this yet: LoadTga answers as a failed load.
#include "graphics/frames/Frame.h"

bool CFrame::LoadTga(const char*, CLoadFilter*, CColorTable*, uint32_t) { return false; }
