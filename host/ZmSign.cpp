// zm-sign: signs releases and update packages for the library's updates, and checks
// them. A release set is a folder's files with the manifest D.manifest and its
// signature D.manifest.sig beside them (layout in interface/UpdateManifest.h); an
// update package is a zip of nested packages D.upd, each with its signed manifest.
//
//   zm-sign keygen SECRET_KEY PUBLIC_KEY
//   zm-sign sign SECRET_KEY FOLDER DATASET VERSION FILE...
//   zm-sign package SECRET_KEY PACKAGE DATASET VERSION NESTED [DATASET VERSION NESTED]...
//   zm-sign verify PUBLIC_KEY FOLDER DATASET
//
// VERSION "archive" takes the version record of FOLDER/DATASET.dat
// ("Resources/DATASET.version.txt"); a set that lists that archive is signed only at
// the version it records. The public key file is what a game installs
// beside the library as "ZelmorantMolvix.pubkey"; the secret key never leaves the
// release machine. Every file read must be a regular file: a folder, FIFO or device is
// refused, never opened. A symbolic link is followed to the regular file it leads to,
// as the game's loader follows it (an install's libZelmorantMolvix.so is a link to
// its versioned file), and what is signed is that file's content under the name given.
// Exit status 0 on success, 1 for a bad command line, 2 when a step fails.

#include "host/StoredArchive.h"
#include "host/WholeFile.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdateManifest.h"
#include "interface/UpdateSignature.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: zm-sign keygen SECRET_KEY PUBLIC_KEY\n"
                         "       zm-sign sign SECRET_KEY FOLDER DATASET VERSION|archive FILE...\n"
                         "       zm-sign package SECRET_KEY PACKAGE DATASET VERSION NESTED [DATASET VERSION NESTED]...\n"
                         "       zm-sign verify PUBLIC_KEY FOLDER DATASET\n");
    return 1;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "zm-sign: %s\n", text.c_str());
    return 2;
}

std::string HexText(const uint8_t* bytes, size_t count)
{
    std::string text(2 * count + 2, '\0');
    FormatUpdateHexText(bytes, count, text.data());
    text.resize(2 * count + 1);
    return text;
}

// A key file's bytes; false with the problem said (`what` names the key).
bool ReadHexFile(const std::string& path, uint8_t* bytes, size_t count, const char* what, std::string& problem)
{
    std::string text;
    if (!ReadWholeFile(path, text, &problem))
        return false;
    if (ParseUpdateHexText(text.data(), text.size(), bytes, count))
        return true;
    problem = std::string("no readable ") + what + " in " + path;
    return false;
}

bool ParseVersion(const std::string& text, int32_t& version)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || value < INT32_MIN || value > INT32_MAX)
        return false;
    version = int32_t(value);
    return true;
}

// A manifest of the data set over named contents, with its signature.
bool SignManifest(const uint8_t* secretKey, const std::string& dataSet, int32_t version,
                  const std::vector<std::pair<std::string, std::string>>& files, std::string& manifest,
                  std::string& signature, std::string& problem)
{
    auto parsed = std::make_unique<CUpdateManifest>();
    if (!parsed->SetDataSet(dataSet.c_str())) {
        problem = "not a data set name: " + dataSet;
        return false;
    }
    parsed->m_Version = version;
    for (const auto& [name, contents] : files) {
        uint8_t digest[kSha256Bytes];
        Sha256(contents.data(), contents.size(), digest);
        if (contents.size() > uint32_t(INT32_MAX) || !parsed->AddFile(name.c_str(), uint32_t(contents.size()), digest)) {
            problem = "cannot list " + name;
            return false;
        }
    }
    manifest.assign(kMaxUpdateManifestBytes + 1, '\0');
    manifest.resize(FormatUpdateManifest(*parsed, manifest.data(), manifest.size()));
    uint8_t bytes[kUpdateSignatureBytes];
    if (manifest.empty() || !SignUpdate(manifest.data(), manifest.size(), secretKey, bytes)) {
        problem = "cannot sign the manifest of " + dataSet;
        return false;
    }
    signature = HexText(bytes, kUpdateSignatureBytes);
    return true;
}

int KeyGen(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage();
    uint8_t publicKey[kUpdatePublicKeyBytes];
    uint8_t secretKey[kUpdateSecretKeyBytes];
    if (!MakeUpdateKeyPair(publicKey, secretKey))
        return Fail("cannot make a key pair");
    if (!ReplaceWholeFile(args[0], HexText(secretKey, kUpdateSecretKeyBytes), 0600) ||
        !ReplaceWholeFile(args[1], HexText(publicKey, kUpdatePublicKeyBytes)))
        return Fail("cannot write the key files");
    return 0;
}

