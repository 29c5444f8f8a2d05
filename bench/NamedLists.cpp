// Lookup by name in lists of a thousand to 100,000 items, as the resource libraries and
// registries do it: sorted lists (binary search, then the file-name-part lookup on a
// miss) and unsorted ones (linear), hits and misses. The peer is std::lower_bound
// over a sorted std::vector<std::string> with the same name order.
#include "objects/lists/NamedList.h"
#include "objects/lists/NamedStringList.h"
#include "runtime/strings/GrowArray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Names like a frames library: "Folder07/Item01234".
std::vector<std::string> LibraryNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[40];
        // The running number makes every name unique, and names[i] does not come out in name order
        // yet: i = 37 goes back to folder 0. For i = 40 the name is "Folder03/Item00040".
        std::snprintf(name, sizeof name, "Folder%02d/Item%05d", i % 37, i);
        names.push_back(name);
    }
    // std::lower_bound in BM_StdLowerBoundHit needs exactly this order, so the peer and the lists
    // are compared on the same sequence.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareItemNames(a.c_str(), b.c_str()) < 0; });
    return names;
}

// Supplies items from an array in memory through the virtual getters, so the lookups inherited
// from CNamedList can run without a real library. The names keep the order they are given in;
// callers that pass true for sorted hand over the output of LibraryNames unshuffled.
class CLibraryLikeList : public CNamedList
{
public:
    CLibraryLikeList(const std::vector<std::string>& names, bool sorted)
    {
        for (const std::string& name : names)
            m_Names.Add(CStr(name.c_str()));
        SetSorted(sorted);
    }

    // An index out of range gives null here and an empty CStr in GetItemNameString.
    const char* GetItemName(int32_t index) override
    {
        return IsValidIndex(index) ? m_Names[uint32_t(index)].GetText() : nullptr;
    }
    CStr GetItemNameString(int32_t index) override { return IsValidIndex(index) ? m_Names[uint32_t(index)] : CStr(); }
    uint32_t GetCount() override { return m_Names.GetCount(); }

private:
    CGrowArray<CStr> m_Names;
};

// Queries in a shuffled order, upper-cased so that folding is exercised.
std::vector<std::string> Hits(const std::vector<std::string>& names)
{
    std::vector<std::string> queries = names;
    for (std::string& q : queries)
        for (char& c : q)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    // The fixed seed repeats the same query order in each run, and the shuffle keeps successive
    // lookups from walking the list front to back.
    std::shuffle(queries.begin(), queries.end(), std::mt19937(1));
    return queries;
}

// No item has a "Missing" part, so neither the whole name nor its file-name part can match. For i
// = 42 the query is "Folder5/Missing42".
std::vector<std::string> Misses(int count)
{
    std::vector<std::string> queries;
    for (int i = 0; i < count; ++i)
        queries.push_back("Folder" + std::to_string(i % 37) + "/Missing" + std::to_string(i));
    return queries;
}

// Right file-name part, wrong folder: found by the file-name-part scan.
std::vector<std::string> OtherFolder(const std::vector<std::string>& names)
{
    std::vector<std::string> queries;
    // "Folder03/Item00040" turns into "Elsewhere/Item00040". Item numbers are unique, so each
    // query still has exactly one matching item.
    for (const std::string& name : names)
        queries.push_back("Elsewhere/" + name.substr(name.find('/') + 1));
    std::shuffle(queries.begin(), queries.end(), std::mt19937(2));
    return queries;
}

// Asks the queries in turn and starts over after the last one. The list must not be empty, because
// an element is read before the size is checked. Callers build list and queries before the timed
// loop starts, so only the lookup and the step to the next query are measured.
template <typename Lookup>
void RunQueries(benchmark::State& state, const std::vector<std::string>& queries, Lookup lookup)
{
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(queries[next].c_str()));
        if (++next == queries.size())
            next = 0;
    }
}

void BM_SortedHit(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    CLibraryLikeList list(names, true);
    RunQueries(state, Hits(names), [&](const char* q) { return list.Find(q); });
}
BENCHMARK(BM_SortedHit)->Arg(1000)->Arg(4000)->Arg(100000);

