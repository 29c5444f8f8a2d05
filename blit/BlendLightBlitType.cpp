/*
 * Supplies the drawers and lookup tables of the light blends, which combine source and destination
 * by adding, taking the lighter channel or amplifying. BuildLightBlendTables must run before 8-bit
 * draws can blend, and again after the display palette or its inverse map changes, since the
 * tables are computed from both. A drawer sets up the opacity, publishes its type's table through
 * a global where it needs one, and then walks raw rows or run-length layers. That global is shared
 * state, so two such draws must not overlap.
 */
#include "blit/BlendLightBlitType.h"

#include "blit/BlendAmplifyLightBlitType.h"
#include "blit/NormalBlitType.h"
#include "blit/OpacityTables.h"
#include "blit/PixelPacking.h"
#include "blit/RawRows.h"
#include "blit/RleDecoder.h"
#include "blit/SpanGroup565.h"
#include "blit/SpanTables.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/ColorTable.h"

#include <array>

namespace {

constexpr int32_t kRaw = 0;
constexpr int32_t kFivePlanes = 2;
constexpr int32_t kAlphaLayer = 4;

// g_CurrentColorTable holds the type's table while a drawer runs, and null after.
class CCurrentColorTable
{
public:
    explicit CCurrentColorTable(CBlitType& blitType)
    {
        // The pointer is null when the table is not of the blend kind, as after a build without a
        // palette; drawers have to allow for that.
        g_CurrentColorTable = blitType.GetColorTable()->GetDataOfKind(CColorTable::kKindBlend);
    }
    ~CCurrentColorTable() { g_CurrentColorTable = nullptr; }
    // A copy's destructor would null the global while the first object's draw still needed it.
    CCurrentColorTable(const CCurrentColorTable&) = delete;
    CCurrentColorTable& operator=(const CCurrentColorTable&) = delete;
};

// Plane 0 is drawn without a translucency band, and the other four correspond to the bands below.
constexpr int32_t kPlaneCount = 5;

// The share of a source's colour that each translucency band keeps, in fifths: the
// middle of the bands of alpha 179-229, 128-178, 77-127 and 26-76.
constexpr uint32_t kBandFifths[4] = {4, 3, 2, 1};

// One 8-bit channel of each light blend.
uint32_t AddLight(uint32_t d, uint32_t s) { return d + s < 255 ? d + s : 255; }
uint32_t LighterLight(uint32_t d, uint32_t s) { return d > s ? d : s; }
// Adds to the destination its own product with the source, so black stays black and bright pixels
// gain most. With d = 100 and s = 128 the gain is 12927 / 255 = 50, giving 150; d = 200 and s =
// 255 would give 400 and is held at 255.
uint32_t AmplifyLight(uint32_t d, uint32_t s)
{
    const uint32_t v = d + (d * s + 127) / 255;
    return v < 255 ? v : 255;
}

// T[s x 256 + d]: the palette index nearest to the channel rule of the two entries.
void BuildTable(CColorTable& table, const CPaletteChannels& palette, const uint8_t* inverse,
                uint32_t (*rule)(uint32_t d, uint32_t s))
{
    table.SetKind(CColorTable::kKindBlend);
    uint8_t* data = table.GetData();
    if (!data)
        return;
    for (uint32_t s = 0; s < 256; ++s) {
        for (uint32_t d = 0; d < 256; ++d) {
            const auto mix = [&](const int32_t* channel) { return rule(uint32_t(channel[d]), uint32_t(channel[s])); };
            // The source picks the row and the destination the column: s = 2, d = 5 is entry 517.
            // Each rule stays within 0 to 255, as the 8-bit channels given to the 15-bit index
            // require.
            data[s * 256 + d] = inverse[Rgb555Index(mix(palette.m_Red), mix(palette.m_Green), mix(palette.m_Blue))];
        }
    }
}

} // namespace

// The types that share this list differ in the two routines passed in. Where a format pair appears
// twice, the second row is the form that needs MMX. The array size must follow the number of rows,
// since missing ones would be filled with zeros.
std::array<CBlitterRegistration, 10> LightRegistrations(DrawRoutine twoLayer16, DrawRoutine twoLayer16Group)
{
    return {{
        {8, kRaw, 8, kRaw, ECpuNeed::None, &BlendLightBlit8To8},
        {16, kRaw, 16, kRaw, ECpuNeed::None, &NormalBlit16To16},
        {16, kRaw, 16, kRaw, ECpuNeed::Mmx, &BlendLightBlit16To16Mmx},
        {24, kRaw, 24, kRaw, ECpuNeed::None, &NormalBlit24To24},
        {32, kRaw, 24, kRaw, ECpuNeed::None, &NormalBlit32To24},
        {32, kRaw, 32, kRaw, ECpuNeed::None, &NormalBlit32To32},
        {8, kFivePlanes, 8, kRaw, ECpuNeed::None, &BlendLightBlitRle8To8},
        {16, kAlphaLayer, 16, kRaw, ECpuNeed::None, twoLayer16},
        {16, kAlphaLayer, 16, kRaw, ECpuNeed::Mmx, twoLayer16Group},
        {24, kAlphaLayer, 24, kRaw, ECpuNeed::None, &TransparentMaskBlitRleAlpha24To24},
    }};
}

