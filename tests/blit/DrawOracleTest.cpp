// Every registered routine of the Normal and Transparent Mask types against an oracle:
// random sources (raw pixels, or random valid run-length rows with zero-length
// packets among them) drawn through CFrame::Draw with random rectangles, partly
// outside both frames, onto random destinations fenced with canaries. The expected
// destination comes from the source decoded to pixels by the test's own decoder,
// cropped to what the rectangles leave, and each pixel's rule.
#include "blit/NormalBlitType.h"
#include "blit/OpacityTables.h"
#include "blit/PaletteTables.h"
#include "blit/PixelBlends.h"
#include "blit/PixelPacking.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/IntRect.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/PaletteFixtures.h"
#include "tests/graphics/RleFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// What a rule knows of the source pixel drawn onto one destination pixel.
struct CSourcePixel
{
    uint32_t m_Value = 0;
    // Stays 255 for raw pixels, which have no separate alpha.
    uint32_t m_Alpha = 255;
    bool m_FromFill = false;
    // Drawn inside a group of four of its packet's visible pixels.
    bool m_Grouped = false;
};

struct CRuleState
{
    bool m_Opaque = true;
    // The alpha map of the draw's opacity level. Its entry 255 is the weight of a fully opaque
    // source pixel, so the rules use m_pMap[255] where a pixel has no alpha of its own.
    const uint32_t* m_pMap = nullptr;
    // The layer (0 opaque, 1 alpha) or the five-plane slot.
    int32_t m_Layer = 0;
};

using Rule = uint32_t (*)(uint32_t d, const CSourcePixel& s, const CRuleState& state);

const uint8_t* TableA() { return g_BlendTableA.GetDataOfKind(CColorTable::kKindBlend); }
const uint8_t* TableB() { return g_BlendTableB.GetDataOfKind(CColorTable::kKindBlend); }
uint32_t Mixed(const uint8_t* table, uint32_t first, uint32_t second, uint32_t s)
{
    // The first index picks a row of 256, so swapping the two arguments gives a different mix.
    // Without a table the source index is drawn unmixed.
    return table ? table[first * 256 + second] : s;
}
uint32_t PaletteColor(uint32_t index)
{
    // Three bytes per entry, the first one into the lowest byte of the result: index 2 reads bytes
    // 6, 7 and 8.
    const uint8_t* p = g_DisplayPalette.GetData();
    return uint32_t(p[3 * index]) | (uint32_t(p[3 * index + 1]) << 8) | (uint32_t(p[3 * index + 2]) << 16);
}
uint32_t Inverse565(uint32_t s) { return g_Rgb565InverseMap.GetData()[s]; }
// A 16-bit pixel indexes its inverse map directly, but a 24-bit one is first packed to 15 bits to
// fit this map.
uint32_t Inverse555(uint32_t s) { return g_Rgb555InverseMap.GetData()[Pack24To555(s)]; }

// The group rounding where the pixel is in a group, the single one elsewhere.
uint32_t Blend565By(const CSourcePixel& s, uint32_t d, uint32_t groupAlpha, uint32_t singleAlpha)
{
    // The two blends round differently, so using the wrong one for a pixel shows up as a mismatch
    // even when the alphas agree.
    return s.m_Grouped ? Blend565Mmx(d, s.m_Value, groupAlpha) : Blend565(d, s.m_Value, singleAlpha);
}

uint32_t TwoLayer24(uint32_t d, const CSourcePixel& s, const CRuleState& st)
{
    // At full opacity the opaque layer is a plain copy; below it, the layer is blended at the
    // weight of full alpha. The alpha layer is blended at either opacity, with its alpha taken
    // through the map when the draw is dimmed.
    if (st.m_Layer == 0)
        return st.m_Opaque ? s.m_Value : Blend24(d, s.m_Value, st.m_pMap[255]);
    return Blend24(d, s.m_Value, st.m_Opaque ? s.m_Alpha : st.m_pMap[s.m_Alpha]);
}

enum class ESource
{
    Raw,
    FivePlanes,
    TwoLayers,
};

// Ties a routine to the formats it is drawn with and to the rule that predicts its pixels. The
// test type registers the routine from these fields, and the source and canvas are built from the
// same ones, so the lookup inside Draw finds it.
struct CRoutineCase
{
    const char* m_Name;
    DrawRoutine m_Routine;
    int32_t m_SourceDepth;
    ESource m_Source;
    int32_t m_DestinationDepth;
    Rule m_Rule;
    // A source pixel 0 leaves the destination pixel.
    bool m_Keyed = false;
};

