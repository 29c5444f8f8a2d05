#include "graphics/text/Font.h"

uint32_t CFont::GetTextWidth(const CStr&, int32_t) { return 0; }
uint32_t CFont::GetTextWidthNarrow(const char*, int32_t) { return 0; }
uint32_t CFont::GetTextWidthWide(const char16_t*, int32_t) { return 0; }
uint32_t CFont::CountPrintableChars(const CStr&) { return 0; }
void CFont::DrawLine(CFrameInterface*, int32_t, int32_t, const CStr&, int32_t, uint32_t) {}
void CFont::DrawLineSz(CFrameInterface*, int32_t, int32_t, const char*, int32_t, uint32_t) {}
int32_t CFont::DrawLines(CFrameInterface*, int32_t, int32_t, const CStr&, int32_t, int32_t) { return 0; }
int32_t CFont::DrawLinesSz(CFrameInterface*, int32_t, int32_t, const char*, int32_t, int32_t) { return 0; }
int32_t CFont::GetLinesHeight(const CStr&, int32_t) { return 0; }
int32_t CFont::GetLinesHeightSz(const char*, int32_t) { return 0; }
uint32_t CFont::GetWidestLine(const CStr&) { return 0; }
uint32_t CFont::GetWidestLineSz(const char*) { return 0; }
uint32_t CFont::FitWordsToWidth(const CStr&, uint32_t, CStr*, bool) { return 0; }
CStr CFont::WrapToString(const CStr&, uint32_t) { return CStr(); }
CStr CFont::WrapToStringSz(const char*, uint32_t) { return CStr(); }
int32_t CFont::DrawWrapped(CFrameInterface*, int32_t, int32_t, const CStr&, uint32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
int32_t CFont::DrawWrappedSz(CFrameInterface*, int32_t, int32_t, const char*, uint32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
int32_t CFont::DrawWrapped(CFrameInterface*, int32_t, int32_t, const CStr&, const CTextLayoutParams&) { return 0; }
int32_t CFont::DrawWrappedParagraph(CFrameInterface*, int32_t, int32_t&, const CStr&, const CTextLayoutParams&)
{
    return 0;
}
int32_t CFont::MeasureWrappedParagraph(const CStr&, const CTextLayoutParams&, uint32_t*) { return 0; }
int32_t CFont::GetLayoutHeight(const CStr&, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
int32_t CFont::GetLayoutHeightSz(const char*, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t)
{
    return 0;
}
uint32_t CFont::GetLayoutWidth(const CStr&, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
uint32_t CFont::GetLayoutWidthSz(const char*, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t)
{
    return 0;
}
int32_t CFont::GetLayoutHeight(const CStr&, const CTextLayoutParams&) { return 0; }
uint32_t CFont::GetLayoutWidth(const CStr&, const CTextLayoutParams&) { return 0; }
void CFont::ComputeLayout() {}
void CFont::LookUpLayout(const CStr&, const CTextLayoutParams&) {}