void BM_SortedHitString(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    CLibraryLikeList list(names, true);
    // The CStr queries are built ahead of the loop, so their construction is not timed. RunQueries
    // hands out const char*, hence the separate loop here.
    std::vector<CStr> queries;
    for (const std::string& q : Hits(names))
        queries.push_back(CStr(q.c_str()));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.FindNameString(queries[next]));
        if (++next == queries.size())
            next = 0;
    }
}
BENCHMARK(BM_SortedHitString)->Arg(1000)->Arg(4000);

void BM_SortedHitByFileNamePart(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    CLibraryLikeList list(names, true);
    // No item lies in "Elsewhere", so the search for the whole name fails first and each query
    // pays for both stages.
    RunQueries(state, OtherFolder(names), [&](const char* q) { return list.Find(q); });
}
BENCHMARK(BM_SortedHitByFileNamePart)->Arg(1000)->Arg(4000)->Arg(100000);

void BM_SortedMiss(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    CLibraryLikeList list(names, true);
    // The number of queries stays at 1000 for every list size, so only the list grows between the
    // cases.
    RunQueries(state, Misses(1000), [&](const char* q) { return list.Find(q); });
}
BENCHMARK(BM_SortedMiss)->Arg(1000)->Arg(4000)->Arg(100000);

void BM_SortedBinaryMissOnly(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    CLibraryLikeList list(names, true);
    // Calls BinarySearch directly; the difference from BM_SortedMiss at the same size is what the
    // rest of Find costs on a miss.
    RunQueries(state, Misses(1000), [&](const char* q) { return list.BinarySearch(q); });
}
BENCHMARK(BM_SortedBinaryMissOnly)->Arg(1000)->Arg(4000);

void BM_UnsortedHit(benchmark::State& state)
{
    auto names = LibraryNames(int(state.range(0)));
    // Spreads the hits over the whole list: a linear scan of 1000 items then takes about 500
    // comparisons on average.
    std::shuffle(names.begin(), names.end(), std::mt19937(3));
    CLibraryLikeList list(names, false);
    RunQueries(state, Hits(names), [&](const char* q) { return list.Find(q); });
}
BENCHMARK(BM_UnsortedHit)->Arg(1000)->Arg(4000);

void BM_UnsortedMiss(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    // The names are still in order but the list is told they are not. For a miss the order makes
    // no difference to a linear scan, which has to pass every item.
    CLibraryLikeList list(names, false);
    RunQueries(state, Misses(1000), [&](const char* q) { return list.Find(q); });
}
BENCHMARK(BM_UnsortedMiss)->Arg(1000)->Arg(4000);

void BM_StringListHit(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    // SetSorted is not called here, so the list is measured in the mode it starts in.
    CNamedStringList list;
    for (const std::string& name : names)
        list.AddItem(name.c_str());
    RunQueries(state, Hits(names), [&](const char* q) { return list.Find(q); });
}
BENCHMARK(BM_StringListHit)->Arg(1000)->Arg(4000);

void BM_StringListMiss(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    CNamedStringList list;
    for (const std::string& name : names)
        list.AddItem(name.c_str());
    RunQueries(state, Misses(1000), [&](const char* q) { return list.Find(q); });
}
BENCHMARK(BM_StringListMiss)->Arg(1000)->Arg(4000);

void BM_StdLowerBoundHit(benchmark::State& state)
{
    const auto names = LibraryNames(int(state.range(0)));
    RunQueries(state, Hits(names), [&](const char* q) {
        auto it = std::lower_bound(names.begin(), names.end(), q, [](const std::string& item, const char* name) {
            return CompareItemNames(item.c_str(), name) < 0;
        });
        // lower_bound gives the first item not below the query, which may be a different name or
        // the end, so one more comparison decides between an index and -1. For 1000 names that is
        // about 10 halving steps plus this check.
        return it != names.end() && CompareItemNames(it->c_str(), q) == 0 ? it - names.begin() : -1;
    });
}
BENCHMARK(BM_StdLowerBoundHit)->Arg(1000)->Arg(4000);

} // namespace
