// A list box over a named list of 1,000 to 100,000 game names, with DejaVu Sans at 13
// points at the display depth of a menu session (16 bits): filling the rows from the
// list with siblings sorted (the rows' widths measured too), one frame of a 20-row list
// drawn into a 1024 x 768 frame while it scrolls smoothly between its ends, and a
// type-ahead search whose text only the last row holds, so every row is read. The
// peer of the fill is std::sort of the same names with strcasecmp; the growth of each
// case is fitted (n log n for the fill, constant for the frame, n for the search). The
// search is also run over the rows unsorted, whose items are read in memory order.
#include "bench/FontFolder.h"
#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"
#include "objects/lists/NamedStringList.h"
#include "windows/ListBox.h"
#include "windows/ScreenWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kVisibleRows = 20;

std::vector<std::string> GameNames(int64_t count)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        std::string name = "Game ";
        for (int j = 0; j < 10; ++j)
            name += char(j == 0 ? letter(random) - 32 : letter(random));
        names.push_back(name);
    }
    // Only the last name holds "#!@", and it sorts last.
    names.back() = "Game Zzzzzzzzzz #!@";
    return names;
}

// DejaVu Sans at 13 points, for the whole run.
CBenchFont& Fonts()
{
    static CBenchFont s_Fonts("zm-bench-lists", 13.0f);
    return s_Fonts;
}

// The screen and a list box over the names.
class CListBench
{
public:
    explicit CListBench(int64_t count, int32_t sorted = 1)
    {
        m_Frame.Create(kWidth, kHeight, 16);
        m_pScreen = std::make_unique<CScreenWindow>(&m_Frame, &Fonts().Font());
        for (const std::string& name : GameNames(count))
            m_Names.Add(name.c_str(), 0);
        m_pBox = new CJListBox(m_pScreen.get(), &m_Names, nullptr, 100, sorted);
        m_pScreen->AddChild(m_pBox, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pBox->SetPosition(100, 100);
        m_pBox->SetVisibleRows(kVisibleRows);
    }

    CScreenWindow& Screen() { return *m_pScreen; }
    CJListBox& Box() { return *m_pBox; }
    CNamedStringList& Names() { return m_Names; }

private:
    CFrame m_Frame;
    CNamedStringList m_Names;
    std::unique_ptr<CScreenWindow> m_pScreen;
    CJListBox* m_pBox = nullptr;
};

void BM_ListFillSorted(benchmark::State& state)
{
    CListBench bench(state.range(0));
    for (auto _ : state) {
        bench.Box().SetNamedList(&bench.Names(), nullptr);
        benchmark::DoNotOptimize(bench.Box().GetRowCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ListFillSorted)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void BM_PeerStdSortNoCase(benchmark::State& state)
{
    const std::vector<std::string> names = GameNames(state.range(0));
    for (auto _ : state) {
        std::vector<const char*> order;
        order.reserve(names.size());
        for (const std::string& name : names)
            order.push_back(name.c_str());
        std::sort(order.begin(), order.end(), [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PeerStdSortNoCase)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void BM_ListDrawWhileSmoothScrolling(benchmark::State& state)
{
    CListBench bench(state.range(0));
    CJListBox& box = bench.Box();
    for (auto _ : state) {
        if (box.GetScroll() == box.GetScrollTarget())
            box.SetScrollTarget(box.GetScroll() == 0 ? box.GetMaximumScroll() : 0);
        bench.Screen().DrawTree();
    }
    state.SetComplexityN(state.range(0));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListDrawWhileSmoothScrolling)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::o1);

void TypeAheadAcross(benchmark::State& state, int32_t sorted)
{
    CListBench bench(state.range(0), sorted);
    CJListBox& box = bench.Box();
    for (auto _ : state) {
        box.ClearTypeAhead();
        box.TypeKey('#');
        box.TypeKey('!');
        box.TypeKey('@');
        benchmark::DoNotOptimize(box.GetSelection());
    }
    if (box.GetSelection() != int32_t(box.GetRowCount()) - 1)
        state.SkipWithError("the search did not reach the last row");
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
void BM_ListTypeAheadAcross(benchmark::State& state) { TypeAheadAcross(state, 1); }
BENCHMARK(BM_ListTypeAheadAcross)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The rows in the list's own order, so the items are read in the order they lie in
// memory: what the search costs without the cache misses of a sorted order.
void BM_ListTypeAheadAcrossUnsorted(benchmark::State& state) { TypeAheadAcross(state, 0); }
BENCHMARK(BM_ListTypeAheadAcrossUnsorted)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