// Rules of the pixels; d the old destination pixel.
constexpr Rule kCopy = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return s.m_Value; };
constexpr Rule k8To8 = [](uint32_t d, const CSourcePixel& s, const CRuleState& st) {
    // Below full opacity the level itself plays no part: 0.8 and 0.2 mix through the same table
    // entry.
    return st.m_Opaque ? s.m_Value : Mixed(TableA(), d, s.m_Value, s.m_Value);
};
constexpr Rule k8To16 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return g_PaletteRgb565[s.m_Value] & 0xffff; };
constexpr Rule k8To24 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return PaletteColor(s.m_Value); };
constexpr Rule k8To32 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return PaletteColor(s.m_Value) | 0xff000000u; };
constexpr Rule k16To8 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return Inverse565(s.m_Value); };
constexpr Rule k16To16 = [](uint32_t d, const CSourcePixel& s, const CRuleState& st) {
    // The dimmed draw uses one weight for the whole frame; at opacity 0.6 the level is 153 and so
    // is map[255].
    return st.m_Opaque ? s.m_Value : Blend565(d, s.m_Value, st.m_pMap[255]);
};
constexpr Rule k16To24 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return Expand565(s.m_Value); };
constexpr Rule k16To32 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return Expand565(s.m_Value) | 0xff000000u; };
constexpr Rule k24To8 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return Inverse555(s.m_Value); };
constexpr Rule k24To16 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return Pack24To565(s.m_Value); };
constexpr Rule k24To32 = [](uint32_t, const CSourcePixel& s, const CRuleState&) { return s.m_Value | 0xff000000u; };
constexpr Rule k32To24 = [](uint32_t d, const CSourcePixel& s, const CRuleState& st) {
    // The source pixel's value is passed on whole, with its top byte, and the map joins in only
    // when the draw is dimmed.
    return st.m_Opaque ? Over24(d, s.m_Value) : Over24At(d, s.m_Value, st.m_pMap);
};
constexpr Rule kFivePlanes8 = [](uint32_t d, const CSourcePixel& s, const CRuleState& st) -> uint32_t {
    // The slot picks the table and the order of its indexes. Slots 1 and 2 put the destination
    // first, in table A and then B; slots 3 and 4 put the source first, in B and then A. Slot 0
    // copies.
    switch (st.m_Layer) {
    case 0:
        return s.m_Value;
    case 1:
        return Mixed(TableA(), d, s.m_Value, s.m_Value);
    case 2:
        return Mixed(TableB(), d, s.m_Value, s.m_Value);
    case 3:
        return Mixed(TableB(), s.m_Value, d, s.m_Value);
    default:
        return Mixed(TableA(), s.m_Value, d, s.m_Value);
    }
};
constexpr Rule kTwoLayer16 = [](uint32_t d, const CSourcePixel& s, const CRuleState& st) {
    if (st.m_Layer == 0)
        return st.m_Opaque ? s.m_Value : Blend565(d, s.m_Value, st.m_pMap[255]);
    return Blend565(d, s.m_Value, st.m_Opaque ? s.m_Alpha : st.m_pMap[s.m_Alpha]);
};
constexpr Rule kTwoLayer16Groups = [](uint32_t d, const CSourcePixel& s, const CRuleState& st) {
    const uint32_t* map = st.m_pMap;
    if (st.m_Layer == 0)
        return st.m_Opaque ? s.m_Value : Blend565By(s, d, map[255], map[255]);
    if (st.m_Opaque)
        return Blend565By(s, d, s.m_Alpha, s.m_Alpha);
    // In a group a literal's pixel alpha is scaled by the full-alpha weight, a fill's
    // alpha taken through the map; done singly both go through the map.
    const uint32_t grouped = s.m_FromFill ? map[s.m_Alpha] & 255 : (s.m_Alpha * (map[255] & 255)) >> 8;
    // At opacity 0.6 map[255] is 153. A literal with alpha 128 gets (128 x 153) >> 8 = 76 in a
    // group but map[128] = 77 alone, while a fill gets 77 both ways. The difference of one is why
    // a pixel has to know its origin and its group.
    return Blend565By(s, d, grouped, map[s.m_Alpha]);
};
constexpr Rule kTwoLayer16To32 = [](uint32_t, const CSourcePixel& s, const CRuleState& st) {
    // The alpha becomes the pixel's top byte and nothing is blended. Neither the opacity nor the
    // old destination pixel enters this rule.
    return Expand565(s.m_Value) | ((st.m_Layer == 0 ? 255 : s.m_Alpha) << 24);
};
constexpr Rule kTwoLayer24To32 = [](uint32_t d, const CSourcePixel& s, const CRuleState& st) {
    // The blend covers the lower three bytes, and the destination's top byte is carried over
    // unchanged.
    return (d & 0xff000000u) | TwoLayer24(d & 0xffffff, s, st);
};

