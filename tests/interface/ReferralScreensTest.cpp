/*
 * Exercises the screens that advertise other games: the front page, the "Game Info" page, and the
 * list page with its filter and rows. Small builders write library records and form pages as text,
 * the fixture puts them and some pictures on the data root, and Show restarts the host with the
 * pages under test. The tests then drive the screens through CApiState calls, actions or clicks,
 * and read back control texts, row windows, the current page and the launched addresses. The
 * libraries, the API state and the scaled frame cache are shared singletons, so the fixture clears
 * the libraries and the session after a test, and counts of cache copies are compared with an
 * earlier reading. A second fixture adds a subset of thirty games to test how row windows and
 * picture copies are reused while scrolling.
 */
#include "forms/ButtonControl.h"
#include "forms/ControlFlowActions.h"
#include "forms/FormHostWindow.h"
#include "forms/ImageButtonControl.h"
#include "forms/StaticControl.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "interface/ApiState.h"
#include "interface/CatalogueActions.h"
#include "interface/GameActions.h"
#include "interface/InterfaceLibraries.h"
#include "interface/RadioListWindow.h"
#include "interface/ReferralApplicationGrid.h"
#include "interface/ReferralApplicationListControl.h"
#include "interface/ReferralFilterListControl.h"
#include "objects/libraries/FrameLibrary.h"
#include "windows/Button.h"
#include "windows/ChildWalk.h"
#include "windows/Header.h"
#include "windows/ScrollBar.h"
#include "windows/ImageButton.h"
#include "windows/SkinThemeLibrary.h"
#include "windows/StaticText.h"

#include "tests/forms/InteractiveFormSupport.h"
#include "tests/graphics/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// One game record as GameText writes it; the download size and price come from the ID and have no
// field of their own.
struct CGame
{
    int m_Id;
    std::string m_Title;
    // Name of a picture in the frame library. It need not exist there: game 9 names "9L", which
    // the fixture does not add.
    std::string m_Picture;
    std::string m_Short = "A short description.";
};

// Size and price are derived from the ID, so an expected text can be told from the ID alone: game
// 7 is "7 MB" and costs "$7".
std::string GameText(const CGame& game)
{
    return Lines({"CMolvixApplicationInformation", "{", "Game Display Name=" + game.m_Title,
                  "ApplicationID=" + std::to_string(game.m_Id), "Application Description Short=" + game.m_Short,
                  "Application Description Long=About " + game.m_Title, "Bitmap Name=" + game.m_Picture,
                  "Download Size=" + std::to_string(game.m_Id) + " MB", "Price=$" + std::to_string(game.m_Id), "}"});
}

// Writes a counted array: Item Count comes before the elements and is taken from the vector, so
// the two agree. An empty vector gives a count of 0 and no element lines.
std::string IdArray(const std::string& key, const std::string& element, const std::vector<int>& ids)
{
    std::string text = key + "=Array\r\n{\r\nItem Count=" + std::to_string(ids.size()) + "\r\n";
    for (int id : ids)
        text += element + "=" + std::to_string(id) + "\r\n";
    return text + "}\r\n";
}

// A named filter of the list. IDs may repeat, or have no game record; both are used on purpose by
// the list tests.
struct CSubset
{
    std::string m_Name;
    std::vector<int> m_Ids;
};

// Nests the subsets as counted records inside one array, then closes that array before the
// featured, top and other IDs, which belong to the list itself. The position of a subset in the
// vector is the index that SelectApplicationFilter takes.
std::string ListText(const std::vector<CSubset>& subsets, int featured, const std::vector<int>& top,
                     const std::vector<int>& other)
{
    std::string text = "CMolvixApplicationList\r\n{\r\nApplication Subset List=Array\r\n{\r\nItem Count=" +
                       std::to_string(subsets.size()) + "\r\n";
    for (const CSubset& subset : subsets)
        text += "Application Subset=CMolvixApplicationSubset\r\n{\r\nSubset Display Name=" + subset.m_Name + "\r\n" +
                IdArray("ApplicationID List", "ApplicationID", subset.m_Ids) + "}\r\n";
    text += "}\r\nFeatured ApplicationID=" + std::to_string(featured) + "\r\n";
    return text + IdArray("Top ApplicationID List", "Top ApplicationID", top) +
           IdArray("Other ApplicationID List", "Other ApplicationID", other) + "}\r\n";
}

std::string ManagerText(const std::string& root, const std::string& redirect, const std::string& download,
                        const std::string& webSite)
{
    return Lines({"CMolvixManagerData", "{", "URL Root=" + root, "URL Redirect Addition=" + redirect,
                  "URL Redirect Download Application Addition=" + download,
                  "URL Redirect Application Web Site Addition=" + webSite, "}"});
}

