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

#include "host/ReleaseSigning.h"
#include "host/StoredArchive.h"
#include "host/WholeFile.h"
#include "interface/UpdateManifest.h"
#include "interface/UpdateSignature.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

bool ParseVersion(const std::string& text, int32_t& version)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || value < INT32_MIN || value > INT32_MAX)
        return false;
    version = int32_t(value);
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
    if (!ReplaceWholeFile(args[0], UpdateHexText(secretKey, kUpdateSecretKeyBytes), 0600) ||
        !ReplaceWholeFile(args[1], UpdateHexText(publicKey, kUpdatePublicKeyBytes)))
        return Fail("cannot write the key files");
    return 0;
}

int Sign(const std::vector<std::string>& args)
{
    if (args.size() < 5)
        return Usage();
    uint8_t secretKey[kUpdateSecretKeyBytes];
    std::string problem;
    if (!ReadUpdateHexFile(args[0], secretKey, kUpdateSecretKeyBytes, "secret key", problem))
        return Fail(problem);
    const std::string& dataSet = args[2];
    int32_t version = 0;
    const bool fromArchive = args[3] == "archive";
    if (!fromArchive && !ParseVersion(args[3], version))
        return Usage();
    const std::vector<std::string> names(args.begin() + 4, args.end());
    if (!SignReleaseSet(secretKey, args[1], dataSet, fromArchive, version, names, problem))
        return Fail(problem);
    std::printf("signed %s version %d: %zu files\n", dataSet.c_str(), version, names.size());
    return 0;
}

int Package(const std::vector<std::string>& args)
{
    if (args.size() < 5 || (args.size() - 2) % 3 != 0)
        return Usage();
    uint8_t secretKey[kUpdateSecretKeyBytes];
    std::string problem;
    if (!ReadUpdateHexFile(args[0], secretKey, kUpdateSecretKeyBytes, "secret key", problem))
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
    if (!ReadUpdateHexFile(args[0], publicKey, kUpdatePublicKeyBytes, "public key", problem))
        return Fail(problem);
    CVerifiedSet verified;
    if (!VerifyReleaseSet(publicKey, args[1], args[2], verified, problem))
        return Fail(problem);
    std::printf("%s version %d: %u files as signed\n", verified.m_DataSet.c_str(), verified.m_Version,
                verified.m_FileCount);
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
