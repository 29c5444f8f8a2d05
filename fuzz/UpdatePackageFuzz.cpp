// Update packages from outside. An input taken as the downloaded package is unsigned,
// so it never stages anything; an input taken as the product's nested package, inside
// a package whose manifest signs it, either stages a set whose merged archive our
// reader reads back or stages nothing at all. The installed files never change.

#include "fuzz/ScratchFolder.h"
#include "interface/ApiState.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdateManifest.h"
#include "interface/UpdatePackage.h"
#include "interface/UpdateSignature.h"
#include "interface/UpdateStaging.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/ZipArchive.h"
#include "tests/support/StoredZip.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace fuzz;

// The formatter needs two digits per byte, one closing character and a terminating zero. The
// resize drops only the zero: 32 bytes take a buffer of 66 characters, of which 65 are kept.
std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text(2 * count + 2, '\0');
    FormatUpdateHexText(bytes, count, text.data());
    text.resize(2 * count + 1);
    return text;
}

// One installation serves every input. m_Game is initialised from m_Folder, so the order of these
// two members matters.
struct CFuzzInstall
{
    CProcessFolder m_Folder{"updates"};
    fs::path m_Game = m_Folder.Path();
    uint8_t m_Secret[kUpdateSecretKeyBytes];
    std::string m_Installed;

    CFuzzInstall()
    {
        uint8_t publicKey[kUpdatePublicKeyBytes];
        // The public half goes into the game folder and the secret half stays in memory, so what
        // Sign produces matches the key that the installation holds.
        MakeUpdateKeyPair(publicKey, m_Secret);
        WriteFile(m_Game / "ZelmorantMolvix.pubkey", Hex(publicKey, kUpdatePublicKeyBytes));
        // Installed as v4, below the version 5 that SignedPackage offers. The exact bytes are kept
        // to compare with the file after each input.
        m_Installed = MakeStoredZip({{"Resources/Molvix.version.txt", "v4"}, {"Resources/Kept.txt", "kept"}});
        WriteFile(m_Game / "Molvix.dat", m_Installed);
        WriteFile(m_Game / "libZelmorantMolvix.so", "library");
        CFileSystem::SetLibraryPath((m_Game / "libZelmorantMolvix.so").c_str());
    }
    std::string Sign(const std::string& text) const
    {
        uint8_t signature[kUpdateSignatureBytes];
        SignUpdate(text.data(), text.size(), m_Secret, signature);
        return Hex(signature, kUpdateSignatureBytes);
    }

    // A package whose manifest signs the nested package as the product's version 5.
    std::string SignedPackage(const std::string& nested) const
    {
        auto manifest = std::make_unique<CUpdateManifest>();
        manifest->SetDataSet("Molvix");
        manifest->m_Version = 5;
        uint8_t digest[kSha256Bytes];
        // Size and digest are taken from the nested bytes themselves, however malformed, so the
        // input isn't turned away for a mismatch with its manifest and its own content gets read.
        Sha256(nested.data(), nested.size(), digest);
        manifest->AddFile("Molvix.upd", uint32_t(nested.size()), digest);
        std::string text(kMaxUpdateManifestBytes + 1, '\0');
        // Cut to the length written before signing, so the signature covers exactly the bytes
        // stored as the manifest entry.
        text.resize(FormatUpdateManifest(*manifest, text.data(), text.size()));
        return MakeStoredZip({{"Molvix.upd", nested}, {"Molvix.manifest", text}, {"Molvix.manifest.sig", Sign(text)}});
    }
};

bool AnyStagedRecord(const fs::path& update)
{
    std::error_code error;
    // With the error code passed in, a folder that doesn't exist gives an empty range instead of
    // an exception, and the answer is false.
    for (const fs::directory_entry& entry : fs::directory_iterator(update, error))
        if (entry.path().extension() == ".staged")
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Done before any input runs, because each input then works from inside the game folder.
    KeepArtifactsWhereTheRunStarts(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzInstall install;
    if (size == 0)
        return 0;
    const CInFolder inGame(install.m_Game);
    // The lowest bit of the first byte picks the role of the rest: '1' (0x31) makes it the nested
    // package, '0' (0x30) the downloaded package itself.
    const bool nestedInput = data[0] & 1;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    WriteFile(install.m_Game / "Update" / "Update.zld", nestedInput ? install.SignedPackage(input) : input);

    const EUpdatePackageResult result = ProcessUpdatePackage();
    const fs::path update = install.m_Game / "Update";
    if (!nestedInput && (result == EUpdatePackageResult::Staged || AnyStagedRecord(update)))
        std::abort();
    // A failure must not leave a record behind either, whichever role the input had.
    if (result == EUpdatePackageResult::Failed && AnyStagedRecord(update))
        std::abort();
    if (result == EUpdatePackageResult::Staged) {
        CZipArchive merged;
        int32_t count = 0;
        // The record is checked first, then the merged archive has to open by the untrusted route
        // and give its entry count. The count's value isn't compared with anything.
        if (!AnyStagedRecord(update) ||
            !merged.AttachUntrusted((update / "Molvix.dat").c_str(), false, "", FILE_ABSOLUTE) || !merged.GetEntryCount(count))
            std::abort();
    }
    if (ReadFile(install.m_Game / "Molvix.dat") != install.m_Installed)
        std::abort();

    // The process runs many inputs, so the files in both folders and the state held in memory are
    // cleared. Otherwise a record staged by one input would make the next one abort.
    DeleteFilesInFolder(CStr("Update"));
    DeleteFilesInFolder(CStr("Backup"));
    ForgetUpdateState();
    CApiState::GetInstance().m_SystemUpdateRequired = false;
    return 0;
}
