#include "blit/SpanTables.h"

#include "blit/OpacityTables.h"
#include "blit/PaletteTables.h"
#include "blit/PixelAccess.h"
#include "blit/PixelBlends.h"
#include "blit/PixelPacking.h"
#include "blit/SpanGroup565.h"
#include "graphics/frames/ColorTable.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// Entry N of a table: 0 does nothing, 1 to 16 are instantiated for their length (the
// compiler unrolls them), every longer entry is the loop routine, which reads the count.
constexpr uint32_t kLoop = 0xffffffff;
static_assert(kLoop == kGroupSpanAnyLength);
constexpr uint32_t kLongestSpecialised = 16;

constexpr uint32_t LengthOfEntry(uint32_t entry) { return entry <= kLongestSpecialised ? entry : kLoop; }

template <uint32_t N>
constexpr uint32_t SpanLength(uint32_t count)
{
    return N == kLoop ? count : N;
}

// The loop routine of a family runs blocks of 16 pixels and one shorter rest, each
// through the entry made for its length: the compiler turns a loop of known length
// into straight-line vector code, which it does not do for a loop of unknown length.
// The entries stay out of line (they are called through the tables anyway) so that
// each keeps that code.
constexpr uint32_t kBlock = 16;

template <typename Spans, typename Call>
void RunInBlocks(uint32_t count, Call call)
{
    static constexpr auto kRests = []<size_t... Length>(std::index_sequence<Length...>) {
        return std::array{&Spans::template Run<uint32_t(Length)>...};
    }(std::make_index_sequence<kBlock>{});
    uint32_t first = 0;
    for (; first + kBlock <= count; first += kBlock)
        call(first, &Spans::template Run<kBlock>, kBlock);
    call(first, kRests[count - first], count - first);
}

// The four shapes over a pixel operation. An operation gives its per-call state
// (Begin) and the new destination pixel from the old one, the source pixel and, in the
// alpha shapes, the alpha byte (Apply).
template <typename Source, typename Destination, typename Op>
struct TCopySpans
{
    template <uint32_t N>
    [[gnu::noinline]] static void Run(uint8_t* __restrict destination, const uint8_t* __restrict source,
                                      uint32_t count)
    {
        if constexpr (N == kLoop) {
            RunInBlocks<TCopySpans>(count, [&](uint32_t first, auto entry, uint32_t length) {
                entry(destination + first * Destination::kBytes, source + first * Source::kBytes, length);
            });
        } else {
            const auto state = Op::Begin();
            for (uint32_t i = 0; i < N; ++i) {
                uint8_t* d = destination + i * Destination::kBytes;
                Destination::Store(d, Op::Apply(state, Destination::Load(d), Source::Load(source + i * Source::kBytes)));
            }
        }
    }
};

template <typename Source, typename Destination, typename Op>
struct TFillSpans
{
    template <uint32_t N>
    [[gnu::noinline]] static void Run(uint8_t* __restrict destination, uint32_t color, uint32_t count)
    {
        if constexpr (N == kLoop) {
            RunInBlocks<TFillSpans>(count, [&](uint32_t first, auto entry, uint32_t length) {
                entry(destination + first * Destination::kBytes, color, length);
            });
        } else {
            const auto state = Op::Begin();
            const uint32_t s = Source::FromColor(color);
            for (uint32_t i = 0; i < N; ++i) {
                uint8_t* d = destination + i * Destination::kBytes;
                Destination::Store(d, Op::Apply(state, Destination::Load(d), s));
            }
        }
    }
};

template <typename Source, typename Destination, typename Op>
struct TCopyAlphaSpans
{
    template <uint32_t N>
    [[gnu::noinline]] static void Run(uint8_t* __restrict destination, const uint8_t* __restrict source,
                                      const uint8_t* __restrict alpha, uint32_t count)
    {
        if constexpr (N == kLoop) {
            RunInBlocks<TCopyAlphaSpans>(count, [&](uint32_t first, auto entry, uint32_t length) {
                entry(destination + first * Destination::kBytes, source + first * Source::kBytes, alpha + first,
                      length);
            });
        } else {
            const auto state = Op::Begin();
            for (uint32_t i = 0; i < N; ++i) {
                uint8_t* d = destination + i * Destination::kBytes;
                const uint32_t s = Source::Load(source + i * Source::kBytes);
                Destination::Store(d, Op::Apply(state, Destination::Load(d), s, alpha[i]));
            }
        }
    }
};

