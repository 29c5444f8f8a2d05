// Zip archives from outside: every input either fails the untrusted open or reads
// whole (directory, listings, every entry). An archive that reads then has its first
// entry rewritten and a member added, and read afresh it must hold exactly what was
// written, with every other entry as it was.

#include "fuzz/ScratchFolder.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/ScanSink.h"
#include "runtime/files/Stream.h"
#include "runtime/files/ZipArchive.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

// In memory where the machine has it, since every rewrite syncs the file.
const std::string& ArchivePath()
{
    static const fuzz::CProcessFolder folder("zip");
    static const std::string path = (folder / "input.zip").string();
    return path;
}

using CContents = std::map<std::string, std::string>;

// Every entry's bytes by name; an entry whose bytes cannot be reached reads as "?".
CContents ReadAll(CZipArchive& archive)
{
    CContents contents;
    for (uint32_t i = 0; i < archive.GetLoadedEntryCount(); ++i) {
        const std::string name = archive.GetEntry(i).m_Name.GetText();
        if (!archive.Exists(name.c_str()) || archive.FindEntry(name.c_str()) != &archive.GetEntry(i))
            std::abort();
        CStream* stream = archive.OpenEntry(name.c_str(), FILE_READ);
        std::string bytes = "?";
        if (stream) {
            bytes.assign(size_t(stream->GetSize()), '\0');
            if (stream->Read(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()))
                std::abort(); // an entry that opens reads whole
            delete stream;
        }
        if (!contents.emplace(name, bytes).second)
            std::abort(); // names are unique once read
    }
    return contents;
}

void ListEverything(CZipArchive& archive)
{
    for (int32_t mode = 0; mode < 3; ++mode) {
        for (bool folders : {false, true}) {
            CFileSearchSpec spec;
            if (folders)
                spec.SetSubfolders("", false);
            else
                spec.SetFolderAndExtension("", "");
            spec.SetMode(mode);
            CFileList list;
            CFileListScanSink sink(list);
            archive.List(sink, spec);
        }
    }
}

bool Rewrite(CZipArchive& archive, const std::string& name, const std::string& content)
{
    CStream* stream = archive.OpenEntry(name.c_str(), FILE_CREATE | FILE_WRITE);
    if (!stream)
        return false;
    const bool ok = stream->Write(content.data(), int32_t(content.size())) == int32_t(content.size()) && stream->Close();
    delete stream;
    return ok;
}

// The archive on disk holds what is expected; unreadable entries may stay unreadable.
void CheckOnDisk(const std::string& path, const CContents& expected)
{
    CZipArchive reread;
    if (!reread.AttachUntrusted(path.c_str(), false, "", FILE_ABSOLUTE))
        std::abort();
    const CContents found = ReadAll(reread);
    if (found.size() != expected.size())
        std::abort();
    for (const auto& [name, bytes] : expected) {
        const auto it = found.find(name);
        if (it == found.end() || (bytes != "?" && it->second != bytes))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ArchivePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    CContents expected;
    {
        CZipArchive archive;
        if (!archive.AttachUntrusted(path.c_str(), true, "", FILE_ABSOLUTE))
            return 0;
        int32_t count = -1;
        if (!archive.GetEntryCount(count) || count != int32_t(archive.GetLoadedEntryCount()))
            std::abort();
        ListEverything(archive);
        expected = ReadAll(archive);
        if (count == 0)
            return 0;
        const std::string name = archive.GetEntry(0).m_Name.GetText();
        const std::string content = "rewritten " + std::to_string(size) + " " + expected[name];
        if (!Rewrite(archive, name, content))
            return 0; // an archive this engine does not write into (no end record at its end)
        expected[name] = content;
        // The archive in memory follows at once.
        CStream* stream = archive.OpenEntry(name.c_str(), FILE_READ);
        if (!stream || stream->GetSize() != int32_t(content.size()))
            std::abort();
        delete stream;
    }
    CheckOnDisk(path, expected);

    CFileBuf member;
    if (!member.OpenArchiveMember(path.c_str(), "Fuzz/Added.txt"))
        std::abort();
    member.WriteText("added");
    if (!member.Close())
        std::abort();
    for (auto it = expected.begin(); it != expected.end();)
        it = CompareZipNames(it->first.c_str(), "Fuzz/Added.txt") == 0 ? expected.erase(it) : std::next(it);
    expected["Fuzz/Added.txt"] = "added";
    CheckOnDisk(path, expected);
    return 0;
}
