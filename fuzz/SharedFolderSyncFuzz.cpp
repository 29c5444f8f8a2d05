// The shared install folder as a hostile neighbour leaves it: the input fills the
// shared product and channel folders (and the game's "Update/") with files, sets
// signed with the update key or another, tampered after signing or not, links and
// folders in place of files, then the game starts its channel copy and compares with
// the shared folder. The installed files never change, and a staged set is always
// one the update key signed untampered, newer than the installed one. Links point
// only into this target's own folder or at /dev/null.
//
// Input: records of a kind, a place and a name byte, then for files and sets a
// 16-bit size and the bytes, until the input ends.

#include "fuzz/FuzzSupport.h"

#include "interface/ApiState.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdateManifest.h"
#include "interface/UpdateSignature.h"
#include "interface/UpdateStaging.h"
#include "platform/FolderListingCache.h"
#include "platform/GuardedFolders.h"
#include "platform/RegistryStore.h"
#include "runtime/files/FileSystem.h"
#include "tests/support/StoredZip.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace fuzz;

constexpr int32_t kChannel = 7;
constexpr int32_t kInstalledProduct = 4;
constexpr int32_t kInstalledChannel = 2;

const char* const kNames[] = {"Molvix.dat",   "libZelmorantMolvix.so", "Molvix.manifest", "Molvix.manifest.sig",
                              "Channel.dat",  "Channel.manifest",      "Channel.manifest.sig", "Molvix.staged",
                              "Channel.staged", "Application.dat",     "Molvix.dat.tmp",  "x"};

std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text(2 * count + 2, '\0');
    FormatUpdateHexText(bytes, count, text.data());
    text.resize(2 * count + 1);
    return text;
}

// Writes the file in place of whatever stands at the path, a link included.
void ReplaceFile(const fs::path& path, const std::string& bytes)
{
    std::error_code error;
    fs::remove_all(path, error);
    WriteFile(path, bytes);
}

std::string VersionRecord(const char* dataSet, int version)
{
    return std::string("CAssetVersionInfo\r\n{\r\n\tVersion Number=") + std::to_string(version) +
           "\r\n\tInfo String=" + dataSet + "\r\n}\r\n";
}

struct CKey
{
    uint8_t m_Public[kUpdatePublicKeyBytes];
    uint8_t m_Secret[kUpdateSecretKeyBytes];
    CKey() { MakeUpdateKeyPair(m_Public, m_Secret); }
};

class CSyncInstall
{
public:
    CSyncInstall()
    {
        KeepTheProcessInside(m_Folder);
        WriteFile(Game() / "ZelmorantMolvix.pubkey", Hex(m_Key.m_Public, kUpdatePublicKeyBytes));
        m_Product = MakeStoredZip({{"Resources/Molvix.version.txt", VersionRecord("Molvix", kInstalledProduct)}});
        m_Library = "library";
        m_Channel = MakeStoredZip({{"Resources/Channel.version.txt", VersionRecord("Channel", kInstalledChannel)}});
        CFileSystem::SetLibraryPath((Game() / "libZelmorantMolvix.so").c_str());
        if (!CRegistryStore::WriteString(ERegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                         "ProgramFilesDir", (m_Folder / "ProgramFiles").c_str()))
            std::abort();
        CApiState::GetInstance().m_ChannelID = kChannel;
    }

    fs::path Game() const { return m_Folder / "game"; }
    fs::path Shared() const { return m_Folder / "ProgramFiles" / "ZelmorantMolvix"; }
    fs::path Outside() const { return m_Folder / "outside"; }
    fs::path Place(uint8_t place) const
    {
        switch (place % 4) {
        case 0:
            return Shared() / "Molvix";
        case 1:
            return Shared() / "Channels" / std::to_string(kChannel);
        case 2:
            return Game() / "Update";
        default:
            return Shared();
        }
    }

    // The installed signed product and channel, nothing staged, the shared folder
    // empty and the outside folder holding one file.
    void Reset(bool withChannel)
    {
        std::error_code error;
        for (const fs::path& folder : {Shared(), Game() / "Update", Game() / "Backup", Outside()})
            fs::remove_all(folder, error);
        for (const char* name : {"Channel.dat", "Channel.manifest", "Channel.manifest.sig"})
            fs::remove(Game() / name, error);
        fs::create_directories(Shared() / "Molvix");
        fs::create_directories(Shared() / "Channels" / std::to_string(kChannel));
        WriteFile(Outside() / "file", "outside");
        WriteFile(Game() / "Molvix.dat", m_Product);
        WriteFile(Game() / "libZelmorantMolvix.so", m_Library);
        WriteSet(Game(), "Molvix", kInstalledProduct, {{"libZelmorantMolvix.so", m_Library}, {"Molvix.dat", m_Product}},
                 m_Key);
        if (withChannel) {
            WriteFile(Game() / "Channel.dat", m_Channel);
            WriteSet(Game(), "Channel", kInstalledChannel, {{"Channel.dat", m_Channel}}, m_Key);
        }
        ForgetUpdateState();
        CApiState::GetInstance().m_SystemUpdateRequired = false;
    }

    // The manifest and signature of the files in the folder.
    static void WriteSet(const fs::path& folder, const char* dataSet, int version,
                         const std::vector<std::pair<std::string, std::string>>& files, const CKey& key)
    {
        auto manifest = std::make_unique<CUpdateManifest>();
        manifest->SetDataSet(dataSet);
        manifest->m_Version = version;
        for (const auto& [name, bytes] : files) {
            uint8_t digest[kSha256Bytes];
            Sha256(bytes.data(), bytes.size(), digest);
            manifest->AddFile(name.c_str(), uint32_t(bytes.size()), digest);
        }
        std::string text(kMaxUpdateManifestBytes + 1, '\0');
        text.resize(FormatUpdateManifest(*manifest, text.data(), text.size()));
        uint8_t signature[kUpdateSignatureBytes];
        SignUpdate(text.data(), text.size(), key.m_Secret, signature);
        // Whatever stands in their place goes first: a link left there by an earlier
        // record would otherwise be written through by this target itself.
        ReplaceFile(folder / (std::string(dataSet) + ".manifest"), text);
        ReplaceFile(folder / (std::string(dataSet) + ".manifest.sig"), Hex(signature, kUpdateSignatureBytes));
    }

