/*
 * Runs a separate probe program against a temporary install and compares what it prints, to pin
 * down how name and value lists from three archives and loose files merge into one set of answers.
 * The fixture's constructor writes the archives, a test may then remove, move or replace some, and
 * Ask starts the probe with an initialisation followed by the test's own commands. One run handles
 * its commands in order, so a test can shut down, change files and initialise again within it. The
 * later tests use this to check that nothing stale survives a cycle, and that archives left unread
 * are named in the debug output.
 */
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One command with its six arguments. Ask puts it before a test's commands, so every output
// obtained through Ask starts with an "init=" line. Tests that initialise again write the same
// words out in their own lists, so a change here has to be made there too.
const std::vector<std::string> kInit = {"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6"};

std::string NameValueText(const Pairs& pairs)
{
    // The item count comes from the vector, so it agrees with the blocks that follow. Pairs are
    // written in the order given and duplicates are kept, which the case with two "Title" pairs
    // needs.
    std::string text = "CNameValuePairList\r\n{\r\n\tName Value Pair List=Array\r\n\t{\r\n\t\tItem Count=" +
                       std::to_string(pairs.size()) + "\r\n";
    // Name and value go in unescaped, so neither may contain a line break.
    for (const auto& [name, value] : pairs)
        text += "\t\tName Value Pair=CNameValuePair\r\n\t\t{\r\n\t\t\tName=" + name + "\r\n\t\t\tValue=" + value +
                "\r\n\t\t}\r\n";
    return text + "\t}\r\n}\r\n";
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    // The first list is taken by value, so the shared kInit can be passed and stays unchanged.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The product's, the application's and the channel's lists, each in its archive.
class ConfigValues : public ::testing::Test
{
protected:
    // The values are chosen so that an answer shows which list it came from. "Shared" is in all
    // three with different texts, and "volume" is 5 in the product but "Volume" 3 in the channel,
    // which also differs in case. "Empty" is an empty text in the application and "x" in the
    // channel.
    ConfigValues()
    {
        m_Install.WriteFile("game/Molvix.dat",
                            MakeStoredZip({{"Resources/Molvix.nameval.txt",
                                            NameValueText({{"volume", "5"},
                                                           {"Speed", "2.75"},
                                                           {"Level", "12abc"},
                                                           {"Word", "abc"},
                                                           {"Shared", "product"},
                                                           {"Only Product", "p"},
                                                           {"Smile", "UNICODE-HEX<263A>"}})}}));
        m_Install.WriteFile("game/Application.dat",
                            MakeStoredZip({{"Resources/Application.nameval.txt",
                                            NameValueText({{"Shared", "application"},
                                                           {"Title", "Bubble Harbour"},
                                                           {"Title", "Second Title"},
                                                           {"Empty", ""}})}}));
        m_Install.WriteFile("game/Channel.dat",
                            MakeStoredZip({{"Resources/Channel.nameval.txt",
                                            NameValueText({{"Volume", "3"}, {"Shared", "channel"}, {"Empty", "x"}})},
                                           {"Resources/Channel.version.txt", VersionRecordText(1)}}));
    }

    // The commands must not begin with their own first initialisation, as it is added here. An
    // empty list still runs that initialisation.
    CProcessRun Ask(const std::vector<std::string>& commands) const { return m_Install.RunProbe(Concat(kInit, commands)); }

    CTestInstall m_Install;
};

struct CValueCase
{
    const char* m_Name;
    std::vector<std::string> m_Commands;
    // Only what follows the "init=0" line, which the test adds itself.
    const char* m_Output;
};

class ConfigValueTable : public ConfigValues, public ::testing::WithParamInterface<CValueCase>
{
};

TEST_P(ConfigValueTable, AnswerFromTheMergedLists)
{
    const CValueCase& c = GetParam();
    const CProcessRun run = Ask(c.m_Commands);
    // Checked first and fatally, so a probe that failed shows its error text instead of a
    // confusing difference in output.
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, std::string("init=0\n") + c.m_Output);
    EXPECT_EQ(run.m_DebugOutput, "");
    EXPECT_EQ(run.m_Errors, "");
}

