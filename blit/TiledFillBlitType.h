#pragma once

#include "blit/BlitType.h"

// The fills of skinned windows with small textures, reached directly by their users
// (none is registered by name):
// - CTiledFillBlitType fills the destination rectangle with a raw pattern frame
//   repeated in both directions, and re-textures a two-layer 16-bit frame in place;
// - CHorizontalTileBlitType and CVerticalTileBlitType repeat it along one axis only;
// - CFrameTilingBlitType repeats a whole frame, raw or two-layer, over the
//   rectangle, drawing each tile with the Normal type.
// The source rectangle's left and top are the pattern's phase: destination pixel
// (left + i, top + j) takes pattern pixel (source left + i, source top + j), wrapped.
// A pattern wraps by masking with its size cut down to a power of two; a pattern
// without pixels or of width or height 0 draws nothing.
//
// The source rectangle is not clipped to the pattern: the wrapping keeps every read
// inside it, so these types are not "unscaled" in CFrame::Draw's sense and a fill
// keeps its phase when the destination is clipped.
class CTileBlitType : public CBlitType
{
public:
    ~CTileBlitType() override;
    bool IsUnscaled() const override { return false; }

protected:
    CTileBlitType() = default;
};

class CTiledFillBlitType : public CTileBlitType
{
public:
    CTiledFillBlitType();
    ~CTiledFillBlitType() override;
};

class CHorizontalTileBlitType : public CTileBlitType
{
public:
    CHorizontalTileBlitType();
    ~CHorizontalTileBlitType() override;
};

class CVerticalTileBlitType : public CTileBlitType
{
public:
    CVerticalTileBlitType();
    ~CVerticalTileBlitType() override;
};

class CFrameTilingBlitType : public CTileBlitType
{
public:
    CFrameTilingBlitType();
    ~CFrameTilingBlitType() override;
};

CTiledFillBlitType& GetTiledFillBlitType();
CHorizontalTileBlitType& GetHorizontalTileBlitType();
CVerticalTileBlitType& GetVerticalTileBlitType();
CFrameTilingBlitType& GetFrameTilingBlitType();

// Both axes wrap (TiledFillBlit.cpp).
void TiledFillBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                       const CIntRect& destinationRect, CBlitType* blitType);
void TiledFillBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                         const CIntRect& destinationRect, CBlitType* blitType);
void TiledFillBlit24To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                         const CIntRect& destinationRect, CBlitType* blitType);
// Columns wrap; rows are the pattern's rows source top + j, and a row outside the
// pattern is not drawn.
void HorizontalTileBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType* blitType);
void HorizontalTileBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType);
void HorizontalTileBlit24To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType);
// Rows wrap; each row gets the first pixels of its pattern row from column 0, whatever
// the source left, and no more than the pattern is wide.
void VerticalTileBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                          const CIntRect& destinationRect, CBlitType* blitType);
void VerticalTileBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType* blitType);
void VerticalTileBlit24To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType* blitType);
// The destination is a two-layer 16-bit frame: every pixel stored in its opaque and
// its alpha layer takes the pattern pixel under it (a fill packet the one under its
// first column), over the whole frame whatever the destination rectangle; skips,
// run lengths and alpha bytes stay. The frame keeps its new colours.
void RetextureBlit16ToRleAlpha16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                                 const CIntRect& destinationRect, CBlitType* blitType);
// The whole source as tiles from (destination left - source left, destination top -
// source top), each step its width and height, row by row, drawn with the Normal type
// (at its opacity) where they meet the destination rectangle.
void FrameTilingBlit(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType);
