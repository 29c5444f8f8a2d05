/*
 * Ties the tiling routines to the frame formats they handle, with one constant table for each kind
 * of tiling. Each blit type passes its table to RegisterRoutines while it is being constructed,
 * and the getters at the end give access to one shared object per type. Supporting another format
 * pair takes a routine with the common signature and a new table row, with the array length raised
 * to match.
 */
#include "blit/TiledFillBlitType.h"

#include <array>

namespace {

constexpr int32_t kRaw = 0;
constexpr int32_t kAlphaLayer = 4;

// A row names the source's depth and layout, then the destination's. The last one pairs a raw
// 16-bit pattern with an alpha-layer destination, whose stored pixels are rewritten in place.
constexpr std::array<CBlitterRegistration, 4> kTiledFill = {{
    {8, kRaw, 8, kRaw, ECpuNeed::None, &TiledFillBlit8To8},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &TiledFillBlit16To16},
    {24, kRaw, 24, kRaw, ECpuNeed::None, &TiledFillBlit24To24},
    {16, kRaw, 16, kAlphaLayer, ECpuNeed::None, &RetextureBlit16ToRleAlpha16},
}};

constexpr std::array<CBlitterRegistration, 3> kHorizontalTile = {{
    {8, kRaw, 8, kRaw, ECpuNeed::None, &HorizontalTileBlit8To8},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &HorizontalTileBlit16To16},
    {24, kRaw, 24, kRaw, ECpuNeed::None, &HorizontalTileBlit24To24},
}};

constexpr std::array<CBlitterRegistration, 3> kVerticalTile = {{
    {8, kRaw, 8, kRaw, ECpuNeed::None, &VerticalTileBlit8To8},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &VerticalTileBlit16To16},
    {24, kRaw, 24, kRaw, ECpuNeed::None, &VerticalTileBlit24To24},
}};

// Two-layer 8- and 24-bit sources find no Normal routine and draw nothing.
constexpr std::array<CBlitterRegistration, 6> kFrameTiling = {{
    {8, kRaw, 8, kRaw, ECpuNeed::None, &FrameTilingBlit},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &FrameTilingBlit},
    {24, kRaw, 24, kRaw, ECpuNeed::None, &FrameTilingBlit},
    {8, kAlphaLayer, 8, kRaw, ECpuNeed::None, &FrameTilingBlit},
    {16, kAlphaLayer, 16, kRaw, ECpuNeed::None, &FrameTilingBlit},
    {24, kAlphaLayer, 24, kRaw, ECpuNeed::None, &FrameTilingBlit},
}};

} // namespace

CTileBlitType::~CTileBlitType() = default;

CTiledFillBlitType::CTiledFillBlitType() { RegisterRoutines(kTiledFill); }
CTiledFillBlitType::~CTiledFillBlitType() = default;

CHorizontalTileBlitType::CHorizontalTileBlitType() { RegisterRoutines(kHorizontalTile); }
CHorizontalTileBlitType::~CHorizontalTileBlitType() = default;

CVerticalTileBlitType::CVerticalTileBlitType() { RegisterRoutines(kVerticalTile); }
CVerticalTileBlitType::~CVerticalTileBlitType() = default;

CFrameTilingBlitType::CFrameTilingBlitType() { RegisterRoutines(kFrameTiling); }
CFrameTilingBlitType::~CFrameTilingBlitType() = default;

// The object is built on the first call, so other start-up code can use it whatever the order of
// initialisation, and concurrent first calls wait until it is complete.
CTiledFillBlitType& GetTiledFillBlitType()
{
    static CTiledFillBlitType s_Type;
    return s_Type;
}

CHorizontalTileBlitType& GetHorizontalTileBlitType()
{
    static CHorizontalTileBlitType s_Type;
    return s_Type;
}

CVerticalTileBlitType& GetVerticalTileBlitType()
{
    static CVerticalTileBlitType s_Type;
    return s_Type;
}

CFrameTilingBlitType& GetFrameTilingBlitType()
{
    static CFrameTilingBlitType s_Type;
    return s_Type;
}
