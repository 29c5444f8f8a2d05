// zm-pack new-game as a studio meets it: a game folder made from nothing but the
// studio's key runs a session as it is and every release set in it checks out with the
// folder's key; a folder it must not use, a bad command line or a missing key is
// refused with the reason and leaves nothing behind; and zm-pack finds the library and
// the starter data from its own file, naming what is missing where it looked.
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/interface/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The game folder "game" of the game 1001 "Bubble Harbour" of channel 7, signed with
// the studio's key; the identity is what the sample host passes too.
const std::vector<std::string> kIdentity = {"--id", "1001", "--name", "Bubble Harbour", "--channel", "7"};
const std::vector<std::string> kGame = Concat({{"game"}, kIdentity, {"--key", "release.secretkey"}});

// A studio's folder (the install's host folder, where every run starts) with its key
// pair.
class NewGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const CProcessRun made = m_Install.Run({ZM_SIGN_PATH, "keygen", Studio("release.secretkey"),
                                                Studio("release.pubkey")});
        ASSERT_EQ(made.m_Status, 0) << made.m_Errors;
    }

    std::string Studio(const std::string& name) const { return m_Install.Host() + "/" + name; }

    // zm-pack (or another copy of it) new-game with the arguments, from the studio.
    CProcessRun NewGameRun(const std::vector<std::string>& args, const std::string& tool = ZM_PACK_PATH) const
    {
        std::vector<std::string> argv = {tool, "new-game"};
        argv.insert(argv.end(), args.begin(), args.end());
        return m_Install.Run(argv);
    }

    CTestInstall m_Install;
};

TEST_F(NewGame, MakesASignedFolderThatRunsAsItIs)
{
    const CProcessRun run = NewGameRun(kGame);
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    const std::vector<std::string> signedSets = LinesStartingWith(run.m_Output, "signed ");
    ASSERT_EQ(signedSets.size(), 3u) << run.m_Output;
    EXPECT_EQ(signedSets[0].compare(0, 22, "signed Molvix version "), 0) << signedSets[0];
    EXPECT_EQ(signedSets[1], "signed Application version 1: 1 files");
    EXPECT_EQ(signedSets[2], "signed Channel version 1: 1 files");

    const std::string game = Studio("game");
    std::map<std::string, std::string> contents = FolderContents(game);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : contents)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Application.dat", "Application.manifest", "Application.manifest.sig", "Channel.dat",
                         "Channel.manifest", "Channel.manifest.sig", "Molvix.dat", "Molvix.manifest",
                         "Molvix.manifest.sig", "ZelmorantMolvix.pubkey", "libZelmorantMolvix.so.1",
                         "libZelmorantMolvixInternet.so"}));
    // The files themselves, not links to where they came from.
    EXPECT_EQ(contents["libZelmorantMolvix.so.1"], ZmReadFile(ZM_LIBRARY_PATH));
    EXPECT_EQ(contents["Molvix.dat"], ZmReadFile(ZM_STARTER_ARCHIVE));
    EXPECT_EQ(contents["ZelmorantMolvix.pubkey"], ZmReadFile(Studio("release.pubkey")));
    EXPECT_NE(fs::status(game + "/libZelmorantMolvix.so.1").permissions() & fs::perms::owner_exec, fs::perms::none);

    for (const char* dataSet : {"Molvix", "Application", "Channel"}) {
        const CProcessRun verified = m_Install.Run({ZM_SIGN_PATH, "verify", game + "/ZelmorantMolvix.pubkey", game, dataSet});
        EXPECT_EQ(verified.m_Status, 0) << dataSet << ": " << verified.m_Errors;
    }

    // What its sessions load checks clean.
    const CProcessRun checked = m_Install.Run({ZM_PACK_PATH, "check", game});
    EXPECT_EQ(checked.m_Status, 0) << checked.m_Errors;
    EXPECT_EQ(checked.m_Output, "") << "the check's problems";

    // The sample host takes the folder's library under its soname.
    const CProcessRun session = m_Install.Run(Concat(
        {{ZM_HOST_PATH, "--install", game}, kIdentity, {"--string", "Game Title", "--menu", "purchase", "--frames", "3"}}));
    ASSERT_EQ(session.m_Status, 0) << session.m_Errors << session.m_Output;
    const std::vector<std::string> lines = LinesStartingWith(session.m_Output, "");
    for (const std::string& line : {"Library: " + game + "/libZelmorantMolvix.so.1", std::string("Initialize: 0"),
                                    std::string("String Game Title: \"Bubble Harbour\""),
                                    std::string("EnterMenuSession: 0")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << session.m_Output;
    EXPECT_EQ(session.m_DebugOutput, "");
}

// What stands at the folder's place before the run.
enum class EBefore
{
    Nothing,
    AFolderWithAFile,
    AFile,
};

struct CRefusal
{
    const char* m_Name;
    EBefore m_Before;
    std::vector<std::string> m_Args;
    int m_Status;
    std::string m_Errors; // the first line on standard error
};

class NewGameRefusal : public NewGame, public ::testing::WithParamInterface<CRefusal>
{
};

TEST_P(NewGameRefusal, SaysWhyAndLeavesThePlaceAsItWas)
{
    const CRefusal& refusal = GetParam();
    m_Install.WriteFile("host/damaged.secretkey", "not a key\n");
    if (refusal.m_Before == EBefore::AFolderWithAFile)
        m_Install.WriteFile("host/game/notes.txt", "the studio's");
    if (refusal.m_Before == EBefore::AFile)
        m_Install.WriteFile("host/game", "the studio's");
    const std::map<std::string, std::string> before = FolderContents(m_Install.Host());

    const CProcessRun run = NewGameRun(refusal.m_Args);
    EXPECT_EQ(run.m_Status, refusal.m_Status) << run.m_Output;
    EXPECT_EQ(run.m_Errors.substr(0, run.m_Errors.find('\n') + 1), refusal.m_Errors) << run.m_Errors;
    EXPECT_EQ(FolderContents(m_Install.Host()), before);
}

// The arguments with the value after an option (or the argument itself) replaced.
std::vector<std::string> With(std::vector<std::string> args, const std::string& option, const std::string& value)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == option && i + 1 < args.size() && option.compare(0, 2, "--") == 0)
            args[i + 1] = value;
        else if (args[i] == option)
            args[i] = value;
    }
    return args;
}

