#pragma once

#include <cstdint>

// A colour lookup table: a palette, a remap table or an inverse colour map, by kind.
// The table owns its data block (std::malloc), which is null while the table is empty.
//
// Kinds and their sizes in bytes:
//   1 palette: 256 entries of blue, green, red (768)
//   2 remap: palette index to palette index (256)
//   3 storage only (1024)
//   4 blend: 256 x 256 palette indices, first index x 256 + second (65536)
//   5 15-bit colour (Rgb555Index) to palette index (32768)
//   6 as 5, filled on demand: an entry 0 is not computed yet (32768)
//   7 RGB565 value to palette index (65536)
class CColorTable
{
public:
    static constexpr int32_t kKindNone = 0;
    static constexpr int32_t kKindPalette = 1;
    static constexpr int32_t kKindRemap = 2;
    static constexpr int32_t kKindStorage = 3;
    static constexpr int32_t kKindBlend = 4;
    static constexpr int32_t kKindRgb555Map = 5;
    static constexpr int32_t kKindRgb555OnDemand = 6;
    static constexpr int32_t kKindRgb565Map = 7;

    // Bytes of a kind's data; 0 for kind 0 and unknown kinds.
    static uint32_t GetKindSize(int32_t kind);

    constexpr CColorTable() = default;
    ~CColorTable() { Free(); }
    CColorTable(const CColorTable&) = delete;
    CColorTable& operator=(const CColorTable&) = delete;

    // A different kind (or kind 0) frees the data. Then, when there is no data, a
    // block of the kind's size is made with byte i = i & 0xff: a new remap table is
    // the identity. Data of the same kind is kept.
    void SetKind(int32_t kind);
    // Frees the data; the kind stays.
    void Free();
    // The other table's kind and contents, when it has data and is not this table.
    // The palette an inverse map maps into is not copied.
    void CopyFrom(const CColorTable& other);

    // Entries of three bytes blue, green, red. An entry outside the data reads as
    // black and is not written.
    void SetPaletteEntry(int32_t index, int red, int green, int blue);
    void GetPaletteEntry(int32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) const;

    // By kind: 1 the nearest entry among first .. end - 1; 5 and 7 the entry of the
    // 15-bit or RGB565 value; 6 the entry of the 15-bit value, computed in the
    // mapped-into palette (entries 1 .. 254) and stored when it is still 0; any other
    // kind, and a table without data, 0.
    uint8_t Lookup(int red, int green, int blue, int32_t first, int32_t end);

    // Makes this a remap table: entries first .. last - 1 take the nearest colour (in
    // `target`, else in `source`, over searchFirst .. searchEnd - 1) to the source
    // entry with its lightness times factor / 128; the other entries are the identity.
    void BuildLightnessRemap(const CColorTable& source, int32_t factor, int32_t first, int32_t last,
                             int32_t searchFirst, int32_t searchEnd, const CColorTable* target);
    // Makes this an RGB565 map into `palette` (remembered as the mapped-into palette):
    // value (R << 11) | (G << 5) | B takes the entry nearest to (8R, 4G, 8B).
    void BuildRgb565InverseMap(const CColorTable& palette);
    // Makes this a palette of black entries with white at 255, then writes up to count
    // entries from `first` on, quantized from the colour histogram
    // (graphics/images/ColorQuantizer.h).
    void BuildPaletteFromHistogram(const uint32_t* histogram, int32_t first, int32_t count);

    uint8_t* GetData() const { return m_pData; }
    int32_t GetKind() const { return m_Kind; }
    bool HasData() const { return m_pData != nullptr; }
    // The data when the table holds data of that kind, else null.
    const uint8_t* GetDataOfKind(int32_t kind) const { return m_Kind == kind ? m_pData : nullptr; }
    const CColorTable* GetMappedPalette() const { return m_pPalette; }

private:
    uint8_t* m_pData = nullptr;
    int32_t m_Kind = kKindNone;
    const CColorTable* m_pPalette = nullptr;
};

// The 256 entries of a palette as separate channels, black where the table has no
// entry, for searches that run over many colours.
struct CPaletteChannels
{
    explicit CPaletteChannels(const CColorTable& palette);

    // The first entry of first .. end - 1 with the smallest distance
    // 59 x dg^2 + 30 x dr^2 + 11 x db^2 (a distance of 0 ends the search); 0 when the
    // range is empty.
    uint8_t FindNearest(int red, int green, int blue, int32_t first, int32_t end) const;

    int32_t m_Red[256];
    int32_t m_Green[256];
    int32_t m_Blue[256];
};

// Process-wide tables, empty from load to unload unless filled.
// The palette of 8-bit frames and 8-bit output; change it with SetDisplayPalette
// (blit/PaletteTables.h), which rebuilds the tables derived from it.
extern CColorTable g_DisplayPalette;
// Searched for colours set from explicit RGBA.
extern CColorTable g_DefaultPalette;
// RGB565 to an index of the host's palette; rebuilt when the host sets a palette.
extern CColorTable g_Rgb565InverseMap;
// 15-bit colour to an index of the display palette.
extern CColorTable g_Rgb555InverseMap;
// The 8-bit translucency tables of the run-length drawers and of 8-bit pixels.
extern CColorTable g_BlendTableA;
extern CColorTable g_BlendTableB;
