#pragma once

// Before and after in one run: beside this build's installs, the session benchmarks
// measure those of the build folder ZM_BASE_BUILD names (a build of an earlier commit
// with its sample and catalogue installs made), case by case in turns, each in worker
// processes of their own (SessionWorker.h). And what they report of a case: the
// medians and minimums of the wall and CPU times of its timed calls.
#include "bench/SessionWorker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zmbench {

// Which build a case measures: this one, or the base.
enum EBuild : int64_t
{
    kThisBuild = 0,
    kBaseBuild = 1,
};

// The build folder of a case; empty for the base when none is named.
inline std::filesystem::path BuildFolder(int64_t build)
{
    if (build != kBaseBuild)
        return ZM_BINARY_DIR;
    const char* base = std::getenv("ZM_BASE_BUILD");
    return base && *base ? std::filesystem::path(base) : std::filesystem::path();
}

// This build, then the base when one is named: the order in which a case's builds take
// their turns.
inline std::vector<int64_t> Builds()
{
    std::vector<int64_t> builds = {kThisBuild};
    if (!BuildFolder(kBaseBuild).empty())
        builds.push_back(kBaseBuild);
    return builds;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

inline double Minimum(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// The medians of the cases run so far, by a name the cases that compare with them
// make: ratios within one run.
inline std::map<std::string, double>& RunMedians()
{
    static std::map<std::string, double> s_Medians;
    return s_Medians;
}

// The wall and CPU times (milliseconds) of a case's timed calls.
class CTimes
{
public:
    // One timed call, also the iteration's manual time.
    void Add(benchmark::State& state, const CWorkerAnswer& answer) { Add(state, answer.m_WallNs, answer.m_CpuNs); }
    void Add(benchmark::State& state, int64_t wallNs, int64_t cpuNs)
    {
        state.SetIterationTime(double(wallNs) * 1e-9);
        m_Wall.push_back(double(wallNs) * 1e-6);
        m_Cpu.push_back(double(cpuNs) * 1e-6);
    }
    double MedianWall() const { return Median(m_Wall); }
    double MedianCpu() const { return Median(m_Cpu); }

    // wall_med, wall_min, cpu_med and cpu_min, in milliseconds.
    void Report(benchmark::State& state) const
    {
        state.counters["wall_med"] = Median(m_Wall);
        state.counters["wall_min"] = Minimum(m_Wall);
        state.counters["cpu_med"] = Median(m_Cpu);
        state.counters["cpu_min"] = Minimum(m_Cpu);
    }

private:
    std::vector<double> m_Wall;
    std::vector<double> m_Cpu;
};

// The ratio of two medians, 0 when the second is unknown.
inline double Ratio(double value, double reference) { return reference > 0.0 ? value / reference : 0.0; }

} // namespace zmbench
