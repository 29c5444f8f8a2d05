/*
 * Executes form actions for a product, some directly and some by clicking a button on a loaded
 * page, and checks what they leave behind. The mail order action is judged by the files in the
 * temporary folder and the recorded launches, the flag actions by the branch an If action takes
 * and by the registry. The application state is one shared instance that outlives a test, so the
 * fixture fills it before each test and puts it back afterwards.
 */
#include "forms/ButtonControl.h"
#include "forms/ControlFlowActions.h"
#include "forms/FormHostWindow.h"
#include "interface/ApiState.h"
#include "interface/ProductActions.h"
#include "interface/RegistryKeys.h"
#include "platform/ProcessPaths.h"
#include "runtime/os/RegistryNumbers.h"
#include "windows/Button.h"

#include "tests/forms/InteractiveFormSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tests put the form here themselves. Until one does, the path has no file, which the
// missing-form test relies on.
constexpr const char* kMailForm = "Resources/Forms/Purchasing Form/Assets/MailOrderForm.txt";

// A failed lookup is recorded without stopping the caller, which goes on with whatever text the
// folder holds.
std::string OwnTempFolder()
{
    CStr folder;
    EXPECT_TRUE(PlatformGetOwnTempFolder(&folder));
    return folder.GetText();
}

// Bare names of the folder's direct entries. The set makes two snapshots comparable, since a
// directory is iterated in no fixed order. A folder that doesn't exist throws.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A form host with the game's tokens over the data root, and the registry in a
// temporary folder.
class ProductActions : public InteractiveFormTest
{
protected:
    // The base set-up comes first because the tokens go to its host. The name in the state has a
    // slash and the token a space, so a test can tell which of the two an output came from.
    void SetUp() override
    {
        InteractiveFormTest::SetUp();
        CApiState::GetInstance().m_ApplicationName = "Bubble/Harbour";
        m_pHost->AddToken("<%ApplicationName%>", "Bubble Harbour");
        m_pHost->AddToken("<%ApplicationPrice%>", "$19.95");
    }
    void TearDown() override
    {
        CApiState::GetInstance().m_ApplicationName = "";
        CApiState::GetInstance().m_AlwaysConnected = false;
        CApiState::GetInstance().m_LastWebAccessSuccess = true;
        InteractiveFormTest::TearDown();
    }

    // Declared before m_Registry, whose initialiser asks it for a path. Destruction runs in
    // reverse, so the variable goes before the folder it names.
    CTestTempFolder m_Own;
    CTestEnvironmentVariable m_Registry{"ZELMORANTMOLVIX_REGISTRY_DIR", m_Own.File("registry").c_str()};
};

TEST_F(ProductActions, TheMailOrderFormIsWrittenWithItsTokensIntoANewPrivateFileAndOpened)
{
    Put(kMailForm, "Order <%ApplicationName%> for <%ApplicationPrice%>\r\nName: ____\r\n");
    const std::string folder = OwnTempFolder();
    // Taken before the action runs, so that files already in the temporary folder don't count as
    // its work.
    const std::set<std::string> before = FilesIn(folder);

    CFormActionOpenPayByMailForm action;
    ASSERT_TRUE(action.Execute());
    ASSERT_EQ(ZmLaunches().size(), 1u);
    const std::string path = ZmLaunches()[0].back();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder));
    EXPECT_EQ(fs::path(path).extension(), ".txt");
    // The slash of "Bubble/Harbour" can't stand in a file name and comes out as an underscore.
    // Searching backwards from position 0 makes this a test of the prefix only.
    EXPECT_EQ(fs::path(path).filename().string().rfind("Bubble_Harbour", 0), 0u) << path;
    EXPECT_EQ(zmtest::ReadFile(path), "Order Bubble Harbour for $19.95\r\nName: ____\r\n");
    struct stat info = {};
    // lstat doesn't follow a symbolic link, so a link in place of the file would fail the
    // regular-file check.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The mask leaves the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Exactly one new file: no empty name-holder beside it.
    std::set<std::string> after = FilesIn(folder);
    for (const std::string& name : before)
        after.erase(name);
    EXPECT_EQ(after, (std::set<std::string>{fs::path(path).filename().string()}));

    // A second form gets a name of its own.
    ASSERT_TRUE(action.Execute());
    ASSERT_EQ(ZmLaunches().size(), 2u);
    EXPECT_NE(ZmLaunches()[1].back(), path);
}

