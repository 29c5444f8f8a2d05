/*
 * Turns files of a folder into a signed release set, and checks such a set again. Signing reads
 * the named files into memory, settles the version, lists each size and SHA-256 digest in a
 * manifest, signs the manifest's exact bytes and writes signature and manifest beside the files.
 * Verifying goes the other way: it checks the signature over the manifest as read, then hashes
 * each listed file against its entry. Nothing is shared between calls, and a false result comes
 * with its reason in problem.
 */
#include "host/ReleaseSigning.h"

#include "host/WholeFile.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdateManifest.h"
#include "runtime/strings/Str.h"

#include <memory>

std::string UpdateHexText(const uint8_t* bytes, size_t count)
{
    // The formatter gets one byte more than is kept: for 32 bytes the buffer is 66 long and the
    // text is then cut to 65, which is 64 digits and the LF.
    std::string text(2 * count + 2, '\0');
    FormatUpdateHexText(bytes, count, text.data());
    text.resize(2 * count + 1);
    return text;
}

bool ReadUpdateHexFile(const std::string& path, uint8_t* bytes, size_t count, const char* what,
                       std::string& problem)
{
    std::string text;
    if (!ReadWholeFile(path, text, &problem))
        return false;
    // Only a file that was read but does not parse gets the message below; a failed read keeps the
    // one from ReadWholeFile.
    if (ParseUpdateHexText(text.data(), text.size(), bytes, count))
        return true;
    problem = std::string("no readable ") + what + " in " + path;
    return false;
}

bool SignManifest(const uint8_t secretKey[kUpdateSecretKeyBytes], const std::string& dataSet, int32_t version,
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
        // The size is tested before it is narrowed to 32 bits. Without that, contents of 4 GiB and
        // 5 bytes would be listed as 5 bytes long.
        if (contents.size() > uint32_t(INT32_MAX) || !parsed->AddFile(name.c_str(), uint32_t(contents.size()), digest)) {
            problem = "cannot list " + name;
            return false;
        }
    }
    manifest.assign(kMaxUpdateManifestBytes + 1, '\0');
    // The formatter's result becomes the length, so a result of 0 leaves an empty manifest, which
    // is refused before signing.
    manifest.resize(FormatUpdateManifest(*parsed, manifest.data(), manifest.size()));
    uint8_t bytes[kUpdateSignatureBytes];
    // The signature covers these exact bytes, so the text must reach the disk unchanged.
    if (manifest.empty() || !SignUpdate(manifest.data(), manifest.size(), secretKey, bytes)) {
        problem = "cannot sign the manifest of " + dataSet;
        return false;
    }
    signature = UpdateHexText(bytes, kUpdateSignatureBytes);
    return true;
}

bool SignReleaseSet(const uint8_t secretKey[kUpdateSecretKeyBytes], const std::string& folder,
                    const std::string& dataSet, bool fromArchive, int32_t& version,
                    const std::vector<std::string>& names, std::string& problem)
{
    const std::string archiveName = dataSet + ".dat";
    const std::string archive = folder + "/" + archiveName;
    const std::string entry = "Resources/" + dataSet + ".version.txt";
    std::vector<std::pair<std::string, std::string>> files;
    // With fromArchive the archive's version is needed even when names does not list the archive
    // itself.
    bool listsArchive = fromArchive;
    // Every file is read before anything is written, so a missing one leaves the folder as it was.
    for (const std::string& name : names) {
        std::string contents;
        if (!ReadWholeFile(folder + "/" + name, contents, &problem))
            return false;
        files.emplace_back(name, std::move(contents));
        listsArchive = listsArchive || CompareUpdateNames(name.c_str(), archiveName.c_str()) == 0;
    }
    if (listsArchive) {
        const int32_t archived = ReadArchivedVersion(CStr(folder.c_str()), dataSet.c_str());
        if (archived == 0) {
            problem = "no version record " + entry + " in " + archive;
            return false;
        }
        // If the caller passes version 7 and the archive records 8, fromArchive turns version into
        // 8 and signing goes on; otherwise the set is refused. The caller's variable changes here,
        // before the signing that can still fail.
        if (fromArchive) {
            version = archived;
        } else if (archived != version) {
            problem = "the version record " + entry + " in " + archive + " says " + std::to_string(archived) +
                      ", not " + std::to_string(version);
            return false;
        }
    }
    std::string manifest, signature;
    if (!SignManifest(secretKey, dataSet, version, files, manifest, signature, problem))
        return false;
    // The manifest is replaced last, and only once its signature is written; a failed signature
    // write leaves the old manifest in place.
    if (!ReplaceWholeFile(folder + "/" + dataSet + ".manifest.sig", signature) ||
        !ReplaceWholeFile(folder + "/" + dataSet + ".manifest", manifest)) {
        problem = "cannot write the manifest in " + folder;
        return false;
    }
    return true;
}

bool VerifyReleaseSet(const uint8_t publicKey[kUpdatePublicKeyBytes], const std::string& folder,
                      const std::string& dataSet, CVerifiedSet& verified, std::string& problem)
{
    std::string manifest, signature;
    uint8_t bytes[kUpdateSignatureBytes];
    auto parsed = std::make_unique<CUpdateManifest>();
    if (!ReadWholeFile(folder + "/" + dataSet + ".manifest", manifest, &problem))
        return false;
    if (!ParseUpdateManifest(manifest.data(), manifest.size(), *parsed)) {
        problem = "no readable manifest for " + dataSet + " in " + folder;
        return false;
    }
    if (!ReadWholeFile(folder + "/" + dataSet + ".manifest.sig", signature, &problem))
        return false;
    // The signature is checked over the text as read, not over the parsed form. No parsed field is
    // used before this has passed.
    if (!ParseUpdateHexText(signature.data(), signature.size(), bytes, kUpdateSignatureBytes) ||
        !VerifyUpdateSignature(manifest.data(), manifest.size(), bytes, publicKey)) {
        problem = "the manifest of " + dataSet + " is not signed with this key";
        return false;
    }
    // A valid signature alone does not tie the manifest to its file name: the signed manifest of
    // Channel, copied with its signature to the names of Molvix, gets this far and is stopped
    // here.
    if (CompareUpdateNames(parsed->m_DataSet, dataSet.c_str()) != 0) {
        problem = std::string("the manifest is signed for the data set ") + parsed->m_DataSet;
        return false;
    }
    // Files are read and hashed one at a time, and the first that is missing or differs ends the
    // check.
    for (uint32_t i = 0; i < parsed->m_FileCount; ++i) {
        const CUpdateManifestFile& file = parsed->m_Files[i];
        std::string contents;
        uint8_t digest[kSha256Bytes];
        if (!ReadWholeFile(folder + "/" + file.m_Name, contents, &problem))
            return false;
        Sha256(contents.data(), contents.size(), digest);
        if (!MatchesUpdateFile(file, contents.size(), digest)) {
            problem = std::string("not as signed: ") + file.m_Name;
            return false;
        }
    }
    // Filled in only after every check has passed, so a failure leaves the caller's verified as it
    // was.
    verified.m_DataSet = parsed->m_DataSet;
    verified.m_Version = parsed->m_Version;
    verified.m_FileCount = parsed->m_FileCount;
    return true;
}