CBlendLightBlitType::CBlendLightBlitType()
{
    RegisterRoutines(LightRegistrations(&NormalBlitRleAlpha16To16, &NormalBlitRleAlpha16To16Mmx));
}

CBlendLightBlitType::~CBlendLightBlitType() = default;

// This type and the next are one class with the same routines. They are separate instances because
// each has its own colour table, filled with the additive rule here and the lighter-channel rule
// there.
CBlendLightBlitType& GetBlendBlackBiasBlitType()
{
    static CBlendLightBlitType s_Type;
    return s_Type;
}

CBlendLightBlitType& GetBlendTestLightBlitType()
{
    static CBlendLightBlitType s_Type;
    return s_Type;
}

void BlendLightBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                        const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    const CCurrentColorTable table(*blitType);
    // Copied to a local for the per-pixel function. Without a table the source index is written
    // unchanged, so the draw becomes a plain copy.
    const uint8_t* blend = g_CurrentColorTable;
    ConvertRawRows<P8, P8>(*source, sourceRect, *destination, destinationRect,
                           [blend](uint32_t d, uint32_t s) -> uint32_t { return blend ? blend[s * 256 + d] : s; });
}

void BlendLightBlit16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                             const CIntRect& destinationRect, CBlitType* blitType)
{
    // At full opacity there is nothing to mix, so the scalar copy does the work.
    if (blitType->IsOpaque()) {
        NormalBlit16To16(source, sourceRect, destination, destinationRect, blitType);
        return;
    }
    const CDrawOpacity opacity(*blitType);
    // Read after the opacity object is built, and used as one weight for the whole draw, since a
    // raw frame has no alpha of its own.
    const uint32_t full = g_CurrentAlphaMap[255];
    // The split into groups of four starts anew on every row.
    ForEachRawRow<2, 2, ERowWalk::kRowByRow>(*source, sourceRect, *destination, destinationRect,
                                             [full](uint8_t* d, const uint8_t* s, uint32_t count) {
                                                 Group565BlendRow(d, s, full, count);
                                             });
}

void BlendLightBlitRle8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                           const CIntRect& destinationRect, CBlitType* blitType)
{
    const CDrawOpacity opacity(*blitType);
    const int32_t shift = blitType->GetPlaneShift();
    // This test also guards the table index below. A shift of 5 or more would push each plane past
    // the last band, so nothing is drawn.
    if (shift < 0 || shift >= kPlaneCount)
        return;
    const CCurrentColorTable table(*blitType);
    // The shift makes each plane use the tables of a fainter band. With a shift of 2, planes 0, 1
    // and 2 are drawn with table pairs 4/5, 6/7 and 8/9, and planes 3 and 4 are left out. A shift
    // of 0 draws all five with their own pairs.
    for (int32_t pass = shift; pass < kPlaneCount; ++pass) {
        const CPlainSpans spans{g_BlendLightSpanTables[2 * size_t(pass)], g_BlendLightSpanTables[2 * size_t(pass) + 1]};
        DrawRleLayer<1, 1>(*source, PlaneOf(*source, pass - shift), sourceRect, *destination, destinationRect, spans);
    }
}

void BuildLightBlendTables()
{
    CColorTable* const tables[] = {GetBlendBlackBiasBlitType().GetColorTable(),
                                   GetBlendTestLightBlitType().GetColorTable(),
                                   GetBlendAmplifyLightBlitType().GetColorTable()};
    int32_t* const offsets[] = {g_BlendSourceOffsets1, g_BlendSourceOffsets2, g_BlendSourceOffsets3,
                                g_BlendSourceOffsets4};
    const uint8_t* inverse = g_Rgb555InverseMap.GetDataOfKind(CColorTable::kKindRgb555Map);
    // Without both maps no nearest colour can be found. Marking the tables as kind none makes a
    // later request for blend data fail instead of returning entries of an old palette, and the
    // band offsets go back to row 0.
    if (!g_DisplayPalette.GetDataOfKind(CColorTable::kKindPalette) || !inverse) {
        for (CColorTable* table : tables)
            table->SetKind(CColorTable::kKindNone);
        for (int32_t* band : offsets)
            for (uint32_t s = 0; s < 256; ++s)
                band[s] = 0;
        return;
    }
    const CPaletteChannels channels(g_DisplayPalette);
    // The rules must follow the order of the table list above: additive, lighter channel,
    // amplifying.
    BuildTable(*tables[0], channels, inverse, &AddLight);
    BuildTable(*tables[1], channels, inverse, &LighterLight);
    BuildTable(*tables[2], channels, inverse, &AmplifyLight);
    // Band k points at the row of T of the palette entry nearest to the source's
    // colour at the band's share.
    for (uint32_t band = 0; band < 4; ++band) {
        for (uint32_t s = 0; s < 256; ++s) {
            // Adding 2 before dividing by 5 rounds to nearest. A channel of 200 becomes 802 / 5 =
            // 160 in the first band and 202 / 5 = 40 in the last.
            const auto share = [&](const int32_t* channel) { return (uint32_t(channel[s]) * kBandFifths[band] + 2) / 5; };
            // Stored as a byte offset, so that adding the destination index reaches the entry:
            // palette index 37 gives 9472. The offsets depend on the palette alone, so one set
            // fits all three tables.
            offsets[band][s] =
                int32_t(inverse[Rgb555Index(share(channels.m_Red), share(channels.m_Green), share(channels.m_Blue))]) * 256;
        }
    }
}