// The plain and the MMX form of the two-layer 16-bit drawer share their formats, so one type's
// table can hold just one of them. Drawing each row of this list through a type of its own reaches
// both. The list's order has no meaning, since CaseOf searches by routine address.
const CRoutineCase kCases[] = {
    {"NormalBlit8To8", &NormalBlit8To8, 8, ESource::Raw, 8, k8To8},
    {"NormalBlit8To16", &NormalBlit8To16, 8, ESource::Raw, 16, k8To16},
    {"NormalBlit8To24", &NormalBlit8To24, 8, ESource::Raw, 24, k8To24},
    {"NormalBlit8To32", &NormalBlit8To32, 8, ESource::Raw, 32, k8To32},
    {"NormalBlit16To8", &NormalBlit16To8, 16, ESource::Raw, 8, k16To8},
    {"NormalBlit16To16", &NormalBlit16To16, 16, ESource::Raw, 16, k16To16},
    {"NormalBlit16To24", &NormalBlit16To24, 16, ESource::Raw, 24, k16To24},
    {"NormalBlit16To32", &NormalBlit16To32, 16, ESource::Raw, 32, k16To32},
    {"NormalBlit24To8", &NormalBlit24To8, 24, ESource::Raw, 8, k24To8},
    {"NormalBlit24To16", &NormalBlit24To16, 24, ESource::Raw, 16, k24To16},
    {"NormalBlit24To24", &NormalBlit24To24, 24, ESource::Raw, 24, kCopy},
    {"NormalBlit24To32", &NormalBlit24To32, 24, ESource::Raw, 32, k24To32},
    {"NormalBlit32To24", &NormalBlit32To24, 32, ESource::Raw, 24, k32To24},
    {"NormalBlit32To32", &NormalBlit32To32, 32, ESource::Raw, 32, kCopy},
    {"NormalBlitRle8To8", &NormalBlitRle8To8, 8, ESource::FivePlanes, 8, kFivePlanes8},
    {"NormalBlitRle8To16", &NormalBlitRle8To16, 8, ESource::FivePlanes, 16, k8To16},
    {"NormalBlitRleAlpha16To16", &NormalBlitRleAlpha16To16, 16, ESource::TwoLayers, 16, kTwoLayer16},
    {"NormalBlitRleAlpha16To16Mmx", &NormalBlitRleAlpha16To16Mmx, 16, ESource::TwoLayers, 16, kTwoLayer16Groups},
    {"NormalBlitRleAlpha16To24", &NormalBlitRleAlpha16To24, 16, ESource::TwoLayers, 24, k16To24},
    {"NormalBlitRleAlpha16To32", &NormalBlitRleAlpha16To32, 16, ESource::TwoLayers, 32, kTwoLayer16To32},
    {"TransparentMaskBlit8To8", &TransparentMaskBlit8To8, 8, ESource::Raw, 8, kCopy, true},
    {"TransparentMaskBlit8To16", &TransparentMaskBlit8To16, 8, ESource::Raw, 16, k8To16, true},
    {"TransparentMaskBlit8To24", &TransparentMaskBlit8To24, 8, ESource::Raw, 24, k8To24, true},
    {"TransparentMaskBlit8To32", &TransparentMaskBlit8To32, 8, ESource::Raw, 32, k8To32, true},
    {"TransparentMaskBlit16To16", &TransparentMaskBlit16To16, 16, ESource::Raw, 16, kCopy, true},
    {"TransparentMaskBlit16To24", &TransparentMaskBlit16To24, 16, ESource::Raw, 24, k16To24, true},
    {"TransparentMaskBlitRleAlpha24To24", &TransparentMaskBlitRleAlpha24To24, 24, ESource::TwoLayers, 24, TwoLayer24},
    {"TransparentMaskBlitRleAlpha24To32", &TransparentMaskBlitRleAlpha24To32, 24, ESource::TwoLayers, 32,
     kTwoLayer24To32},
};