template <typename Source, typename Destination, typename Op>
struct TFillAlphaSpans
{
    template <uint32_t N>
    [[gnu::noinline]] static void Run(uint8_t* __restrict destination, uint32_t color, uint32_t alpha,
                                      uint32_t count)
    {
        if constexpr (N == kLoop) {
            RunInBlocks<TFillAlphaSpans>(count, [&](uint32_t first, auto entry, uint32_t length) {
                entry(destination + first * Destination::kBytes, color, alpha, length);
            });
        } else {
            const auto state = Op::Begin();
            const uint32_t s = Source::FromColor(color);
            for (uint32_t i = 0; i < N; ++i) {
                uint8_t* d = destination + i * Destination::kBytes;
                Destination::Store(d, Op::Apply(state, Destination::Load(d), s, alpha & 255));
            }
        }
    }
};

// Plain copies move whole bytes (memcpy moves words where the length allows).
template <uint32_t Bytes>
struct TByteCopySpans
{
    template <uint32_t N>
    static void Run(uint8_t* destination, const uint8_t* source, uint32_t count)
    {
        std::memcpy(destination, source, size_t(SpanLength<N>(count)) * Bytes);
    }
};

struct CFill8Spans
{
    template <uint32_t N>
    static void Run(uint8_t* destination, uint32_t color, uint32_t count)
    {
        std::memset(destination, int(color & 0xff), SpanLength<N>(count));
    }
};

// The pixel written over the span. The loop routine writes spans of eight pixels or
// more eight at a time and ends with the eight that end the span, overlapping what is
// already written, so no pixel is left for a loop of single ones.
struct CFill16Spans
{
    template <uint32_t N>
    static void Run(uint8_t* destination, uint32_t color, uint32_t count)
    {
        if (N != kLoop || count < 8) {
            FillPixels<2>(destination, color, SpanLength<N>(count));
        } else {
            uint8_t eight[16];
            FillPixels<2>(eight, color, 8);
            const size_t bytes = size_t(count) * 2;
            for (size_t done = 0; done + 16 < bytes; done += 16)
                std::memcpy(destination + done, eight, 16);
            std::memcpy(destination + bytes - 16, eight, 16);
        }
    }
};

// The first pixel carried forward (FillPixels).
struct CFill24Spans
{
    template <uint32_t N>
    static void Run(uint8_t* destination, uint32_t color, uint32_t count)
    {
        FillPixels<3>(destination, color, SpanLength<N>(count));
    }
};

// Operations.
struct CNoState
{
};

struct CStateless
{
    static CNoState Begin() { return {}; }
};

using BlendFunction = uint32_t (*)(uint32_t d, uint32_t s, uint32_t a);

// Blend565 or Blend24 by each pixel's (or the packet's) alpha.
template <BlendFunction Blend>
struct TOpBlend : CStateless
{
    static uint32_t Apply(CNoState, uint32_t d, uint32_t s, uint32_t a) { return Blend(d, s, a); }
};
// By the current map's weight of a fully opaque pixel.
template <BlendFunction Blend>
struct TOpBlendOpacity
{
    static uint32_t Begin() { return g_CurrentAlphaMap[255]; }
    static uint32_t Apply(uint32_t full, uint32_t d, uint32_t s) { return Blend(d, s, full); }
};
// By the current map's entry for the pixel's (or the packet's) alpha.
template <BlendFunction Blend>
struct TOpBlendMapped
{
    static const uint32_t* Begin() { return g_CurrentAlphaMap; }
    static uint32_t Apply(const uint32_t* map, uint32_t d, uint32_t s, uint32_t a) { return Blend(d, s, map[a]); }
};

