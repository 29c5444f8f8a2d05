// The 16-bit span routines of run-length drawing, in pixels per second: a row of 1024
// RGB565 pixels drawn as packets of one length (1, 4, 16 or 63 pixels), through the
// opaque copy and fill (tables 10, 11), the scalar blends (12 to 17) and their group
// forms (18 to 23). The translucent tables run at the opacity level 153 of a dimmed
// draw. The peer of the copies is memcpy of the same packets.
#include "blit/OpacityTables.h"
#include "blit/SpanTables.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kRowPixels = 1024;

struct CRow
{
    std::vector<uint8_t> m_Destination;
    std::vector<uint8_t> m_Source;
    std::vector<uint8_t> m_Alpha;

    CRow() : m_Destination(2 * kRowPixels), m_Source(2 * kRowPixels), m_Alpha(kRowPixels)
    {
        std::mt19937 random(1);
        for (auto* bytes : {&m_Destination, &m_Source, &m_Alpha})
            for (uint8_t& b : *bytes)
                b = uint8_t(random());
    }
};

// Draws the row as packets of `length` pixels (the last one shorter) through the table.
void RunTable(benchmark::State& state, uint32_t table)
{
    const uint32_t length = uint32_t(state.range(0));
    CRow row;
    g_CurrentAlphaMap = g_OpacityAlphaMaps[153].data();
    const CSpanTable& spans = g_SpanTables[table];
    for (auto _ : state) {
        for (uint32_t x = 0; x < kRowPixels; x += length) {
            const uint32_t n = x + length <= kRowPixels ? length : kRowPixels - x;
            uint8_t* d = row.m_Destination.data() + 2 * x;
            const uint8_t* s = row.m_Source.data() + 2 * x;
            const uint8_t* a = row.m_Alpha.data() + x;
            switch (table) {
            case kSpanCopy16:
            case kSpanOpacity565:
            case kSpanGroupOpacity565:
                spans[n].m_pCopy(d, s, n);
                break;
            case kSpanFill16:
            case kSpanOpacityFill565:
            case kSpanGroupOpacityFill565:
                spans[n].m_pFill(d, 0x7bef, n);
                break;
            case kSpanAlpha565:
            case kSpanAlphaOpacity565:
            case kSpanGroupAlpha565:
            case kSpanGroupAlphaOpacity565:
                spans[n].m_pCopyAlpha(d, s, a, n);
                break;
            default:
                spans[n].m_pFillAlpha(d, 0x7bef, 200, n);
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    g_CurrentAlphaMap = g_OpacityAlphaMaps[255].data();
    state.SetItemsProcessed(int64_t(state.iterations()) * kRowPixels);
}

void BM_MemcpyPackets(benchmark::State& state)
{
    const uint32_t length = uint32_t(state.range(0));
    CRow row;
    for (auto _ : state) {
        for (uint32_t x = 0; x < kRowPixels; x += length) {
            const uint32_t n = x + length <= kRowPixels ? length : kRowPixels - x;
            std::memcpy(row.m_Destination.data() + 2 * x, row.m_Source.data() + 2 * x, 2 * size_t(n));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRowPixels);
}

#define ZM_SPAN_BENCHMARK(name, table) BENCHMARK_CAPTURE(RunTable, name, table)->Arg(1)->Arg(4)->Arg(16)->Arg(63)

ZM_SPAN_BENCHMARK(Copy16, kSpanCopy16);
ZM_SPAN_BENCHMARK(Fill16, kSpanFill16);
ZM_SPAN_BENCHMARK(ScalarAlpha, kSpanAlpha565);
ZM_SPAN_BENCHMARK(ScalarAlphaFill, kSpanAlphaFill565);
ZM_SPAN_BENCHMARK(ScalarOpacity, kSpanOpacity565);
ZM_SPAN_BENCHMARK(ScalarOpacityFill, kSpanOpacityFill565);
ZM_SPAN_BENCHMARK(ScalarAlphaOpacity, kSpanAlphaOpacity565);
ZM_SPAN_BENCHMARK(ScalarAlphaOpacityFill, kSpanAlphaOpacityFill565);
ZM_SPAN_BENCHMARK(GroupAlpha, kSpanGroupAlpha565);
ZM_SPAN_BENCHMARK(GroupAlphaFill, kSpanGroupAlphaFill565);
ZM_SPAN_BENCHMARK(GroupOpacity, kSpanGroupOpacity565);
ZM_SPAN_BENCHMARK(GroupOpacityFill, kSpanGroupOpacityFill565);
ZM_SPAN_BENCHMARK(GroupAlphaOpacity, kSpanGroupAlphaOpacity565);
ZM_SPAN_BENCHMARK(GroupAlphaOpacityFill, kSpanGroupAlphaOpacityFill565);
BENCHMARK(BM_MemcpyPackets)->Arg(1)->Arg(4)->Arg(16)->Arg(63);

} // namespace