const CRoutineCase* CaseOf(DrawRoutine routine)
{
    for (const CRoutineCase& c : kCases)
        if (c.m_Routine == routine)
            return &c;
    // Null means the list has no rule for this routine; the last test turns that into a failure.
    return nullptr;
}

uint32_t EncodingOf(ESource source)
{
    return source == ESource::Raw ? 0 : source == ESource::FivePlanes ? kFrameRleFivePlanes : kFrameRleAlphaLayer;
}

// A blit type holding one routine, to draw it at any opacity through CFrame::Draw.
class CSingleRoutineType : public CBlitType
{
public:
    explicit CSingleRoutineType(const CRoutineCase& c)
    {
        // The destination encoding is 0 throughout, as the canvases are raw. Registering directly
        // also passes by the check for MMX that RegisterRoutines makes.
        RegisterRoutine(c.m_SourceDepth, int32_t(EncodingOf(c.m_Source)), c.m_DestinationDepth, 0, c.m_Routine);
    }
};

// The source of one round, with what the oracle needs of it: per layer (raw: one;
// two layers: opaque, alpha; five planes: plane 0..4) the decoded rows.
struct CSource
{
    CFrame m_Frame;
    // Indexed by layer, then row, then column, in coordinates of the frame without its origin.
    std::vector<std::vector<std::vector<CDecodedPixel>>> m_Layers;
};

void MakeSource(CSource& source, const CRoutineCase& c, std::mt19937& random)
{
    // Widths run from 1 to 90 and heights from 1 to 9, so rows shorter than a group of four occur
    // as well as long ones.
    const int32_t width = 1 + int32_t(random() % 90);
    const int32_t height = 1 + int32_t(random() % 9);
    const uint32_t mask = PixelMask(c.m_SourceDepth);
    const uint32_t bytes = uint32_t(c.m_SourceDepth / 8);
    const auto randomRows = [&] {
        std::vector<CRleRow> rows;
        for (int32_t y = 0; y < height; ++y)
            rows.push_back(RandomRow(random, width, mask));
        return rows;
    };
    // Layers are appended below, so rows of an earlier source have to go first.
    source.m_Layers.clear();
    if (c.m_Source == ESource::Raw) {
        source.m_Frame.Create(width, height, c.m_SourceDepth);
        std::vector<std::vector<CDecodedPixel>> rows(static_cast<size_t>(height), std::vector<CDecodedPixel>(static_cast<size_t>(width)));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // Many zeros, for the keyed routines.
                const uint32_t value = random() % 4 == 0 ? 0 : uint32_t(random()) & mask;
                // Rows lie back to back without padding, so a pixel's place is (y x width + x)
                // pixels from the start.
                StorePixelOf(source.m_Frame.GetPixels() + (size_t(y) * width + x) * bytes, value, int32_t(bytes));
                // A raw pixel is recorded as a covered literal and as a packet of its own, from x
                // to x + 1. A packet of one pixel never forms a group of four, so raw pixels use
                // the single rounding.
                rows[size_t(y)][size_t(x)] = {true, false, value, 255, x, x + 1};
            }
        }
        source.m_Layers.push_back(std::move(rows));
        return;
    }
    if (c.m_Source == ESource::FivePlanes) {
        // About one plane in four stays empty, so the drawers also meet frames with planes left
        // out.
        std::vector<CRleRow> planes[5];
        for (auto& plane : planes)
            if (random() % 4 != 0)
                plane = randomRows();
        MakeFivePlaneFrame(source.m_Frame, width, height, planes);
    } else {
        // Each layer is left empty about once in five, independently, so now and then both are.
        const std::vector<CRleRow> opaque = random() % 5 != 0 ? randomRows() : std::vector<CRleRow>{};
        const std::vector<CRleRow> translucent = random() % 5 != 0 ? randomRows() : std::vector<CRleRow>{};
        MakeTwoLayerFrame(source.m_Frame, width, height, c.m_SourceDepth, opaque, translucent);
    }
    const CFrame& f = source.m_Frame;
    const bool twoLayers = c.m_Source == ESource::TwoLayers;
    const uint8_t* streams[] = {f.m_pPixels, f.m_pPlane1, f.m_pPlane2, f.m_pPlane3, f.m_pPlane4};
    const int32_t* tables[] = {f.m_pRowOffsets, f.m_pPlane1Rows, f.m_pPlane2Rows, f.m_pPlane3Rows, f.m_pPlane4Rows};
    // Two-layer frames use the first two streams as layers. The third is not a layer there but
    // goes to DecodeRow along with the alpha layer; with five planes it is a layer like the
    // others.
    for (int32_t layer = 0; layer < (twoLayers ? 2 : 5); ++layer) {
        std::vector<std::vector<CDecodedPixel>> rows(static_cast<size_t>(height), std::vector<CDecodedPixel>(static_cast<size_t>(width)));
        // A null stream keeps its rows of default pixels, so the list still has one element per
        // layer and the indexes stay right.
        if (streams[layer]) {
            for (int32_t y = 0; y < height; ++y)
                rows[size_t(y)] = DecodeRow(streams[layer], tables[layer], y, width, bytes,
                                            twoLayers && layer == 1 ? f.m_pPlane2 : nullptr, f.m_pPlane2Rows);
        }
        source.m_Layers.push_back(std::move(rows));
    }
}

