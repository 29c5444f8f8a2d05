// The shared-folder check that a referral menu makes on every frame, when nothing is
// to be staged: both the product and the channel sets are the same signed release in
// the game folder and in the shared folder. It reads four manifests with their
// signatures and verifies them; the files themselves are not read. Peer: none, the
// figure is the cost per frame.
#include "interface/ApiState.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdateManifest.h"
#include "interface/UpdateSignature.h"
#include "interface/UpdateStaging.h"
#include "platform/RegistryStore.h"
#include "runtime/files/FileSystem.h"
#include "tests/support/StoredZip.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first, so callers can name a path at any depth. The temporary
// stream closes at the end of its statement, so the file is complete on disk before the next step.
void WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Hex(const uint8_t* bytes, size_t count)
{
    // Two characters a byte plus two more: a count of 32 gives a buffer of 66, of which the resize
    // below keeps 65, dropping the last.
    std::string text(2 * count + 2, '\0');
    FormatUpdateHexText(bytes, count, text.data());
    text.resize(2 * count + 1);
    return text;
}

// A signed set of (name, contents) files in a folder.
void WriteSignedSet(const fs::path& folder, const char* dataSet, const uint8_t* secret,
                    const std::vector<std::pair<std::string, std::string>>& files)
{
    auto manifest = std::make_unique<CUpdateManifest>();
    manifest->SetDataSet(dataSet);
    // Each set carries the same version, so the game and shared copies differ neither in number
    // nor in contents.
    manifest->m_Version = 4;
    for (const auto& [name, contents] : files) {
        WriteAll(folder / name, contents);
        uint8_t digest[kSha256Bytes];
        Sha256(contents.data(), contents.size(), digest);
        manifest->AddFile(name.c_str(), uint32_t(contents.size()), digest);
    }
    // The buffer is cut to the length the formatter returns, so the signature and the written file
    // cover exactly the same bytes. Changing the text after it is signed would make the two
    // disagree.
    std::string text(kMaxUpdateManifestBytes + 1, '\0');
    text.resize(FormatUpdateManifest(*manifest, text.data(), text.size()));
    uint8_t signature[kUpdateSignatureBytes];
    SignUpdate(text.data(), text.size(), secret, signature);
    WriteAll(folder / (std::string(dataSet) + ".manifest.sig"), Hex(signature, kUpdateSignatureBytes));
    WriteAll(folder / (std::string(dataSet) + ".manifest"), text);
}

// Owns a temporary install and points process-wide state at it: an environment variable, the
// current directory, the library path and the channel number. The destructor restores none of
// these except to leave the folder and delete it.
class CSyncData
{
public:
    CSyncData()
    {
        // The clock's tick count keeps the folders of separate runs apart.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_Root = fs::temp_directory_path() / ("zm-bench-updates-" + std::to_string(stamp));
        // Set ahead of the registry write further down, which is meant to land in this folder.
        setenv("ZELMORANTMOLVIX_REGISTRY_DIR", (m_Root / "registry").c_str(), 1);
        uint8_t publicKey[kUpdatePublicKeyBytes], secret[kUpdateSecretKeyBytes];
        // One key pair signs all four sets, and its public half is written to the game folder
        // alone.
        MakeUpdateKeyPair(publicKey, secret);
        const fs::path game = m_Root / "game";
        WriteAll(game / "ZelmorantMolvix.pubkey", Hex(publicKey, kUpdatePublicKeyBytes));
        const std::string library(4 << 20, 'L');
        const std::string archive = MakeStoredZip({{"Resources/Molvix.version.txt", "x"}, {"Big.bin", std::string(8 << 20, 'P')}});
        const std::string channel = MakeStoredZip({{"Resources/Channel.version.txt", "x"}});
        const fs::path shared = m_Root / "ProgramFiles" / "ZelmorantMolvix";
        // The same bytes go to both folders, which is what leaves nothing to stage.
        for (const fs::path& folder : {game, shared / "Molvix"})
            WriteSignedSet(folder, "Molvix", secret, {{"libZelmorantMolvix.so", library}, {"Molvix.dat", archive}});
        // The folder name 7 has to match the channel number set at the end of the constructor.
        for (const fs::path& folder : {game, shared / "Channels" / "7"})
            WriteSignedSet(folder, "Channel", secret, {{"Channel.dat", channel}});
        // The value names the parent folder; the shared sets lie in its ZelmorantMolvix subfolder,
        // as built above.
        CRegistryStore::WriteString(ERegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                    "ProgramFilesDir", (m_Root / "ProgramFiles").c_str());
        fs::current_path(game);
        CFileSystem::SetLibraryPath((game / "libZelmorantMolvix.so").c_str());
        CApiState::GetInstance().m_ChannelID = 7;
    }
    ~CSyncData()
    {
        std::error_code error;
        // Leaves the tree before deleting it, so the process does not stay in a removed directory.
        // The error-code overloads keep the destructor from throwing on a file system error.
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(m_Root, error);
    }

private:
    fs::path m_Root;
};

void BM_SyncWithNothingToStage(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count. The folders are built once, outside the timed loop, and removed at exit.
    static CSyncData data;
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncWithSharedInstallFolder());
}
BENCHMARK(BM_SyncWithNothingToStage)->Unit(benchmark::kMicrosecond);

} // namespace