Props BaseProps(int x, int y) { return {{"Control Position", std::to_string(x) + "," + std::to_string(y)}}; }

std::string ImageButton(const std::string& name, int x = 0, int y = 0)
{
    return Control("CFormImageButtonControl", name, BaseProps(x, y));
}

// Starts with the caption "Authored", so a button that the customization has filled can be told
// from one left as written.
std::string TextButton(const std::string& name, int x = 0, int y = 0)
{
    Props props = BaseProps(x, y);
    props.push_back({"Button Text", "Authored"});
    return Control("CFormButtonControl", name, props);
}

// The default text "Authored" is what the tests look for when a page must have stayed untouched.
std::string Static(const std::string& name, const std::string& text = "Authored")
{
    return Control("CFormStaticControl", name, {{"Text", text}, {"Wrap Width", "400"}});
}

// Entries of 30 pixels with 10 above and below. The title is a parameter because one test checks
// that the window does not show it.
std::string FilterList(const std::string& title = "")
{
    Props props = BaseProps(20, 40);
    props.insert(props.end(), {{"Space Above First Entry", "10"},
                               {"Space Below Last Entry", "10"},
                               {"Height Of Each Entry", "30"},
                               {"Width", "200"},
                               {"Title", title}});
    return Control("CFormReferralFilterListControl", "Filter List", props);
}

// Row height is given before scaling: 100 becomes 75 when the page is shown at 0.75.
std::string ApplicationList(int rows = 3, int rowHeight = 100)
{
    Props props = BaseProps(240, 40);
    props.insert(props.end(), {{"Control Width", "700"},
                               {"Number Of Rows", std::to_string(rows)},
                               {"Height Of Each Row", std::to_string(rowHeight)}});
    return Control("CFormReferralApplicationListControl", "Application List", props);
}

// The controls that game information is filled into: two texts, and two buttons that get links.
// The names must match those the tests look up with Find.
std::string GameInfoPage()
{
    return PageOf("Game Info", {Static("Application Title"), Static("Price"), TextButton("GameInfoDownloadButton", 100, 300),
                                TextButton("GameInfoWebPageButton", 400, 300)});
}

// Games 7 "Seven", 3 "Three" and 9 "Nine" (whose picture the library lacks; no game
// has the ID 42) with the
// pictures "!None" (6 x 4), "7L" and "3L" (40 x 30); the radio marks; the skin
// "Main_Regular_Font"; the catalogue, frame and skin libraries opened on the data root.
class ReferralScreens : public InteractiveFormTest
{
protected:
    // The base fixture goes first, since files, pictures and the host token build on it. IDs 42
    // and 5 appear in the lists below without a record, which gives the tests their missing games.
    void SetUp() override
    {
        InteractiveFormTest::SetUp();
        for (const CGame& game : m_Games)
            Put("Resources/" + game.m_Title + ".gameinfo.txt", GameText(game));
        // Subset 0 is "All", 1 is "Sevens" and 2 is "None"; the featured game is 7. The top list
        // holds three IDs, fewer than the ten buttons of the front page, and the other list has
        // five, with game 9 in the middle.
        PutList({{"All", {7, 3, 42}}, {"Sevens", {7, 3, 7}}, {"None", {42}}}, 7, {7, 3, 5}, {3, 7, 9, 7, 3});
        // The chosen ID appears once in the download part and twice in the web site part, so the
        // link test can tell whether each occurrence is replaced.
        PutManager(ManagerText("https://games.example/<%Site%>/", "go?to=", "get/<%ChosenApplicationID%>",
                               "about/<%ChosenApplicationID%>/<%ChosenApplicationID%>"));
        Put("Resources/Main_Regular_Font.JWindowSkin", "CJWindowClassicTheme\r\n{\r\n}\r\n");
        AddPicture("!None", 6, 4);
        AddPicture("7L", 40, 30);
        AddPicture("3L", 40, 30);
        AddPicture("Main_Radio_Normal", 12, 12);
        AddPicture("Main_Radio_Pressed", 12, 12);
        GetGameInformationLibrary().SetSource(nullptr, "Resources", 0);
        GetApplicationListLibrary().SetSource(nullptr, "Resources", 0);
        GetManagerInformationLibrary().SetSource(nullptr, "Resources", 0);
        GetFrameLibrary().SetSource("Frames", "Resources", 0);
        GetSkinThemeLibrary().SetSource("Skin Themes", "Resources", 0);
        m_pHost->AddToken("<%Site%>", "site");
    }
    // Takes things down from the user of the objects to their source: input and host, then the
    // session's objects, then the libraries, and the base fixture last. The singletons outlive a
    // test, so whatever stayed in them would be seen by the next one.
    void TearDown() override
    {
        m_pInput.reset();
        m_pHost = nullptr;
        // The objects the screens made, as an ended session lets them go.
        CApiState::GetInstance().EndMenuSession();
        CApiState::GetInstance().FinishEndedSession();
        GetSkinThemeLibrary().Clear();
        GetFrameLibrary().Clear();
        GetGameInformationLibrary().Clear();
        GetApplicationListLibrary().Clear();
        GetManagerInformationLibrary().Clear();
        InteractiveFormTest::TearDown();
    }