// One of the 8-bit blend tables, indexed with the destination or the source first.
// Without its 256 x 256 data the source is copied.
template <const CColorTable& Table, bool SourceFirst>
struct TOpBlend8
{
    static const uint8_t* Begin() { return Table.GetDataOfKind(CColorTable::kKindBlend); }
    static uint32_t Apply(const uint8_t* table, uint32_t d, uint32_t s)
    {
        if (!table)
            return s;
        return table[SourceFirst ? s * 256 + d : d * 256 + s];
    }
};

struct COpCopy : CStateless
{
    static uint32_t Apply(CNoState, uint32_t, uint32_t s) { return s; }
};

struct COpIndexTo565 : CStateless
{
    static uint32_t Apply(CNoState, uint32_t, uint32_t s) { return g_PaletteRgb565[s] & 0xffff; }
};
// The 24-bit form of an RGB565 pixel; the alpha (of the alpha layer) is not applied.
struct COpExpand565 : CStateless
{
    static uint32_t Apply(CNoState, uint32_t, uint32_t s) { return Expand565(s); }
    static uint32_t Apply(CNoState, uint32_t, uint32_t s, uint32_t) { return Expand565(s); }
};
// The 32-bit form: opaque, or with the alpha byte as it is (nothing blended).
struct COpExpand565To32 : CStateless
{
    static uint32_t Apply(CNoState, uint32_t, uint32_t s) { return Expand565(s) | 0xff000000u; }
    static uint32_t Apply(CNoState, uint32_t, uint32_t s, uint32_t a) { return Expand565(s) | (a << 24); }
};

// The light blends through g_CurrentColorTable: pass 0 indexes it by source and
// destination, passes 1 to 4 through the source's offset in that band.
template <uint32_t Pass>
struct TOpLight8
{
    struct CState
    {
        const uint8_t* m_pTable;
        const int32_t* m_pOffsets;
    };
    static CState Begin()
    {
        const int32_t* const offsets[] = {nullptr, g_BlendSourceOffsets1, g_BlendSourceOffsets2,
                                          g_BlendSourceOffsets3, g_BlendSourceOffsets4};
        return {g_CurrentColorTable, offsets[Pass]};
    }
    static uint32_t Apply(CState state, uint32_t d, uint32_t s)
    {
        if (!state.m_pTable)
            return s;
        if constexpr (Pass == 0)
            return state.m_pTable[s * 256 + d];
        else
            return state.m_pTable[uint32_t(state.m_pOffsets[s] + int32_t(d)) & 0xffff];
    }
};

struct COpAmplify565 : CStateless
{
    static uint32_t Apply(CNoState, uint32_t d, uint32_t s) { return Amplify565(d, s); }
};

struct COpWhite565 : CStateless
{
    static uint32_t Apply(CNoState, uint32_t, uint32_t, uint32_t) { return 0xffff; }
};

template <typename Spans>
constexpr CSpanTable MakeTable()
{
    return []<size_t... Entry>(std::index_sequence<Entry...>) {
        return CSpanTable{CSpanRoutine(&Spans::template Run<LengthOfEntry(Entry)>)...};
    }(std::make_index_sequence<kSpanTableLength>{});
}

// One routine that reads the count in every entry, entry 0 included (a count of 0
// writes nothing): the conversion tables and the group forms.
template <typename Routine>
constexpr CSpanTable MakeUniformTable(Routine routine)
{
    return [routine]<size_t... Entry>(std::index_sequence<Entry...>) {
        return CSpanTable{((void)Entry, CSpanRoutine(routine))...};
    }(std::make_index_sequence<kSpanTableLength>{});
}

// The group forms: entry N of TGroup565Spans for the lengths 0 to 16, the routine of any
// length from 17 on.
template <typename Entry>
constexpr CSpanTable MakeGroupTable(Entry entry)
{
    return [entry]<size_t... Index>(std::index_sequence<Index...>) {
        return CSpanTable{CSpanRoutine(entry.template operator()<LengthOfEntry(Index)>())...};
    }(std::make_index_sequence<kSpanTableLength>{});
}

