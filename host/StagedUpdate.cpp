#include "host/StagedUpdate.h"

#include "interface/UpdateManifest.h"
#include "interface/UpdateSignature.h"
#include "platform/GuardedWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const kDataSets[] = {"Molvix", "Application", "Channel"};

// A regular file at the name in the folder (AT_FDCWD: the name is a path), or -1: a
// FIFO or a device in its place is never read.
int OpenRegularFileIn(int folderFd, const char* name, int flags)
{
    const int fd = openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// The game's "Update/", opened as the library writes it: the game folder as the system
// resolves it, "Update" itself without following a link. Every file is taken from
// there by its name in the open folder, never through a link.
class CUpdateFolder
{
public:
    explicit CUpdateFolder(const fs::path& game)
    {
        const std::string folder = game.string();
        const std::string update = folder + "/Update";
        EGuardedStop stop = EGuardedStop::None;
        size_t stopLength = 0;
        m_Fd = OpenFolderWithoutLinks(update.c_str(), folder.size(), &stop, &stopLength);
        const bool missing = m_Fd < 0 && stop == EGuardedStop::Failed && errno == ENOENT;
        if (stop == EGuardedStop::Link)
            m_Problem = update + " is a symbolic link; nothing is taken from it";
        else if (stop == EGuardedStop::NotAFolder)
            m_Problem = update + " is not a folder";
        else if (m_Fd < 0 && !missing)
            m_Problem = update + " cannot be opened";
    }
    ~CUpdateFolder()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    CUpdateFolder(const CUpdateFolder&) = delete;
    CUpdateFolder& operator=(const CUpdateFolder&) = delete;

    int Fd() const { return m_Fd; }
    // Why the folder did not open; empty when it did or is simply missing.
    const std::string& Problem() const { return m_Problem; }
    bool Has(const std::string& name) const
    {
        struct stat st;
        return m_Fd >= 0 && fstatat(m_Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // A regular file of the folder, never one a link there points at; -1 otherwise.
    int OpenFile(const std::string& name) const
    {
        return m_Fd < 0 ? -1 : OpenRegularFileIn(m_Fd, name.c_str(), O_NOFOLLOW);
    }
    void Remove(const std::string& name) const
    {
        if (m_Fd >= 0)
            unlinkat(m_Fd, name.c_str(), 0);
    }

private:
    int m_Fd = -1;
    std::string m_Problem;
};

// The whole of an open file of at most limit bytes; the descriptor is closed.
bool ReadOpenFile(int fd, std::string& contents, size_t limit)
{
    if (fd < 0)
        return false;
    contents.clear();
    char piece[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, piece, sizeof piece);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        contents.append(piece, size_t(got));
        if (contents.size() > limit) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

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

// Size and digest of an open file, or false when it does not read; the descriptor is
// closed.
bool DigestOf(int fd, uint64_t& size, uint8_t digest[kSha256Bytes])
{
    if (fd < 0)
        return false;
    CSha256 hash;
    std::vector<char> piece(256 * 1024);
    size = 0;
    ssize_t got = 0;
    while ((got = read(fd, piece.data(), piece.size())) > 0) {
        hash.Update(piece.data(), size_t(got));
        size += uint64_t(got);
    }
    close(fd);
    hash.Finish(digest);
    return got == 0;
}

bool IsAsRecorded(int fd, const CUpdateManifestFile& file)
{
    uint64_t size = 0;
    uint8_t digest[kSha256Bytes];
    return DigestOf(fd, size, digest) && MatchesUpdateFile(file, size, digest);
}

// A manifest whose signature verifies with the key; read names a file of the folder.
template <typename Read>
bool ReadSignedManifest(Read read, const std::string& dataSet, const uint8_t* key, std::string& text,
                        CUpdateManifest& manifest)
{
    std::string signature;
    uint8_t bytes[kUpdateSignatureBytes];
    return read(dataSet + ".manifest", text, kMaxUpdateManifestBytes) &&
           read(dataSet + ".manifest.sig", signature, kMaxUpdateHexFileBytes) &&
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

// Replaces the target with a copy of a small staged file through a temporary beside it.
bool CopyInto(const CUpdateFolder& update, const std::string& name, const fs::path& target)
{
    std::string contents;
    if (!ReadOpenFile(update.OpenFile(name), contents, kMaxUpdateManifestBytes))
        return false;
    const fs::path temp = target.string() + ".applying";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    bool ok = bool(out.write(contents.data(), std::streamsize(contents.size())));
    out.close();
    ok = ok && !out.fail();
    std::error_code error;
    ok = ok && Sync(temp);
    if (ok)
        fs::rename(temp, target, error);
    if (!ok || error)
        fs::remove(temp, error);
    return ok && !error;
}

void RemoveStaged(const CUpdateFolder& update, const std::string& dataSet, const CUpdateManifest* record)
{
    update.Remove(dataSet + ".staged");
    for (uint32_t i = 0; record && i < record->m_FileCount; ++i)
        update.Remove(record->m_Files[i].m_Name);
    update.Remove(dataSet + ".manifest");
    update.Remove(dataSet + ".manifest.sig");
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
EStagedSetState Check(const fs::path& game, const CUpdateFolder& update, const std::string& dataSet,
                      CUpdateManifest& record, std::string* problem)
{
    if (!update.Has(dataSet + ".staged"))
        return EStagedSetState::None;
    auto fail = [&](const std::string& why) {
        if (problem)
            *problem = dataSet + ": " + why;
        return EStagedSetState::Broken;
    };
    uint8_t key[kUpdatePublicKeyBytes];
    if (!ReadKey(game, key))
        return fail("no update key");
    const auto readStaged = [&update](const std::string& name, std::string& contents, size_t limit) {
        return ReadOpenFile(update.OpenFile(name), contents, limit);
    };
    const auto readInstalled = [&game](const std::string& name, std::string& contents, size_t limit) {
        return ReadWhole(game / name, contents, limit);
    };
    std::string text;
    if (!readStaged(dataSet + ".staged", text, kMaxUpdateManifestBytes) ||
        !ParseUpdateManifest(text.data(), text.size(), record) || CompareUpdateNames(record.m_DataSet, dataSet.c_str()) != 0)
        return fail("the record does not read");
    std::string staged, installed;
    auto stagedManifest = std::make_unique<CUpdateManifest>();
    auto installedManifest = std::make_unique<CUpdateManifest>();
    if (!ReadSignedManifest(readStaged, dataSet, key, staged, *stagedManifest) ||
        stagedManifest->m_Version != record.m_Version)
        return fail("the staged manifest is not signed for this set");
    const bool hasInstalled = ReadSignedManifest(readInstalled, dataSet, key, installed, *installedManifest);
    const int32_t installedVersion = hasInstalled ? installedManifest->m_Version : 0;
    // A run that moved the manifest already was interrupted after its files.
    if (record.m_Version <= installedVersion && !(hasInstalled && installed == staged))
        return fail("not newer than the installed set");
    for (uint32_t i = 0; i < record.m_FileCount; ++i) {
        const CUpdateManifestFile& file = record.m_Files[i];
        if (!IsApplicableName(file.m_Name))
            return fail(std::string("not a file of a set: ") + file.m_Name);
        if (!IsAsRecorded(update.OpenFile(file.m_Name), file) &&
            !IsAsRecorded(OpenRegularFileIn(AT_FDCWD, (game / file.m_Name).c_str(), 0), file))
            return fail(std::string("not as recorded: ") + file.m_Name);
    }
    return EStagedSetState::Complete;
}

} // namespace

EStagedSetState CheckStagedSet(const std::string& gameFolder, const std::string& dataSet, std::string* problem)
{
    auto record = std::make_unique<CUpdateManifest>();
    const CUpdateFolder update(gameFolder);
    return Check(gameFolder, update, dataSet, *record, problem);
}

bool ApplyStagedSets(const std::string& gameFolder, std::vector<std::string>& log)
{
    bool noneBroken = true;
    const fs::path game = gameFolder;
    const CUpdateFolder update(game);
    if (!update.Problem().empty()) {
        log.push_back("Update not applied: " + update.Problem());
        return noneBroken;
    }
    const int gameFd = open(gameFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* dataSet : kDataSets) {
        auto record = std::make_unique<CUpdateManifest>();
        std::string problem;
        const EStagedSetState state = Check(game, update, dataSet, *record, &problem);
        if (state == EStagedSetState::None)
            continue;
        if (state == EStagedSetState::Broken) {
            RemoveStaged(update, dataSet, record->m_FileCount ? record.get() : nullptr);
            log.push_back("Update not applied: " + problem);
            noneBroken = false;
            continue;
        }
        // A name moves from folder to folder as it is; only a regular file is moved.
        bool ok = gameFd >= 0;
        for (uint32_t i = 0; ok && i < record->m_FileCount; ++i) {
            const char* file = record->m_Files[i].m_Name;
            struct stat st;
            if (fstatat(update.Fd(), file, &st, AT_SYMLINK_NOFOLLOW) == 0)
                ok = S_ISREG(st.st_mode) && renameat(update.Fd(), file, gameFd, file) == 0;
        }
        const std::string name = dataSet;
        ok = ok && CopyInto(update, name + ".manifest.sig", game / (name + ".manifest.sig")) &&
             CopyInto(update, name + ".manifest", game / (name + ".manifest"));
        if (!ok) {
            log.push_back("Update interrupted: " + name + " (the next start goes on)");
            continue;
        }
        // The renames reach the disk before the record goes.
        Sync(game);
        RemoveStaged(update, dataSet, nullptr);
        log.push_back("Update applied: " + name + " version " + std::to_string(record->m_Version));
    }
    if (gameFd >= 0)
        close(gameFd);
    return noneBroken;
}