int32_t RandomIn(std::mt19937& random, int32_t low, int32_t high)
{
    // Both ends are included: -6 to 6 takes the remainder by 13 and gives 13 values. low must not
    // exceed high.
    return low + int32_t(random() % uint32_t(high - low + 1));
}

// One round: returns a description of the first wrong pixel, or "".
std::string RunRound(const CRoutineCase& c, float opacity, std::mt19937& random)
{
    CSource source;
    MakeSource(source, c, random);
    CFrame& sourceFrame = source.m_Frame;
    // Both frames get origins of their own, so a routine that mixes up frame coordinates and
    // origin coordinates is caught.
    sourceFrame.SetOrigin(RandomIn(random, -6, 6), RandomIn(random, -6, 6));
    CCanvas canvas(RandomIn(random, 1, 80), RandomIn(random, 1, 10), c.m_DestinationDepth,
                   RandomIn(random, 0, 5));
    // The old pixels are random because the blends depend on them, and because a pixel drawn by
    // mistake then rarely goes unnoticed.
    canvas.FillRandom(random);
    canvas.Frame().SetOrigin(RandomIn(random, -6, 6), RandomIn(random, -6, 6));

    const int32_t sw = sourceFrame.GetWidth(), sh = sourceFrame.GetHeight();
    const int32_t sox = sourceFrame.GetOriginX(), soy = sourceFrame.GetOriginY();
    const int32_t dox = canvas.Frame().GetOriginX(), doy = canvas.Frame().GetOriginY();
    // Rectangles that often reach past the frames, and now and then the whole source.
    CIntRect sourceRect;
    if (random() % 3 == 0) {
        sourceFrame.GetBounds(sourceRect);
    } else {
        sourceRect.left = sox + RandomIn(random, -4, sw);
        sourceRect.top = soy + RandomIn(random, -3, sh);
        // The size may be 0, which leaves an empty rectangle; Draw then has to answer false and
        // change nothing.
        sourceRect.right = sourceRect.left + RandomIn(random, 0, sw + 8);
        sourceRect.bottom = sourceRect.top + RandomIn(random, 0, sh + 4);
    }
    CIntRect destinationRect = sourceRect;
    // Moves a copy of the source rectangle, so both keep one size and nothing is scaled. With
    // source left 7, destination origin 3 and a random 5, the offset is 1 and the copy starts at
    // 8, which is canvas column 5.
    destinationRect.Offset(dox + RandomIn(random, -10, canvas.Width()) - sourceRect.left,
                           doy + RandomIn(random, -4, canvas.Height()) - sourceRect.top);

    CSingleRoutineType type(c);
    type.SetOpacity(opacity);
    // The level is held to 0..255, so it can index the maps even when the opacity rounds up. The
    // layer is filled in later, before each layer's pixels.
    CRuleState state{type.IsOpaque(), g_OpacityAlphaMaps[uint32_t(type.GetOpacityLevel())].data(), 0};

    // Which source pixel each destination pixel receives, if any.
    const int32_t dw = canvas.Width(), dh = canvas.Height();
    std::vector<int32_t> fromX(size_t(dw * dh), -1), fromY(size_t(dw * dh), -1);
    // The range of source columns that reach the canvas, end excluded. Clipping is by rectangles,
    // so one range holds for all rows. first keeps its start value if nothing is visible.
    int32_t first = INT32_MAX, end = INT32_MIN;
    for (int32_t py = 0; py < dh; ++py) {
        for (int32_t px = 0; px < dw; ++px) {
            // Goes from canvas column to destination coordinate, to source coordinate, to source
            // column. With origin 3, column 5 is 8; with destination left 8 and source left 7 that
            // is source coordinate 7, and with source origin -2 it is source column 9.
            const int32_t hx = px + dox, hy = py + doy;
            if (hx < destinationRect.left || hx >= destinationRect.right || hy < destinationRect.top ||
                hy >= destinationRect.bottom)
                continue;
            const int32_t shx = hx - destinationRect.left + sourceRect.left;
            const int32_t shy = hy - destinationRect.top + sourceRect.top;
            const int32_t sx = shx - sox, sy = shy - soy;
            // The rectangle may reach past the source frame; those canvas pixels keep -1 and must
            // not change.
            if (sx < 0 || sx >= sw || sy < 0 || sy >= sh)
                continue;
            fromX[size_t(py * dw + px)] = sx;
            fromY[size_t(py * dw + px)] = sy;
            first = sx < first ? sx : first;
            end = sx + 1 > end ? sx + 1 : end;
        }
    }

    // Taken before the draw, since each rule starts from the old pixel and pixels outside the draw
    // have to keep it.
    std::vector<uint32_t> expected = canvas.Pixels();
    // Layers in drawing order: raw one, two layers 0 then 1, five planes by slot.
    const int32_t shift = type.GetPlaneShift();
    std::vector<std::pair<int32_t, int32_t>> layers; // (decoded layer, rule layer)
    if (c.m_Source == ESource::FivePlanes) {
        // The shift drops the last planes, not the first: with shift 2, planes 0, 1 and 2 are
        // drawn by the rules of slots 2, 3 and 4. With shift 5 no layer is left and the canvas
        // must stay as it was.
        if (shift >= 0 && shift < 5)
            for (int32_t slot = shift; slot < 5; ++slot)
                layers.emplace_back(slot - shift, slot);
    } else {
        for (int32_t layer = 0; layer < int32_t(source.m_Layers.size()); ++layer)
            layers.emplace_back(layer, layer);
    }
    for (const auto& [decoded, ruleLayer] : layers) {
        state.m_Layer = ruleLayer;
        // Layers go one after another over the whole canvas, each blending onto the result of the
        // one before, so their order affects the expected pixels.
        for (size_t i = 0; i < expected.size(); ++i) {
            if (fromX[i] < 0)
                continue;
            const CDecodedPixel& pixel = source.m_Layers[size_t(decoded)][size_t(fromY[i])][size_t(fromX[i])];
            // A column the layer does not cover shows what lies below it.
            if (!pixel.m_Covered)
                continue;
            // The packet's visible pixels decide the group split.
            const int32_t visibleFirst = pixel.m_First > first ? pixel.m_First : first;
            const int32_t visibleEnd = pixel.m_End < end ? pixel.m_End : end;
            // Groups of four are counted from the first visible pixel, not from the packet's
            // start. A packet over columns 0 to 9 cut at column 3 has 7 visible pixels: columns 3
            // to 6 form a group and 7 to 9 are drawn singly.
            const CSourcePixel s{pixel.m_Value, pixel.m_Alpha, pixel.m_FromFill,
                                 fromX[i] - visibleFirst < ((visibleEnd - visibleFirst) & ~3)};
            // The key is the raw source value, tested before any conversion, so index 0 is skipped
            // whatever colour the palette gives it.
            if (c.m_Keyed && s.m_Value == 0)
                continue;
            // Trims the result to the destination's depth, so it can be compared with a pixel read
            // back from the canvas.
            expected[i] = c.m_Rule(expected[i], s, state) & PixelMask(c.m_DestinationDepth);
        }
    }

    CIntRect sourceArgument = sourceRect, destinationArgument = destinationRect;
    const bool drew = canvas.Frame().Draw(&sourceFrame, sourceArgument, destinationArgument, &type);
    // Draw's answer follows from the rectangles alone. It has to be true for any overlap, even
    // where every source pixel is transparent or the plane shift leaves nothing to draw.
    const bool anyDrawn = first != INT32_MAX;
    if (drew != anyDrawn)
        return std::string("Draw answered ") + (drew ? "true" : "false");
    // Checked before the pixels, so a write outside the canvas is reported as such even if pixels
    // are wrong too.
    if (!canvas.CanariesIntact())
        return "a canary changed";
    const std::vector<uint32_t> actual = canvas.Pixels();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            char text[160];
            std::snprintf(text, sizeof text, "pixel (%d, %d) is 0x%x, expected 0x%x (source %dx%d)", int(i % dw),
                          int(i / dw), actual[i], expected[i], sw, sh);
            return text;
        }
    }
    return "";
}

