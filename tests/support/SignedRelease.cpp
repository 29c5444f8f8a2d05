/*
 * Builds signed update manifests, as text in memory or as files in a folder. ManifestText hashes
 * each file's contents into a manifest, and SignatureText signs the resulting bytes and renders
 * the signature as hex text. SignSet runs both over files read from disk and writes the results
 * beside them, while NestedSet returns them as package members. The signature covers the exact
 * manifest text, so both must come from the same string.
 */
#include "tests/support/SignedRelease.h"

#include "interface/UpdateManifest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT_NE returns from this function only, so the caller goes on after a failed open.
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

} // namespace

// A constructor cannot use ASSERT_TRUE, so a failed key pair marks the test as failed but the
// object still exists.
CTestSigningKey::CTestSigningKey() { EXPECT_TRUE(MakeUpdateKeyPair(m_Public, m_Secret)); }

std::string UpdateKeyText(const CTestSigningKey& key)
{
    // Two hex digits for each key byte and two places more; the conversion to std::string needs a
    // terminating zero among them.
    char text[2 * kUpdatePublicKeyBytes + 2];
    FormatUpdateHexText(key.m_Public, kUpdatePublicKeyBytes, text);
    return text;
}

void WriteUpdateKey(const CTestSigningKey& key, const std::string& folder)
{
    WriteText(folder + "/ZelmorantMolvix.pubkey", UpdateKeyText(key));
}

std::string ManifestText(const std::string& dataSet, int32_t version,
                         const std::vector<std::pair<std::string, std::string>>& files)
{
    auto manifest = std::make_unique<CUpdateManifest>();
    EXPECT_TRUE(manifest->SetDataSet(dataSet.c_str())) << dataSet;
    manifest->m_Version = version;
    for (const auto& [name, contents] : files) {
        uint8_t digest[kSha256Bytes];
        Sha256(contents.data(), contents.size(), digest);
        EXPECT_TRUE(manifest->AddFile(name.c_str(), uint32_t(contents.size()), digest)) << name;
    }
    std::string text(kMaxUpdateManifestBytes + 1, '\0');
    // The buffer starts at the largest manifest size plus one and is cut to the length the
    // formatter returns.
    text.resize(FormatUpdateManifest(*manifest, text.data(), text.size()));
    return text;
}

std::string SignatureText(const CTestSigningKey& key, const std::string& message)
{
    uint8_t signature[kUpdateSignatureBytes];
    EXPECT_TRUE(SignUpdate(message.data(), message.size(), key.m_Secret, signature));
    char text[2 * kUpdateSignatureBytes + 2];
    FormatUpdateHexText(signature, kUpdateSignatureBytes, text);
    return text;
}

void SignSet(const CTestSigningKey& key, const std::string& folder, const std::string& dataSet, int32_t version,
             const std::vector<std::string>& files)
{
    std::vector<std::pair<std::string, std::string>> contents;
    // The manifest gets the bare names; the folder is used only for reading.
    for (const std::string& name : files)
        contents.emplace_back(name, ZmReadFile(folder + "/" + name));
    const std::string manifest = ManifestText(dataSet, version, contents);
    WriteText(folder + "/" + dataSet + ".manifest.sig", SignatureText(key, manifest));
    WriteText(folder + "/" + dataSet + ".manifest", manifest);
}

std::string VersionRecordText(int32_t version)
{
    return "CAssetVersionInfo\r\n{\r\n\tVersion Number=" + std::to_string(version) + "\r\n}\r\n";
}

std::vector<std::pair<std::string, std::string>> NestedSet(const CTestSigningKey& key, const std::string& dataSet,
                                                           int32_t version, const std::string& nested)
{
    // For data set "D" the manifest lists the single file D.upd, and the members are D.upd,
    // D.manifest and D.manifest.sig.
    const std::string manifest = ManifestText(dataSet, version, {{dataSet + ".upd", nested}});
    return {{dataSet + ".upd", nested},
            {dataSet + ".manifest", manifest},
            {dataSet + ".manifest.sig", SignatureText(key, manifest)}};
}