    void PutList(const std::vector<CSubset>& subsets, int featured, const std::vector<int>& top,
                 const std::vector<int>& other)
    {
        Put("Resources/Main.applicationlist.txt", ListText(subsets, featured, top, other));
    }
    void PutManager(const std::string& text) { Put("Resources/ZMManagerData.managerinfo.txt", text); }
    void AddPicture(const char* name, int32_t width, int32_t height)
    {
        CFrame picture;
        // The factors keep the largest fixture picture within a byte: at 40 x 30 the highest
        // values are 39 * 6 = 234 and 29 * 8 = 232. A wider picture would wrap round.
        MakeFrame32(picture, width, height, [](int32_t x, int32_t y) { return CBgra{uint8_t(x * 6), uint8_t(y * 8), 90, 255}; });
        // A failed ASSERT leaves just this helper; the calling SetUp goes on, with the failure
        // recorded.
        ASSERT_TRUE(picture.SaveMasterFile("Resources", name, 65, true, 0));
    }
    // Restarts at the scale with the pages and a tick.
    void Show(const std::vector<std::string>& pages, float scale = 1.0f, const char* page = "")
    {
        // The token is added again after the restart, before the pages load, because the expected
        // links need "<%Site%>" to become "site".
        Restart(scale);
        m_pHost->AddToken("<%Site%>", "site");
        Load(pages, page);
    }

    CFormReferralApplicationListControl* List() { return Find<CFormReferralApplicationListControl>("Application List"); }
    CFormReferralFilterListControl* Filters() { return Find<CFormReferralFilterListControl>("Filter List"); }
    // Gives an empty string while no page is shown, so a comparison fails with a readable message
    // instead of a crash.
    std::string CurrentPage() const
    {
        return m_pHost->GetCurrentPage() ? m_pHost->GetCurrentPage()->GetControlName().GetText() : "";
    }
    // "(none)" sets a missing control apart from a control whose text is empty.
    std::string StaticText(const char* name)
    {
        CFormStaticControl* control = Find<CFormStaticControl>(name);
        return control ? control->GetCurrentText().GetText() : "(none)";
    }
    // The library positions of the grid's rows as the IDs of their records.
    std::vector<int> RowIds()
    {
        // m_RowIndices holds positions in the game library, not IDs, so each one is looked up
        // there. Duplicates and order are kept, which lets a test compare with the subset as
        // listed.
        std::vector<int> ids;
        CReferralApplicationGrid* grid = List()->GetWindow();
        for (uint32_t i = 0; i < grid->m_RowIndices.GetCount(); ++i)
            ids.push_back(int(GetGameInformationLibrary().GetItem(grid->m_RowIndices[i])->m_ApplicationID));
        return ids;
    }
    // Keeps the last argument of each launch, which is the address. A launch without arguments
    // gives an empty string, so the number of entries still equals the number of launches.
    std::vector<std::string> Launches() const
    {
        std::vector<std::string> urls;
        for (const std::vector<std::string>& argv : ZmLaunches())
            urls.push_back(argv.empty() ? "" : argv.back());
        return urls;
    }

    // SetUp writes one record file per entry, named after the title.
    const std::vector<CGame> m_Games = {{7, "Seven", "7L"}, {3, "Three", "3L"}, {9, "Nine", "9L"}};
};

