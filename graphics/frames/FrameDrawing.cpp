// The operations of CFrame that are still to come. Until they land each answers as a
// frame without pixels does: nothing is drawn and loading fails.
#include "graphics/frames/Frame.h"

void CFrame::DrawAntialiasedLine(float, float, float, float, const CColor&) {}

bool CFrame::LoadTga(const char*, CLoadFilter*, CColorTable*, uint32_t) { return false; }

bool CFrame::Load(const char*, const char*, CLoadFilter*, bool, uint32_t) { return false; }