template <typename Spans>
constexpr CSpanTable MakeLoopTable()
{
    return MakeUniformTable(&Spans::template Run<kLoop>);
}

} // namespace

constinit const std::array<CSpanTable, kSpanTableCount> g_SpanTables = {
    MakeTable<TByteCopySpans<1>>(),
    MakeTable<CFill8Spans>(),
    MakeTable<TCopySpans<P8, P8, TOpBlend8<g_BlendTableA, false>>>(),
    MakeTable<TFillSpans<P8, P8, TOpBlend8<g_BlendTableA, false>>>(),
    MakeTable<TCopySpans<P8, P8, TOpBlend8<g_BlendTableB, false>>>(),
    MakeTable<TFillSpans<P8, P8, TOpBlend8<g_BlendTableB, false>>>(),
    MakeTable<TCopySpans<P8, P8, TOpBlend8<g_BlendTableB, true>>>(),
    MakeTable<TFillSpans<P8, P8, TOpBlend8<g_BlendTableB, true>>>(),
    MakeTable<TCopySpans<P8, P8, TOpBlend8<g_BlendTableA, true>>>(),
    MakeTable<TFillSpans<P8, P8, TOpBlend8<g_BlendTableA, true>>>(),
    MakeTable<TByteCopySpans<2>>(),
    MakeTable<CFill16Spans>(),
    MakeTable<TCopyAlphaSpans<P16, P16, TOpBlend<Blend565>>>(),
    MakeTable<TFillAlphaSpans<P16, P16, TOpBlend<Blend565>>>(),
    MakeTable<TCopySpans<P16, P16, TOpBlendOpacity<Blend565>>>(),
    MakeTable<TFillSpans<P16, P16, TOpBlendOpacity<Blend565>>>(),
    MakeTable<TCopyAlphaSpans<P16, P16, TOpBlendMapped<Blend565>>>(),
    MakeTable<TFillAlphaSpans<P16, P16, TOpBlendMapped<Blend565>>>(),
    MakeGroupTable([]<uint32_t N>() { return &TGroup565Spans<N>::CopyAlpha; }),
    MakeGroupTable([]<uint32_t N>() { return &TGroup565Spans<N>::FillAlpha; }),
    MakeGroupTable([]<uint32_t N>() { return &TGroup565Spans<N>::CopyOpacity; }),
    MakeGroupTable([]<uint32_t N>() { return &TGroup565Spans<N>::FillOpacity; }),
    MakeGroupTable([]<uint32_t N>() { return &TGroup565Spans<N>::CopyAlphaOpacity; }),
    MakeGroupTable([]<uint32_t N>() { return &TGroup565Spans<N>::FillAlphaOpacity; }),
    MakeTable<TByteCopySpans<3>>(),
    MakeTable<CFill24Spans>(),
    MakeTable<TCopyAlphaSpans<P24, P24, TOpBlend<Blend24>>>(),
    MakeTable<TFillAlphaSpans<P24, P24, TOpBlend<Blend24>>>(),
    MakeTable<TCopySpans<P24, P24, TOpBlendOpacity<Blend24>>>(),
    MakeTable<TFillSpans<P24, P24, TOpBlendOpacity<Blend24>>>(),
    MakeTable<TCopyAlphaSpans<P24, P24, TOpBlendMapped<Blend24>>>(),
    MakeTable<TFillAlphaSpans<P24, P24, TOpBlendMapped<Blend24>>>(),
};