TEST_F(ReferralScreens, TheFrontPageNumbersTheTopGamesModuloTheListAndMarksAGameWithoutARecord)
{
    std::vector<std::string> controls = {ImageButton("FeaturedApplicationImageButton"),
                                         TextButton("FeaturedApplicationMoreInfoButton")};
    // Ten buttons against three top IDs, so the numbering has to start over in the list: button 4
    // shows the first game again.
    for (int i = 1; i <= 10; ++i)
        controls.push_back(TextButton("TopGame" + std::to_string(i) + "Button", 600, 30 * i));
    std::string front = PageOf("Front", controls);
    // The last "}" closes the page record, so inserting before it makes the action a property of
    // the page. It then runs when the page is entered, without a call from the test.
    front.insert(front.rfind("}"), "Enter Action=CFormActionDoFrontPageCustomization\r\n{\r\n}\r\n");
    Show({front, GameInfoPage()});

    const char* const titles[] = {"Seven", "Three", "<NAME MISSING>"};
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        auto* button = Find<CFormButtonControl>(("TopGame" + std::to_string(i) + "Button").c_str());
        ASSERT_NE(button, nullptr);
        // The number counts on while the title repeats: i = 4 gives (4 - 1) % 3 = 0 and "4.
        // &Seven&", and i = 3 is ID 5, which has no record, and gives "3. &<NAME MISSING>&".
        EXPECT_EQ(std::string(button->m_ButtonText.GetText()),
                  std::to_string(i) + ". &" + titles[(i - 1) % 3] + "&");
        EXPECT_NE(button->GetCurrentAction(), nullptr);
    }
    EXPECT_EQ(std::string(Find<CFormImageButtonControl>("FeaturedApplicationImageButton")->m_DefaultImageName.GetText()), "7L");

    // A top game without a record still goes to "Game Info", which stays as it was.
    Click(Find<CFormButtonControl>("TopGame3Button")->GetWindow());
    EXPECT_EQ(CurrentPage(), "Game Info");
    EXPECT_EQ(StaticText("Application Title"), "Authored");
}

TEST_F(ReferralScreens, AMissingControlIsSkippedAndAMissingPictureShowsNone)
{
    std::vector<std::string> controls;
    // Button 4 is left out, and so are the featured and top game buttons. The action has to pass
    // over them and still fill button 5 with the fifth ID, not the fourth.
    for (int i : {1, 2, 3, 5})
        controls.push_back(ImageButton("OtherGame" + std::to_string(i) + "ImageButton", 100 * i, 10));
    Show({PageOf("Front", controls)});
    // Run directly, since this page has no Enter Action.
    CFormActionDoFrontPageCustomization().Execute();
    // Other games 3, 7, 9, 7, 3: game 9 has no picture "9L".
    const std::pair<int, const char*> expected[] = {{1, "3L"}, {2, "7L"}, {3, "!None"}, {5, "3L"}};
    for (const auto& [i, picture] : expected) {
        SCOPED_TRACE(i);
        auto* button = Find<CFormImageButtonControl>(("OtherGame" + std::to_string(i) + "ImageButton").c_str());
        EXPECT_EQ(std::string(button->m_DefaultImageName.GetText()), picture);
        // The button must also have kept or regained its window after its picture was changed.
        EXPECT_NE(button->GetWindow(), nullptr);
    }
}

TEST_F(ReferralScreens, TheGamePageIsFilledAndItsLinksCarryTheTokenAndTheIdEverywhere)
{
    Show({GameInfoPage()});
    // Fills the page that is already showing; no page switch is involved here.
    CApiState::GetInstance().ShowGameInformation(7);
    EXPECT_EQ(StaticText("Application Title"), "Seven");
    EXPECT_EQ(StaticText("Price"), "$7");

    Click(Find<CFormButtonControl>("GameInfoWebPageButton")->GetWindow());
    Click(Find<CFormButtonControl>("GameInfoDownloadButton")->GetWindow());
    // The order is that of the clicks, web page first. "about/7/7" shows that both occurrences of
    // the ID token were replaced.
    EXPECT_EQ(Launches(), (std::vector<std::string>{"https://games.example/site/go?to=about/7/7",
                                                    "https://games.example/site/go?to=get/7"}));

    // A game without a record changes nothing.
    CApiState::GetInstance().ShowGameInformation(5);
    EXPECT_EQ(StaticText("Application Title"), "Seven");
}

TEST_F(ReferralScreens, ALinkButtonThatIsMissingIsSkippedAndOnlyWebAddressesLeave)
{
    PutManager(ManagerText("file:///etc/", "", "passwd", "x"));
    // The page has just the download button, so the texts and the web page button are missing
    // while the game is filled in.
    Show({PageOf("Game Info", {TextButton("GameInfoDownloadButton")})});
    CApiState::GetInstance().ShowGameInformation(3);
    Click(Find<CFormButtonControl>("GameInfoDownloadButton")->GetWindow());
    EXPECT_TRUE(ZmLaunches().empty());
}

TEST_F(ReferralScreens, TheSelectActionFillsTheGamePageBeforeItIsShown)
{
    Show({PageOf("List", {TextButton("Go")}), GameInfoPage()});
    CFormAction* show = MakeShowGameAction(3);
    // Execute both fills the page and switches to it, as the current page and the text show right
    // afterwards.
    ASSERT_TRUE(show->Execute());
    EXPECT_EQ(CurrentPage(), "Game Info");
    EXPECT_EQ(StaticText("Application Title"), "Three");
    auto* title = Find<CFormStaticControl>("Application Title");
    ASSERT_NE(title->GetWindow(), nullptr);
    // Read from the window without a Tick in between: the window must carry the game's title as
    // soon as the page is shown, not after a later update.
    EXPECT_STREQ(title->GetWindow()->GetCaption(), "Three");
}

