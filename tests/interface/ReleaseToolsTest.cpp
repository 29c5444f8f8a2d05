// The release side of updates as a studio uses it: zm-sign makes keys, signs sets and
// packages and checks them; the sample host applies a staged set before it loads the
// library; the library itself takes only a signed shared channel copy at start-up.

#include "interface/UpdateStaging.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/ZipArchive.h"
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/interface/UpdateTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kInit = {"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6"};

void WriteBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ZmSign, MakesKeysSignsAndChecksAReleaseSet)
{
    CTestInstall install;
    const std::string folder = install.Game();
    const std::string secret = install.WriteFile("keys/secret", "");
    const std::string pub = install.WriteFile("keys/public", "");
    ASSERT_EQ(install.Run({ZM_SIGN_PATH, "keygen", secret, pub}).m_Status, 0);
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::others_read, fs::perms::none);
    WriteBytes(folder + "/Molvix.dat", ArchiveOf("Molvix", 12));
    const CProcessRun signedRun =
        install.Run({ZM_SIGN_PATH, "sign", secret, folder, "Molvix", "archive", "libZelmorantMolvix.so", "Molvix.dat"});
    ASSERT_EQ(signedRun.m_Status, 0) << signedRun.m_Errors;
    EXPECT_EQ(signedRun.m_Output, "signed Molvix version 12: 2 files\n");
    const CProcessRun verified = install.Run({ZM_SIGN_PATH, "verify", pub, folder, "Molvix"});
    EXPECT_EQ(verified.m_Status, 0) << verified.m_Errors;
    EXPECT_EQ(verified.m_Output, "Molvix version 12: 2 files as signed\n");

    WriteBytes(folder + "/Molvix.dat", ArchiveOf("Molvix", 13));
    const CProcessRun tampered = install.Run({ZM_SIGN_PATH, "verify", pub, folder, "Molvix"});
    EXPECT_EQ(tampered.m_Status, 2);
    EXPECT_EQ(tampered.m_Errors, "zm-sign: not as signed: Molvix.dat\n");
    const std::string otherSecret = install.WriteFile("keys/other", "");
    const std::string otherPublic = install.WriteFile("keys/other.pub", "");
    ASSERT_EQ(install.Run({ZM_SIGN_PATH, "keygen", otherSecret, otherPublic}).m_Status, 0);
    EXPECT_EQ(install.Run({ZM_SIGN_PATH, "verify", otherPublic, folder, "Molvix"}).m_Status, 2);
    EXPECT_EQ(install.Run({ZM_SIGN_PATH, "sign", secret, folder, "Molvix", "seven", "Molvix.dat"}).m_Status, 1);
}

// A game refuses a set whose archive records another version than the signed one, so
// the tool does not sign one.
TEST(ZmSign, SignsASetOnlyAtTheVersionItsArchiveRecords)
{
    CTestInstall install;
    const std::string folder = install.Game();
    const std::string secret = install.WriteFile("keys/secret", "");
    const std::string pub = install.WriteFile("keys/public", "");
    ASSERT_EQ(install.Run({ZM_SIGN_PATH, "keygen", secret, pub}).m_Status, 0);
    const std::string archive = folder + "/Molvix.dat";
    struct Case
    {
        std::string m_Archive;
        const char* m_Version;
        int m_Status;
        std::string m_Errors;
    };
    const Case cases[] = {
        {ArchiveOf("Molvix", 12), "12", 0, ""},
        {ArchiveOf("Molvix", 12), "13", 2,
         "zm-sign: the version record Resources/Molvix.version.txt in " + archive + " says 12, not 13\n"},
        {MakeStoredZip({{"Resources/Other.txt", "x"}}), "12", 2,
         "zm-sign: no version record Resources/Molvix.version.txt in " + archive + "\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(archive, c.m_Archive);
        fs::remove(folder + "/Molvix.manifest");
        const CProcessRun run = install.Run({ZM_SIGN_PATH, "sign", secret, folder, "Molvix", c.m_Version, "Molvix.dat"});
        EXPECT_EQ(run.m_Status, c.m_Status) << c.m_Version;
        EXPECT_EQ(run.m_Errors, c.m_Errors);
        EXPECT_EQ(fs::exists(folder + "/Molvix.manifest"), c.m_Status == 0);
    }
}

TEST(ZmSign, PackagesNestedPackagesWithTheirSignedManifests)
{
    CTestInstall install;
    const std::string secret = install.WriteFile("keys/secret", "");
    const std::string pub = install.WriteFile("keys/public", "");
    ASSERT_EQ(install.Run({ZM_SIGN_PATH, "keygen", secret, pub}).m_Status, 0);
    const std::string nested = install.WriteFile("Channel.upd", ArchiveOf("Channel", 2));
    const std::string package = install.WriteFile("Update.zld", "");
    const CProcessRun run = install.Run({ZM_SIGN_PATH, "package", secret, package, "Channel", "2", nested});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;

    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(package.c_str(), false, "", false, FILE_ABSOLUTE));
    int32_t count = 0;
    ASSERT_TRUE(archive.GetEntryCount(count));
    EXPECT_EQ(count, 3);
    auto member = [&](const char* name) {
        CFileBuf entry;
        std::string data;
        if (entry.Attach(archive.OpenEntry(name, FILE_READ), FILE_READ)) {
            data.resize(size_t(entry.GetSize()));
            entry.Read(data.data(), int32_t(data.size()));
        }
        return data;
    };
    EXPECT_EQ(member("Channel.upd"), ArchiveOf("Channel", 2));
    const std::string manifest = member("Channel.manifest");
    const std::string signature = member("Channel.manifest.sig");
    uint8_t key[kUpdatePublicKeyBytes];
    const std::string keyText = ZmReadFile(pub);
    ASSERT_TRUE(ParseUpdateHexText(keyText.data(), keyText.size(), key, kUpdatePublicKeyBytes));
    CSignedManifest checked;
    EXPECT_EQ(CheckSignedManifest(manifest.data(), manifest.size(), signature.data(), signature.size(), "Channel", key,
                                  checked, nullptr),
              EManifestState::Valid);
    EXPECT_EQ(checked.m_Manifest.m_Version, 2);
    ASSERT_NE(checked.m_Manifest.Find("Channel.upd"), nullptr);
}

