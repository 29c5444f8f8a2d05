// Opening names through the virtual file system, reading a property-sized file, and
// writing into archives.
//
// The data: 10,000 names in one folder, a third of them loose on disk and a third in
// each of two archives mounted at "/" (as ".zld" files). Opens are measured for hits
// after a listing chose each name's source (as resource libraries do), hits that no
// listing reported (also just after their folders changed), hits spelled in another
// case, and misses; and for archive members alone, listed and not. A 4 KB property
// file is read line by line from disk and from an archive, directly and loaded into
// memory. Whether a file may be written is asked of missing and existing files in
// folders of 100 to 10,000 files; a small file is replaced (written beside its
// target, then renamed over it).
//
// Writing: 100 rewrites of one 19-byte entry of a small archive, and 300 members
// appended to an empty one; the counters give the file's size afterwards and the bytes
// its directory still refers to (live).
#include "platform/DiskFileInfo.h"
#include "platform/FileTimes.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/Stream.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/os/FileServices.h"
#include "tests/support/StoredZip.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kNames = 10000;

void WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string PropertyText()
{
    std::string text = "Class CFormControlButton\r\n";
    for (int i = 0; text.size() < 4096; ++i)
        text += "\tProperty Number " + std::to_string(i) + " = \"Some value of a control\"\r\n";
    return text;
}

std::string NameOf(const char* folder, int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s/Item_%05d.txt", folder, i);
    return name;
}

// The library folder with its data, built once and removed at exit.
class CBenchData
{
public:
    CBenchData()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_Root = fs::temp_directory_path() / ("zm-bench-files-" + std::to_string(stamp));
        fs::remove_all(m_Root);
        std::vector<std::pair<std::string, std::string>> one, two;
        for (const char* folder : {"Names", "Cold"}) {
            for (int i = 0; i < kNames; ++i) {
                const std::string name = NameOf(folder, i);
                const std::string content = "item " + std::to_string(i) + "\r\n";
                if (i % 3 == 0)
                    WriteAll(m_Root / "Molvix" / name, content);
                else
                    (i % 3 == 1 ? one : two).push_back({name, content});
            }
        }
        // Members in folders that do not exist on disk at all.
        for (int i = 0; i < kNames / 3; ++i) {
            const std::string name = NameOf("Art/Skins/Blue/Icons", i);
            two.push_back({name, "icon\r\n"});
            m_DeepMembers.push_back(name);
        }
        const std::string property = PropertyText();
        one.push_back({"Forms/Archived.txt", property});
        WriteAll(m_Root / "Molvix/Forms/Loose.txt", property);
        WriteAll(m_Root / "one.zld", MakeStoredZip(one));
        WriteAll(m_Root / "two.zld", MakeStoredZip(two));
        // Folders untouched for a while have their listings trusted.
        const uint64_t longAgo = kFileTimeOfUnixEpoch + uint64_t(1600000000) * 10000000;
        for (const char* folder : {"Molvix/Names", "Molvix/Cold", "Molvix/Forms", "Molvix", "."})
            PlatformSetFileTimes((m_Root / folder).string().c_str(), &longAgo, &longAgo);

        CFileSystem::SetLibraryPath((m_Root / "libZelmorantMolvix.so").string().c_str());
        CFileSystem::Init("Molvix", 0, true);
        CFileList list;
        for (const char* folder : {"Names/", "Forms/"}) {
            CFileSearchSpec spec;
            spec.SetFolderAndExtension(folder, "txt");
            list.Fill(spec, 0);
        }
        for (int i = 0; i < kNames; ++i) {
            m_Listed.push_back(NameOf("Names", i));
            m_Unlisted.push_back(NameOf("Cold", i));
            std::string upper = NameOf("NAMES", i);
            for (char& ch : upper)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            m_OtherCase.push_back(upper);
            m_Missing.push_back(NameOf("Names", kNames + i));
            if (i % 3 != 0) {
                m_ListedMembers.push_back(NameOf("Names", i));
                m_UnlistedMembers.push_back(NameOf("Cold", i));
            }
        }
    }
    ~CBenchData()
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    fs::path m_Root;
    std::vector<std::string> m_Listed, m_Unlisted, m_OtherCase, m_Missing;
    // Names that only an archive holds.
    std::vector<std::string> m_ListedMembers, m_UnlistedMembers, m_DeepMembers;
};

CBenchData& Data()
{
    static CBenchData data;
    return data;
}