// Holds the global colour tables the converting rules and the routines both read. They are set
// once for all tests of the suite and put back to an empty state afterwards, so other suites in
// the same program do not inherit the random palette.
class DrawOracle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CColorTable palette;
        FillRandomPalette(palette, 77);
        SetDisplayPalette(palette);
        // Built from the same palette by a call of its own; the rules for 16-bit sources on 8-bit
        // destinations read it.
        g_Rgb565InverseMap.BuildRgb565InverseMap(palette);
    }
    static void TearDownTestSuite()
    {
        const CColorTable empty;
        SetDisplayPalette(empty);
        g_Rgb565InverseMap.SetKind(CColorTable::kKindNone);
    }

    static void RunRoutine(const CRoutineCase& c, const std::vector<float>& opacities, int rounds)
    {
        SCOPED_TRACE(c.m_Name);
        // Seeded from the routine's name, so its rounds do not depend on which cases ran before.
        // The generator runs on through the opacities and rounds, so to repeat a failing round the
        // ones before it have to run as well.
        std::mt19937 random(uint32_t(std::hash<std::string>{}(c.m_Name)));
        for (float opacity : opacities) {
            for (int round = 0; round < rounds; ++round) {
                const std::string fault = RunRound(c, opacity, random);
                // Ends this routine at its first wrong round; the caller's loop still goes on to
                // the next one.
                ASSERT_EQ(fault, "") << "opacity " << opacity << ", round " << round;
            }
        }
    }
};

