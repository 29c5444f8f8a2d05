#pragma once

#include <array>
#include <cstdint>

// Span routines apply one run-length packet of n pixels (n 0..63) to the destination
// pixels at a position: a literal packet's n source pixels, or a fill packet's one
// pixel n times, copied, converted or blended. A span table holds one routine per
// packet length, so a drawer calls entry n of its operation's table and never branches
// on the length. Pointers are byte addresses and need no alignment; pixels follow each
// other without gaps (1, 2, 3 or 4 bytes). The count always equals the entry's index.
//
// Every table is complete from the start (constant data), so the tables are ready
// before any drawer can run, whatever the order of start-up: entry 0 does nothing,
// entries 1 to 16 are specialised for their length, entries 17 to 63 hold the loop
// routine that reads the count. The conversion tables hold one routine that reads the
// count in all 64 entries; with a count of 0 it writes nothing.

// Literal packets: destination, the packet's pixels, count.
using SpanCopy = void (*)(uint8_t* destination, const uint8_t* source, uint32_t count);
// Fill packets: destination, the packet's pixel in the low-order bytes (the others
// carry no meaning), count.
using SpanFill = void (*)(uint8_t* destination, uint32_t color, uint32_t count);
// Literal packets of an alpha layer: also the packet's alpha bytes.
using SpanCopyAlpha = void (*)(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint32_t count);
// Fill packets of an alpha layer: also the packet's one alpha byte (low 8 bits).
using SpanFillAlpha = void (*)(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count);

// One entry; the table's shape says which member it holds.
union CSpanRoutine
{
    constexpr CSpanRoutine(SpanCopy routine) : m_pCopy(routine) {}
    constexpr CSpanRoutine(SpanFill routine) : m_pFill(routine) {}
    constexpr CSpanRoutine(SpanCopyAlpha routine) : m_pCopyAlpha(routine) {}
    constexpr CSpanRoutine(SpanFillAlpha routine) : m_pFillAlpha(routine) {}

    SpanCopy m_pCopy;
    SpanFill m_pFill;
    SpanCopyAlpha m_pCopyAlpha;
    SpanFillAlpha m_pFillAlpha;
};

constexpr uint32_t kSpanTableLength = 64;
using CSpanTable = std::array<CSpanRoutine, kSpanTableLength>;

// The 32 tables of g_SpanTables. d is the old destination pixel, s the source pixel (of
// a literal) or the packet's pixel (of a fill); M is g_CurrentAlphaMap
// (OpacityTables.h). Blend565 and Blend24 are in PixelBlends.h, the 8-bit blend
// tables in ColorTable.h.
enum ESpanTable : uint32_t
{
    kSpanCopy8 = 0,               // copy: s
    kSpanFill8 = 1,               // fill: the colour's low byte
    kSpanBlendADestFirst8 = 2,    // copy: g_BlendTableA[d x 256 + s]
    kSpanBlendADestFirstFill8 = 3,
    kSpanBlendBDestFirst8 = 4,    // copy: g_BlendTableB[d x 256 + s]
    kSpanBlendBDestFirstFill8 = 5,
    kSpanBlendBSourceFirst8 = 6,  // copy: g_BlendTableB[s x 256 + d]
    kSpanBlendBSourceFirstFill8 = 7,
    kSpanBlendASourceFirst8 = 8,  // copy: g_BlendTableA[s x 256 + d]
    kSpanBlendASourceFirstFill8 = 9,
    kSpanCopy16 = 10,             // copy: s
    kSpanFill16 = 11,             // fill: the colour's low 16 bits
    kSpanAlpha565 = 12,           // copy with alpha: Blend565(d, s, pixel alpha)
    kSpanAlphaFill565 = 13,       // fill with alpha: Blend565(d, s, alpha)
    kSpanOpacity565 = 14,         // copy: Blend565(d, s, M[255])
    kSpanOpacityFill565 = 15,     // fill: Blend565(d, s, M[255])
    kSpanAlphaOpacity565 = 16,    // copy with alpha: Blend565(d, s, M[pixel alpha])
    kSpanAlphaOpacityFill565 = 17, // fill with alpha: Blend565(d, s, M[alpha])
    kSpanGroupAlpha565 = 18,      // 18 to 23: the group forms of 12 to 17 (SpanGroup565.h)
    kSpanGroupAlphaFill565 = 19,
    kSpanGroupOpacity565 = 20,
    kSpanGroupOpacityFill565 = 21,
    kSpanGroupAlphaOpacity565 = 22,
    kSpanGroupAlphaOpacityFill565 = 23,
    kSpanCopy24 = 24,             // copy: s (3 bytes)
    kSpanFill24 = 25,             // fill: the colour's low three bytes, lowest first
    kSpanAlpha24 = 26,            // copy with alpha: Blend24(d, s, pixel alpha)
    kSpanAlphaFill24 = 27,        // fill with alpha: Blend24(d, s, alpha)
    kSpanOpacity24 = 28,          // copy: Blend24(d, s, M[255])
    kSpanOpacityFill24 = 29,      // fill: Blend24(d, s, M[255])
    kSpanAlphaOpacity24 = 30,     // copy with alpha: Blend24(d, s, M[pixel alpha])
    kSpanAlphaOpacityFill24 = 31, // fill with alpha: Blend24(d, s, M[alpha])
    kSpanTableCount = 32,
};