// A subset index to select and the IDs expected in the rows, in order.
struct CRowCase
{
    const char* m_Name;
    int32_t m_Subset;
    std::vector<int> m_Ids;
};

TEST_F(ReferralScreens, TheListShowsOneRowPerRecordOfTheSubsetAndNoneOutOfRange)
{
    Show({PageOf("List", {ApplicationList()})});
    // The cases run one after the other on the same list, so each also tests the change from the
    // one before. The last one shows that the list recovers after three empty results.
    const CRowCase cases[] = {
        {"all, without the game lacking a record", 0, {7, 3}},
        {"a game listed twice shows twice", 1, {7, 3, 7}},
        {"no record for any ID", 2, {}},
        {"one past the last subset", 3, {}},
        {"a negative index", -1, {}},
        {"back to a subset", 1, {7, 3, 7}},
    };
    for (const CRowCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CApiState::GetInstance().SelectApplicationFilter(c.m_Subset);
        m_pInput->Tick();
        EXPECT_EQ(RowIds(), c.m_Ids);
        EXPECT_EQ(List()->GetWindow()->GetRowCount(), c.m_Ids.size());
        // Each row has three windows: download, "More Info" and picture. With at most three rows
        // here, each row is near enough to the view to have its windows.
        EXPECT_EQ(List()->GetRowWindowCount(), 3 * c.m_Ids.size());
        // The rows of the subset before have gone.
        uint32_t children = 0;
        // Counts the button windows the grid really holds, since GetRowWindowCount reports only
        // what the list control keeps track of. Windows left over from an earlier subset would
        // show up here.
        for (const CJWindow* child = List()->GetWindow()->GetFirstChild(); child; child = child->GetNextSibling())
            children += dynamic_cast<const CJButton*>(child) ? 1 : 0;
        EXPECT_EQ(children, 3 * c.m_Ids.size());
    }
}

TEST_F(ReferralScreens, RowButtonsSitAtTheScaledPositions)
{
    // At 0.75 the positions are truncated to whole pixels. The tops within a row are 22, 60 and 4
    // at full scale, as the long list test shows, and become 16 (from 16.5), 45 and 3.
    Show({PageOf("List", {ApplicationList(3, 100)})}, 0.75f);
    CApiState::GetInstance().SelectApplicationFilter(1);
    CReferralApplicationGrid* grid = List()->GetWindow();
    const int32_t rowHeight = int32_t(grid->GetRowHeight());
    EXPECT_EQ(rowHeight, 75);
    // Row windows are numbered by row times three plus the kind, so 6, 7 and 8 are the download,
    // "More Info" and picture windows of row 2, the last of the three.
    const CJWindow* download = List()->GetRowWindow(6);
    const CJWindow* moreInfo = List()->GetRowWindow(7);
    ASSERT_NE(download, nullptr);
    EXPECT_STREQ(download->GetCaption(), "Try it Now - Free!");
    EXPECT_EQ(download->GetRect().left, 397);
    EXPECT_EQ(download->GetRect().top, 16 + 2 * rowHeight);
    EXPECT_STREQ(moreInfo->GetCaption(), "More Info...");
    EXPECT_EQ(moreInfo->GetRect().top, 45 + 2 * rowHeight);
    // The picture: half of 40 x 30 at the host's scale, 4 x 0.75 from the row's corner.
    const auto* picture = dynamic_cast<const CJImageButton*>(List()->GetRowWindow(8));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetImage(CJImageButton::kImageDefault), nullptr);
    // 40 * 0.5 * 0.75 = 15 wide, and 30 * 0.5 * 0.75 = 11.25, cut to 11 high.
    EXPECT_EQ(picture->GetImage(CJImageButton::kImageDefault)->GetWidth(), 15);
    EXPECT_EQ(picture->GetImage(CJImageButton::kImageDefault)->GetHeight(), 11);
    EXPECT_EQ(picture->GetRect().left, 3);
    EXPECT_EQ(picture->GetRect().top, 3 + 2 * rowHeight);
    // The list is as high as its rows, its header invisible above it.
    EXPECT_EQ(grid->GetHeight(), 3 * rowHeight);
    EXPECT_EQ(List()->GetHeader()->GetHeight(), 0);
    EXPECT_EQ(grid->GetRect().top, List()->GetHeader()->GetRect().top);
}

