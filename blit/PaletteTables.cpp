/*
 * Keeps the lookup tables of 8-bit drawing in step with the display palette. SetDisplayPalette
 * stores the palette first, then derives the packed colours, the inverse map and the blend tables
 * from the stored copy, and rebuilds the light tables last. With data present this takes up to
 * 163,840 nearest-colour searches, so it suits palette changes, not single draws.
 */
#include "blit/PaletteTables.h"

#include "blit/BlendLightBlitType.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"

uint32_t g_PaletteRgb565[256] = {};
uint32_t g_PaletteRgb555[256] = {};

namespace {

// Entry 0 of the display palette is never the result of a search (a keyed draw takes
// index 0 as transparent), as for the palette index of a colour.
constexpr int32_t kFirstSearched = 1;

void BuildBlendTable(CColorTable& table, const CPaletteChannels& palette, uint32_t firstFifths)
{
    table.SetKind(CColorTable::kKindBlend);
    uint8_t* data = table.GetData();
    if (!data)
        return;
    // The weights add up to 5, and the + 2 rounds to nearest: with firstFifths 1, channels 100 and
    // 200 give (100 + 800 + 2) / 5 = 180.
    const uint32_t secondFifths = 5 - firstFifths;
    for (uint32_t x = 0; x < 256; ++x) {
        for (uint32_t y = 0; y < 256; ++y) {
            const auto mix = [&](const int32_t* channel) {
                return int((uint32_t(channel[x]) * firstFifths + uint32_t(channel[y]) * secondFifths + 2) / 5);
            };
            // The table is not symmetric: x, the row, takes the first weight, so swapping the
            // indices swaps the shares.
            data[x * 256 + y] = palette.FindNearest(mix(palette.m_Red), mix(palette.m_Green), mix(palette.m_Blue),
                                                    kFirstSearched, 256);
        }
    }
}

} // namespace

CColorTable* GetDisplayPalette() { return &g_DisplayPalette; }

const uint8_t* DrawingPalette(const CColorTable& own)
{
    // Static, so the returned pointer stays valid after the call.
    static constexpr uint8_t kBlack[3 * 256] = {};
    if (const uint8_t* palette = own.GetDataOfKind(CColorTable::kKindPalette))
        return palette;
    if (const uint8_t* palette = g_DisplayPalette.GetDataOfKind(CColorTable::kKindPalette))
        return palette;
    return kBlack;
}

void SetDisplayPalette(const CColorTable& palette)
{
    // GetDisplayPalette gives out a mutable pointer, so a caller can edit the palette in place and
    // pass it back; the copy is then skipped and only the tables are rebuilt.
    if (&palette != &g_DisplayPalette) {
        if (palette.HasData())
            g_DisplayPalette.CopyFrom(palette);
        else
            g_DisplayPalette.SetKind(CColorTable::kKindNone);
    }
    if (!g_DisplayPalette.HasData()) {
        for (uint32_t i = 0; i < 256; ++i)
            g_PaletteRgb565[i] = g_PaletteRgb555[i] = 0;
        g_Rgb555InverseMap.SetKind(CColorTable::kKindNone);
        g_BlendTableA.SetKind(CColorTable::kKindNone);
        g_BlendTableB.SetKind(CColorTable::kKindNone);
        BuildLightBlendTables();
        return;
    }
    const CPaletteChannels channels(g_DisplayPalette);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t red = uint32_t(channels.m_Red[i]), green = uint32_t(channels.m_Green[i]);
        const uint32_t blue = uint32_t(channels.m_Blue[i]);
        g_PaletteRgb565[i] = Rgb565Index(red, green, blue);
        g_PaletteRgb555[i] = Rgb555Index(red, green, blue);
    }
    // Value k stands for the colours that Rgb555Index packs into it, centred on 8k,
    // as the RGB565 inverse map takes (8R, 4G, 8B).
    g_Rgb555InverseMap.SetKind(CColorTable::kKindRgb555Map);
    if (uint8_t* map = g_Rgb555InverseMap.GetData()) {
        // A blue field of 1 covers 4 to 11 and is searched as 8; the top field, 31, covers 244 to
        // 255 and is searched as 248.
        for (uint32_t k = 0; k < 32768; ++k)
            map[k] = channels.FindNearest(int((k >> 10) * 8), int(((k >> 5) & 31) * 8), int((k & 31) * 8),
                                          kFirstSearched, 256);
    }
    BuildBlendTable(g_BlendTableA, channels, kBlendTableAFirstFifths);
    BuildBlendTable(g_BlendTableB, channels, kBlendTableBFirstFifths);
    BuildLightBlendTables();
}