void OpenAll(benchmark::State& state, const std::vector<std::string>& names, bool expectFound)
{
    int64_t found = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            CFileBuf file;
            found += file.Open(name.c_str(), FILE_READ) ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
    if (found != (expectFound ? state.iterations() * int64_t(names.size()) : 0))
        state.SkipWithError("an open did not give the expected answer");
}

void BM_Open10000_HitsChosenByAListing(benchmark::State& state) { OpenAll(state, Data().m_Listed, true); }
BENCHMARK(BM_Open10000_HitsChosenByAListing)->Unit(benchmark::kMillisecond);

void BM_Open10000_HitsNoListingReported(benchmark::State& state) { OpenAll(state, Data().m_Unlisted, true); }
BENCHMARK(BM_Open10000_HitsNoListingReported)->Unit(benchmark::kMillisecond);

void BM_Open10000_HitsInAnotherCase(benchmark::State& state) { OpenAll(state, Data().m_OtherCase, true); }
BENCHMARK(BM_Open10000_HitsInAnotherCase)->Unit(benchmark::kMillisecond);

void BM_Open10000_Misses(benchmark::State& state) { OpenAll(state, Data().m_Missing, false); }
BENCHMARK(BM_Open10000_Misses)->Unit(benchmark::kMillisecond);

void BM_OpenArchiveMembers_Listed(benchmark::State& state) { OpenAll(state, Data().m_ListedMembers, true); }
BENCHMARK(BM_OpenArchiveMembers_Listed)->Unit(benchmark::kMillisecond);

void BM_OpenArchiveMembers_NoListingReported(benchmark::State& state) { OpenAll(state, Data().m_UnlistedMembers, true); }
BENCHMARK(BM_OpenArchiveMembers_NoListingReported)->Unit(benchmark::kMillisecond);

void BM_OpenArchiveMembers_NoListingReportedDeep(benchmark::State& state) { OpenAll(state, Data().m_DeepMembers, true); }
BENCHMARK(BM_OpenArchiveMembers_NoListingReportedDeep)->Unit(benchmark::kMillisecond);
// The unlisted hits again, each round just after the folders changed (as when an
// install or a save has just written them).
void BM_Open10000_HitsNoListingReportedAfterAChange(benchmark::State& state)
{
    const CBenchData& data = Data();
    int64_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint64_t now = PlatformGetSystemFileTime();
        for (const char* folder : {"Molvix/Cold", "Molvix", "."})
            PlatformSetFileTimes((data.m_Root / folder).string().c_str(), &now, &now);
        state.ResumeTiming();
        for (const std::string& name : data.m_Unlisted) {
            CFileBuf file;
            found += file.Open(name.c_str(), FILE_READ) ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(data.m_Unlisted.size()));
    if (found != state.iterations() * int64_t(data.m_Unlisted.size()))
        state.SkipWithError("an open did not give the expected answer");
}
BENCHMARK(BM_Open10000_HitsNoListingReportedAfterAChange)->Unit(benchmark::kMillisecond);

// Reads the property file line by line, from an archive entry or from disk, directly
// or loaded into memory first.
void BM_ReadPropertyFile(benchmark::State& state)
{
    Data();
    const bool fromDisk = state.range(0) != 0;
    const uint32_t flags = FILE_READ | (state.range(1) ? FILE_LOAD_TO_MEMORY : 0);
    const char* name = fromDisk ? "Forms/Loose.txt" : "Forms/Archived.txt";
    int64_t lines = 0;
    for (auto _ : state) {
        CFileBuf file;
        if (!file.Open(name, flags)) {
            state.SkipWithError("the property file did not open");
            break;
        }
        CStr line;
        while (file.ReadLine(line))
            ++lines;
    }
    state.SetBytesProcessed(state.iterations() * 4096);
    benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_ReadPropertyFile)
    ->ArgNames({"disk", "memory"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1});

// The bytes an archive's directory refers to: each entry's local header, name and
// data, the directory and the end record.
int64_t LiveBytes(CZipArchive& archive)
{
    int64_t live = kZipEndRecordSize;
    for (uint32_t i = 0; i < archive.GetLoadedEntryCount(); ++i) {
        const CZipEntry& entry = archive.GetEntry(i);
        live += kZipLocalHeaderSize + kZipCentralHeaderSize + 2 * int64_t(entry.m_NameLength) + entry.m_Size;
    }
    return live;
}

int64_t FileSize(const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? -1 : int64_t(size);
}

