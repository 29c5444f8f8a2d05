#pragma once

// Signed release sets for update tests: a key pair of the test's own, the public key
// file beside a library, and manifests with their signatures over files in a folder.

#include "interface/UpdateSignature.h"

#include <cstdint>
#include <string>
#include <vector>

struct CTestSigningKey
{
    // A new key pair.
    CTestSigningKey();

    uint8_t m_Public[kUpdatePublicKeyBytes];
    uint8_t m_Secret[kUpdateSecretKeyBytes];
};

// The key file's text for the public key.
std::string UpdateKeyText(const CTestSigningKey& key);
// Writes the key file into the folder.
void WriteUpdateKey(const CTestSigningKey& key, const std::string& folder);

// The text of a manifest of the data set and version over (name, contents) pairs.
std::string ManifestText(const std::string& dataSet, int32_t version,
                         const std::vector<std::pair<std::string, std::string>>& files);
// The signature file's text for the bytes.
std::string SignatureText(const CTestSigningKey& key, const std::string& message);

// Signs files of the folder as the data set at that version: writes D.manifest and
// D.manifest.sig beside them.
void SignSet(const CTestSigningKey& key, const std::string& folder, const std::string& dataSet, int32_t version,
             const std::vector<std::string>& files);

// The text of a version record of an archive ("Resources/D.version.txt").
std::string VersionRecordText(int32_t version);
// The members of one data set in an update package: its nested package, its manifest
// and the manifest's signature.
std::vector<std::pair<std::string, std::string>> NestedSet(const CTestSigningKey& key, const std::string& dataSet,
                                                           int32_t version, const std::string& nested);