constinit const CSpanTable g_SpanIndexTo565 = MakeLoopTable<TCopySpans<P8, P16, COpIndexTo565>>();
constinit const CSpanTable g_SpanIndexTo565Fill = MakeLoopTable<TFillSpans<P8, P16, COpIndexTo565>>();
constinit const CSpanTable g_Span565To24 = MakeLoopTable<TCopySpans<P16, P24, COpExpand565>>();
constinit const CSpanTable g_Span565To24Fill = MakeLoopTable<TFillSpans<P16, P24, COpExpand565>>();
constinit const CSpanTable g_Span565AlphaTo24 = MakeLoopTable<TCopyAlphaSpans<P16, P24, COpExpand565>>();
constinit const CSpanTable g_Span565AlphaTo24Fill = MakeLoopTable<TFillAlphaSpans<P16, P24, COpExpand565>>();
constinit const CSpanTable g_Span565To32 = MakeLoopTable<TCopySpans<P16, P32, COpExpand565To32>>();
constinit const CSpanTable g_Span565To32Fill = MakeLoopTable<TFillSpans<P16, P32, COpExpand565To32>>();
constinit const CSpanTable g_Span565AlphaTo32 = MakeLoopTable<TCopyAlphaSpans<P16, P32, COpExpand565To32>>();
constinit const CSpanTable g_Span565AlphaTo32Fill = MakeLoopTable<TFillAlphaSpans<P16, P32, COpExpand565To32>>();

constinit const std::array<CSpanTable, kSpan24TableCount> g_Span24To32Tables = {
    MakeTable<TCopySpans<P24, P24In32, COpCopy>>(),
    MakeTable<TFillSpans<P24, P24In32, COpCopy>>(),
    MakeTable<TCopyAlphaSpans<P24, P24In32, TOpBlend<Blend24>>>(),
    MakeTable<TFillAlphaSpans<P24, P24In32, TOpBlend<Blend24>>>(),
    MakeTable<TCopySpans<P24, P24In32, TOpBlendOpacity<Blend24>>>(),
    MakeTable<TFillSpans<P24, P24In32, TOpBlendOpacity<Blend24>>>(),
    MakeTable<TCopyAlphaSpans<P24, P24In32, TOpBlendMapped<Blend24>>>(),
    MakeTable<TFillAlphaSpans<P24, P24In32, TOpBlendMapped<Blend24>>>(),
};

const uint8_t* g_CurrentColorTable = nullptr;
int32_t g_BlendSourceOffsets1[256] = {};
int32_t g_BlendSourceOffsets2[256] = {};
int32_t g_BlendSourceOffsets3[256] = {};
int32_t g_BlendSourceOffsets4[256] = {};

constinit const std::array<CSpanTable, 2 * kBlendLightPassCount> g_BlendLightSpanTables = {
    MakeLoopTable<TCopySpans<P8, P8, TOpLight8<0>>>(), MakeLoopTable<TFillSpans<P8, P8, TOpLight8<0>>>(),
    MakeLoopTable<TCopySpans<P8, P8, TOpLight8<1>>>(), MakeLoopTable<TFillSpans<P8, P8, TOpLight8<1>>>(),
    MakeLoopTable<TCopySpans<P8, P8, TOpLight8<2>>>(), MakeLoopTable<TFillSpans<P8, P8, TOpLight8<2>>>(),
    MakeLoopTable<TCopySpans<P8, P8, TOpLight8<3>>>(), MakeLoopTable<TFillSpans<P8, P8, TOpLight8<3>>>(),
    MakeLoopTable<TCopySpans<P8, P8, TOpLight8<4>>>(), MakeLoopTable<TFillSpans<P8, P8, TOpLight8<4>>>(),
};

constinit const CSpanTable g_AmplifySpan565 = MakeLoopTable<TCopySpans<P16, P16, COpAmplify565>>();
constinit const CSpanTable g_AmplifySpan565Fill = MakeLoopTable<TFillSpans<P16, P16, COpAmplify565>>();
constinit const CSpanTable g_WhiteSpanAlpha565 = MakeLoopTable<TCopyAlphaSpans<P16, P16, COpWhite565>>();
constinit const CSpanTable g_WhiteSpanAlphaFill565 = MakeLoopTable<TFillAlphaSpans<P16, P16, COpWhite565>>();
