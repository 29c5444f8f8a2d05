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
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/ResourceLibrary.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "objects/properties/PropertyDeclarer.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "tests/support/StoredZip.h"

#include <benchmark/benchmark.h>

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

std::string Upper(std::string text)
{
    for (char& ch : text)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// A data root with count distinct item names: a third loose, a third in each of two
// archives, and one name in ten of the loose ones again in the first archive. Or,
// archived only, every name in one of the two archives and no data folder on disk.
class CDataSet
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
            m_Archives[a] = (m_Folder / ("data" + std::to_string(a) + ".zip")).string();
            WriteFile(m_Archives[a], ZipOf(archives[a], text));
        }
        m_Root = root.string();
        std::sort(m_Items.begin(), m_Items.end(),
                  [](const std::string& a, const std::string& b) { return CompareItemNames(a.c_str(), b.c_str()) < 0; });
        for (const std::string& item : m_Items)
            m_Queries.push_back(Upper(item));
    }
    // The archives stay mounted until the mount table goes at exit; removing their
    // files does not disturb it.
    ~CDataSet()
    {
        std::error_code error;
        fs::remove_all(m_Folder, error);
    }

    // Makes this data set the file system's.
    void Mount() const
    {
        CFileSystem::Reset();
        CFileSystem::SetDataRoot(m_Root.c_str());
        for (const std::string& archive : m_Archives)
            CArchiveMountTable::GetInstance().Mount(archive.c_str(), true, false, "/", false, FILE_ABSOLUTE);
        CFileSystem::SetArchivesMountedFlag();
    }

    const std::vector<std::string>& Items() const { return m_Items; }
    const std::vector<std::string>& Queries() const { return m_Queries; }

private:
    fs::path m_Folder;
    std::string m_Root;
    std::string m_Archives[2];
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

} // namespace

BENCHMARK(BM_Scan)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanThenFindEveryItem)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEveryItem)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerSortedVectorFind)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAtShutDownFromArchives)->Arg(500)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAtShutDownMixed)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
