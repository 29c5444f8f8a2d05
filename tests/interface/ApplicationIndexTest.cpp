#include "interface/ApiState.h"
#include "interface/InterfaceLibraries.h"
#include "interface/MolvixApplicationInformation.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/os/FileServices.h"
#include "tests/support/StoredZip.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A game record as the writer makes it, so that loading it saves nothing again.
std::string GameText(const std::string& title, uint32_t id)
{
    CMolvixApplicationInformation game;
    game.ResetToDefaults();
    game.m_GameDisplayName = title.c_str();
    game.m_ApplicationID = id;
    const std::string path = ZmNewTestPath("game-record");
    EXPECT_TRUE(game.SaveToFile(path.c_str(), FILE_ABSOLUTE));
    std::string text = ZmReadFile(path);
    fs::remove(path);
    return text;
}

using Titles = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Each start of the game: the product archive (beside the data root) and the loose
// records below the data root, the game records' library opened on them. The stored
// index lives on from one start to the next, as on a game's disk.
class StoredIndex : public ::testing::Test
{
public:
    StoredIndex()
    {
        m_Archived = {{"Resources/Alpha.gameinfo.txt", GameText("Alpha", 1)},
                      {"Resources/Bravo.gameinfo.txt", GameText("Bravo", 2)},
                      {"Resources/Charlie.gameinfo.txt", GameText("Charlie", 3)}};
        WriteArchive();
        PutLoose("Delta", GameText("Delta", 4));
    }
    ~StoredIndex() override { CFileSystem::Reset(); }

    std::string Archive() const { return m_Folder.File("Molvix.dat"); }
    std::string DataRoot() const { return m_Folder.File("Molvix"); }
    std::string Loose(const std::string& name) const { return DataRoot() + "/Resources/" + name + ".gameinfo.txt"; }
    std::string IndexFile() const { return DataRoot() + "/Cache/GameInformation.index"; }

    // A new archive file takes the old one's place, as a release tool leaves it.
    void WriteArchive() const
    {
        const std::string made = m_Folder.WriteFile("Molvix.dat.new", MakeStoredZip(m_Archived));
        fs::rename(made, Archive());
    }
    void PutLoose(const std::string& name, const std::string& text) const
    {
        m_Folder.WriteFile("Molvix/Resources/" + name + ".gameinfo.txt", text);
    }
    // The loose record's last-write time moved by that many seconds.
    void MoveTime(const std::string& name, int seconds) const
    {
        fs::last_write_time(Loose(name), fs::last_write_time(Loose(name)) + std::chrono::seconds(seconds));
    }

    static void Start(const std::string& dataRoot, const std::string& archive)
    {
        CFileSystem::Reset();
        CFileSystem::SetDataRoot(dataRoot.c_str());
        ASSERT_TRUE(CArchiveMountTable::GetInstance().Mount(archive.c_str(), true, false, "/", false, FILE_ABSOLUTE));
        CFileSystem::SetArchivesMountedFlag();
        GetGameInformationLibrary().SetSource(nullptr, "Resources", 0);
    }
    void Start() const { Start(DataRoot(), Archive()); }

    // The records a first question loads: one when the stored index answers, every
    // record when the index is made anew.
    static uint32_t RecordsLoadedByAQuestion()
    {
        EXPECT_NE(CApiState::GetInstance().FindApplicationInformation(3), nullptr);
        CResourceLibrary<CMolvixApplicationInformation>& library = GetGameInformationLibrary();
        uint32_t loaded = 0;
        for (uint32_t i = 0; i < library.GetCount(); ++i)
            loaded += library.IsItemLoaded(int32_t(i)) ? 1 : 0;
        return loaded;
    }
    // The title of the game each ID from 1 to 9 finds, empty for none.
    static Titles TitlesOfIds()
    {
        Titles titles;
        for (uint32_t id = 1; id <= 9; ++id) {
            const CMolvixApplicationInformation* game = CApiState::GetInstance().FindApplicationInformation(id);
            titles.push_back(game ? game->m_GameDisplayName.GetText() : "");
        }
        return titles;
    }

