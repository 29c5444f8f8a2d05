// A library's first use: the scan of a folder tree whose names are spread over loose
// files and two mounted archives (one name in ten on disk and in an archive, in
// another case), the sort and merge of the names, then a look-up of every item by
// name (upper-cased, so folding is exercised). The peer of the look-up is
// std::lower_bound over a sorted std::vector<std::string> in the same name order.
// Then the save at shut-down of a library whose every item is loaded and marked
// modified, its cost per item should not grow with the count: once with every file
// in the read-only archives and no data folder on disk (the library's own work: each
// item is found, its file named and refused as read-only), once over the mixed data
// set (loose files that already hold the text the save would write, so the disk
// layer's look-ups dominate).
//
// Loading items: every item of a library of loose files read, checked against what
// a save would write (the files already hold that text, so nothing is rewritten) and
// unloaded again, with two archives mounted at "/" as at run time. The peer reads the
// same files with std::ifstream and compares them with the same text in memory.
// Adding items: new items saved one by one into a folder that already holds many
// other files.
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/ResourceLibrary.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "objects/properties/PropertyDeclarer.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "tests/support/StoredZip.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CBenchRecord : public CObject
{
    ZM_DECLARE_CLASS(CBenchRecord);

public:
    CBenchRecord() { InitDeclaredProperties(); }
    ~CBenchRecord() override { ReleaseDeclaredProperties(); }
    CStr m_Title;
};

} // namespace

void CBenchRecord::DeclareProperties(CPropertyDeclarer<CBenchRecord>& d)
{
    d.String("Title", &CBenchRecord::m_Title, "", "Shown");
}
CClassDescriptor* CBenchRecord::GetStaticDescriptor() { return DescribeClass<CBenchRecord, CObject>("CBenchRecord", 0); }
CClassRegistrar g_BenchRecordRegistrar(CBenchRecord::GetStaticDescriptor());

namespace {

const CClassRegistrar g_BenchRecordRegistrar(CBenchRecord::GetStaticDescriptor());

} // namespace