TEST_F(ReferralScreens, ARowOfAGameWhosePictureIsMissingShowsNone)
{
    // Game 9's picture "9L" is not in the library.
    Put("Resources/Nine.gameinfo.txt", GameText({9, "Nine", "9L"}));
    // With game 9 as the sole row, window 2 is its picture.
    PutList({{"Nine", {9}}}, 9, {9}, {9});
    Show({PageOf("List", {ApplicationList()})});
    ASSERT_EQ(List()->GetRowWindowCount(), 3u);
    const auto* picture = dynamic_cast<const CJImageButton*>(List()->GetRowWindow(2));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetImage(CJImageButton::kImageDefault), nullptr);
    EXPECT_EQ(picture->GetImage(CJImageButton::kImageDefault)->GetWidth(), 3) << "half of !None's 6";
    m_pInput->Draw();
}

// Takes text that is already wrapped. Two lines pass unchanged; from a third line on, the rest is
// dropped and "..." follows the second line directly, without a line break. Needs no screen, so it
// is a plain TEST.
TEST(ReferralDescription, AWrappedDescriptionIsCutToTwoLines)
{
    const std::pair<const char*, const char*> cases[] = {
        {"one", "one"},
        {"one\ntwo", "one\ntwo"},
        {"one\ntwo\nthree", "one\ntwo..."},
        {"one\ntwo\nthree\nfour\nfive", "one\ntwo..."},
        {"", ""},
    };
    for (const auto& [wrapped, shown] : cases)
        EXPECT_STREQ(CutToTwoLines(wrapped).GetText(), shown) << wrapped;
}

TEST_F(ReferralScreens, AFilterClickSelectsTheEntryAndRebuildsTheList)
{
    Show({PageOf("List", {FilterList("A title"), ApplicationList()})});
    CApiState::GetInstance().SelectApplicationFilter(0);
    CRadioListWindow* radio = Filters()->GetWindow();
    ASSERT_NE(radio, nullptr);
    // One entry per subset, in the order of the list file, so entry 1 is "Sevens".
    ASSERT_EQ(radio->GetEntryCount(), 3u);
    EXPECT_STREQ(radio->GetEntry(1)->GetCaption(), "Sevens");
    EXPECT_STREQ(radio->GetCaption(), "") << "the title is not shown";
    EXPECT_EQ(RowIds(), (std::vector<int>{7, 3}));

    // Moves the selection off row 0 first; otherwise the later check that the rebuilt list selects
    // row 0 would pass even if nothing had been reset.
    List()->GetWindow()->SelectRow(1, true);
    Click(radio->GetEntry(1));
    // One click has to reach three places that hold the choice: the radio window, the filter
    // control and the list control.
    EXPECT_EQ(radio->GetSelectedIndex(), 1);
    EXPECT_EQ(Filters()->GetSelectedIndex(), 1);
    EXPECT_EQ(List()->GetSubsetIndex(), 1);
    EXPECT_EQ(RowIds(), (std::vector<int>{7, 3, 7}));
    EXPECT_EQ(List()->GetWindow()->GetSelection(), 0);
    m_pInput->Draw();
}

// The row buttons that show a game switch pages from inside their own click: the list
// page, its grid, header and rows go while the click runs. Run under the sanitizer.
TEST_F(ReferralScreens, ARowClickThatLeavesThePageDestroysTheListSafely)
{
    Show({PageOf("List", {FilterList(), ApplicationList()}), GameInfoPage()});
    CApiState::GetInstance().SelectApplicationFilter(1);
    // Both kinds of button leave the page, each from its own click handler. The second round also
    // shows that the list page can be built again after it was torn down.
    for (uint32_t button : {1u, 2u}) { // "More Info", then the picture
        SCOPED_TRACE(button);
        m_pHost->SwitchPage("List");
        m_pInput->Tick();
        ASSERT_NE(List()->GetWindow(), nullptr);
        CJHeader* header = List()->GetHeader();
        // The watched pointer is set to null when the header is destroyed, which is how the check
        // below sees that it has gone. The pointer is a local, so the header must go before this
        // round of the loop ends.
        header->Watch(&header);
        // Row 1 shows game 3.
        Click(List()->GetRowWindow(3 + button));
        // Window 3 + 1 = 4 is "More Info" of row 1 and 3 + 2 = 5 its picture; subset 1 lists 7, 3,
        // 7, so both belong to game 3.
        EXPECT_EQ(CurrentPage(), "Game Info");
        EXPECT_EQ(StaticText("Application Title"), "Three");
        // A tick and a draw after the switch give leftover references to the destroyed windows a
        // chance to be used, which the sanitizer would then report.
        m_pInput->Tick();
        m_pInput->Draw();
        EXPECT_EQ(header, nullptr) << "the header closes with the grid";
        EXPECT_EQ(List()->GetWindow(), nullptr);
        EXPECT_EQ(List()->GetRowWindowCount(), 0u);
    }
    // Back to the list, then a filter, then the game's download row button.
    m_pHost->Back();
    m_pInput->Tick();
    ASSERT_NE(List()->GetWindow(), nullptr);
    // Filter 0 rebuilds the list as games 7 and 3, so window 0 is the download button of game 7.
    Click(Filters()->GetWindow()->GetEntry(0));
    Click(List()->GetRowWindow(0));
    // Exactly one launch: the "More Info" and picture clicks above opened no address.
    EXPECT_EQ(Launches(), (std::vector<std::string>{"https://games.example/site/go?to=get/7"}));
    m_pInput->Draw();
}

