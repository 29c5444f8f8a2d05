#pragma once

// Release sets signed as the library checks them (layout in interface/UpdateManifest.h):
// the signing of zm-sign and of zm-pack new-game. A release set is files of one folder
// with the manifest D.manifest and its signature D.manifest.sig beside them.

#include "interface/UpdateSignature.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Lowercase hex digits and an LF, as key and signature files hold them.
std::string UpdateHexText(const uint8_t* bytes, size_t count);
// A key or signature file of exactly that many bytes; false with the problem said
// (`what` names the file's kind).
bool ReadUpdateHexFile(const std::string& path, uint8_t* bytes, size_t count, const char* what,
                       std::string& problem);

// The manifest of the data set over named contents, and its signature file's text.
bool SignManifest(const uint8_t secretKey[kUpdateSecretKeyBytes], const std::string& dataSet, int32_t version,
                  const std::vector<std::pair<std::string, std::string>>& files, std::string& manifest,
                  std::string& signature, std::string& problem);

// Signs the files of the folder as the data set's release set and writes its manifest
// and signature there. With fromArchive, the version is the one the set's archive
// (D.dat) records; a set that lists that archive is signed only at the version it
// records, since games refuse any other. version receives the version signed.
bool SignReleaseSet(const uint8_t secretKey[kUpdateSecretKeyBytes], const std::string& folder,
                    const std::string& dataSet, bool fromArchive, int32_t& version,
                    const std::vector<std::string>& names, std::string& problem);

// What a verified manifest signs.
struct CVerifiedSet
{
    std::string m_DataSet; // as the manifest spells it
    int32_t m_Version = 0;
    uint32_t m_FileCount = 0;
};

// Checks the data set's release set in the folder as a game would before it takes it:
// the manifest signed with the key for that data set, every file as signed.
bool VerifyReleaseSet(const uint8_t publicKey[kUpdatePublicKeyBytes], const std::string& folder,
                      const std::string& dataSet, CVerifiedSet& verified, std::string& problem);
