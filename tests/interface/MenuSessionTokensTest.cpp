// The substitution tokens of the session host window over the sample product data.
#include "interface/ApiState.h"
#include "interface/InterfaceLibraries.h"
#include "interface/MenuSessionHostWindow.h"
#include "runtime/files/FileSystem.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The product archive's records as loose files; no "Application" or "Channel" version
// record, so their tokens read 0.
class SessionTokens : public ::testing::Test
{
protected:
    // Each test gets its own temp root, filled with copies of the sample text records, so a test
    // can overwrite a record without touching the source tree. The libraries and the API state are
    // reached through global accessors, so they are pointed at the new root again for each test.
    SessionTokens()
    {
        const fs::path resources = fs::path(ZM_SOURCE_DIR) / "sample/archives/Molvix/Resources";
        // The iterator does not descend into subfolders, so only top-level records are copied. A
        // name such as "PurchaseHeader.guiform.txt" ends in .txt but is still left out by the
        // second condition.
        for (const fs::directory_entry& entry : fs::directory_iterator(resources)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".txt") && name.find(".guiform.") == std::string::npos)
                m_Root.WriteFile("Resources/" + name, ZmReadFile(entry.path().string()));
        }
        // The old file system state is dropped before the new root is set, and the libraries get
        // their sources last, because "Resources" is a folder inside that root.
        CFileSystem::Reset();
        CFileSystem::SetDataRoot(m_Root.Path().c_str());
        GetManagerInformationLibrary().SetSource(nullptr, "Resources", 0);
        GetApplicationListLibrary().SetSource(nullptr, "Resources", 0);
        GetGameInformationLibrary().SetSource(nullptr, "Resources", 0);
        GetAssetVersionLibrary().SetSource(nullptr, "Resources", 0);
        CApiState& state = CApiState::GetInstance();
        // The price is not set here, so a test that checks it has to assign it first.
        state.m_ApplicationName = "Bubble Harbour";
        state.m_ApplicationID = 1001;
        state.m_LibVersion = 6;
    }
    // A destructor body runs before the members are destroyed, so the file system is reset while
    // the folder of m_Root still exists.
    ~SessionTokens() override { CFileSystem::Reset(); }

    // Collects afresh on each call, so a changed price or a reloaded library shows in the next
    // result. The two arrays run in parallel: the value at index i belongs to the name at index i.
    static std::vector<std::pair<std::string, std::string>> Tokens()
    {
        CGrowArray<CStr> names;
        CGrowArray<CStr> values;
        CollectMenuSessionTokens(names, values);
        std::vector<std::pair<std::string, std::string>> tokens;
        for (uint32_t i = 0; i < names.GetCount(); ++i)
            tokens.emplace_back(names[i].GetText(), values[i].GetText());
        return tokens;
    }

    CTestTempFolder m_Root;
};

TEST_F(SessionTokens, AreTheTwentyNineInOrderWithTheirValues)
{
    CApiState::GetInstance().m_ApplicationPrice = 19.95f;
    // The order is part of the check, and other tests here index into it. Values are compared as
    // raw text: "download/<%ChosenApplicationID%>" keeps its inner token, which is not itself a
    // name in this list.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"<%ApplicationName%>", "Bubble Harbour"},
        {"<%ApplicationID%>", "1001"},
        {"<%ApplicationPrice%>", "$19.95"},
        {"<%URLRoot%>", "https://games.example.com/"},
        {"<%URLPurchaseAddition%>", "purchase/"},
        {"<%URLRedirectAddition%>", "redirect?dest_url="},
        {"<%URLRedirectPayOnlineAutoAddition%>", "pay/auto"},
        {"<%URLRedirectQuickPayFormAddition%>", "pay/form"},
        {"<%URLRedirectQuickPaySubmitAddition%>", "pay/submit"},
        {"<%URLRedirectUpdateClientAddition%>", "update/client"},
        {"<%URLRedirectDownloadApplicationAddition%>", "download/<%ChosenApplicationID%>"},
        {"<%URLRedirectDownloadFeaturedApplicationAddition%>", "download/featured"},
        {"<%URLRedirectApplicationWebSiteAddition%>", "games/<%ChosenApplicationID%>"},
        {"<%URLRedirectFeaturedApplicationWebSiteAddition%>", "games/featured"},
        {"<%URLRedirectMolvixWebSiteAddition%>", "about"},
        {"<%PhoneSalesNumber%>", "555-0100"},
        {"<%PurchaseSupportEmail%>", "orders@example.com"},
        {"<%PurchaseSupportWebLink%>", "https://games.example.com/support"},
        {"<%MolvixVersionNumber%>", "4"},
        {"<%ApplicationVersionNumber%>", "0"},
        {"<%ChannelVersionNumber%>", "0"},
        {"<%FeaturedApplicationID%>", "1002"},
        {"<%FeaturedApplicationName%>", "Garden Gems"},
        {"<%FeaturedApplicationBitmapName%>", "1002L"},
        {"<%FeaturedApplicationDescriptionShort%>", "Grow a garden one gem at a time."},
        {"<%FeaturedApplicationDescriptionMedium%>", "Swap gems to make flowers bloom."},
        {"<%FeaturedApplicationDescriptionLong%>",
         "Swap and match gems to plant seeds, water flowers and bring an old garden back to life."},
        {"<%LibVersionNumber%>", "6"},
        {"<%BuildVersionNumber%>", "3"},
    };
    EXPECT_EQ(Tokens(), expected);
}

