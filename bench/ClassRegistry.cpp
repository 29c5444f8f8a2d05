// Class lookup by name, as the property reader does it for every class line and
// nested object: registered names in other letter case, names without their leading
// 'C', and unknown names, with the engine's classes alone and with a thousand more
// registered. The peer is a std::unordered_map over lower-cased names.
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/ClassRegistry.h"
#include "tests/objects/ObjectFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Keeps exactly count more abstract classes named "CBenchClass<n>" registered.
void SetExtraClasses(uint32_t count)
{
    // A deque leaves its strings where they are when it grows, so the c_str() pointers handed to
    // the descriptors stay valid; a vector would move them.
    static std::deque<std::string> s_Names;
    static std::vector<CClassDescriptor*> s_Descriptors;
    static uint32_t s_Registered = 0;
    CClassRegistry& registry = CClassRegistry::GetInstance();
    for (; s_Registered < count; ++s_Registered) {
        // A descriptor is made only the first time its number is reached. Going 0, 1000, 0, 1000
        // creates a thousand once and registers the same objects again the second time.
        if (s_Registered == s_Descriptors.size()) {
            s_Names.push_back("CBenchClass" + std::to_string(s_Registered));
            s_Descriptors.push_back(new CClassDescriptor(nullptr, s_Names.back().c_str(), 0.0f, nullptr,
                                                         sizeof(CObject), EClassKind::Abstract, nullptr, nullptr,
                                                         nullptr));
        }
        registry.Register(s_Descriptors[s_Registered]);
    }
    // Shrinking takes the highest number first, so the registered extras are always the first
    // s_Registered entries of both lists. The index is looked up by name just before each removal,
    // because nothing here records where a class sits in the registry.
    for (; s_Registered > count; --s_Registered) {
        int32_t index = -1;
        registry.Find(s_Names[s_Registered - 1].c_str(), &index);
        registry.RemoveAt(index);
    }
}

std::vector<std::string> RegisteredNames()
{
    std::vector<std::string> names;
    const CClassRegistry& registry = CClassRegistry::GetInstance();
    for (uint32_t i = 0; i < registry.GetCount(); ++i)
        names.push_back(registry.GetItemName(int32_t(i)));
    return names;
}

// One query for each registered name, so the extra classes must be set beforehand. "CBenchClass7"
// becomes "cbenchclass7" for kind 0, "BenchClass7" for kind 1 and "CBenchClass7Missing" for any
// other kind.
std::vector<std::string> Queries(int kind)
{
    std::vector<std::string> queries;
    for (std::string name : RegisteredNames()) {
        if (kind == 0) {
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        } else if (kind == 1) {
            // Names without a leading 'C', or with nothing after it, give no query, so this list
            // can be shorter than the registry.
            if (name.size() < 2 || name[0] != 'C')
                continue;
            name.erase(0, 1);
        } else {
            name += "Missing";
        }
        queries.push_back(name);
    }
    // The fixed seed repeats the same order for the same list, while lookups don't follow
    // registration order.
    std::shuffle(queries.begin(), queries.end(), std::mt19937(4));
    return queries;
}

// The queries are built before the timed loop, which then cycles through them; the list must not
// be empty, since the first entry is read unconditionally.
void RunFind(benchmark::State& state, int kind)
{
    SetExtraClasses(uint32_t(state.range(0)));
    const std::vector<std::string> queries = Queries(kind);
    const CClassRegistry& registry = CClassRegistry::GetInstance();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.Find(queries[next].c_str()));
        if (++next == queries.size())
            next = 0;
    }
    state.counters["classes"] = double(registry.GetCount());
}

// Arguments: extra classes registered before the run (the runs go in order).
void BM_ClassRegistry_FindOtherCase(benchmark::State& state) { RunFind(state, 0); }
BENCHMARK(BM_ClassRegistry_FindOtherCase)->Arg(0)->Arg(1000);

void BM_ClassRegistry_FindWithoutC(benchmark::State& state) { RunFind(state, 1); }
BENCHMARK(BM_ClassRegistry_FindWithoutC)->Arg(0)->Arg(1000);

void BM_ClassRegistry_FindUnknown(benchmark::State& state) { RunFind(state, 2); }
BENCHMARK(BM_ClassRegistry_FindUnknown)->Arg(0)->Arg(1000);

void BM_StdUnorderedMap_FindLowerCase(benchmark::State& state)
{
    SetExtraClasses(uint32_t(state.range(0)));
    std::unordered_map<std::string, int> map;
    for (std::string name : RegisteredNames()) {
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The value is the map's size before the insertion; a name that differs from an earlier
        // one only in case adds nothing.
        map.emplace(name, int(map.size()));
    }
    const std::vector<std::string> queries = Queries(0);
    size_t next = 0;
    for (auto _ : state) {
        // The queries are already in lower case, but copying and folding the key is timed on
        // purpose: a map keyed this way needs it for names in any case.
        std::string key = queries[next];
        for (char& c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        benchmark::DoNotOptimize(map.find(key));
        if (++next == queries.size())
            next = 0;
    }
}
BENCHMARK(BM_StdUnorderedMap_FindLowerCase)->Arg(0)->Arg(1000);

} // namespace