    CTestTempFolder m_Folder;
    Entries m_Archived;
};

const Titles kFirstTitles = {"Alpha", "Bravo", "Charlie", "Delta", "", "", "", "", ""};

TEST_F(StoredIndex, IsMadeAtTheFirstStartAndAnswersTheNext)
{
    Start();
    EXPECT_EQ(RecordsLoadedByAQuestion(), 4u);
    EXPECT_EQ(TitlesOfIds(), kFirstTitles);
    ASSERT_TRUE(fs::exists(IndexFile()));
    const std::string made = ZmReadFile(IndexFile());
    for (int start = 0; start < 2; ++start) {
        Start();
        EXPECT_EQ(RecordsLoadedByAQuestion(), 1u) << start;
        EXPECT_EQ(TitlesOfIds(), kFirstTitles) << start;
    }
    EXPECT_EQ(ZmReadFile(IndexFile()), made) << "an index that answers is not written again";
}

TEST_F(StoredIndex, AnUnloadedRecordMakesTheIndexFromTheRecordsAgain)
{
    Start();
    RecordsLoadedByAQuestion();
    Start();
    ASSERT_EQ(RecordsLoadedByAQuestion(), 1u);
    // The files may have changed since the listing: the records are read again.
    GetGameInformationLibrary().UnloadItem(GetGameInformationLibrary().Find("Charlie"));
    EXPECT_EQ(TitlesOfIds(), kFirstTitles);
    EXPECT_EQ(RecordsLoadedByAQuestion(), 4u);
}

// Any change to a record file, loose or archived, makes the next start load every
// record again, find what they now say and store that; the start after it answers
// from the new index.
struct CStaleCase
{
    const char* m_What;
    std::function<void(StoredIndex&)> m_Change;
    Titles m_Titles;
};

class StaleIndex : public StoredIndex, public ::testing::WithParamInterface<CStaleCase>
{
};

TEST_P(StaleIndex, IsMadeAgainFromTheRecords)
{
    const CStaleCase& c = GetParam();
    Start();
    ASSERT_EQ(RecordsLoadedByAQuestion(), 4u);
    c.m_Change(*this);
    Start();
    EXPECT_EQ(RecordsLoadedByAQuestion(), GetGameInformationLibrary().GetCount());
    EXPECT_EQ(TitlesOfIds(), c.m_Titles);
    Start();
    EXPECT_EQ(RecordsLoadedByAQuestion(), 1u);
    EXPECT_EQ(TitlesOfIds(), c.m_Titles);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StaleIndex,
    ::testing::Values(
        CStaleCase{"ALooseRecordChanged",
                   [](StoredIndex& t) {
                       t.PutLoose("Delta", GameText("Delta", 15));
                       t.MoveTime("Delta", 5);
                   },
                   {"Alpha", "Bravo", "Charlie", "", "", "", "", "", ""}},
        // The same size: only the time tells.
        CStaleCase{"ALooseRecordChangedToTheSameSize",
                   [](StoredIndex& t) {
                       t.PutLoose("Delta", GameText("Delta", 6));
                       t.MoveTime("Delta", 5);
                   },
                   {"Alpha", "Bravo", "Charlie", "", "", "Delta", "", "", ""}},
        CStaleCase{"ARecordAdded",
                   [](StoredIndex& t) { t.PutLoose("Echo", GameText("Echo", 7)); },
                   {"Alpha", "Bravo", "Charlie", "Delta", "", "", "Echo", "", ""}},
        CStaleCase{"ARecordRemoved", [](StoredIndex& t) { fs::remove(t.Loose("Delta")); },
                   {"Alpha", "Bravo", "Charlie", "", "", "", "", "", ""}},
        // A loose copy of an archived record, of the same size and with the archive
        // entry's time: only where it lies tells.
        CStaleCase{"ALooseOverrideOfAnArchivedRecord",
                   [](StoredIndex& t) {
                       const uint64_t time =
                           CFileSystem::GetFileTime("Resources/Bravo.gameinfo.txt", 0, kFileTimeWrite);
                       t.PutLoose("Bravo", GameText("Bravo", 8));
                       ASSERT_TRUE(CFileSystem::SetFileTime("Resources/Bravo.gameinfo.txt", time, 0, kFileTimeWrite));
                   },
                   {"Alpha", "", "Charlie", "Delta", "", "", "", "Bravo", ""}},
        // The entry keeps its size and its stamp: only the archive file's identity
        // tells.
        CStaleCase{"AnArchivedRecordChanged",
                   [](StoredIndex& t) {
                       t.m_Archived[1].second = GameText("Bravo", 9);
                       t.WriteArchive();
                   },
                   {"Alpha", "", "Charlie", "Delta", "", "", "", "", "Bravo"}}),
    [](const ::testing::TestParamInfo<CStaleCase>& info) { return std::string(info.param.m_What); });