// Precedence is application, then channel, then product. "VOLUME" gives the channel's 3, not the
// product's 5. A name that is present never falls back to the default: the application's empty
// "Empty" hides the channel's "x" and reads as 0, not 9, and "abc" reads as 0, not 7. Numbers are
// read from the front of the text, so "12abc" gives 12 and "2.75" gives 2 as an integer. In the
// last case "Absent" is in no list, yet the answer is Title's value and not "none".
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigValueTable,
    ::testing::Values(
        CValueCase{"TheChannelOverridesTheProductIgnoringCase", {"int", "VOLUME", "0"}, "int=3\n"},
        CValueCase{"TheApplicationOverridesBoth", {"string", "shared", "none"}, "string=[application]\n"},
        CValueCase{"TheProductAnswersWhatNoOtherListHolds", {"string", "Only Product", "none"}, "string=[p]\n"},
        CValueCase{"TheFirstPairOfAFileWins", {"string", "Title", "none"}, "string=[Bubble Harbour]\n"},
        CValueCase{"AnEmptyValueIsNotTheDefault", {"string", "Empty", "none", "int", "Empty", "9"},
                   "string=[]\nint=0\n"},
        CValueCase{"IntegersStopAtTheFirstOtherCharacter", {"int", "Level", "7", "int", "Word", "7"},
                   "int=12\nint=0\n"},
        CValueCase{"FloatsAndTheirIntegerReading", {"float", "Speed", "0", "int", "Speed", "0"},
                   "float=2.75\nint=2\n"},
        CValueCase{"AnAbsentNameGivesEachDefault",
                   {"int", "Absent", "0", "int", "Absent", "-4", "float", "Absent", "1.5", "string", "Absent", "d"},
                   "int=0\nint=-4\nfloat=1.5\nstring=[d]\n"},
        CValueCase{"AFloatTextReadsAsAString", {"string", "Speed", ""}, "string=[2.75]\n"},
        CValueCase{"WideTextComesBackInItsNarrowNotation", {"string", "Smile", ""}, "string=[UNICODE-HEX<263A>]\n"},
        CValueCase{"TheLastStringStaysUsableAsTheNextDefault", {"string-twice", "Title", "Absent", "none"},
                   "string-twice=[Bubble Harbour]\n"}),
    [](const ::testing::TestParamInfo<CValueCase>& info) { return std::string(info.param.m_Name); });