std::vector<std::string> Without(std::vector<std::string> args, const std::string& option)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option)
            args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewGameRefusal,
    ::testing::Values(
        CRefusal{"AFolderThatHoldsFiles", EBefore::AFolderWithAFile, kGame, 2,
                 "zm-pack new-game: game exists and is not empty\n"},
        CRefusal{"AFileInPlaceOfTheFolder", EBefore::AFile, kGame, 2,
                 "zm-pack new-game: game exists and is not a folder\n"},
        CRefusal{"AFolderInAMissingFolder", EBefore::Nothing, With(kGame, "game", "missing/game"), 2,
                 "zm-pack new-game: cannot make the folder missing/game: No such file or directory\n"},
        CRefusal{"NoKeyFile", EBefore::Nothing, With(kGame, "--key", "none.secretkey"), 2,
                 "zm-pack new-game: none.secretkey does not exist (zm-sign keygen makes one)\n"},
        CRefusal{"ADamagedKey", EBefore::Nothing, With(kGame, "--key", "damaged.secretkey"), 2,
                 "zm-pack new-game: no readable secret key in damaged.secretkey (zm-sign keygen makes one)\n"},
        CRefusal{"AnIdThatIsNoNumber", EBefore::Nothing, With(kGame, "--id", "10x1"), 1,
                 "zm-pack new-game: --id takes a number, not \"10x1\"\n"},
        CRefusal{"ANameOnTwoLines", EBefore::Nothing, With(kGame, "--name", "Bubble\nHarbour"), 1,
                 "zm-pack new-game: --name takes a name on one line, without control characters\n"},
        CRefusal{"NoChannel", EBefore::Nothing, Without(kGame, "--channel"), 1,
                 "zm-pack new-game: missing --channel C\n"},
        CRefusal{"AnOptionItDoesNotTake", EBefore::Nothing, {"game", "--id", "1001", "--price", "19.95"}, 1,
                 "zm-pack new-game: unknown option --price\n"},
        CRefusal{"AnOptionWithoutItsValue", EBefore::Nothing, {"game", "--id", "1001", "--key"}, 1,
                 "zm-pack new-game: --key needs a value\n"},
        CRefusal{"TwoFolders", EBefore::Nothing, {"game", "other", "--id", "1001"}, 1,
                 "zm-pack new-game: one FOLDER only: \"other\" is another\n"}),
    [](const ::testing::TestParamInfo<CRefusal>& info) { return std::string(info.param.m_Name); });

