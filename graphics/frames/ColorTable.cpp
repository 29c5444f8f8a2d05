/*
 * Holds palettes and the tables derived from them, all in one byte block whose size and meaning
 * follow the table's kind. The build methods set the kind first, which provides the block, and
 * then fill it. Remaps and inverse maps are computed by unpacking a palette into separate channels
 * and searching those for the nearest colour. A failed allocation leaves the kind set and the data
 * null, so methods test the data pointer before using it.
 */
#include "graphics/frames/ColorTable.h"

#include "blit/PixelPacking.h"
#include "graphics/frames/Color.h"
#include "graphics/images/ColorQuantizer.h"

#include <cstdlib>
#include <cstring>

// Constant initialization lets constructors of other static objects use these tables whatever the
// order of start-up.
constinit CColorTable g_DisplayPalette;
constinit CColorTable g_DefaultPalette;
constinit CColorTable g_Rgb565InverseMap;
constinit CColorTable g_Rgb555InverseMap;
constinit CColorTable g_BlendTableA;
constinit CColorTable g_BlendTableB;

namespace {

constexpr int32_t kPaletteEntries = 256;

// The upper limit is 256, not 255, because results also serve as exclusive range ends; a clamped
// value is therefore not always a valid index.
int32_t ClampEntry(int32_t index) { return index < 0 ? 0 : (index > kPaletteEntries ? kPaletteEntries : index); }

} // namespace

uint32_t CColorTable::GetKindSize(int32_t kind)
{
    switch (kind) {
    case kKindPalette:
        return 768;
    case kKindRemap:
        return 256;
    case kKindStorage:
        return 1024;
    case kKindBlend:
    case kKindRgb565Map:
        return 65536;
    case kKindRgb555Map:
    case kKindRgb555OnDemand:
        return 32768;
    default:
        return 0;
    }
}

void CColorTable::SetKind(int32_t kind)
{
    // Kinds differ in size and layout, so a block is reused only for the same kind.
    if (kind != m_Kind || kind == kKindNone)
        Free();
    m_Kind = kind;
    const uint32_t size = GetKindSize(kind);
    if (m_pData || size == 0)
        return;
    m_pData = static_cast<uint8_t*>(std::malloc(size));
    if (m_pData) {
        for (uint32_t i = 0; i < size; ++i)
            m_pData[i] = uint8_t(i);
    }
}

void CColorTable::Free()
{
    std::free(m_pData);
    m_pData = nullptr;
}

void CColorTable::CopyFrom(const CColorTable& other)
{
    if (!other.m_pData || &other == this)
        return;
    // Gives both tables the same kind, and so the same block size, before the copy.
    SetKind(other.m_Kind);
    if (m_pData)
        std::memcpy(m_pData, other.m_pData, GetKindSize(m_Kind));
}

void CColorTable::SetPaletteEntry(int32_t index, int red, int green, int blue)
{
    // The last byte of the entry must lie inside the block: index 255 ends at byte 767 of a
    // palette's 768, while 256 would end at 770.
    if (!m_pData || index < 0 || uint32_t(index) * 3 + 2 >= GetKindSize(m_Kind))
        return;
    uint8_t* entry = m_pData + index * 3;
    entry[0] = uint8_t(blue);
    entry[1] = uint8_t(green);
    entry[2] = uint8_t(red);
}

void CColorTable::GetPaletteEntry(int32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    if (!m_pData || index < 0 || uint32_t(index) * 3 + 2 >= GetKindSize(m_Kind)) {
        red = green = blue = 0;
        return;
    }
    const uint8_t* entry = m_pData + index * 3;
    blue = entry[0];
    green = entry[1];
    red = entry[2];
}

uint8_t CColorTable::Lookup(int red, int green, int blue, int32_t first, int32_t end)
{
    if (!m_pData)
        return 0;
    switch (m_Kind) {
    case kKindPalette:
        // This unpacks the whole palette on each call; for many colours, build one
        // CPaletteChannels and search it repeatedly.
        return CPaletteChannels(*this).FindNearest(red, green, blue, first, end);
    case kKindRgb555Map:
        return m_pData[Rgb555Index(uint32_t(red), uint32_t(green), uint32_t(blue))];
    case kKindRgb555OnDemand: {
        uint8_t& entry = m_pData[Rgb555Index(uint32_t(red), uint32_t(green), uint32_t(blue))];
        // The search starts at entry 1, so a computed result is never 0 and cannot be mistaken for
        // an entry still to be computed.
        if (entry == 0 && m_pPalette)
            entry = CPaletteChannels(*m_pPalette).FindNearest(red, green, blue, 1, 255);
        return entry;
    }
    case kKindRgb565Map:
        return m_pData[Rgb565Index(uint32_t(red), uint32_t(green), uint32_t(blue))];
    default:
        return 0;
    }
}

