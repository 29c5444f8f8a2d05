// The release side of updates as a studio uses it: zm-sign makes keys, signs sets and
// packages and checks them, reading regular files only; the sample host applies a staged set before it loads the
// library; the library itself takes only a signed shared channel copy at start-up.

#include "interface/UpdateStaging.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/ZipArchive.h"
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/interface/UpdateTestSupport.h"
#include "tests/support/FifoReleaser.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Arguments for the probe program; the tests here compare what it prints.
const std::vector<std::string> kInit = {"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6"};

// Creates the parent folders and replaces what was there. The stream is a temporary, closed at the
// end of the statement, so the bytes are on file before a tool is started to read them.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A key pair made by zm-sign below the install.
struct CKeyFiles
{
    // Both members are paths for the command line, not key contents.
    std::string m_Secret;
    std::string m_Public;
};

// WriteFile creates the folder and gives the full paths; keygen then fills the empty files. The
// check is an EXPECT because a function that returns a value cannot use ASSERT.
CKeyFiles MakeKeys(const CTestInstall& install)
{
    const CKeyFiles keys{install.WriteFile("keys/secret", ""), install.WriteFile("keys/public", "")};
    EXPECT_EQ(install.Run({ZM_SIGN_PATH, "keygen", keys.m_Secret, keys.m_Public}).m_Status, 0);
    return keys;
}

TEST(ZmSign, MakesKeysSignsAndChecksAReleaseSet)
{
    CTestInstall install;
    const std::string folder = install.Game();
    const auto [secret, pub] = MakeKeys(install);
    // The files existed before keygen ran, so the secret must be closed to others even when the
    // tool writes over an existing file.
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::others_read, fs::perms::none);
    WriteBytes(folder + "/Molvix.dat", ArchiveOf("Molvix", 12));
    // The word "archive" in place of a version number makes the tool take it from the archive, as
    // the 12 in its output shows.
    const CProcessRun signedRun =
        install.Run({ZM_SIGN_PATH, "sign", secret, folder, "Molvix", "archive", "libZelmorantMolvix.so", "Molvix.dat"});
    ASSERT_EQ(signedRun.m_Status, 0) << signedRun.m_Errors;
    EXPECT_EQ(signedRun.m_Output, "signed Molvix version 12: 2 files\n");
    const CProcessRun verified = install.Run({ZM_SIGN_PATH, "verify", pub, folder, "Molvix"});
    EXPECT_EQ(verified.m_Status, 0) << verified.m_Errors;
    EXPECT_EQ(verified.m_Output, "Molvix version 12: 2 files as signed\n");

    // A well-formed archive under the same name, changed after signing: verify has to compare the
    // content, and names the file that differs.
    WriteBytes(folder + "/Molvix.dat", ArchiveOf("Molvix", 13));
    const CProcessRun tampered = install.Run({ZM_SIGN_PATH, "verify", pub, folder, "Molvix"});
    EXPECT_EQ(tampered.m_Status, 2);
    EXPECT_EQ(tampered.m_Errors, "zm-sign: not as signed: Molvix.dat\n");
    const std::string otherSecret = install.WriteFile("keys/other", "");
    const std::string otherPublic = install.WriteFile("keys/other.pub", "");
    ASSERT_EQ(install.Run({ZM_SIGN_PATH, "keygen", otherSecret, otherPublic}).m_Status, 0);
    // The set is signed with the first key, so checking it against another pair's public key fails
    // with 2. The next call gets 1 instead, because "seven" is neither a number nor the word
    // "archive".
    EXPECT_EQ(install.Run({ZM_SIGN_PATH, "verify", otherPublic, folder, "Molvix"}).m_Status, 2);
    EXPECT_EQ(install.Run({ZM_SIGN_PATH, "sign", secret, folder, "Molvix", "seven", "Molvix.dat"}).m_Status, 1);
}

