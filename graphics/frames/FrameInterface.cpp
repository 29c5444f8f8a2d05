/*
 * Builds convenience drawing calls on the virtual operations that concrete frame classes supply,
 * so no pixel is touched here directly, and registers the class as abstract.
 */
#include "graphics/frames/FrameInterface.h"

#include "graphics/frames/IntRect.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

CFrameInterface::CFrameInterface() { InitDeclaredProperties(); }

CFrameInterface::~CFrameInterface() { ReleaseDeclaredProperties(); }

void CFrameInterface::DeclareProperties(CPropertyDeclarer<CFrameInterface>&) {}

bool CFrameInterface::DrawFrameAt(CFrameInterface* source, int32_t x, int32_t y, CBlitType* blitType)
{
    if (!source)
        return false;
    CIntRect sourceRect;
    source->GetBounds(sourceRect);
    // Draw clips both rectangles in place, so the destination must be its own copy. The bounds
    // begin at the source's origin: with origin x -8 and x = 100, drawing starts at column 92.
    CIntRect destinationRect = sourceRect;
    destinationRect.Offset(x, y);
    return Draw(source, sourceRect, destinationRect, blitType);
}

void CFrameInterface::DrawRectOutline(const CIntRect& rect, const CColor& color)
{
    // Line ends are inclusive in CFrame, hence the - 1: edges 0 and 10 draw at 0 and 9, and
    // corners are plotted twice.
    DrawLine(rect.left, rect.top, rect.right - 1, rect.top, color);
    DrawLine(rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1, color);
    DrawLine(rect.left, rect.top, rect.left, rect.bottom - 1, color);
    DrawLine(rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1, color);
}

void CFrameInterface::FillRectCoords(int32_t left, int32_t top, int32_t right, int32_t bottom, const CColor& color)
{
    FillRect(CIntRect{left, top, right, bottom}, color);
}

void CFrameInterface::ApplyColorTableToRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                            const CColorTable& table)
{
    // Equal edges pass this test; CFrame::ApplyColorTable then drops the empty rectangle itself.
    if (right < left || bottom < top)
        return;
    ApplyColorTable(CIntRect{left, top, right, bottom}, table);
}

CClassDescriptor* CFrameInterface::GetStaticDescriptor()
{
    return DescribeClass<CFrameInterface, CObject, EClassKind::Abstract>("CFrameInterface", 2.0f);
}

static CClassRegistrar s_Registrar(CFrameInterface::GetStaticDescriptor());