void CColorTable::BuildLightnessRemap(const CColorTable& source, int32_t factor, int32_t first, int32_t last,
                                      int32_t searchFirst, int32_t searchEnd, const CColorTable* target)
{
    // Neither source nor target may be this table, because changing its kind frees the palette
    // they would be read from.
    SetKind(kKindRemap);
    if (!m_pData)
        return;
    first = ClampEntry(first);
    last = ClampEntry(last);
    // Needed even after SetKind, which keeps the old contents when the table was already a remap.
    for (int32_t i = 0; i < kPaletteEntries; ++i)
        m_pData[i] = uint8_t(i);
    const CPaletteChannels searched(target ? *target : source);
    for (int32_t i = first; i < last; ++i) {
        // A factor of 128 leaves lightness as it is, so entries stay the identity instead of
        // moving to an equal or similar colour elsewhere.
        if (factor == 128)
            continue;
        uint8_t r8, g8, b8;
        source.GetPaletteEntry(i, r8, g8, b8);
        float hue, saturation, lightness;
        RgbToHsl(float(r8) / 255.0f, float(g8) / 255.0f, float(b8) / 255.0f, hue, saturation, lightness);
        // A factor of 64 turns lightness 0.8 into 0.4; 256 turns it into 1.6, which is why the
        // channels are clamped below.
        lightness = lightness * float(factor) / 128.0f;
        float channels[3];
        HslToRgb(hue, saturation, lightness, channels[0], channels[1], channels[2]);
        int scaled[3];
        for (int c = 0; c < 3; ++c) {
            const float v = channels[c] < 0.0f ? 0.0f : (channels[c] > 1.0f ? 1.0f : channels[c]);
            scaled[c] = int(v * 255.0f + 0.5f);
        }
        m_pData[i] = searched.FindNearest(scaled[0], scaled[1], scaled[2], searchFirst, searchEnd);
    }
}

void CColorTable::BuildRgb565InverseMap(const CColorTable& palette)
{
    SetKind(kKindRgb565Map);
    // Only the address is kept, so the palette must outlive any use of it through this table.
    m_pPalette = &palette;
    if (!m_pData)
        return;
    const CPaletteChannels channels(palette);
    // Field values are scaled by shifts' worth of 8 and 4 without filling the low bits: 0xFFFF is
    // searched as (248, 252, 248), not as full white.
    for (uint32_t k = 0; k < 65536; ++k)
        m_pData[k] = channels.FindNearest(int((k >> 11) * 8), int(((k >> 5) & 63) * 4), int((k & 31) * 8), 0, 256);
}

void CColorTable::BuildPaletteFromHistogram(const uint32_t* histogram, int32_t first, int32_t count)
{
    SetKind(kKindPalette);
    if (!m_pData)
        return;
    std::memset(m_pData, 0, GetKindSize(kKindPalette));
    SetPaletteEntry(kPaletteEntries - 1, 255, 255, 255);
    first = ClampEntry(first);
    // Keeps the quantizer's output inside the block: first 250 with count 20 leaves 6 entries, and
    // first 256 leaves none.
    if (count > kPaletteEntries - first)
        count = kPaletteEntries - first;
    int32_t made = 0;
    if (histogram && count > 0)
        QuantizeHistogram(histogram, count, m_pData + first * 3, &made);
}

CPaletteChannels::CPaletteChannels(const CColorTable& palette)
{
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
        uint8_t r, g, b;
        palette.GetPaletteEntry(i, r, g, b);
        m_Red[i] = r;
        m_Green[i] = g;
        m_Blue[i] = b;
    }
}

uint8_t CPaletteChannels::FindNearest(int red, int green, int blue, int32_t first, int32_t end) const
{
    first = ClampEntry(first);
    end = ClampEntry(end);
    // With 64-bit distances the weighted squares cannot overflow for components well outside 0 to
    // 255.
    int64_t best = INT64_MAX;
    int32_t bestIndex = 0;
    for (int32_t i = first; i < end; ++i) {
        const int64_t dr = red - m_Red[i];
        const int64_t dg = green - m_Green[i];
        const int64_t db = blue - m_Blue[i];
        const int64_t distance = 59 * dg * dg + 30 * dr * dr + 11 * db * db;
        // The strict comparison keeps the lowest index among equally near entries.
        if (distance < best) {
            best = distance;
            bestIndex = i;
            if (distance == 0)
                break;
        }
    }
    return uint8_t(bestIndex);
}