TEST_F(ProductActions, AMissingFormOrAHandlerThatDoesNotStartLeavesNothing)
{
    CFormActionOpenPayByMailForm action;
    EXPECT_FALSE(action.Execute());
    EXPECT_TRUE(ZmLaunches().empty());

    Put(kMailForm, "Order form");
    const std::string folder = OwnTempFolder();
    const std::set<std::string> before = FilesIn(folder);
    // With the form now present, the action gets as far as the launch, which is made to fail. The
    // unchanged folder then shows that no written copy stays behind.
    ZmSetLaunchResult(false);
    EXPECT_FALSE(action.Execute());
    ZmSetLaunchResult(true);
    EXPECT_EQ(FilesIn(folder), before);
}

// The flag actions as the condition of an If action.
struct CFlagCase
{
    const char* m_Name;
    const char* m_SetClass;
    const char* m_GetClass;
    const char* m_NewState; // null: the key left out
    bool m_Expected;
};

// Each case loads a button whose action list sets a flag and then tests it with an If. For "web
// access failed" the state "0" clears the flag, so the click logs "else". The order of the cases
// matters to the registry check at the end.
TEST_F(ProductActions, TheSetActionsDriveTheGetActionsAsConditions)
{
    const CFlagCase cases[] = {
        {"always connected on", "CFormActionSetAlwaysConnectedToInternetFlagState",
         "CFormActionGetAlwaysConnectedToInternetFlagState", "1", true},
        {"always connected, no state given", "CFormActionSetAlwaysConnectedToInternetFlagState",
         "CFormActionGetAlwaysConnectedToInternetFlagState", nullptr, false},
        {"web access failed", "CFormActionSetLastWebAccessSuccessFlagState",
         "CFormActionGetLastWebAccessSuccessFlagState", "0", false},
        {"web access worked", "CFormActionSetLastWebAccessSuccessFlagState",
         "CFormActionGetLastWebAccessSuccessFlagState", "1", true},
    };
    for (const CFlagCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        Props set = {};
        if (c.m_NewState)
            set.push_back({"New State", c.m_NewState});
        Props button = {Nested("Action", "CMultipleActionsFormAction",
                               {{"<", "Action=Array\r\n{\r\nItem Count=2\r\n" + Block("Action", c.m_SetClass, set) +
                                          Block("Action", "CIfFormAction",
                                                {Nested("If", c.m_GetClass, {}), LogAction("Then", "then"),
                                                 LogAction("Else", "else")}) +
                                          "}\r\n"}})};
        Load({PageOf("Page", {Control("CFormButtonControl", "Go", button)})});
        // Takes what was logged before the click, so the comparison sees the click's entries
        // alone.
        TakeFormLog();
        Click(Find<CFormButtonControl>("Go")->GetWindow());
        EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{c.m_Expected ? "then" : "else"}));
    }
    // Only AlwaysConnected is stored.
    bool found = false;
    // The first case stores 1 and the second, with no state given, 0; the web access cases leave
    // that value alone. The found flag tells a stored 0 from a value that isn't there.
    EXPECT_EQ(ReadRegistryDword(GetGlobalRegistryKey().GetText(), "AlwaysConnected", &found), 0u);
    EXPECT_TRUE(found);
}

TEST_F(ProductActions, SettingAlwaysConnectedSucceedsEvenWhenTheRegistryCannotTakeIt)
{
    // The registry folder is a file: no hive can be written.
    m_Own.WriteFile("registry", "not a folder");
    CFormActionSetAlwaysConnectedToInternetFlagState action;
    action.m_NewState = 1;
    EXPECT_TRUE(action.Execute());
    EXPECT_TRUE(CApiState::GetInstance().m_AlwaysConnected);
}

TEST_F(ProductActions, ReturnToGameEndsTheSessionAndMinimisingShowsTheDesktop)
{
    CApiState& state = CApiState::GetInstance();
    Load({PageOf("Page", {Control("CFormButtonControl", "Back",
                                  {Nested("Action", "CFormActionReturnToGame", {})})})},
         "Page");
    // Set by hand because the test enters no real session; otherwise the check after the click
    // could pass without the action doing anything.
    state.m_SessionRunning = true;
    Click(Find<CFormButtonControl>("Back")->GetWindow());
    EXPECT_FALSE(state.m_SessionRunning);

    EXPECT_TRUE(CFormActionMinimizeApplication().Execute());
}

} // namespace