TEST_F(SessionTokens, ThePriceHasTwoDecimalsWhateverTheLocale)
{
    // The cases cover padding (5 gives "$5.00"), zero, and a value above a thousand, which gets no
    // grouping separator.
    for (const auto& [price, text] : std::vector<std::pair<float, std::string>>{
             {19.95f, "$19.95"}, {5.0f, "$5.00"}, {0.0f, "$0.00"}, {1234.5f, "$1234.50"}}) {
        CApiState::GetInstance().m_ApplicationPrice = price;
        // Index 2 is <%ApplicationPrice%> in the order checked above.
        EXPECT_EQ(Tokens()[2].second, text) << price;
    }
}

// A featured ID that no game record carries leaves the featured game's texts empty.
TEST_F(SessionTokens, AFeaturedGameWithoutARecordHasEmptyTexts)
{
    m_Root.WriteFile("Resources/Main.applicationlist.txt",
                     "CMolvixApplicationList\r\n{\r\n\tFeatured ApplicationID=4242\r\n}\r\n");
    // Setting the source again after the write makes the library take up the replaced list.
    GetApplicationListLibrary().SetSource(nullptr, "Resources", 0);
    const std::vector<std::pair<std::string, std::string>> tokens = Tokens();
    // A fatal assertion, since the fixed indexes below would run past the end of a shorter list.
    ASSERT_EQ(tokens.size(), 29u);
    EXPECT_EQ(tokens[21].second, "4242");
    // Indexes 22 to 26 are the featured name, bitmap name and three descriptions; 27 is already
    // <%LibVersionNumber%>. The ID at 21 comes from the list itself, so it stays filled.
    for (size_t i = 22; i < 27; ++i)
        EXPECT_EQ(tokens[i].second, "") << tokens[i].first;
}

// Every token the sample purchase layout and the mail-order form hold is one the session
// replaces: an unknown name would be shown as it stands. The header is an embedded form,
// whose texts no token reaches, so it holds none.
TEST_F(SessionTokens, TheSamplePurchaseFormsUseOnlySessionTokens)
{
    std::set<std::string> known;
    for (const auto& [name, value] : Tokens())
        known.insert(name);
    // Reads from the source tree, because the fixture copies neither the .guiform. files nor the
    // subfolders. The emptiness check keeps an unreadable file from passing as one without tokens.
    const auto tokensOf = [](const std::string& file) {
        const std::string text = ZmReadFile(std::string(ZM_SOURCE_DIR) + "/sample/archives/Molvix/Resources/" + file);
        EXPECT_FALSE(text.empty()) << file;
        std::vector<std::string> tokens;
        // The search resumes just past the opening "<%", not past the closing mark, so an opening
        // mark nested inside another token is found too.
        for (size_t at = text.find("<%"); at != std::string::npos; at = text.find("<%", at + 2)) {
            const size_t end = text.find("%>", at);
            // For "<%A%>" at 0, end is 3 and the length is 3 + 2 - 0 = 5, so both marks are kept,
            // as in the known names. Without a closing mark the count is npos and the rest of the
            // text is taken.
            tokens.push_back(text.substr(at, end == std::string::npos ? end : end + 2 - at));
        }
        return tokens;
    };
    for (const char* file : {"ZMPurchasingLayout.guiform.txt", "Forms/Purchasing Form/Assets/MailOrderForm.txt"}) {
        const std::vector<std::string> tokens = tokensOf(file);
        // Without this, a form in which no token was found would pass the loop below unchecked.
        EXPECT_FALSE(tokens.empty()) << file;
        for (const std::string& token : tokens)
            EXPECT_TRUE(known.count(token)) << file << ": " << token;
    }
    EXPECT_EQ(tokensOf("PurchaseHeader.guiform.txt"), std::vector<std::string>{});
}

} // namespace