    CProcessFolder m_Folder{"shared"};
    CKey m_Key;
    CKey m_OtherKey;
    std::string m_Product;
    std::string m_Library;
    std::string m_Channel;
};

// The archives of the sets the update key signed untampered above the installed
// versions, by data set.
struct CSignedSets
{
    std::set<std::string> m_Product;
    std::set<std::string> m_Channel;
    // What a package left in "Update/" stays there, so only the sync's own staging is
    // checked.
    bool m_UpdateTouched = false;
};

void AddRecord(CSyncInstall& install, CInput& input, CSignedSets& signedSets)
{
    const uint8_t kind = input.Byte();
    const uint8_t place = input.Byte();
    const fs::path folder = install.Place(place);
    signedSets.m_UpdateTouched = signedSets.m_UpdateTouched || place % 4 == 2;
    const uint8_t nameByte = input.Byte();
    const fs::path path = folder / kNames[nameByte % (sizeof kNames / sizeof kNames[0])];
    std::error_code error;
    fs::create_directories(folder, error);
    switch (kind % 6) {
    case 0: {
        const size_t size = input.Word() % 4096;
        std::string bytes;
        for (size_t i = 0; i < size && !input.IsEmpty(); ++i)
            bytes.push_back(char(input.Byte()));
        ReplaceFile(path, bytes);
        break;
    }
    case 1: {
        // A set: bit 0 of the name byte picks the data set; the flags pick the key, a
        // tampered archive and a version record that disagrees.
        const bool product = (nameByte & 1) == 0;
        const char* dataSet = product ? "Molvix" : "Channel";
        const uint8_t flags = input.Byte();
        const int version = input.Byte();
        const size_t size = input.Word() % 1024;
        std::string extra;
        for (size_t i = 0; i < size && !input.IsEmpty(); ++i)
            extra.push_back(char(input.Byte()));
        const int recorded = (flags & 4) ? version + 1 : version;
        std::string archive = MakeStoredZip({{std::string("Resources/") + dataSet + ".version.txt",
                                              VersionRecord(dataSet, recorded)},
                                             {"Resources/Extra.txt", extra}});
        std::vector<std::pair<std::string, std::string>> files;
        if (product)
            files.push_back({"libZelmorantMolvix.so", "library " + std::to_string(version)});
        files.push_back({std::string(dataSet) + ".dat", archive});
        const bool otherKey = flags & 1;
        CSyncInstall::WriteSet(folder, dataSet, version, files, otherKey ? install.m_OtherKey : install.m_Key);
        const bool tampered = (flags & 2) && !archive.empty();
        if (tampered)
            archive[archive.size() / 2] ^= 1;
        files.back().second = archive;
        for (const auto& [name, bytes] : files)
            ReplaceFile(folder / name, bytes);
        const int installed = product ? kInstalledProduct : kInstalledChannel;
        if (!otherKey && !tampered && version > installed)
            (product ? signedSets.m_Product : signedSets.m_Channel).insert(archive);
        break;
    }
    case 2: {
        const fs::path targets[] = {install.Outside() / "file", install.Outside(), install.Game() / "Molvix.dat",
                                    "/dev/null", install.Outside() / "missing", install.Shared() / "Molvix"};
        fs::remove_all(path, error);
        fs::create_symlink(targets[input.Byte() % 6], path, error);
        break;
    }
    case 3:
        fs::remove_all(path, error);
        fs::create_directories(path, error);
        break;
    case 4:
        fs::remove_all(path, error);
        mkfifo(path.c_str(), 0644);
        break;
    default:
        fs::remove_all(path, error);
        break;
    }
}

bool IsStaged(const fs::path& update, const char* dataSet)
{
    return fs::exists(update / (std::string(dataSet) + ".staged"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    KeepArtifactsWhereTheRunStarts(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSyncInstall install;
    const CInFolder inGame(install.Game());
    CInput input(data, size);
    const uint8_t start = input.Byte();
    install.Reset((start & 1) == 0);
    CSignedSets signedSets;
    for (int records = 0; records < 16 && !input.IsEmpty(); ++records)
        AddRecord(install, input, signedSets);

    CopyChannelArchiveFromSharedFolder();
    SyncWithSharedInstallFolder();
    if (start & 2)
        SyncWithSharedInstallFolder();

    // What the process remembers of this input's sets goes with it: memory kept from one
    // input to the next makes libFuzzer look for a leak after every input.
    ForgetUpdateState();
    PlatformForgetGuardedFolders();
    CFolderListingCache::GetInstance().ForgetAll();
    if (ReadFile(install.Game() / "Molvix.dat") != install.m_Product ||
        ReadFile(install.Game() / "libZelmorantMolvix.so") != install.m_Library)
        std::abort();
    const fs::path update = install.Game() / "Update";
    if (signedSets.m_UpdateTouched)
        return 0;
    if (IsStaged(update, "Molvix") && !signedSets.m_Product.count(ReadFile(update / "Molvix.dat")))
        std::abort();
    if (IsStaged(update, "Channel") && !signedSets.m_Channel.count(ReadFile(update / "Channel.dat")))
        std::abort();
    return 0;
}
