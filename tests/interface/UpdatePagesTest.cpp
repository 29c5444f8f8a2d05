/*
 * Drives an update from a menu page to the notice that follows it. A form layout is generated as
 * text and loaded into a host window, and its enter actions write to a log that the tests read
 * back. Opening one page can stage a downloaded package; the frame check then names the page to
 * show, if any. The two halves meet only in the CApiState singleton and the folders on disk, so
 * each test writes its package or shared set first, then loads the form, then runs the check.
 */
#include "forms/FormHostWindow.h"
#include "interface/ApiState.h"
#include "interface/FormActionProcessUpdateFile.h"
#include "interface/FrameUpdateCheck.h"
#include "interface/ZelmorantMolvix.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/interface/UpdateTestSupport.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/StoredZip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using CNames = std::vector<std::string>;

// The indent goes before each of the four lines, so the same block can be nested at whatever depth
// the caller needs.
std::string LogBlock(const std::string& key, const std::string& text, const std::string& indent)
{
    return indent + key + "=CTestLogFormAction\r\n" + indent + "{\r\n" + indent + "\tLog Text=" + text + "\r\n" +
           indent + "}\r\n";
}

// enterAction is pasted in as it stands, so it must bring its own tabs and closing line break; an
// empty string gives a page without an enter action.
std::string Page(const std::string& name, const std::string& enterAction)
{
    return "\t\tField=CFormFrameControl\r\n\t\t{\r\n\t\t\tControl Name=" + name + "\r\n" + enterAction + "\t\t}\r\n";
}

// A referral layout as a menu's data has it: a page whose enter action stages the
// downloaded package, and the three update notices.
std::string ReferralLayout()
{
    // The "No Update Required Action" sits inside the condition, while Then and Else belong to the
    // surrounding if. A package that needs no update therefore logs twice: its own line first,
    // then the Then branch's "staged".
    const std::string install = "\t\t\tEnter Action=CIfFormAction\r\n\t\t\t{\r\n"
                                "\t\t\t\tIf=CFormActionProcessUpdateFile\r\n\t\t\t\t{\r\n" +
                                LogBlock("No Update Required Action", "no update required", "\t\t\t\t\t") +
                                "\t\t\t\t}\r\n" + LogBlock("Then", "staged", "\t\t\t\t") +
                                LogBlock("Else", "failed", "\t\t\t\t") + "\t\t\t}\r\n";
    const CNames notices = {kLastUpdateFailedPage, kPerformingUpdatePage, kPerformingUpdateFullScreenPage};
    std::string fields = Page("Catalogue", "") + Page("InstallUpdate", install);
    for (const std::string& notice : notices)
        fields += Page(notice, LogBlock("Enter Action", "enter " + notice, "\t\t\t"));
    // The item count is written by hand: Catalogue, InstallUpdate and the three notices make 5. A
    // page added above needs this number raised with it.
    return "CForm\r\n{\r\n\tFields=Array\r\n\t{\r\n\t\tItem Count=5\r\n" + fields + "\t}\r\n}\r\n";
}

// A downloaded package of the product's version 5.
std::string ProductUpdate(const CTestSigningKey& key)
{
    // The inner archive's version record and the signed set around it both say 5, one above the
    // installed 4.
    return MakeStoredZip(NestedSet(key, "Molvix", 5, MakeStoredZip({{"Resources/Molvix.version.txt", VersionRecordText(5)}})));
}

// A referral session's host window over an installed product of version 4, with the
// layout loose beside the library.
class UpdatePages : public ::testing::Test
{
protected:
    UpdatePages()
    {
        m_Folders.WriteSet(m_Folders.Game(), "Molvix", 4);
        m_Folders.WriteSet(m_Folders.Game(), "Channel", 1);
        fs::create_directories(m_Folders.Game("Molvix"));
        std::ofstream(m_Folders.Game("Molvix/ZMReferralLayout.guiform.txt"), std::ios::binary) << ReferralLayout();
        // The singleton outlives a test, so a shared-folder attempt made by an earlier one would
        // otherwise still count here.
        CApiState::GetInstance().m_DoneFirstSharedUpdateAttempt = false;
        m_pHost = new CFormHostWindow(&m_Input.Screen(), 1024, 768, 1.0f);
        m_Input.Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        FormLog().clear();
    }
    // Runs before the members are destroyed, so the screen goes while the game folder and the
    // library path still stand.
    ~UpdatePages() override { m_Input.DestroyScreen(); }

