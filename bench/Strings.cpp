// CStr against std::string: copies, assignment, appending with and without Reserve,
// case-insensitive comparison, formatting.
#include "runtime/strings/Str.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <strings.h>

namespace {

const char kText[] = "Resources/Skins/Blue/Properties.JWindowSkin";

void BM_CStr_Copy(benchmark::State& state)
{
    const CStr source(kText);
    for (auto _ : state) {
        CStr copy(source);
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(BM_CStr_Copy);

void BM_StdString_Copy(benchmark::State& state)
{
    const std::string source(kText);
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdString_Copy);

void BM_CStr_AssignText(benchmark::State& state)
{
    CStr target;
    for (auto _ : state) {
        target = kText;
        benchmark::DoNotOptimize(target.GetText());
    }
}
BENCHMARK(BM_CStr_AssignText);

void BM_StdString_AssignText(benchmark::State& state)
{
    std::string target;
    for (auto _ : state) {
        target = kText;
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_StdString_AssignText);

void BM_CStr_Append(benchmark::State& state)
{
    const unsigned pieces = unsigned(state.range(0));
    for (auto _ : state) {
        CStr s;
        for (unsigned i = 0; i < pieces; ++i)
            s.Append("word ", 5);
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_CStr_Append)->Arg(8)->Arg(64)->Arg(512);

void BM_CStr_AppendReserved(benchmark::State& state)
{
    const unsigned pieces = unsigned(state.range(0));
    for (auto _ : state) {
        CStr s;
        s.Reserve(pieces * 5);
        for (unsigned i = 0; i < pieces; ++i)
            s.Append("word ", 5);
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_CStr_AppendReserved)->Arg(8)->Arg(64)->Arg(512);

void BM_StdString_Append(benchmark::State& state)
{
    const unsigned pieces = unsigned(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (unsigned i = 0; i < pieces; ++i)
            s.append("word ", 5);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdString_Append)->Arg(8)->Arg(64)->Arg(512);

void BM_CStr_CompareNoCase(benchmark::State& state)
{
    const CStr a(kText);
    const CStr b("resources/skins/blue/properties.jwindowskiN");
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareNoCase(b));
}
BENCHMARK(BM_CStr_CompareNoCase);

void BM_Strcasecmp_CompareNoCase(benchmark::State& state)
{
    const std::string a(kText);
    const std::string b("resources/skins/blue/properties.jwindowskiN");
    for (auto _ : state)
        benchmark::DoNotOptimize(strcasecmp(a.c_str(), b.c_str()));
}
BENCHMARK(BM_Strcasecmp_CompareNoCase);

void BM_CStr_Format(benchmark::State& state)
{
    CStr s;
    int i = 0;
    for (auto _ : state) {
        s.Format("%s/%d.%s", "Cache", ++i, "frm16");
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_CStr_Format);

void BM_Snprintf_StdString(benchmark::State& state)
{
    std::string s;
    int i = 0;
    for (auto _ : state) {
        char buffer[64];
        const int n = std::snprintf(buffer, sizeof buffer, "%s/%d.%s", "Cache", ++i, "frm16");
        s.assign(buffer, size_t(n));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_Snprintf_StdString);

} // namespace