// What a prefix holds beside a copy of zm-pack in its bin/.
struct CPrefix
{
    const char* m_Name;
    bool m_Library;
    bool m_Module;
    // The starter archive: none, the build's, or one without its version record.
    enum { None, Starter, Unversioned } m_Data;
    int m_Status;
    std::string m_Errors; // PREFIX stands for the prefix
};

class NewGameBesideTheTool : public NewGame, public ::testing::WithParamInterface<CPrefix>
{
};

TEST_P(NewGameBesideTheTool, FindsItsFilesFromItsOwnFolderOrSaysWhereItLooked)
{
    const CPrefix& layout = GetParam();
    const fs::path prefix = fs::canonical(m_Install.Host()) / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "lib");
    fs::copy_file(ZM_PACK_PATH, prefix / "bin/zm-pack");
    if (layout.m_Library)
        fs::copy_file(ZM_LIBRARY_PATH, prefix / "lib/libZelmorantMolvix.so.1");
    if (layout.m_Module)
        fs::copy_file(ZM_SAMPLE_INSTALL "/game/libZelmorantMolvixInternet.so", prefix / "lib/libZelmorantMolvixInternet.so");
    if (layout.m_Data == CPrefix::Starter)
        m_Install.WriteFile("host/prefix/share/ZelmorantMolvix/Molvix.dat", ZmReadFile(ZM_STARTER_ARCHIVE));
    if (layout.m_Data == CPrefix::Unversioned)
        m_Install.WriteFile("host/prefix/share/ZelmorantMolvix/Molvix.dat", MakeStoredZip({{"Resources/Plain.JWindowSkin", "x"}}));

    const CProcessRun run = NewGameRun(kGame, (prefix / "bin/zm-pack").string());
    EXPECT_EQ(run.m_Status, layout.m_Status) << run.m_Output;
    std::string errors = layout.m_Errors;
    for (size_t at; (at = errors.find("PREFIX")) != std::string::npos;)
        errors.replace(at, 6, prefix.string());
    EXPECT_EQ(run.m_Errors, errors);
    // A refused run leaves no game folder.
    EXPECT_EQ(fs::exists(Studio("game")), layout.m_Status == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewGameBesideTheTool,
    ::testing::Values(
        CPrefix{"NoLibrary", false, true, CPrefix::Starter, 2,
                "zm-pack new-game: no library libZelmorantMolvix.so.1 beside zm-pack (looked in PREFIX/lib)\n"},
        CPrefix{"NoModule", true, false, CPrefix::Starter, 2,
                "zm-pack new-game: no HTTP module libZelmorantMolvixInternet.so beside zm-pack (looked in "
                "PREFIX/lib)\n"},
        CPrefix{"NoStarterData", true, true, CPrefix::None, 2,
                "zm-pack new-game: no starter product data Molvix.dat beside zm-pack (looked in "
                "PREFIX/share/ZelmorantMolvix)\n"},
        CPrefix{"StarterDataWithoutItsVersion", true, true, CPrefix::Unversioned, 2,
                "zm-pack new-game: no version record Resources/Molvix.version.txt in game/Molvix.dat\n"},
        CPrefix{"AnInstall", true, true, CPrefix::Starter, 0, ""}),
    [](const ::testing::TestParamInfo<CPrefix>& info) { return std::string(info.param.m_Name); });

} // namespace
