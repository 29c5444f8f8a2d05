// The operations of CFrame that are still to come. Until they land each answers as a
// frame without pixels does: nothing is drawn.
#include "graphics/frames/Frame.h"

void CFrame::DrawAntialiasedLine(float, float, float, float, const CColor&) {}
