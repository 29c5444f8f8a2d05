// Reading and writing registry hives that are large for a hive but below its 4 MB cap:
// one long string value (its size in bytes is the argument), and many short value
// lines (their number is the argument). Every read parses the hive file afresh and
// every write parses it and rewrites it whole, so these are the costs a host pays per
// registry call. The peer is the time to read the same file into memory (ReadFile).
#include "platform/RegistryStore.h"
#include "runtime/strings/Str.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr ERegistryHive kHive = ERegistryHive::CurrentUser;
constexpr char kKey[] = "SOFTWARE\\ZelmorantMolvix";

// The registry folder of the benchmarks, made once and removed at exit.
class CBenchRegistry
{
public:
    CBenchRegistry()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_Folder = fs::temp_directory_path() / ("zm-bench-registry-" + std::to_string(stamp));
        fs::create_directories(m_Folder);
        setenv("ZELMORANTMOLVIX_REGISTRY_DIR", m_Folder.c_str(), 1);
    }
    ~CBenchRegistry()
    {
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    std::string HivePath() const
    {
        CStr path;
        CRegistryStore::GetHivePath(kHive, &path);
        return path.GetText();
    }
    void WriteHive(const std::string& text) const
    {
        std::ofstream(HivePath(), std::ios::binary) << text;
    }

private:
    fs::path m_Folder;
};

CBenchRegistry& Registry()
{
    static CBenchRegistry registry;
    return registry;
}

// A hive whose key holds a few numbers and one string value of that many bytes.
std::string LongStringHive(size_t bytes)
{
    std::string text = "ZelmorantMolvix registry 1\n[SOFTWARE\\ZelmorantMolvix]\n";
    text += "\"DebugMode\"=dword:00000001\n";
    text += "\"Long\"=\"";
    for (size_t i = 0; i < bytes; ++i)
        text += char('a' + i % 26);
    text += "\"\n\"ChannelID\"=dword:00000007\n";
    return text;
}

// A hive of that many value lines, spread over keys of 100 values each.
std::string ManyLinesHive(int lines)
{
    std::string text = "ZelmorantMolvix registry 1\n";
    for (int i = 0; i < lines; ++i) {
        if (i % 100 == 0)
            text += "[SOFTWARE\\ZelmorantMolvix\\" + std::to_string(i / 100) + "]\n";
        text += "\"Value " + std::to_string(i) + "\"=\"some text of value " + std::to_string(i) + "\"\n";
    }
    text += "[SOFTWARE\\ZelmorantMolvix]\n\"DebugMode\"=dword:00000001\n";
    return text;
}

void BM_ReadFile(benchmark::State& state)
{
    Registry().WriteHive(LongStringHive(size_t(state.range(0))));
    const std::string path = Registry().HivePath();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ReadFile)->Arg(64 << 10)->Arg(300 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ReadLongString(benchmark::State& state)
{
    Registry().WriteHive(LongStringHive(size_t(state.range(0))));
    for (auto _ : state) {
        CStr text;
        if (!CRegistryStore::ReadString(kHive, kKey, "Long", &text))
            state.SkipWithError("the long value did not read");
        benchmark::DoNotOptimize(text.GetText());
    }
}
BENCHMARK(BM_ReadLongString)->Arg(64 << 10)->Arg(300 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// What initialisation pays: a number read from a hive that holds a long string.
void BM_ReadDwordBesideLongString(benchmark::State& state)
{
    Registry().WriteHive(LongStringHive(size_t(state.range(0))));
    for (auto _ : state) {
        uint32_t value = 0;
        if (!CRegistryStore::ReadDword(kHive, kKey, "ChannelID", &value))
            state.SkipWithError("the number did not read");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadDwordBesideLongString)->Arg(64 << 10)->Arg(300 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_WriteBesideLongString(benchmark::State& state)
{
    Registry().WriteHive(LongStringHive(size_t(state.range(0))));
    uint32_t value = 0;
    for (auto _ : state) {
        if (!CRegistryStore::WriteDword(kHive, kKey, "DebugMode", ++value))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_WriteBesideLongString)->Arg(64 << 10)->Arg(300 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ReadManyLines(benchmark::State& state)
{
    Registry().WriteHive(ManyLinesHive(int(state.range(0))));
    for (auto _ : state) {
        uint32_t value = 0;
        if (!CRegistryStore::ReadDword(kHive, kKey, "DebugMode", &value))
            state.SkipWithError("the number did not read");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadManyLines)->Arg(1000)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

void BM_WriteManyLines(benchmark::State& state)
{
    Registry().WriteHive(ManyLinesHive(int(state.range(0))));
    uint32_t value = 0;
    for (auto _ : state) {
        if (!CRegistryStore::WriteDword(kHive, kKey, "DebugMode", ++value))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_WriteManyLines)->Arg(1000)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

} // namespace
