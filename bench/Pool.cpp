// The small-block pool against malloc/free for a mixed stream of small sizes.
#include "runtime/strings/SmallBlockPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// Sizes of engine objects, string representations and pointer arrays.
std::vector<size_t> MixedSizes()
{
    std::vector<size_t> sizes;
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives both allocators the same
        // sizes.
        seed = seed * 1103515245u + 12345u;
        // The upper 16 bits are used since the low bits of such a generator repeat quickly. Sizes
        // range from 8 to 497; the first is 8 + 54236 % 490 = 344.
        sizes.push_back(8 + (seed >> 16) % 490);
    }
    return sizes;
}

template <typename Alloc, typename Free>
void Churn(benchmark::State& state, Alloc alloc, Free release)
{
    const std::vector<size_t> sizes = MixedSizes();
    const size_t live = size_t(state.range(0));
    std::vector<void*> blocks(live, nullptr);
    std::vector<size_t> blockSizes(live, 0);
    size_t next = 0;
    for (auto _ : state) {
        // Slots are reused in a ring, so each block is released exactly live iterations after its
        // allocation. With 4096 slots, as many as there are sizes, a slot gets the same size every
        // round; with 64 it changes.
        const size_t slot = next % live;
        if (blocks[slot])
            release(blocks[slot], blockSizes[slot]);
        blockSizes[slot] = sizes[next % sizes.size()];
        blocks[slot] = alloc(blockSizes[slot]);
        benchmark::DoNotOptimize(blocks[slot]);
        ++next;
    }
    // Slots never reached are still null if fewer than live iterations ran.
    for (size_t i = 0; i < live; ++i)
        if (blocks[i])
            release(blocks[i], blockSizes[i]);
}

void BM_Pool_MixedSizes(benchmark::State& state)
{
    Churn(state, [](size_t n) { return EngineNew(n); }, [](void* p, size_t n) { EngineDelete(p, n); });
}
BENCHMARK(BM_Pool_MixedSizes)->Arg(64)->Arg(4096);

void BM_Malloc_MixedSizes(benchmark::State& state)
{
    Churn(state, [](size_t n) { return std::malloc(n); }, [](void* p, size_t) { std::free(p); });
}
BENCHMARK(BM_Malloc_MixedSizes)->Arg(64)->Arg(4096);

} // namespace