// A stored index that is damaged, cut short or not of this format is never used: the
// records are loaded and the index is made again.
struct CDamageCase
{
    const char* m_What;
    std::function<void(std::string&)> m_Damage;
    // Whether the checksum is made right again after the damage.
    bool m_Resealed;
};

class DamagedIndex : public StoredIndex, public ::testing::WithParamInterface<CDamageCase>
{
};

void PutWord(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

TEST_P(DamagedIndex, IsNotUsed)
{
    const CDamageCase& c = GetParam();
    Start();
    ASSERT_EQ(RecordsLoadedByAQuestion(), 4u);
    std::string bytes = ZmReadFile(IndexFile());
    ASSERT_EQ(bytes.size(), 48u + 4 * 8 + 4);
    c.m_Damage(bytes);
    if (c.m_Resealed && bytes.size() >= 4)
        PutWord(bytes, bytes.size() - 4, StoredZipDetail::Crc32(bytes.substr(0, bytes.size() - 4)));
    m_Folder.WriteFile("Molvix/Cache/GameInformation.index", bytes);
    Start();
    EXPECT_EQ(RecordsLoadedByAQuestion(), 4u);
    EXPECT_EQ(TitlesOfIds(), kFirstTitles);
    Start();
    EXPECT_EQ(RecordsLoadedByAQuestion(), 1u) << "the index was made again";
}

// The entries start at byte 48, eight bytes each: ID, position. The library's items are
// Alpha, Bravo, Charlie and Delta, at positions 0 to 3.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedIndex,
    ::testing::Values(CDamageCase{"AByteChanged", [](std::string& b) { b[50] = char(b[50] ^ 0x10); }, false},
                      CDamageCase{"CutShort", [](std::string& b) { b.resize(b.size() - 8); }, false},
                      CDamageCase{"Empty", [](std::string& b) { b.clear(); }, false},
                      CDamageCase{"AnotherFormatVersion", [](std::string& b) { PutWord(b, 4, 2); }, true},
                      CDamageCase{"AnotherItemCount", [](std::string& b) { PutWord(b, 40, 5); }, true},
                      CDamageCase{"MoreEntriesThanTheBytesHold", [](std::string& b) { PutWord(b, 44, 5); }, true},
                      CDamageCase{"APositionOutsideTheLibrary", [](std::string& b) { PutWord(b, 52, 4); }, true},
                      CDamageCase{"EntriesOutOfOrder", [](std::string& b) { PutWord(b, 48, 9); }, true},
                      CDamageCase{"AnEntryTwice",
                                  [](std::string& b) {
                                      PutWord(b, 56, 1);
                                      PutWord(b, 60, 0);
                                  },
                                  true}),
    [](const ::testing::TestParamInfo<CDamageCase>& info) { return std::string(info.param.m_What); });

} // namespace