// Thirty games 100 to 129 whose pictures alternate between "7L" and "3L", as the fourth
// subset "Many", in a list of three rows of 100 pixels.
class ReferralLongList : public ReferralScreens
{
protected:
    static constexpr int kGames = 30;

    // Writes the extra games and the longer list before Show restarts the host, then selects
    // "Many". Further pages can be passed for tests that leave the list and come back.
    void ShowLongList(const std::vector<std::string>& more = {})
    {
        std::vector<int> ids;
        for (int i = 0; i < kGames; ++i) {
            // Even rows have the picture "7L" and odd rows "3L"; the scroll test relies on this
            // parity. The row number is the ID minus 100.
            const CGame game{100 + i, "Game" + std::to_string(100 + i), i % 2 ? "3L" : "7L"};
            Put("Resources/" + game.m_Title + ".gameinfo.txt", GameText(game));
            ids.push_back(game.m_Id);
        }
        PutList({{"All", {7, 3, 42}}, {"Sevens", {7, 3, 7}}, {"None", {42}}, {"Many", ids}}, 7, {7}, {3});
        std::vector<std::string> pages = {PageOf("List", {ApplicationList(3, 100)}), GameInfoPage()};
        pages.insert(pages.end(), more.begin(), more.end());
        Show(pages);
        CApiState::GetInstance().SelectApplicationFilter(3);
        m_pInput->Tick();
    }
    CReferralApplicationGrid* Grid() { return List()->GetWindow(); }
    // Frames until the smooth scroll has reached its target.
    void ScrollToTarget()
    {
        // The limit of 200 frames turns a scroll that never settles into a failed assertion
        // instead of an endless loop.
        for (int frame = 0; frame < 200 && Grid()->GetScrollY() != Grid()->GetScrollTarget(); ++frame)
            m_pInput->Draw();
        ASSERT_EQ(Grid()->GetScrollY(), Grid()->GetScrollTarget());
    }
    // A set of addresses, so two calls compare equal when the same window objects are in use,
    // whichever rows they are bound to at the time.
    std::set<const CJWindow*> RowWindows()
    {
        std::set<const CJWindow*> windows;
        for (uint32_t i = 0; i < List()->GetRowWindowCount(); ++i)
            windows.insert(List()->GetRowWindow(i));
        return windows;
    }
    // The row window k (0 download, 1 "More Info", 2 picture) of the row.
    CJWindow* RowWindow(int32_t row, uint32_t k)
    {
        // Windows are numbered from the first row that has any: if that is row 14, the picture of
        // row 15 is window (15 - 14) * 3 + 2 = 5. The row must not lie before the first windowed
        // one, as the difference is turned into an unsigned number.
        return List()->GetRowWindow(uint32_t(row - List()->GetFirstWindowedRow()) * 3 + k);
    }
};