// Full opacity, a dimmed draw, and (for the five-plane drawers) every plane shift.
const std::vector<float> kOpacities = {1.0f, 0.6f, 0.999f, 0.8f, 0.4f, 0.2f, 0.05f};

// The opacities from 0.999 down give levels 255, 204, 153, 102, 51 and 13, and so plane shifts 0
// to 5 with none left out. 1.0 and 0.999 share level 255 but differ in IsOpaque, which sends them
// through different branches of the rules. Each routine gets 7 x 60 = 420 rounds.
TEST_F(DrawOracle, EveryRoutineOfTheNormalAndTransparentMaskTypesDrawsWhatTheDecodedSourceGives)
{
    for (const CRoutineCase& c : kCases)
        RunRoutine(c, kOpacities, 60);
}

TEST_F(DrawOracle, TheScalarAndTheGroupFormOfTheTwoLayerDrawerEachMatchTheirRounding)
{
    // The two forms part by as little as one step of alpha on pixels in a group, so they get 3000
    // rounds each. 1.0 takes the alphas as they are and 0.6 sends them through the map, where
    // literals and fills part ways.
    for (DrawRoutine routine : {&NormalBlitRleAlpha16To16, &NormalBlitRleAlpha16To16Mmx})
        RunRoutine(*CaseOf(routine), {1.0f, 0.6f}, 1500);
}

// Guards the list of cases: a routine registered in either type without a rule fails here instead
// of going undrawn. The formats are compared too, because the oracle draws with those in its list,
// not with those in the type's table.
TEST_F(DrawOracle, EveryRegisteredPairHasARoutineTheOracleKnows)
{
    for (CBlitType* type : {static_cast<CBlitType*>(&GetNormalBlitType()),
                            static_cast<CBlitType*>(&GetTransparentMaskBlitType())}) {
        for (const CBlitterEntry& entry : type->GetRoutines()) {
            const CRoutineCase* c = CaseOf(entry.m_pRoutine);
            // Stops the test before the lines below read through a null case.
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(entry.m_SourceDepth, c->m_SourceDepth) << c->m_Name;
            EXPECT_EQ(uint32_t(entry.m_SourceEncoding), EncodingOf(c->m_Source)) << c->m_Name;
            EXPECT_EQ(entry.m_DestinationDepth, c->m_DestinationDepth) << c->m_Name;
            EXPECT_EQ(entry.m_DestinationEncoding, 0) << c->m_Name;
        }
    }
}

} // namespace