namespace {

// A zip archive holding data under every name.
std::string ZipOf(const std::vector<std::string>& names, const std::string& data)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : names)
        entries.emplace_back(name, data);
    return MakeStoredZip(entries);
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadBack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Upper(std::string text)
{
    for (char& ch : text)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// A data root with archives mounted at "/" beside it, removed at exit.
class CMountedFolder
{
public:
    // The archives stay mounted until the mount table goes at exit; removing their
    // files does not disturb it.
    ~CMountedFolder()
    {
        std::error_code error;
        fs::remove_all(m_Folder, error);
    }

    // Makes this data root and its archives the file system's.
    void Mount() const
    {
        CFileSystem::Reset();
        CFileSystem::SetDataRoot(m_Root.c_str());
        for (const std::string& archive : m_Archives)
            CArchiveMountTable::GetInstance().Mount(archive.c_str(), true, false, "/", false, FILE_ABSOLUTE);
        CFileSystem::SetArchivesMountedFlag();
    }

protected:
    fs::path m_Folder;
    std::string m_Root;
    std::vector<std::string> m_Archives;
};

// A data root with count distinct item names: a third loose, a third in each of two
// archives, and one name in ten of the loose ones again in the first archive. Or,
// archived only, every name in one of the two archives and no data folder on disk.
class CDataSet : public CMountedFolder
{
public:
    CDataSet(int count, bool archivedOnly)
    {
        m_Folder = fs::temp_directory_path() /
                   ("zm-bench-libraries-" + std::to_string(count) + (archivedOnly ? "-archived" : ""));
        std::error_code error;
        fs::remove_all(m_Folder, error);
        const fs::path root = m_Folder / "Molvix";
        if (!archivedOnly)
            fs::create_directories(root / "Resources");
        const std::string text = "CBenchRecord\r\n{\r\n\tTitle=x\r\n}\r\n";
        std::vector<std::string> archives[2];
        for (int i = 0; i < count; ++i) {
            char item[48];
            std::snprintf(item, sizeof item, "Folder%02d/Item%05d", i % 23, i);
            m_Items.push_back(item);
            const std::string file = std::string("Resources/") + item + ".gameinfo.txt";
            if (archivedOnly) {
                archives[i % 2].push_back(file);
                continue;
            }
            switch (i % 3) {
            case 0:
                WriteFile(root / file, text);
                if (i % 10 == 0)
                    archives[0].push_back(Upper(file));
                break;
            default:
                archives[i % 3 - 1].push_back(file);
                break;
            }
        }
        for (int a = 0; a < 2; ++a) {
            m_Archives.push_back((m_Folder / ("data" + std::to_string(a) + ".zip")).string());
            WriteFile(m_Archives.back(), ZipOf(archives[a], text));
        }
        m_Root = root.string();
        std::sort(m_Items.begin(), m_Items.end(),
                  [](const std::string& a, const std::string& b) { return CompareItemNames(a.c_str(), b.c_str()) < 0; });
        for (const std::string& item : m_Items)
            m_Queries.push_back(Upper(item));
    }
    const std::vector<std::string>& Items() const { return m_Items; }
    const std::vector<std::string>& Queries() const { return m_Queries; }

private:
    std::vector<std::string> m_Items;
    std::vector<std::string> m_Queries;
};

const CDataSet& DataSet(int count, bool archivedOnly = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<CDataSet>> s_Sets;
    std::unique_ptr<CDataSet>& set = s_Sets[{count, archivedOnly}];
    if (!set)
        set = std::make_unique<CDataSet>(count, archivedOnly);
    set->Mount();
    return *set;
}

constexpr CResourceLibraryParams kFiles = LibraryOfFiles("gameinfo.txt");

void BM_Scan(benchmark::State& state)
{
    const CDataSet& set = DataSet(int(state.range(0)));
    CResourceLibrary<CBenchRecord> library(kFiles);
    for (auto _ : state) {
        library.SetSource(nullptr, "Resources", 0);
        benchmark::DoNotOptimize(library.GetCount());
    }
    if (library.GetCount() != set.Items().size())
        state.SkipWithError("the scan lost or duplicated names");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ScanThenFindEveryItem(benchmark::State& state)
{
    const CDataSet& set = DataSet(int(state.range(0)));
    CResourceLibrary<CBenchRecord> library(kFiles);
    int64_t misses = 0;
    for (auto _ : state) {
        library.SetSource(nullptr, "Resources", 0);
        for (const std::string& query : set.Queries())
            misses += library.Find(query.c_str()) < 0;
    }
    if (misses)
        state.SkipWithError("a name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_FindEveryItem(benchmark::State& state)
{
    const CDataSet& set = DataSet(int(state.range(0)));
    CResourceLibrary<CBenchRecord> library(kFiles);
    library.SetSource(nullptr, "Resources", 0);
    library.GetCount();
    int64_t misses = 0;
    for (auto _ : state)
        for (const std::string& query : set.Queries())
            misses += library.Find(query.c_str()) < 0;
    if (misses)
        state.SkipWithError("a name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_PeerSortedVectorFind(benchmark::State& state)
{
    const CDataSet& set = DataSet(int(state.range(0)));
    const std::vector<std::string>& items = set.Items();
    int64_t misses = 0;
    for (auto _ : state) {
        for (const std::string& query : set.Queries()) {
            const auto it = std::lower_bound(items.begin(), items.end(), query, [](const std::string& a, const std::string& b) {
                return CompareItemNames(a.c_str(), b.c_str()) < 0;
            });
            misses += it == items.end() || CompareItemNames(it->c_str(), query.c_str()) != 0;
        }
    }
    if (misses)
        state.SkipWithError("a name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void SaveAtShutDown(benchmark::State& state, bool archivedOnly)
{
    const CDataSet& set = DataSet(int(state.range(0)), archivedOnly);
    CResourceLibrary<CBenchRecord> library("Bench Records", "Resources", kFiles);
    CResourceLibraryRegistry& registry = CResourceLibraryRegistry::GetInstance();
    registry.OpenAll();
    const uint32_t count = library.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        library.GetItem(int32_t(i));
        library.SetItemMarked(int32_t(i), true);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.SaveAllAtShutdown());
    if (count != set.Items().size())
        state.SkipWithError("the scan lost or duplicated names");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_SaveAtShutDownFromArchives(benchmark::State& state) { SaveAtShutDown(state, true); }
void BM_SaveAtShutDownMixed(benchmark::State& state) { SaveAtShutDown(state, false); }
// Item files whose text is exactly what a save writes, loose in one folder, with two
// archives of other names mounted at "/" the way the application and channel archives
// are.
class CLoadSet : public CMountedFolder
{
public:
    static constexpr int kItems = 200;
    static constexpr const char* kText = "CBenchRecord\r\n{\r\n\tTitle=x\r\n}\r\n";

    CLoadSet()
    {
        m_Folder = fs::temp_directory_path() / "zm-bench-library-loads";
        std::error_code error;
        fs::remove_all(m_Folder, error);
        const fs::path root = m_Folder / "Molvix";
        for (int i = 0; i < kItems; ++i) {
            char item[48];
            std::snprintf(item, sizeof item, "Resources/Record%03d.gameinfo.txt", i);
            WriteFile(root / item, kText);
            m_Paths.push_back((root / item).string());
        }
        for (const char* archive : {"Application.dat", "Channel.dat"}) {
            std::vector<std::string> names;
            for (int i = 0; i < 50; ++i)
                names.push_back(std::string("Resources/") + archive + std::to_string(i) + ".other.txt");
            m_Archives.push_back((m_Folder / archive).string());
            WriteFile(m_Archives.back(), ZipOf(names, "other"));
        }
        m_Root = root.string();
    }
    const std::vector<std::string>& Paths() const { return m_Paths; }

private:
    std::vector<std::string> m_Paths;
};

const CLoadSet& LoadSet()
{
    static CLoadSet s_Set;
    s_Set.Mount();
    return s_Set;
}

void BM_LoadItem(benchmark::State& state)
{
    const CLoadSet& set = LoadSet();
    CResourceLibrary<CBenchRecord> library(kFiles);
    library.SetSource(nullptr, "Resources", 0);
    const int32_t count = library.GetCount();
    int64_t failures = count == CLoadSet::kItems ? 0 : 1;
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i) {
            failures += library.GetItem(i) == nullptr;
            library.UnloadItem(i);
        }
    }
    if (failures)
        state.SkipWithError("an item did not load");
    if (ReadBack(set.Paths()[0]) != CLoadSet::kText)
        state.SkipWithError("an item file was rewritten");
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_PeerIfstreamReadAndCompare(benchmark::State& state)
{
    const CLoadSet& set = LoadSet();
    const size_t length = std::strlen(CLoadSet::kText);
    int64_t failures = 0;
    for (auto _ : state) {
        for (const std::string& path : set.Paths()) {
            std::ifstream in(path, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            failures += text.size() != length || std::memcmp(text.data(), CLoadSet::kText, length) != 0;
        }
    }
    if (failures)
        state.SkipWithError("a file did not read back");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(set.Paths().size()));
}

// Adds range(1) items to a library whose folder holds range(0) files of another kind.
void BM_AddItems(benchmark::State& state)
{
    const int others = int(state.range(0));
    const int added = int(state.range(1));
    const fs::path folder = fs::temp_directory_path() / ("zm-bench-library-adds-" + std::to_string(others));
    std::error_code error;
    fs::remove_all(folder, error);
    for (int i = 0; i < others; ++i)
        WriteFile(folder / "Molvix/Resources" / ("Other" + std::to_string(i) + ".dat"), "x");
    CFileSystem::Reset();
    CFileSystem::SetDataRoot((folder / "Molvix").string().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < added; ++i)
            fs::remove(folder / "Molvix/Resources" / ("Added" + std::to_string(i) + ".gameinfo.txt"), error);
        CResourceLibrary<CBenchRecord> library(kFiles);
        library.Register("Bench Added", nullptr);
        library.SetSource(nullptr, "Resources", 0);
        library.GetCount();
        state.ResumeTiming();
        for (int i = 0; i < added; ++i)
            library.AddItem(CStr(("Added" + std::to_string(i)).c_str()));
        state.PauseTiming();
        if (!fs::exists(folder / "Molvix/Resources" / ("Added" + std::to_string(added - 1) + ".gameinfo.txt")))
            state.SkipWithError("an added item was not saved");
        state.ResumeTiming();
    }
    fs::remove_all(folder, error);
    state.SetItemsProcessed(int64_t(state.iterations()) * added);
}

} // namespace

BENCHMARK(BM_LoadItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerIfstreamReadAndCompare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddItems)->ArgNames({"others", "added"})->Args({100, 100})->Args({10000, 100})->Args({10000, 400})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanThenFindEveryItem)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEveryItem)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerSortedVectorFind)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAtShutDownFromArchives)->Arg(500)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAtShutDownMixed)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