TEST_F(ConfigValues, StillAnswerAfterTheLibraryIsInitialisedAgain)
{
    const CProcessRun run = Ask({"int", "Volume", "0", "shutdown", "init", "1001", "Bubble Harbour", "3", "9.95", "0",
                                 "6", "int", "Volume", "0", "string", "Title", "none"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "init=0\nint=3\nshutdown\ninit=0\nint=3\nstring=[Bubble Harbour]\n");
}

TEST_F(ConfigValues, AMissingListIsSkipped)
{
    // Without the channel's 3, Volume falls back to the product's 5, while Shared still comes from
    // the application.
    fs::remove(m_Install.Game("Channel.dat"));
    const CProcessRun run = Ask({"int", "Volume", "0", "string", "Shared", "none"});
    EXPECT_EQ(run.m_Output, "init=0\nint=5\nstring=[application]\n");
}

TEST_F(ConfigValues, AFolderThatCannotBeWrittenMountsNothing)
{
    // A directory holding this name keeps a file of that name from being created, whatever rights
    // the test runs with. The archives are still in place, so getting both defaults shows that
    // none was mounted.
    fs::create_directory(m_Install.Game("TestDestinationReadibility.txt"));
    const CProcessRun run = Ask({"int", "Volume", "11", "string", "Title", "none"});
    EXPECT_EQ(run.m_Output, "init=6\nint=11\nstring=[none]\n");
}

TEST_F(ConfigValues, TheChannelArchiveFromTheSharedFolderIsMounted)
{
    const std::string shared = m_Install.ProgramFiles() + "/ZelmorantMolvix/Channels/3";
    fs::create_directories(shared);
    // Moved, not copied: the game folder starts without the archive, so an answer of 3 instead of
    // the product's 5, and the file being back there afterwards, can only come from the shared
    // folder.
    fs::rename(m_Install.Game("Channel.dat"), shared + "/Channel.dat");
    const CTestSigningKey key;
    WriteUpdateKey(key, m_Install.Game());
    SignSet(key, shared, "Channel", 1, {"Channel.dat"});
    const CProcessRun run = Ask({"int", "Volume", "0"});
    EXPECT_EQ(run.m_Output, "init=0\nint=3\n");
    EXPECT_TRUE(fs::exists(m_Install.Game("Channel.dat")));
}

TEST_F(ConfigValues, LooseListsBelowTheDataRootCount)
{
    m_Install.WriteFile("game/Molvix/Resources/Application.nameval.txt", NameValueText({{"Loose", "yes"}}));
    // The loose list stands in for the application's archive, while the channel's archive goes on
    // answering with 3.
    fs::remove(m_Install.Game("Application.dat"));
    const CProcessRun run = Ask({"string", "Loose", "no", "int", "Volume", "0"});
    EXPECT_EQ(run.m_Output, "init=0\nstring=[yes]\nint=3\n");
}

} // namespace

namespace {

// Each cycle ends with a shutdown, so whatever follows starts uninitialised and needs its own
// kInit.
std::vector<std::string> Cycles(int count)
{
    std::vector<std::string> commands;
    for (int i = 0; i < count; ++i) {
        commands.insert(commands.end(), kInit.begin(), kInit.end());
        commands.push_back("shutdown");
    }
    return commands;
}

TEST_F(ConfigValues, RepeatedInitialisationsKeepNoArchiveOpen)
{
    // One cycle first, so that what the first start opens for good is open already.
    std::vector<std::string> commands = Concat(Cycles(1), {"fds"});
    // Both counts are taken just after a shutdown, the first after 1 cycle and the second after
    // 50. A single descriptor kept per cycle would make the second count 49 higher.
    commands = Concat(commands, Cycles(49));
    commands = Concat(commands, {"fds"});
    commands = Concat(commands, kInit);
    commands = Concat(commands, {"int", "Volume", "0"});
    // Calls RunProbe directly, because the commands already start with an initialisation and Ask
    // would add a second one.
    const CProcessRun run = m_Install.RunProbe(commands);
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    std::vector<std::string> counts;
    std::istringstream lines(run.m_Output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("fds=", 0) == 0)
            counts.push_back(line);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1], counts[0]);
    // The leading line break makes "init=0" match as a whole line, and the 3 shows that the
    // archives are still read after all the cycles.
    EXPECT_TRUE(run.m_Output.ends_with("\ninit=0\nint=3\n")) << run.m_Output;
}

