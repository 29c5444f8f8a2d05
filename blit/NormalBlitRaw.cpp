// The Normal type's routines for raw sources: a per-pixel conversion or copy of every
// row of the rectangle.
#include "blit/NormalBlitType.h"

#include "blit/OpacityTables.h"
#include "blit/PaletteTables.h"
#include "blit/PixelBlends.h"
#include "blit/PixelPacking.h"
#include "blit/RawRows.h"
#include "blit/ConvertRows.h"
#include "graphics/frames/ColorTable.h"

#include <cstring>

namespace {

// Same-format copies move whole rows; rows that overlap (a frame drawn onto itself)
// are moved as memmove does.
template <uint32_t Bytes>
void CopyRawRows(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                 const CIntRect& destinationRect)
{
    // Bytes is given for both sides, so source and destination pixels are the same size and one
    // byte count describes both rows. The overlap test inside sees one row at a time. The order in
    // which rows are visited is left to ForEachRawRow.
    ForEachRawRow<Bytes, Bytes>(*source, sourceRect, *destination, destinationRect,
                                [](uint8_t* d, const uint8_t* s, uint32_t count) {
                                    // Widened before the multiplication, so where size_t has 64
                                    // bits the product cannot wrap at 32.
                                    const size_t bytes = size_t(count) * Bytes;
                                    // The ranges are half-open, so rows that merely touch count as
                                    // apart. With 10 pixels of 2 bytes, d = s + 20 takes the plain
                                    // copy, while d = s + 18 shares 2 bytes and needs memmove.
                                    if (d + bytes <= s || s + bytes <= d)
                                        CopyRowBytes(d, s, bytes);
                                    else
                                        std::memmove(d, s, bytes);
                                });
}

// An inverse map's entry for a packed colour; palette index 0 while the map is empty.
struct CInverseMap
{
    // Borrowed, not owned: the struct is copied by value into the row lambda, and the table must
    // stay in place until the last row is done.
    const uint8_t* m_pData;

    // The index is not checked against the map's length, so callers must pack to the format the
    // map was built for.
    uint32_t operator[](uint32_t packed) const { return m_pData ? m_pData[packed] : 0; }
};

} // namespace

// Mixes two palette indices by table lookup, with no colour arithmetic; the result is again an
// index into the palette.
void NormalBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                    const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    const uint8_t* blend = g_BlendTableA.GetDataOfKind(CColorTable::kKindBlend);
    // Without its table the mix has nothing to choose from: the index is copied.
    if (opacity.IsOpaque() || !blend) {
        CopyRawRows<1>(source, sourceRect, destination, destinationRect);
        return;
    }
    // The destination index picks the row and the source index the column: d = 2 and s = 5 read
    // entry 2 x 256 + 5 = 517. Indices up to 255 reach entry 65535, so the table needs 65536
    // bytes.
    ConvertRawRows<P8, P8>(*source, sourceRect, *destination, destinationRect,
                           [blend](uint32_t d, uint32_t s) -> uint32_t { return blend[d * 256 + s]; });
}

void NormalBlit8To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    // The colours come from a global table, not from the blit type's colour table as in the 24 and
    // 32-bit routines below, so it must hold the right palette before the call. The mask keeps
    // just the low 16 bits of an entry.
    ConvertRawRows<P8, P16>(*source, sourceRect, *destination, destinationRect,
                            [](uint32_t, uint32_t s) { return g_PaletteRgb565[s] & 0xffff; });
}

void NormalBlit8To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    // The colour table is dereferenced here, so the blit type must have one.
    const uint8_t* palette = DrawingPalette(*blitType->GetColorTable());
    // Palette entries are 3 bytes apart: index 10 starts at byte 30. Loading and storing both go
    // through P24, so the channels keep their order.
    ConvertRawRows<P8, P24>(*source, sourceRect, *destination, destinationRect,
                            [palette](uint32_t, uint32_t s) { return P24::Load(palette + 3 * s); });
}

void NormalBlit8To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    const uint8_t* palette = DrawingPalette(*blitType->GetColorTable());
    // The OR fills the top byte, so every pixel written has 255 there, whatever the palette holds.
    ConvertRawRows<P8, P32>(*source, sourceRect, *destination, destinationRect,
                            [palette](uint32_t, uint32_t s) { return P24::Load(palette + 3 * s) | 0xff000000u; });
}

void NormalBlit16To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    const uint8_t* map = g_Rgb565InverseMap.GetDataOfKind(CColorTable::kKindRgb565Map);
    // The map pointer is passed on as it is, without CInverseMap, so an empty map is left to
    // Map565RowTo8 to handle.
    ForEachRawRow<2, 1>(*source, sourceRect, *destination, destinationRect,
                        [map](uint8_t* d, const uint8_t* s, uint32_t count) { Map565RowTo8(d, s, count, map); });
}

void NormalBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    if (opacity.IsOpaque()) {
        CopyRawRows<2>(source, sourceRect, destination, destinationRect);
        return;
    }
    // The source pixels carry no alpha of their own, so the map's entry for 255 serves as the one
    // weight for the whole rectangle and is read once, ahead of the rows.
    const uint32_t full = g_CurrentAlphaMap[255];
    ConvertRawRows<P16, P16>(*source, sourceRect, *destination, destinationRect,
                             [full](uint32_t d, uint32_t s) { return Blend565(d, s, full); });
}

void NormalBlit16To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    ForEachRawRow<2, 3>(*source, sourceRect, *destination, destinationRect, &Expand565RowTo24);
}

void NormalBlit16To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    ForEachRawRow<2, 4>(*source, sourceRect, *destination, destinationRect, &Expand565RowTo32);
}

void NormalBlit24To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    const CInverseMap map{g_Rgb555InverseMap.GetDataOfKind(CColorTable::kKindRgb555Map)};
    // Each pixel is packed to the map's 15-bit key first. With an empty map every pixel becomes
    // index 0.
    ConvertRawRows<P24, P8>(*source, sourceRect, *destination, destinationRect,
                            [map](uint32_t, uint32_t s) { return map[Pack24To555(s)]; });
}

void NormalBlit24To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    // The destination value is ignored: the packed source replaces it at any opacity.
    ConvertRawRows<P24, P16>(*source, sourceRect, *destination, destinationRect,
                             [](uint32_t, uint32_t s) { return Pack24To565(s); });
}

void NormalBlit24To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    CopyRawRows<3>(source, sourceRect, destination, destinationRect);
}

void NormalBlit24To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    ForEachRawRow<3, 4>(*source, sourceRect, *destination, destinationRect, &Opaque24RowTo32);
}

void NormalBlit32To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    // This asks about the draw as a whole, not the pixels: even an opaque draw combines each
    // source pixel with the destination through Over24 and is no plain copy.
    if (opacity.IsOpaque()) {
        ConvertRawRows<P32, P24>(*source, sourceRect, *destination, destinationRect,
                                 [](uint32_t d, uint32_t s) { return Over24(d, s); });
        return;
    }
    // The whole map is handed over, not a single entry as in NormalBlit16To16, because the source
    // value differs from pixel to pixel.
    const uint32_t* map = g_CurrentAlphaMap;
    ConvertRawRows<P32, P24>(*source, sourceRect, *destination, destinationRect,
                             [map](uint32_t d, uint32_t s) { return Over24At(d, s, map); });
}

void NormalBlit32To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    // All four bytes of a pixel are copied, the top one included, and nothing is mixed with the
    // destination at any opacity.
    CopyRawRows<4>(source, sourceRect, destination, destinationRect);
}
