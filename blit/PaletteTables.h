#pragma once

#include <cstdint>

class CColorTable;

// The process-wide display palette (g_DisplayPalette): the palette of 8-bit frames and
// of 8-bit output.
CColorTable* GetDisplayPalette();

// Makes `palette` the display palette and rebuilds the tables the 8-bit drawers derive
// from it: g_PaletteRgb565 and g_PaletteRgb555, the 15-bit inverse map
// g_Rgb555InverseMap, the blend tables g_BlendTableA and g_BlendTableB and the light
// types' tables (BuildLightBlendTables). A table without data empties them all:
// palette indices then draw black and the 8-bit blends copy their source.
void SetDisplayPalette(const CColorTable& palette);

// The palette 8-bit sources are drawn with onto 24- and 32-bit pixels: 256 entries of
// bytes blue, green, red. The blit type's own table when it holds a palette, else the
// display palette, else all black.
const uint8_t* DrawingPalette(const CColorTable& own);

// The RGB565 form of each display palette entry, in the low 16 bits.
extern uint32_t g_PaletteRgb565[256];
// The 5-5-5 form of each display palette entry, in the low 16 bits.
extern uint32_t g_PaletteRgb555[256];

// The mixes the blend tables hold, as a share of the first index's colour in fifths:
// entry (x, y) of A is the entry nearest to 1/5 x + 4/5 y, of B to 2/5 x + 3/5 y. The
// five-plane drawers read A[d, s], B[d, s], B[s, d] and A[s, d] for the bands of
// alpha 179-229, 128-178, 77-127 and 26-76, which gives the source the weights 4/5,
// 3/5, 2/5 and 1/5: the middle of each band.
constexpr uint32_t kBlendTableAFirstFifths = 1;
constexpr uint32_t kBlendTableBFirstFifths = 2;
