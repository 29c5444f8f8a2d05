#include "host/StagedUpdate.h"

#include "interface/UpdateManifest.h"
#include "interface/UpdateSignature.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const kDataSets[] = {"Molvix", "Application", "Channel"};

bool ReadWhole(const fs::path& path, std::string& contents, size_t limit)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > limit || error)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    contents = buffer.str();
    return bool(in) || in.eof();
}

// Size and digest of a file, or false when it does not read.
bool DigestOf(const fs::path& path, uint64_t& size, uint8_t digest[kSha256Bytes])
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    CSha256 hash;
    std::vector<char> piece(256 * 1024);
    size = 0;
    while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0) {
        hash.Update(piece.data(), size_t(in.gcount()));
        size += uint64_t(in.gcount());
    }
    hash.Finish(digest);
    return in.eof();
}

bool IsAsRecorded(const fs::path& path, const CUpdateManifestFile& file)
{
    uint64_t size = 0;
    uint8_t digest[kSha256Bytes];
    return DigestOf(path, size, digest) && MatchesUpdateFile(file, size, digest);
}

// A manifest whose signature verifies with the key.
bool ReadSignedManifest(const fs::path& folder, const std::string& dataSet, const uint8_t* key, std::string& text,
                        CUpdateManifest& manifest)
{
    std::string signature;
    uint8_t bytes[kUpdateSignatureBytes];
    return ReadWhole(folder / (dataSet + ".manifest"), text, kMaxUpdateManifestBytes) &&
           ReadWhole(folder / (dataSet + ".manifest.sig"), signature, kMaxUpdateHexFileBytes) &&
           ParseUpdateManifest(text.data(), text.size(), manifest) &&
           ParseUpdateHexText(signature.data(), signature.size(), bytes, kUpdateSignatureBytes) &&
           VerifyUpdateSignature(text.data(), text.size(), bytes, key) &&
           CompareUpdateNames(manifest.m_DataSet, dataSet.c_str()) == 0;
}

bool ReadKey(const fs::path& game, uint8_t key[kUpdatePublicKeyBytes])
{
    std::string text;
    return ReadWhole(game / "ZelmorantMolvix.pubkey", text, kMaxUpdateHexFileBytes) &&
           ParseUpdateHexText(text.data(), text.size(), key, kUpdatePublicKeyBytes);
}

// Hands a file's or folder's bytes to the disk.
bool Sync(const fs::path& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Replaces the target with a copy of the source through a temporary beside it.
bool CopyInto(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    const fs::path temp = target.string() + ".applying";
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, error);
    if (!error && !Sync(temp))
        error = std::make_error_code(std::errc::io_error);
    if (!error)
        fs::rename(temp, target, error);
    if (error)
        fs::remove(temp, error);
    return !error;
}

void RemoveStaged(const fs::path& update, const std::string& dataSet, const CUpdateManifest* record)
{
    std::error_code error;
    fs::remove(update / (dataSet + ".staged"), error);
    for (uint32_t i = 0; record && i < record->m_FileCount; ++i)
        fs::remove(update / record->m_Files[i].m_Name, error);
    fs::remove(update / (dataSet + ".manifest"), error);
    fs::remove(update / (dataSet + ".manifest.sig"), error);
}

// A staged file never replaces the key or a set's records.
bool IsApplicableName(const std::string& name)
{
    auto endsWith = [&](const std::string& suffix) {
        return name.size() >= suffix.size() &&
               CompareUpdateNames(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
    };
    return CompareUpdateNames(name.c_str(), "ZelmorantMolvix.pubkey") != 0 && !endsWith(".manifest") &&
           !endsWith(".manifest.sig") && !endsWith(".staged");
}

// The check shared by CheckStagedSet and ApplyStagedSets.
EStagedSetState Check(const fs::path& game, const std::string& dataSet, CUpdateManifest& record, std::string* problem)
{
    const fs::path update = game / "Update";
    std::error_code error;
    if (!fs::exists(update / (dataSet + ".staged"), error))
        return EStagedSetState::None;
    auto fail = [&](const std::string& why) {
        if (problem)
            *problem = dataSet + ": " + why;
        return EStagedSetState::Broken;
    };
    uint8_t key[kUpdatePublicKeyBytes];
    if (!ReadKey(game, key))
        return fail("no update key");
    std::string text;
    if (!ReadWhole(update / (dataSet + ".staged"), text, kMaxUpdateManifestBytes) ||
        !ParseUpdateManifest(text.data(), text.size(), record) || CompareUpdateNames(record.m_DataSet, dataSet.c_str()) != 0)
        return fail("the record does not read");
    std::string staged, installed;
    auto stagedManifest = std::make_unique<CUpdateManifest>();
    auto installedManifest = std::make_unique<CUpdateManifest>();
    if (!ReadSignedManifest(update, dataSet, key, staged, *stagedManifest) || stagedManifest->m_Version != record.m_Version)
        return fail("the staged manifest is not signed for this set");
    const bool hasInstalled = ReadSignedManifest(game, dataSet, key, installed, *installedManifest);
    const int32_t installedVersion = hasInstalled ? installedManifest->m_Version : 0;
    // A run that moved the manifest already was interrupted after its files.
    if (record.m_Version <= installedVersion && !(hasInstalled && installed == staged))
        return fail("not newer than the installed set");
    for (uint32_t i = 0; i < record.m_FileCount; ++i) {
        const CUpdateManifestFile& file = record.m_Files[i];
        if (!IsApplicableName(file.m_Name))
            return fail(std::string("not a file of a set: ") + file.m_Name);
        if (!IsAsRecorded(update / file.m_Name, file) && !IsAsRecorded(game / file.m_Name, file))
            return fail(std::string("not as recorded: ") + file.m_Name);
    }
    return EStagedSetState::Complete;
}

} // namespace

EStagedSetState CheckStagedSet(const std::string& gameFolder, const std::string& dataSet, std::string* problem)
{
    auto record = std::make_unique<CUpdateManifest>();
    return Check(gameFolder, dataSet, *record, problem);
}

bool ApplyStagedSets(const std::string& gameFolder, std::vector<std::string>& log)
{
    bool noneBroken = true;
    const fs::path game = gameFolder;
    const fs::path update = game / "Update";
    for (const char* dataSet : kDataSets) {
        auto record = std::make_unique<CUpdateManifest>();
        std::string problem;
        const EStagedSetState state = Check(game, dataSet, *record, &problem);
        if (state == EStagedSetState::None)
            continue;
        if (state == EStagedSetState::Broken) {
            RemoveStaged(update, dataSet, record->m_FileCount ? record.get() : nullptr);
            log.push_back("Update not applied: " + problem);
            noneBroken = false;
            continue;
        }
        bool ok = true;
        for (uint32_t i = 0; ok && i < record->m_FileCount; ++i) {
            const fs::path staged = update / record->m_Files[i].m_Name;
            std::error_code error;
            if (fs::exists(staged, error))
                fs::rename(staged, game / record->m_Files[i].m_Name, error);
            ok = !error;
        }
        const std::string name = dataSet;
        ok = ok && CopyInto(update / (name + ".manifest.sig"), game / (name + ".manifest.sig")) &&
             CopyInto(update / (name + ".manifest"), game / (name + ".manifest"));
        if (!ok) {
            log.push_back("Update interrupted: " + name + " (the next start goes on)");
            continue;
        }
        // The renames reach the disk before the record goes.
        Sync(game);
        RemoveStaged(update, dataSet, nullptr);
        log.push_back("Update applied: " + name + " version " + std::to_string(record->m_Version));
    }
    return noneBroken;
}