// A game refuses a set whose archive records another version than the signed one, so
// the tool does not sign one.
TEST(ZmSign, SignsASetOnlyAtTheVersionItsArchiveRecords)
{
    CTestInstall install;
    const std::string folder = install.Game();
    const auto [secret, pub] = MakeKeys(install);
    const std::string archive = folder + "/Molvix.dat";
    struct Case
    {
        std::string m_Archive;
        const char* m_Version;
        int m_Status;
        std::string m_Errors;
    };
    // The version given agrees with the record, differs from it, or has no record to be compared
    // with. Each refusal names the record and the archive it was looked for in.
    const Case cases[] = {
        {ArchiveOf("Molvix", 12), "12", 0, ""},
        {ArchiveOf("Molvix", 12), "13", 2,
         "zm-sign: the version record Resources/Molvix.version.txt in " + archive + " says 12, not 13\n"},
        {MakeStoredZip({{"Resources/Other.txt", "x"}}), "12", 2,
         "zm-sign: no version record Resources/Molvix.version.txt in " + archive + "\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(archive, c.m_Archive);
        // Removes the manifest of the case before; otherwise the existence check below could see
        // the first case's manifest in the later ones.
        fs::remove(folder + "/Molvix.manifest");
        const CProcessRun run = install.Run({ZM_SIGN_PATH, "sign", secret, folder, "Molvix", c.m_Version, "Molvix.dat"});
        EXPECT_EQ(run.m_Status, c.m_Status) << c.m_Version;
        EXPECT_EQ(run.m_Errors, c.m_Errors);
        EXPECT_EQ(fs::exists(folder + "/Molvix.manifest"), c.m_Status == 0);
    }
}

struct CRefusedFileCase
{
    // Also becomes the name of the test instance, so it may hold only letters, digits and
    // underscores.
    const char* m_Name;
    // Puts "payload" in the set's folder as something that is not a regular file.
    std::function<void(const CTestInstall&, const std::string& payload)> m_Make;
    const char* m_What; // what the message says it is
    // The secret key is read by the same rule, so it must be refused with the same message.
    bool m_AsKey;       // named as the secret key instead of as a file of the set
};

class ZmSignRefusedFile : public ::testing::TestWithParam<CRefusedFileCase>
{
};

// Nothing but a regular file is read: a FIFO would block the open, a device would be
// read for ever, a folder would be signed as an empty file.
TEST_P(ZmSignRefusedFile, SaysWhatIsThereAndSignsNothing)
{
    // Runs sign once with the special file either as the key or as the set's file; the other of
    // the two is a good one, so the refusal can have just one cause.
    const CRefusedFileCase& c = GetParam();
    CTestInstall install;
    const std::string folder = install.Game();
    const auto [secret, pub] = MakeKeys(install);
    const std::string payload = folder + "/payload";
    c.m_Make(install, payload);
    // Frees a reader stuck on the FIFO after two seconds, so a tool that does block fails the test
    // instead of hanging it. Finish then tells whether that was needed, and it must not have been.
    CFifoReleaser releaser(payload, std::chrono::milliseconds(2000));
    const CProcessRun run = install.Run({ZM_SIGN_PATH, "sign", c.m_AsKey ? payload : secret, folder, "Data", "3",
                                         c.m_AsKey ? "libZelmorantMolvix.so" : "payload"});
    EXPECT_FALSE(releaser.Finish()) << "zm-sign waited on the FIFO";
    EXPECT_EQ(run.m_Status, 2);
    EXPECT_EQ(run.m_Errors, "zm-sign: " + payload + " is " + c.m_What + ", not a regular file\n");
    // The refusal comes before anything is written: no manifest is left behind.
    EXPECT_FALSE(fs::exists(folder + "/Data.manifest"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZmSignRefusedFile,
    ::testing::Values(
        CRefusedFileCase{"Fifo", [](const CTestInstall&, const std::string& path) { mkfifo(path.c_str(), 0600); },
                         "a FIFO", false},
        CRefusedFileCase{"LinkToDevZero",
                         [](const CTestInstall&, const std::string& path) { fs::create_symlink("/dev/zero", path); },
                         "a symbolic link to a character device", false},
        CRefusedFileCase{"Folder", [](const CTestInstall&, const std::string& path) { fs::create_directory(path); },
                         "a folder", false},
        CRefusedFileCase{"SecretKeyAsAFifo",
                         [](const CTestInstall&, const std::string& path) { mkfifo(path.c_str(), 0600); }, "a FIFO",
                         true}),
    [](const ::testing::TestParamInfo<CRefusedFileCase>& info) { return std::string(info.param.m_Name); });

// A link to a regular file is followed, as the game's loader follows it: the set signs
// that file's content under the link's name.
TEST(ZmSign, SignsWhatALinkLeadsTo)
{
    CTestInstall install;
    const std::string folder = install.Game();
    const auto [secret, pub] = MakeKeys(install);
    // Moves the library to a versioned name and puts a link in its old place, so the signed name
    // is a link while the content is elsewhere.
    fs::rename(install.Library(), folder + "/libZelmorantMolvix.so.1.0.3");
    fs::create_symlink("libZelmorantMolvix.so.1.0.3", install.Library());
    const CProcessRun run = install.Run({ZM_SIGN_PATH, "sign", secret, folder, "Molvix", "4", "libZelmorantMolvix.so"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    // Taken from the target. The manifest must record this size, not the length of the link, while
    // its file line ends with the link's name.
    const std::string size = std::to_string(fs::file_size(folder + "/libZelmorantMolvix.so.1.0.3"));
    const std::string manifest = ZmReadFile(folder + "/Molvix.manifest");
    EXPECT_TRUE(manifest.starts_with("ZelmorantMolvix manifest 1\nDataSet Molvix\nVersion 4\nFile " + size + " "))
        << manifest;
    EXPECT_TRUE(manifest.ends_with(" libZelmorantMolvix.so\n")) << manifest;
    const CProcessRun verified = install.Run({ZM_SIGN_PATH, "verify", pub, folder, "Molvix"});
    EXPECT_EQ(verified.m_Status, 0) << verified.m_Errors;
}

TEST(ZmSign, PackagesNestedPackagesWithTheirSignedManifests)
{
    CTestInstall install;
    const auto [secret, pub] = MakeKeys(install);
    const std::string nested = install.WriteFile("Channel.upd", ArchiveOf("Channel", 2));
    const std::string package = install.WriteFile("Update.zld", "");
    // The nested package goes in by path, but the version is given on the command line and has to
    // be signed into its manifest.
    const CProcessRun run = install.Run({ZM_SIGN_PATH, "package", secret, package, "Channel", "2", nested});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;

    CZipArchive archive;
    ASSERT_TRUE(archive.Attach(package.c_str(), false, "", false, FILE_ABSOLUTE));
    int32_t count = 0;
    ASSERT_TRUE(archive.GetEntryCount(count));
    // The nested package, its manifest and the manifest's signature.
    EXPECT_EQ(count, 3);
    // Gives the content of a member, or an empty string when the entry cannot be opened, so a
    // missing member shows as a failed comparison. The string is sized first because Read fills
    // the buffer it is given.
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
    // The key file holds hex text, which is turned into bytes before the signature can be checked.
    ASSERT_TRUE(ParseUpdateHexText(keyText.data(), keyText.size(), key, kUpdatePublicKeyBytes));
    CSignedManifest checked;
    // Checks the packaged manifest with the library's own function, so the tool and the game have
    // to agree on the format and on the data set's name.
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
    // The files are copied first, then signed as they lie there, then recorded. The signature
    // therefore covers whatever archive the caller passed.
    const std::string update = install.Game("Update");
    fs::create_directories(update);
    fs::copy_file(install.Library(), update + "/libZelmorantMolvix.so");
    WriteBytes(update + "/Molvix.dat", archive);
    SignSet(key, update, "Molvix", 5, {"libZelmorantMolvix.so", "Molvix.dat"});
    // The record describes the good version 5 archive, not the parameter. A caller that passes a
    // damaged one gets a set whose signature fits but whose record does not.
    WriteBytes(update + "/Molvix.staged",
               ManifestText("Molvix", 5,
                            {{"libZelmorantMolvix.so", ZmReadFile(install.Library())}, {"Molvix.dat", ArchiveOf("Molvix", 5)}}));
}

// The empty string at index 2 is the place for the install folder, which differs for each test;
// HostRun fills it in. An argument added before it would need that index changed.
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
    // The installed set is signed at version 4, so the staged version 5 is a step forward.
    SignSet(key, install.Game(), "Molvix", 4, {"libZelmorantMolvix.so", "Molvix.dat"});
    StageProduct(install, key, ArchiveOf("Molvix", 5));
    // Read before the run, because applying the set clears the staging folder's record and puts
    // its manifest in the game folder.
    const std::string staged = ZmReadFile(install.Game("Update/Molvix.manifest"));
    const CProcessRun run = install.Run(HostRun(install));
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    // rfind with position 0 matches only at the start of the output. The update line standing
    // before "Library: " shows that the set was applied before the library was loaded.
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
    // The archive has extra bytes at its end. StageProduct signs it like that, so it is the
    // staging record that exposes the difference.
    StageProduct(install, key, ArchiveOf("Molvix", 5) + "damage");
    const CProcessRun run = install.Run(HostRun(install));
    // A refused update does not stop the host: it still exits with 0, on the old archive.
    EXPECT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output.rfind("Update not applied: Molvix: not as recorded: Molvix.dat\nLibrary: ", 0), 0u)
        << run.m_Output;
    EXPECT_EQ(ZmReadFile(install.Game("Molvix.dat")), ArchiveOf("Molvix", 4));
    // The staged files go as well as the record, so the next start does not find the same bad set
    // again.
    EXPECT_FALSE(fs::exists(install.Game("Update/Molvix.staged")));
    EXPECT_FALSE(fs::exists(install.Game("Update/Molvix.dat")));
}

TEST(Initialisation, TakesNoUnsignedSharedChannelCopyAndSaysWhy)
{
    CTestInstall install;
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    // The shared copy has an archive but no manifest. The key is in place, so what is lacking is
    // the signature and not the means to check it.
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
    // Signed correctly, with a key made on the spot, but no public key is written beside the
    // library. A signature alone does not get the copy taken.
    SignSet(CTestSigningKey(), fs::path(shared).parent_path(), "Channel", 2, {"Channel.dat"});
    const CProcessRun run = install.RunProbe(kInit);
    EXPECT_EQ(run.m_Output, "init=0\n") << run.m_Errors;
    EXPECT_FALSE(fs::exists(install.Game("Channel.dat")));
    // Compared as a whole: the missing key is reported in one line, and nothing is said about the
    // shared copy.
    EXPECT_EQ(run.m_DebugOutput,
              "ZelmorantMolvix: updates are off: no readable update key ZelmorantMolvix.pubkey beside the library.\n");
}

} // namespace
