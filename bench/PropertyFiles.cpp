// Property files: loading one large file (a multiple action holding n page actions,
// five lines each) and 100 small ones with re-save, from disk, as a resource library
// loads its items; with the file already in the writer's form (read and compare only)
// and in a loose form that is rewritten. The peer is a plain std::getline split of the
// same text into keys and values, the floor for any line reader. Then texts that
// stress one path each: a multi-line string of many lines (peer: a memchr-and-append
// loop into std::string over the same lines) and a property line behind millions of
// TABs.
#include "objects/propertyfiles/PropertyText.h"
#include "tests/objects/ObjectFixtures.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "zm-bench-propertyfiles";
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::string LargeText(int actions)
{
    CTestActionMultiple multiple;
    multiple.m_ActionName = "All pages";
    for (int i = 0; i < actions; ++i) {
        auto* page = new CTestActionSwitchPage();
        page->m_Page = 1 + i % 99;
        page->m_ActionName.Format("Show page %d", i);
        multiple.m_Actions.Add(CObjectPtr<CTestAction>(page));
    }
    return WriteText(multiple);
}

std::string SmallText(int index)
{
    CTestWidget widget;
    widget.m_Width = 100 + index;
    widget.m_Caption.Format("Widget %d", index);
    widget.m_Notes = "First line\nSecond line";
    widget.m_pAction.Reset(new CTestActionSwitchPage());
    for (int32_t id = 0; id < 4; ++id)
        widget.m_Ids.Add(id + index);
    return WriteText(widget);
}

// The writer's text without its indentation: valid, but rewritten by a re-save.
std::string Loose(const std::string& text)
{
    std::string loose;
    loose.reserve(text.size());
    for (char c : text) {
        if (c != '\t')
            loose += c;
    }
    return loose;
}

void Store(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void Load(const fs::path& path, benchmark::State& state)
{
    CObject* object = LoadObjectFromFile(path.c_str(), 0, true);
    if (!object)
        state.SkipWithError("load failed");
    delete object;
}

void BM_LargeFile_LoadCanonical(benchmark::State& state)
{
    const fs::path path = BenchFolder() / "large.txt";
    const std::string text = LargeText(int(state.range(0)));
    Store(path, text);
    for (auto _ : state)
        Load(path, state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["lines"] = double(5 * state.range(0) + 8);
}
BENCHMARK(BM_LargeFile_LoadCanonical)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_LargeFile_LoadAndRewrite(benchmark::State& state)
{
    const fs::path path = BenchFolder() / "large-loose.txt";
    const std::string text = Loose(LargeText(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        Store(path, text);
        state.ResumeTiming();
        Load(path, state);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LargeFile_LoadAndRewrite)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

std::vector<fs::path> SmallFiles(const char* stem, bool loose, size_t* bytes)
{
    std::vector<fs::path> paths;
    *bytes = 0;
    for (int i = 0; i < 100; ++i) {
        const std::string text = loose ? Loose(SmallText(i)) : SmallText(i);
        *bytes += text.size();
        paths.push_back(BenchFolder() / (std::string(stem) + std::to_string(i) + ".txt"));
        Store(paths.back(), text);
    }
    return paths;
}

void BM_SmallFiles_LoadCanonical(benchmark::State& state)
{
    size_t bytes;
    const std::vector<fs::path> paths = SmallFiles("small", false, &bytes);
    for (auto _ : state) {
        for (const fs::path& path : paths)
            Load(path, state);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_SmallFiles_LoadCanonical)->Unit(benchmark::kMillisecond);

void BM_SmallFiles_LoadAndRewrite(benchmark::State& state)
{
    size_t bytes;
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i)
        texts.push_back(Loose(SmallText(i)));
    const std::vector<fs::path> paths = SmallFiles("small-loose", true, &bytes);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < paths.size(); ++i)
            Store(paths[i], texts[i]);
        state.ResumeTiming();
        for (const fs::path& path : paths)
            Load(path, state);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_SmallFiles_LoadAndRewrite)->Unit(benchmark::kMillisecond);

// In memory: the reader and the writer without the disk.
void BM_LargeText_ReadWriteInMemory(benchmark::State& state)
{
    const std::string text = LargeText(int(state.range(0)));
    for (auto _ : state) {
        CObject* object = ReadObjectText(text);
        benchmark::DoNotOptimize(WriteText(*object).size());
        delete object;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LargeText_ReadWriteInMemory)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The reader alone, in memory.
void ReadRepeatedly(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        CObject* object = ReadObjectText(text);
        benchmark::DoNotOptimize(object);
        delete object;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_LargeText_ReadInMemory(benchmark::State& state)
{
    const std::string text = LargeText(int(state.range(0)));
    ReadRepeatedly(state, text);
}
BENCHMARK(BM_LargeText_ReadInMemory)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Peer: splitting the same text into trimmed keys and values with the standard
// library, nothing else.
void BM_LargeText_StdGetlineSplit(benchmark::State& state)
{
    const std::string text = LargeText(int(state.range(0)));
    for (auto _ : state) {
        std::istringstream in(text);
        std::string line;
        size_t pairs = 0;
        while (std::getline(in, line)) {
            const size_t start = line.find_first_not_of("\t \r");
            const size_t equals = line.find('=');
            if (start != std::string::npos && equals != std::string::npos) {
                std::string key = line.substr(start, equals - start);
                std::string value = line.substr(equals + 1);
                pairs += key.size() + value.size() > 0;
            }
        }
        benchmark::DoNotOptimize(pairs);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LargeText_StdGetlineSplit)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

std::string NoteLines(int lines)
{
    std::string notes;
    for (int i = 0; i < lines; ++i) {
        if (i)
            notes += '\n';
        notes += "Line " + std::to_string(i) + " of the notes, with some words";
    }
    return notes;
}

// A widget whose notes hold n lines: one multi-line block.
void BM_MultiLineString_Read(benchmark::State& state)
{
    CTestWidget widget;
    widget.m_Notes = NoteLines(int(state.range(0))).c_str();
    const std::string text = WriteText(widget);
    ReadRepeatedly(state, text);
}
BENCHMARK(BM_MultiLineString_Read)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Peer: the same lines (CR LF ends) joined with LF by memchr and append.
void BM_MultiLineString_StdMemchrAppend(benchmark::State& state)
{
    std::string lines = NoteLines(int(state.range(0)));
    std::string text;
    for (char c : lines) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    text += "\r\n";
    for (auto _ : state) {
        std::string joined;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
            if (!eol)
                eol = end;
            if (!joined.empty())
                joined += '\n';
            joined.append(p, size_t(eol - p));
            p = eol + 2;
        }
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MultiLineString_StdMemchrAppend)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A property line behind n TABs.
void BM_TabIndentedLine_Read(benchmark::State& state)
{
    const std::string text = "CTestWidget\r\n{\r\n" + std::string(size_t(state.range(0)), '\t') + "Caption=x\r\n}\r\n";
    ReadRepeatedly(state, text);
}
BENCHMARK(BM_TabIndentedLine_Read)->Arg(20000)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond);

} // namespace