// Restores the archive, then times `count` writes into it; the counters report its
// size before and after and the bytes its directory still refers to.
template <typename WriteOne>
void TimeArchiveWrites(benchmark::State& state, const fs::path& path, const std::string& original, int count,
                       WriteOne writeOne)
{
    int64_t before = 0, after = 0, live = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WriteAll(path, original);
        before = FileSize(path);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            if (!writeOne(i)) {
                state.SkipWithError("a write into the archive failed");
                return;
            }
        }
        state.PauseTiming();
        after = FileSize(path);
        CZipArchive written;
        if (!written.Attach(path.string().c_str(), false, "", false, FILE_ABSOLUTE)) {
            state.SkipWithError("the archive written did not read back");
            return;
        }
        live = LiveBytes(written);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["bytes_before"] = double(before);
    state.counters["bytes_after"] = double(after);
    state.counters["live_bytes"] = double(live);
}

fs::path BenchFolder(const char* name)
{
    const fs::path folder = Data().m_Root / name;
    fs::create_directories(folder);
    return folder;
}

// 100 rewrites of a 19-byte entry in an archive of about 4 KB.
void BM_Rewrite100Times(benchmark::State& state)
{
    const fs::path path = BenchFolder("rewrite") / "Settings.zip";
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({"Forms/Form_" + std::to_string(i) + ".txt", std::string(400, char('a' + i))});
    entries.push_back({"Settings.txt", "Volume = 5\r\nx = 1\r\n"});
    CZipArchive archive;
    TimeArchiveWrites(state, path, MakeStoredZip(entries), 100, [&](int i) {
        if (i == 0 && !archive.Attach(path.string().c_str(), true, "", true, FILE_ABSOLUTE))
            return false;
        CStream* stream = archive.OpenEntry("Settings.txt", FILE_CREATE | FILE_WRITE);
        const bool ok = stream && stream->Write("Volume = 6\r\nx = 2\r\n", 19) == 19 && stream->Close();
        delete stream;
        return ok;
    });
}
BENCHMARK(BM_Rewrite100Times)->Unit(benchmark::kMillisecond);

// 300 members of 137 bytes appended to an empty archive.
void BM_Append300Members(benchmark::State& state)
{
    const fs::path path = BenchFolder("append") / "Members.zip";
    const std::string member(137, 'm');
    TimeArchiveWrites(state, path, MakeStoredZip({}), 300, [&](int i) {
        CFileBuf file;
        const std::string name = "Update/Member_" + std::to_string(i) + ".txt";
        return file.OpenArchiveMember(path.string().c_str(), name.c_str()) &&
               file.Write(member.data(), int32_t(member.size())) == int32_t(member.size()) && file.Close();
    });
}
BENCHMARK(BM_Append300Members)->Unit(benchmark::kMillisecond);
// A folder of range(0) files, made once per size.
const fs::path& FolderOfFiles(int count)
{
    static std::vector<std::pair<int, fs::path>> s_Folders;
    for (const auto& [size, folder] : s_Folders)
        if (size == count)
            return folder;
    const fs::path folder = Data().m_Root / ("Files" + std::to_string(count));
    for (int i = 0; i < count; ++i)
        WriteAll(folder / ("File" + std::to_string(i) + ".dat"), "x");
    s_Folders.emplace_back(count, folder);
    return s_Folders.back().second;
}

void BM_CanWriteFile(benchmark::State& state)
{
    const fs::path& folder = FolderOfFiles(int(state.range(0)));
    const bool existing = state.range(1) != 0;
    const std::string path = (folder / (existing ? "File0.dat" : "Missing.dat")).string();
    int64_t refused = 0;
    for (auto _ : state)
        refused += !CanWriteFile(path.c_str());
    if (refused)
        state.SkipWithError("a writable file was refused");
}
BENCHMARK(BM_CanWriteFile)
    ->ArgNames({"files", "existing"})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_ReplaceSmallFile(benchmark::State& state)
{
    const std::string name = "Forms/Replaced.txt";
    const std::string text = PropertyText();
    Data();
    int64_t failures = 0;
    for (auto _ : state) {
        CFileBuf file;
        failures += !file.Open(name.c_str(), FILE_CREATE | FILE_WRITE) ||
                    file.Write(text.data(), int32_t(text.size())) != int32_t(text.size()) || !file.Close();
    }
    if (failures)
        state.SkipWithError("a file was not replaced");
}
BENCHMARK(BM_ReplaceSmallFile)->Unit(benchmark::kMicrosecond);

} // namespace