    // The frame's update check and the notice it asks for, shown as the session shows it.
    std::string CheckAndShowNotice()
    {
        // A null page means that the check asks for no notice; "(none)" keeps that apart from a
        // switch that left no current page.
        const char* page = RunFrameUpdateCheck(ZM_MENU_TYPE_REFERRAL, false);
        if (!page)
            return "(none)";
        EXPECT_TRUE(m_pHost->SwitchPage(page)) << page;
        m_Input.Tick();
        return m_pHost->GetCurrentPage() ? m_pHost->GetCurrentPage()->GetControlName().GetText() : "(no page)";
    }

    CUpdateFolders m_Folders;
    CScriptedInput m_Input{1024, 768};
    CFormHostWindow* m_pHost = nullptr;
};

TEST_F(UpdatePages, APackageStagedFromAPageEndsTheSessionOnThePlainNotice)
{
    fs::create_directories(m_Folders.Game("Update"));
    std::ofstream(m_Folders.Game("Update/Update.zld"), std::ios::binary) << ProductUpdate(m_Folders.Key());
    // The shared folder holds only version 4, the same as the installed one, so what gets staged
    // here can come only from the downloaded package.
    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", 4);
    ASSERT_TRUE(m_pHost->LoadForm("ZMReferralLayout", "InstallUpdate"));
    EXPECT_EQ(TakeFormLog(), CNames{"staged"});
    EXPECT_TRUE(zmdll_IsASystemUpdateRequired());

    EXPECT_EQ(CheckAndShowNotice(), kPerformingUpdatePage);
    EXPECT_EQ(TakeFormLog(), CNames{std::string("enter ") + kPerformingUpdatePage});
    // A flag that is still false proves that the check settled on the already staged update before
    // it reached the shared folder.
    EXPECT_FALSE(CApiState::GetInstance().m_DoneFirstSharedUpdateAttempt) << "the shared folder was not looked at";
}

TEST_F(UpdatePages, APackageThatNeedsNoUpdateLeavesTheMenuRunning)
{
    fs::create_directories(m_Folders.Game("Update"));
    std::ofstream(m_Folders.Game("Update/Update.zld"), std::ios::binary) << MakeStoredZip({{"ReadMe.txt", "none"}});
    // With the first attempt marked as made, the full-screen notice for a first shared check is
    // ruled out from the start.
    CApiState::GetInstance().m_DoneFirstSharedUpdateAttempt = true;
    ASSERT_TRUE(m_pHost->LoadForm("ZMReferralLayout", "InstallUpdate"));
    // Both lines in this order show that the condition counts as true even though nothing had to
    // be updated.
    EXPECT_EQ(TakeFormLog(), (CNames{"no update required", "staged"}));
    EXPECT_EQ(CheckAndShowNotice(), "(none)");
    EXPECT_FALSE(zmdll_IsASystemUpdateRequired());
}

TEST_F(UpdatePages, TheFirstSharedFolderCheckThatStagesShowsTheFullScreenNotice)
{
    // Shared version 5 against installed version 4 is what gives the check something to stage.
    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", 5);
    ASSERT_TRUE(m_pHost->LoadForm("ZMReferralLayout", "Catalogue"));
    // Opening Catalogue, which has no enter action, stages nothing, so the requirement seen
    // further down comes from the frame check itself.
    EXPECT_FALSE(zmdll_IsASystemUpdateRequired());
    EXPECT_EQ(CheckAndShowNotice(), kPerformingUpdateFullScreenPage);
    EXPECT_TRUE(zmdll_IsASystemUpdateRequired());
    EXPECT_EQ(TakeFormLog(), CNames{std::string("enter ") + kPerformingUpdateFullScreenPage});
}

} // namespace