TEST_F(ConfigValues, AnArchiveRemovedBetweenCyclesIsNoLongerRead)
{
    const std::string moved = m_Install.Host() + "/Channel.dat";
    // The rename is a probe command, so the archive disappears between two initialisations of the
    // same process. An archive still held from the first would answer 3 again, not 5.
    const CProcessRun run = Ask({"int", "Volume", "0", "shutdown", "rename", m_Install.Game("Channel.dat"), moved,
                                 "init", "1001", "Bubble Harbour", "3", "9.95", "0", "6", "int", "Volume", "0"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "init=0\nint=3\nshutdown\nrename\ninit=0\nint=5\n");
}

TEST_F(ConfigValues, AreReadAfreshAfterEachInitialisation)
{
    // Written outside the game folder, so the first initialisation still reads the fixture's 3.
    // The rename then replaces that archive, and the second must answer 4.
    const std::string next = m_Install.WriteFile(
        "Channel.dat", MakeStoredZip({{"Resources/Channel.nameval.txt", NameValueText({{"Volume", "4"}})}}));
    const CProcessRun run = Ask({"int", "Volume", "0", "shutdown", "rename", next, m_Install.Game("Channel.dat"),
                                 "init", "1001", "Bubble Harbour", "3", "9.95", "0", "6", "int", "Volume", "0"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "init=0\nint=3\nshutdown\nrename\ninit=0\nint=4\n");
}

TEST_F(ConfigValues, AValueAskedAfterAFailedInitialisationDoesNotHideTheNextOne)
{
    const std::string obstacle = m_Install.Game("TestDestinationReadibility.txt");
    fs::create_directory(obstacle);
    // The question asked after the failed start gets its default, 11. Were that empty state kept,
    // the last answer would be 11 as well, so the same default is used again and 3 is expected.
    const CProcessRun run = Ask({"int", "Volume", "11", "rename", obstacle, m_Install.Host() + "/obstacle", "init",
                                 "1001", "Bubble Harbour", "3", "9.95", "0", "6", "int", "Volume", "11"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "init=6\nint=11\nrename\ninit=0\nint=3\n");
}

struct CUnreadCase
{
    const char* m_Name;
    const char* m_ProductFile; // null: none
    // The middle of the expected debug line, giving the reason between the archives' names and the
    // closing words.
    const char* m_Line;
};

class UnreadOverrideArchives : public ConfigValues, public ::testing::WithParamInterface<CUnreadCase>
{
};

TEST_P(UnreadOverrideArchives, OneDebugLineSaysWhy)
{
    const CUnreadCase& c = GetParam();
    fs::remove(m_Install.Game("Molvix.dat"));
    // The text opens with a zip entry's signature but has no directory at the end, so it looks
    // like an archive and cannot be read as one.
    if (c.m_ProductFile)
        m_Install.WriteFile(std::string("game/") + c.m_ProductFile, "PK\x03\x04 not a whole zip archive");
    const CProcessRun run = Ask({"int", "Volume", "11", "shutdown", "init", "1001", "Bubble Harbour", "3", "9.95",
                                 "0", "6", "string", "Shared", "none"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_Output, "init=0\nint=11\nshutdown\ninit=0\nstring=[none]\n");
    const std::string line = std::string("ZelmorantMolvix: Application.dat and Channel.dat are not read: ") +
                             c.m_Line + ", and no other archive mounted at start-up.\n";
    // The line is expected twice, once for each initialisation; the questions answered with
    // defaults add nothing. Initialisation itself still reports 0.
    EXPECT_EQ(run.m_DebugOutput, line + line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadOverrideArchives,
    ::testing::Values(
        CUnreadCase{"ADamagedProductArchive", "Molvix.dat",
                    "the product archive Molvix.dat is damaged (no readable zip directory)"},
        CUnreadCase{"ADamagedZipProductArchive", "molvix.zip",
                    "the product archive molvix.zip is damaged (no readable zip directory)"},
        CUnreadCase{"NoProductArchive", nullptr,
                    "no product archive was found (Molvix.ZIP, Molvix.DAT or a zip appended to the library)"}),
    [](const ::testing::TestParamInfo<CUnreadCase>& info) { return std::string(info.param.m_Name); });

// With a single archive left, the message names just that one and changes from "are not read" to
// "is not read".
TEST_F(ConfigValues, OnlyTheArchivesPresentAreNamedAsUnread)
{
    fs::remove(m_Install.Game("Molvix.dat"));
    fs::remove(m_Install.Game("Channel.dat"));
    const CProcessRun run = Ask({});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_EQ(run.m_DebugOutput, "ZelmorantMolvix: Application.dat is not read: no product archive was found "
                                 "(Molvix.ZIP, Molvix.DAT or a zip appended to the library), and no other archive "
                                 "mounted at start-up.\n");
}

} // namespace