extern const std::array<CSpanTable, kSpanTableCount> g_SpanTables;

// The 8-bit blends (tables 2 to 9) copy their source while their blend table holds no
// 256 x 256 data.

// Conversion tables of the Normal drawers: five-plane 8-bit frames onto 16 bits and
// two-layer 16-bit frames onto 24 and 32 bits. Expand565 is in PixelPacking.h; 24-bit
// pixels are written as bytes blue, green, red, 32-bit pixels with the alpha after.
extern const CSpanTable g_SpanIndexTo565;       // copy: g_PaletteRgb565[s] (PaletteTables.h)
extern const CSpanTable g_SpanIndexTo565Fill;   // fill: g_PaletteRgb565[colour's low byte]
extern const CSpanTable g_Span565To24;          // copy: Expand565(s)
extern const CSpanTable g_Span565To24Fill;      // fill: Expand565(colour)
extern const CSpanTable g_Span565AlphaTo24;     // copy with alpha: Expand565(s); alpha not read
extern const CSpanTable g_Span565AlphaTo24Fill; // fill with alpha: Expand565(colour); alpha not used
extern const CSpanTable g_Span565To32;          // copy: Expand565(s), 255
extern const CSpanTable g_Span565To32Fill;      // fill: Expand565(colour), 255
extern const CSpanTable g_Span565AlphaTo32;     // copy with alpha: Expand565(s), the pixel's alpha byte
extern const CSpanTable g_Span565AlphaTo32Fill; // fill with alpha: Expand565(colour), the alpha's low byte

// Tables 24 to 31 onto 32-bit destinations, in the same order (entry t - kSpanCopy24
// for table t): the same operations on the blue, green and red bytes of pixels 4 bytes
// apart, the fourth byte of each keeping its value.
constexpr uint32_t kSpan24TableCount = kSpanTableCount - kSpanCopy24;
extern const std::array<CSpanTable, kSpan24TableCount> g_Span24To32Tables;

// The tables of the 8-bit light blends ("Blend Black Bias", "Blend Test Light",
// "Blend Amplify Light"): five pairs of a literal and a fill table, pair j for pass j
// of a five-plane frame (BlendLightBlitType.h). T is g_CurrentColorTable; without it
// the source is copied. Every entry holds the loop routine.
//   pass 0: d = T[s x 256 + d]
//   pass k (1 to 4): d = T[(g_BlendSourceOffsetsK[s] + d) & 0xffff]
constexpr uint32_t kBlendLightPassCount = 5;
extern const std::array<CSpanTable, 2 * kBlendLightPassCount> g_BlendLightSpanTables;

// The 256 x 256 blend table of the light type being drawn, set by its 8-bit drawers
// around their span calls; null otherwise.
extern const uint8_t* g_CurrentColorTable;
// Entry s of table k plus a destination index is the index into T of source s drawn
// in translucency band k (1 the most opaque, 4 the least).
extern int32_t g_BlendSourceOffsets1[256];
extern int32_t g_BlendSourceOffsets2[256];
extern int32_t g_BlendSourceOffsets3[256];
extern int32_t g_BlendSourceOffsets4[256];

// The tables of the amplify drawers (Amplify565 in PixelBlends.h): the opaque layer
// brightens the destination by its pixels, the alpha layer paints white whatever its
// pixels and alpha. Every entry holds the loop routine.
extern const CSpanTable g_AmplifySpan565;          // copy: Amplify565(d, s)
extern const CSpanTable g_AmplifySpan565Fill;      // fill: Amplify565(d, colour)
extern const CSpanTable g_WhiteSpanAlpha565;       // copy with alpha: 0xffff
extern const CSpanTable g_WhiteSpanAlphaFill565;   // fill with alpha: 0xffff
