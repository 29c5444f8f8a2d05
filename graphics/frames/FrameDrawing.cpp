// The drawing primitives and pixel queries of CFrame that are still to come. Until they
// land each answers as a frame without pixels does: nothing is drawn and the queries
// answer no (or 0).
#include "graphics/frames/Frame.h"

bool CFrame::Draw(CFrameInterface*, CIntRect&, CIntRect&, CBlitType*) { return false; }

void CFrame::ClearRect(const CIntRect&) {}

void CFrame::Clear() {}

void CFrame::FillColor(const CColor&) {}

void CFrame::FillByte(uint8_t) {}

void CFrame::FillRect(const CIntRect&, const CColor&) {}

void CFrame::DrawLine(int32_t, int32_t, int32_t, int32_t, const CColor&) {}

void CFrame::DrawAntialiasedLine(float, float, float, float, const CColor&) {}

bool CFrame::GetPixelColor(int32_t, int32_t, CColor&) const { return false; }

uint32_t CFrame::GetPixelValue(int32_t, int32_t) const { return 0; }

void CFrame::SetPixel(int32_t, int32_t, const CColor&) {}

bool CFrame::HitTest(int32_t, int32_t) const { return false; }

void CFrame::ApplyColorTable(const CIntRect&, const CColorTable&) {}
