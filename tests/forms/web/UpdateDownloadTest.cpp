// A menu page that downloads an update package and stages it when the transfer has
// succeeded, as a layout does it: the download control into "Update/Update.zld" with
// the update-file action as its succeeded action.

#include "forms/WebDownloadControl.h"
#include "interface/ApiState.h"
#include "interface/FormActionProcessUpdateFile.h"
#include "interface/UpdateStaging.h"
#include "interface/ZelmorantMolvix.h"

#include "tests/forms/web/WebFormsTestSupport.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/StoredZip.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace WebFormsTest;
namespace fs = std::filesystem;
using CNames = std::vector<std::string>;

// Builds the layout text from the inside out. The update action is the condition of a
// `CIfFormAction`, so its result picks the branch, and each branch writes its own log line for the
// tests to compare.
std::string UpdatePage()
{
    // The first closing brace ends the update action and the last one ends the conditional, so
    // "Then" and "Else" belong to the conditional and not to the update action.
    const std::string stage = "Transfer Succeeded Action=CIfFormAction\r\n{\r\n"
                              "If=CFormActionProcessUpdateFile\r\n{\r\n" +
                              LogAction("No Update Required Action", "no update required") + "}\r\n" +
                              LogAction("Then", "staged") + LogAction("Else", "not staged") + "}\r\n";
    const std::string download = "Child Control=CFormWebDownloadURLControl\r\n{\r\nControl Name=Fetch\r\n"
                                 "Source URL=http://127.0.0.1/update\r\nDestination File Path=Update/Update.zld\r\n" +
                                 stage + LogAction("Transfer Failed Action", "download failed") + "}\r\n";
    return Form({Page("Updating", {download})});
}

// The library's folder is the current folder: an installed, signed product of
// version 4 with the update key beside the library.
class UpdateDownload : public WebFormFixture
{
protected:
    void SetUp() override
    {
        WebFormFixture::SetUp();
        // From here on the test decides which bytes arrive and when the transfer ends; no server
        // takes part.
        CWebTransferWindow::UseService(&m_Service);
        char folder[PATH_MAX];
        // `getcwd` gives null on failure. The name then stays empty, and `TearDown` takes that as
        // "nothing to go back to".
        m_PreviousFolder = getcwd(folder, sizeof folder) ? folder : "";
        ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before `SignSet` is given their names.
        std::ofstream(m_Dir.Path("libZelmorantMolvix.so")) << "library 4";
        std::ofstream(m_Dir.Path("Molvix.dat"), std::ios::binary)
            << MakeStoredZip({{"Resources/Molvix.version.txt", VersionRecordText(4)}});
        SignSet(m_Key, m_Dir.Path(), "Molvix", 4, {"Molvix.dat", "libZelmorantMolvix.so"});
        WriteUpdateKey(m_Key, m_Dir.Path());
        ForgetUpdateState();
        // The API state is a singleton that outlives the fixture. It is reset here and in
        // `TearDown`, so a test that stages an update can't make the next one start with the flag
        // set.
        CApiState::GetInstance().m_SystemUpdateRequired = false;
        ZmAllowDebugOutput();
    }
    void TearDown() override
    {
        ForgetUpdateState();
        CApiState::GetInstance().m_SystemUpdateRequired = false;
        // The process leaves the temporary folder before the base class tears down.
        if (!m_PreviousFolder.empty()) {
            EXPECT_EQ(chdir(m_PreviousFolder.c_str()), 0);
        }
        WebFormFixture::TearDown();
    }

    // Shows the page, starts its download, delivers the bytes and ends the transfer.
    void Download(const std::string& body, bool succeeded)
    {
        ShowForm(UpdatePage());
        CFormActionInitiateWebDownloadURL start;
        start.m_ControlName = "Fetch";
        ASSERT_TRUE(start.Execute());
        // Set before the first tick after the start, so the control sees the full length along
        // with the bytes.
        m_Service.m_ContentLength = int32_t(body.size());
        m_Service.Deliver(body);
        // One tick sees the bytes while the transfer still runs. The tick after `End` sees the
        // outcome and runs the succeeded or failed action.
        m_Input.Tick();
        m_Service.End(succeeded);
        m_Input.Tick();
        // Lines are appended, not replaced, so a test that downloads more than once has to clear
        // `m_Log` between rounds.
        for (const std::string& entry : TakeFormLog())
            m_Log.push_back(entry);
    }

    CNames UpdateFiles() const
    {
        CNames names;
        // With an error code a missing folder gives an empty list instead of an exception, which
        // is what the tests that stage nothing compare with.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_Dir.Path("Update"), error))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified. Sorting is by byte value, so "Molvix.staged" comes
        // before "libZelmorantMolvix.so".
        std::sort(names.begin(), names.end());
        return names;
    }

    CTestSigningKey m_Key;
    CScriptedService m_Service;
    std::string m_PreviousFolder;
};

// The version goes into both the signed set and the version record inside the inner zip, so the
// two agree. The library text stays "library 5" for any version.
std::string SignedProductPackage(const CTestSigningKey& key, int32_t version)
{
    return MakeStoredZip(NestedSet(key, "Molvix", version,
                                   MakeStoredZip({{"Resources/Molvix.version.txt", VersionRecordText(version)},
                                                  {"libZelmorantMolvix.so", "library 5"}})));
}

TEST_F(UpdateDownload, ADownloadedSignedPackageIsStagedForTheNextStart)
{
    EXPECT_FALSE(zmdll_IsASystemUpdateRequired());
    Download(SignedProductPackage(m_Key, 5), true);
    EXPECT_EQ(m_Log, CNames{"staged"});
    EXPECT_TRUE(zmdll_IsASystemUpdateRequired());
    EXPECT_EQ(UpdateFiles(), (CNames{"Molvix.dat", "Molvix.manifest", "Molvix.manifest.sig", "Molvix.staged",
                                     "libZelmorantMolvix.so"}));
    EXPECT_FALSE(fs::exists(OnDisk("Update/Update.zld"))) << "the download is taken, not left below the data root";
    EXPECT_EQ(ZmReadFile(m_Dir.Path("libZelmorantMolvix.so")), "library 4") << "the installed library stays";
}

// All three transfers end well, so the succeeded action runs each time and its "Else" branch
// reports the refusal. The first package has a newer version but a fresh key, the second the right
// key but version 4, equal to the installed one.
TEST_F(UpdateDownload, ADownloadOfAnotherKeyOrAnOlderVersionStagesNothing)
{
    const struct
    {
        const char* m_Name;
        std::string m_Body;
    } cases[] = {
        {"another key", SignedProductPackage(CTestSigningKey(), 5)},
        {"not newer", SignedProductPackage(m_Key, 4)},
        {"no zip", "<html>not found</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        Download(c.m_Body, true);
        EXPECT_EQ(m_Log, CNames{"not staged"});
        EXPECT_FALSE(zmdll_IsASystemUpdateRequired());
        EXPECT_EQ(UpdateFiles(), CNames{});
        EXPECT_FALSE(fs::exists(OnDisk("Update/Update.zld")));
        m_Log.clear();
    }
}

TEST_F(UpdateDownload, AFailedDownloadRunsNoUpdate)
{
    // The key and version would be accepted, but the body is cut to 100 bytes and the transfer
    // ends as failed, so the update action is not reached.
    Download(SignedProductPackage(m_Key, 5).substr(0, 100), false);
    EXPECT_EQ(m_Log, CNames{"download failed"});
    EXPECT_FALSE(zmdll_IsASystemUpdateRequired());
    EXPECT_EQ(UpdateFiles(), CNames{});
}

} // namespace