// The rows in view and one row above and below have windows; scrolling binds the same
// windows to the rows that come into view, where they sit, show and act as their rows.
TEST_F(ReferralLongList, HasWindowsOnlyForTheRowsInViewAndReusesThemAsItScrolls)
{
    ShowLongList();
    ASSERT_EQ(Grid()->GetRowCount(), uint32_t(kGames));
    EXPECT_EQ(List()->GetRowWindowCount(), 3u * 6) << "three rows in view, one partly, one row of margin each side";
    // Remembered before the scrolling; after each move the set must be the same, which means
    // windows were bound anew and not created or destroyed.
    const std::set<const CJWindow*> windows = RowWindows();
    // Rows 0 and 1 stand for the two pictures. Their scaled copies are kept by address, to see
    // later that other rows use the same ones.
    const CFrame* sevenCopy = static_cast<CJImageButton*>(RowWindow(0, 2))->GetImage(CJImageButton::kImageDefault);
    const CFrame* threeCopy = static_cast<CJImageButton*>(RowWindow(1, 2))->GetImage(CJImageButton::kImageDefault);
    ASSERT_NE(sevenCopy, nullptr);
    EXPECT_NE(sevenCopy, threeCopy);

    // The moves build on each other, each starting where the last ended. With 30 rows of 100
    // pixels and three in view, position 1500 puts row 15 first and End stops at row 27.
    const struct
    {
        const char* m_Name;
        std::function<void(CReferralApplicationGrid*)> m_Move;
        int32_t m_FirstInView;
    } moves[] = {
        {"the wheel, four notches", [](CReferralApplicationGrid* grid) { grid->MouseWheel(-4, CIntPoint{}); }, 1},
        {"the scroll bar to the middle",
         [](CReferralApplicationGrid* grid) { grid->GetScrollBar()->SetPosition(1500.0f, false); }, 15},
        {"End", [](CReferralApplicationGrid* grid) { grid->KeyPressed(kKeyEnd); }, kGames - 3},
        {"Home", [](CReferralApplicationGrid* grid) { grid->KeyPressed(kKeyHome); }, 0},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.m_Name);
        move.m_Move(Grid());
        ScrollToTarget();
        // Whole rows scrolled past; the wheel may stop inside a row, and the division then gives
        // the row that is partly in view at the top.
        const int32_t first = Grid()->GetScrollY() / 100;
        EXPECT_EQ(first, move.m_FirstInView);
        EXPECT_EQ(RowWindows(), windows);
        // One row of margin above the view, except at the top of the list, where there is none and
        // the first windowed row is 0.
        EXPECT_LE(List()->GetFirstWindowedRow(), std::max(first - 1, 0));
        for (int32_t row = first; row < std::min(first + 3, kGames); ++row) {
            ASSERT_NE(RowWindow(row, 0), nullptr) << row;
            // Window positions are relative to the content, not to the view: row 15 has its
            // download button at 22 + 1500 = 1522 while the grid is scrolled there.
            EXPECT_EQ(RowWindow(row, 0)->GetRect().top, 22 + 100 * row);
            EXPECT_EQ(RowWindow(row, 1)->GetRect().top, 60 + 100 * row);
            EXPECT_EQ(RowWindow(row, 2)->GetRect().top, 4 + 100 * row);
            EXPECT_EQ(static_cast<CJImageButton*>(RowWindow(row, 2))->GetImage(CJImageButton::kImageDefault),
                      row % 2 ? threeCopy : sevenCopy);
        }
        m_pInput->Draw();
    }

    // Rows that came into view act for their own games.
    Grid()->GetScrollBar()->SetPosition(2000.0f, false);
    ScrollToTarget();
    Click(RowWindow(21, 0));
    EXPECT_EQ(Launches(), (std::vector<std::string>{"https://games.example/site/go?to=get/121"}));
    Click(RowWindow(22, 1));
    EXPECT_EQ(CurrentPage(), "Game Info");
    EXPECT_EQ(StaticText("Application Title"), "Game122");
    m_pInput->Tick();
    m_pInput->Draw();
}

// The thirty rows show two pictures: two copies, and none more when the list is shown
// again or scrolled through.
TEST_F(ReferralLongList, RowsOfOnePictureShareItsCopyAndShowingTheListAgainMakesNone)
{
    // The cache is shared by the whole process and may have made copies in earlier tests, so only
    // the increase counts.
    const uint64_t before = CScaledFrameCache::GetInstance().GetCopiesMade();
    ShowLongList({PageOf("Other", {})});
    EXPECT_EQ(CScaledFrameCache::GetInstance().GetCopiesMade(), before + 2);
    // Leaves the list and returns twice, scrolling to the end each time so that the remaining rows
    // are bound as well. The count must not move even though the page's windows were made anew.
    for (int show = 0; show < 2; ++show) {
        m_pHost->SwitchPage("Other");
        m_pInput->Tick();
        m_pHost->SwitchPage("List");
        m_pInput->Tick();
        Grid()->KeyPressed(kKeyEnd);
        ScrollToTarget();
    }
    EXPECT_EQ(CScaledFrameCache::GetInstance().GetCopiesMade(), before + 2);
}

TEST_F(ReferralScreens, BuiltActionsBelongToTheSession)
{
    Show({PageOf("List", {ApplicationList()}), GameInfoPage()});
    // Taken after Show, so objects made while loading the pages are not counted.
    const uint32_t before = CApiState::GetInstance().GetSessionObjectCount();
    CApiState::GetInstance().SelectApplicationFilter(1);
    // Per row: the download link and the action that shows the game.
    EXPECT_EQ(CApiState::GetInstance().GetSessionObjectCount(), before + 6);
    CApiState::GetInstance().ShowGameInformation(7);
    // Two more than the six for the three rows: the page has two link buttons, download and web
    // page.
    EXPECT_EQ(CApiState::GetInstance().GetSessionObjectCount(), before + 8);
}

} // namespace