// A staged product set of version 5 in the install's game folder, as the library
// leaves one: the library and Molvix.dat, the signed manifest, the record last.
void StageProduct(const CTestInstall& install, const CTestSigningKey& key, const std::string& archive)
{
    const std::string update = install.Game("Update");
    fs::create_directories(update);
    fs::copy_file(install.Library(), update + "/libZelmorantMolvix.so");
    WriteBytes(update + "/Molvix.dat", archive);
    SignSet(key, update, "Molvix", 5, {"libZelmorantMolvix.so", "Molvix.dat"});
    WriteBytes(update + "/Molvix.staged",
               ManifestText("Molvix", 5,
                            {{"libZelmorantMolvix.so", ZmReadFile(install.Library())}, {"Molvix.dat", ArchiveOf("Molvix", 5)}}));
}

const std::vector<std::string> kHostRun = {ZM_HOST_PATH, "--install", "", "--id", "1001", "--name", "Bubble Harbour"};

std::vector<std::string> HostRun(const CTestInstall& install)
{
    std::vector<std::string> argv = kHostRun;
    argv[2] = install.Game();
    return argv;
}

TEST(SampleHost, AppliesAStagedSetBeforeItLoadsTheLibrary)
{
    CTestInstall install;
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    WriteBytes(install.Game("Molvix.dat"), ArchiveOf("Molvix", 4));
    SignSet(key, install.Game(), "Molvix", 4, {"libZelmorantMolvix.so", "Molvix.dat"});
    StageProduct(install, key, ArchiveOf("Molvix", 5));
    const std::string staged = ZmReadFile(install.Game("Update/Molvix.manifest"));
    const CProcessRun run = install.Run(HostRun(install));
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output.rfind("Update applied: Molvix version 5\nLibrary: ", 0), 0u) << run.m_Output;
    EXPECT_EQ(ZmReadFile(install.Game("Molvix.dat")), ArchiveOf("Molvix", 5));
    EXPECT_EQ(ZmReadFile(install.Game("Molvix.manifest")), staged);
    EXPECT_FALSE(fs::exists(install.Game("Update/Molvix.staged")));
    // Nothing is staged any more: the next start applies nothing.
    EXPECT_EQ(install.Run(HostRun(install)).m_Output.find("Update"), std::string::npos);
}

TEST(SampleHost, RemovesAStagedSetThatDoesNotCheckOut)
{
    CTestInstall install;
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    WriteBytes(install.Game("Molvix.dat"), ArchiveOf("Molvix", 4));
    StageProduct(install, key, ArchiveOf("Molvix", 5) + "damage");
    const CProcessRun run = install.Run(HostRun(install));
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output.rfind("Update not applied: Molvix: not as recorded: Molvix.dat\nLibrary: ", 0), 0u)
        << run.m_Output;
    EXPECT_EQ(ZmReadFile(install.Game("Molvix.dat")), ArchiveOf("Molvix", 4));
    EXPECT_FALSE(fs::exists(install.Game("Update/Molvix.staged")));
    EXPECT_FALSE(fs::exists(install.Game("Update/Molvix.dat")));
}

TEST(Initialisation, TakesNoUnsignedSharedChannelCopyAndSaysWhy)
{
    CTestInstall install;
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    install.WriteFile("ProgramFiles/ZelmorantMolvix/Channels/3/Channel.dat", ArchiveOf("Channel", 2));
    const CProcessRun run = install.RunProbe({"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6", "update"});
    EXPECT_EQ(run.m_Output, "init=0\nupdate=0\n") << run.m_Errors;
    EXPECT_FALSE(fs::exists(install.Game("Channel.dat")));
    EXPECT_NE(run.m_DebugOutput.find("/Channels/3 has no manifest; nothing of it is used.\n"), std::string::npos)
        << run.m_DebugOutput;
}

TEST(Initialisation, WithoutTheKeyTakesNoSharedChannelCopy)
{
    CTestInstall install;
    const std::string shared = install.WriteFile("ProgramFiles/ZelmorantMolvix/Channels/3/Channel.dat", ArchiveOf("Channel", 2));
    SignSet(CTestSigningKey(), fs::path(shared).parent_path(), "Channel", 2, {"Channel.dat"});
    const CProcessRun run = install.RunProbe(kInit);
    EXPECT_EQ(run.m_Output, "init=0\n") << run.m_Errors;
    EXPECT_FALSE(fs::exists(install.Game("Channel.dat")));
    EXPECT_EQ(run.m_DebugOutput,
              "ZelmorantMolvix: updates are off: no readable update key ZelmorantMolvix.pubkey beside the library.\n");
}

} // namespace