int Sign(const std::vector<std::string>& args)
{
    if (args.size() < 5)
        return Usage();
    uint8_t secretKey[kUpdateSecretKeyBytes];
    std::string problem;
    if (!ReadHexFile(args[0], secretKey, kUpdateSecretKeyBytes, "secret key", problem))
        return Fail(problem);
    const std::string& folder = args[1];
    const std::string& dataSet = args[2];
    int32_t version = 0;
    const bool fromArchive = args[3] == "archive";
    if (!fromArchive && !ParseVersion(args[3], version))
        return Usage();
    const std::string archiveName = dataSet + ".dat";
    const std::string archive = folder + "/" + archiveName;
    const std::string entry = "Resources/" + dataSet + ".version.txt";
    std::vector<std::pair<std::string, std::string>> files;
    bool listsArchive = fromArchive;
    for (size_t i = 4; i < args.size(); ++i) {
        std::string contents;
        if (!ReadWholeFile(folder + "/" + args[i], contents, &problem))
            return Fail(problem);
        files.emplace_back(args[i], std::move(contents));
        listsArchive = listsArchive || CompareUpdateNames(args[i].c_str(), archiveName.c_str()) == 0;
    }
    // Games refuse a set whose archive records another version than the one signed.
    if (listsArchive) {
        const int32_t archived = ReadArchivedVersion(CStr(folder.c_str()), dataSet.c_str());
        if (archived == 0)
            return Fail("no version record " + entry + " in " + archive);
        if (fromArchive)
            version = archived;
        else if (archived != version)
            return Fail("the version record " + entry + " in " + archive + " says " + std::to_string(archived) +
                        ", not " + std::to_string(version));
    }
    std::string manifest, signature;
    if (!SignManifest(secretKey, dataSet, version, files, manifest, signature, problem))
        return Fail(problem);
    if (!ReplaceWholeFile(folder + "/" + dataSet + ".manifest.sig", signature) ||
        !ReplaceWholeFile(folder + "/" + dataSet + ".manifest", manifest))
        return Fail("cannot write the manifest in " + folder);
    std::printf("signed %s version %d: %zu files\n", dataSet.c_str(), version, files.size());
    return 0;
}

int Package(const std::vector<std::string>& args)
{
    if (args.size() < 5 || (args.size() - 2) % 3 != 0)
        return Usage();
    uint8_t secretKey[kUpdateSecretKeyBytes];
    std::string problem;
    if (!ReadHexFile(args[0], secretKey, kUpdateSecretKeyBytes, "secret key", problem))
        return Fail(problem);
    const uint64_t now = FileTimeOfUnixTime(std::time(nullptr));
    std::vector<CArchiveMember> members;
    for (size_t i = 2; i < args.size(); i += 3) {
        const std::string& dataSet = args[i];
        int32_t version = 0;
        if (!ParseVersion(args[i + 1], version))
            return Usage();
        std::string nested;
        if (!ReadWholeFile(args[i + 2], nested, &problem))
            return Fail(problem);
        const std::string nestedName = dataSet + ".upd";
        std::string manifest, signature;
        if (!SignManifest(secretKey, dataSet, version, {{nestedName, nested}}, manifest, signature, problem))
            return Fail(problem);
        members.push_back({nestedName, std::move(nested), now});
        members.push_back({dataSet + ".manifest", manifest, now});
        members.push_back({dataSet + ".manifest.sig", signature, now});
    }
    if (!WriteStoredArchive(args[1], members))
        return Fail("cannot write " + args[1]);
    std::printf("packaged %zu nested packages into %s\n", members.size() / 3, args[1].c_str());
    return 0;
}

int Verify(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return Usage();
    uint8_t publicKey[kUpdatePublicKeyBytes];
    std::string problem;
    if (!ReadHexFile(args[0], publicKey, kUpdatePublicKeyBytes, "public key", problem))
        return Fail(problem);
    const std::string& folder = args[1];
    const std::string& dataSet = args[2];
    std::string manifest, signature;
    uint8_t bytes[kUpdateSignatureBytes];
    auto parsed = std::make_unique<CUpdateManifest>();
    if (!ReadWholeFile(folder + "/" + dataSet + ".manifest", manifest, &problem))
        return Fail(problem);
    if (!ParseUpdateManifest(manifest.data(), manifest.size(), *parsed))
        return Fail("no readable manifest for " + dataSet + " in " + folder);
    if (!ReadWholeFile(folder + "/" + dataSet + ".manifest.sig", signature, &problem))
        return Fail(problem);
    if (!ParseUpdateHexText(signature.data(), signature.size(), bytes, kUpdateSignatureBytes) ||
        !VerifyUpdateSignature(manifest.data(), manifest.size(), bytes, publicKey))
        return Fail("the manifest of " + dataSet + " is not signed with this key");
    if (CompareUpdateNames(parsed->m_DataSet, dataSet.c_str()) != 0)
        return Fail(std::string("the manifest is signed for the data set ") + parsed->m_DataSet);
    for (uint32_t i = 0; i < parsed->m_FileCount; ++i) {
        const CUpdateManifestFile& file = parsed->m_Files[i];
        std::string contents;
        uint8_t digest[kSha256Bytes];
        if (!ReadWholeFile(folder + "/" + file.m_Name, contents, &problem))
            return Fail(problem);
        Sha256(contents.data(), contents.size(), digest);
        if (!MatchesUpdateFile(file, contents.size(), digest))
            return Fail(std::string("not as signed: ") + file.m_Name);
    }
    std::printf("%s version %d: %u files as signed\n", parsed->m_DataSet, parsed->m_Version, parsed->m_FileCount);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "keygen")
        return KeyGen(args);
    if (command == "sign")
        return Sign(args);
    if (command == "package")
        return Package(args);
    if (command == "verify")
        return Verify(args);
    return Usage();
}
