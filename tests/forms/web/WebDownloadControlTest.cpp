/*
 * Runs a page's download control through its whole life: started by an action, fed with bytes,
 * ticked, and ended by success, failure or leaving the page. The layout text gives the control log
 * actions for progress, success and failure, so the tests count log lines and compare the status
 * text and the files on disk. `WebDownload` puts a scripted service behind the control and sets
 * each byte and outcome by hand. `WebDownloadLoopback` switches back to the real HTTP module and
 * ticks until a result is logged. In both, a form must be shown before a start, and what a
 * transfer did becomes visible on a later tick.
 */
#include "forms/WebDownloadControl.h"

#include "forms/FormHostWindow.h"
#include "forms/StaticControl.h"

#include "tests/forms/web/WebFormsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace WebFormsTest;

std::string DownloadControl(const std::string& url, const std::string& destination)
{
    return "Child Control=CFormWebDownloadURLControl\r\n{\r\nControl Name=Fetch\r\nSource URL=" + url +
           "\r\nDestination File Path=" + destination + "\r\nName Of Status Form Static Control=Status\r\n" +
           LogAction("Transfer Succeeded Action", "succeeded") + LogAction("Transfer Failed Action", "failed") +
           LogAction("Progress Tick Action", "tick") + "}\r\n";
}

// The second page has no download control. Switching to it is how tests take the control's window
// away in mid-transfer.
std::string DownloadForm(const std::string& url, const std::string& destination)
{
    return Form({Page("Download", {DownloadControl(url, destination), StaticControl("Status", "idle")}),
                 Page("Elsewhere", {StaticControl("Other", "x")})});
}

// Runs the start action directly, without a button. True means that the control took the start,
// not that bytes will come: a get the service refuses also returns true and fails on a later tick.
bool StartAction(const char* controlName)
{
    CFormActionInitiateWebDownloadURL action;
    action.m_ControlName = controlName;
    return action.Execute();
}

class WebDownload : public WebFormFixture
{
protected:
    void SetUp() override
    {
        WebFormFixture::SetUp();
        CWebTransferWindow::UseService(&m_Service);
    }

    CFormWebDownloadURLControl* Control() const
    {
        return m_pHost->FindControlOfClass<CFormWebDownloadURLControl>("Fetch");
    }
    // Gives an empty text when the shown page has no such control, so a comparison fails instead
    // of dereferencing null.
    std::string StatusText() const
    {
        auto* status = m_pHost->FindControlOfClass<CFormStaticControl>("Status");
        return status ? status->GetCurrentText().GetText() : "";
    }
    // The folder's files, so a test sees temporaries left behind.
    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        // The error code turns a folder that doesn't exist into an empty list.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(OnDisk(folder), error))
            names.push_back(entry.path().filename().string());
        return names;
    }

    CScriptedService m_Service;
};

// The action runs once for each whole percent passed since the last tick. With 1000 bytes
// announced, 15 bytes are 1.5 percent and give one run; 500 bytes are 50 percent and give the 49
// still owed. The fraction counts towards no run but shows in the status text.
TEST_F(WebDownload, ProgressRunsOncePerWholePercentGained)
{
    const struct
    {
        const char* name;
        int32_t contentLength;
        // Running totals, not the size of each piece. Equal neighbours, such as 15 and 15, stand
        // for a tick on which nothing arrived.
        std::vector<int32_t> received; // bytes received at each tick
        std::vector<int> ticks;        // progress actions run on that tick
        std::vector<const char*> status;
    } cases[] = {
        {"length 1000", 1000, {0, 15, 15, 500}, {0, 1, 0, 49},
         {"Receiving 0.000000", "Receiving 1.500000", "Receiving 1.500000", "Receiving 50.000000"}},
        {"10.9 to 12.1 percent", 1000, {109, 121}, {10, 2}, {"Receiving 10.900000", "Receiving 12.100000"}},
        {"no length", -1, {0, 5000, 90000}, {0, 0, 0}, {"Receiving 0.000000", "Receiving 0.000000", "Receiving 0.000000"}},
        {"a length of 0", 0, {10, 20}, {0, 0}, {"Receiving 0.000000", "Receiving 0.000000"}},
        {"more than announced", 100, {50, 100, 1000, 1000000}, {50, 50, 0, 0},
         {"Receiving 50.000000", "Receiving 100.000000", "Receiving 100.000000", "Receiving 100.000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowForm(DownloadForm("http://127.0.0.1/file", "Downloads/a.bin"));
        ASSERT_TRUE(StartAction("Fetch"));
        m_Service.m_ContentLength = c.contentLength;
        int32_t delivered = 0;
        for (size_t i = 0; i < c.received.size(); ++i) {
            // Delivers the difference to the previous total, so totals in a case must not go down:
            // a negative difference would become a huge `size_t`.
            m_Service.Deliver(std::string(size_t(c.received[i] - delivered), 'x'));
            delivered = c.received[i];
            // Counting before and after the tick isolates the runs of this tick from those of
            // earlier ones.
            const int before = CountLog("tick");
            m_Input.Tick();
            EXPECT_EQ(CountLog("tick") - before, c.ticks[i]) << "tick " << i;
            EXPECT_EQ(StatusText(), c.status[i]) << "tick " << i;
        }
        m_Service.End(true);
        m_Input.Tick();
        EXPECT_EQ(CountLog("succeeded"), 1);
        // Holds for the case that receives 1,000,000 bytes of an announced 100 too, because the
        // percentage stops at 100.
        EXPECT_LE(CountLog("tick"), 100);
        // The scripted service hands over bytes past the announced length and they are all kept,
        // unlike the real module, which ends the file at that length.
        EXPECT_EQ(Read("Downloads/a.bin"), std::string(size_t(delivered), 'x'));
        m_Log.clear();
    }
}

TEST_F(WebDownload, TheResultActionRunsOnceAndOnlyAWholeTransferReachesTheDestination)
{
    Put("Downloads/kept.bin", "old contents");
    // The order matters: the successful round replaces "old contents" by "new body", and the
    // failed round then has to leave that file alone.
    for (bool succeeded : {true, false}) {
        SCOPED_TRACE(succeeded ? "succeeded" : "failed");
        m_Log.clear();
        ShowForm(DownloadForm("http://127.0.0.1/file", "Downloads/kept.bin"));
        for (int i = 0; i < 5; ++i)
            m_Input.Tick();
        EXPECT_EQ(m_Log, std::vector<std::string>{}) << "no callback before the first start";
        ASSERT_TRUE(StartAction("Fetch"));
        EXPECT_TRUE(m_Service.m_Direct);
        EXPECT_FALSE(m_Service.m_HadSecurityRecord);
        // The body is exactly 8 bytes, so the status reaches 100 percent before the outcome is
        // known, in the failed round as well.
        m_Service.m_ContentLength = 8;
        m_Service.Deliver("new body");
        m_Input.Tick();
        EXPECT_EQ(Read("Downloads/kept.bin"), succeeded ? "old contents" : "new body")
            << "the destination changes only when a transfer ends well";
        m_Service.End(succeeded);
        // Far more ticks than needed, so a result action that ran again on a later tick would be
        // counted.
        for (int i = 0; i < 20; ++i)
            m_Input.Tick();
        EXPECT_EQ(CountLog("succeeded"), succeeded ? 1 : 0);
        EXPECT_EQ(CountLog("failed"), succeeded ? 0 : 1);
        EXPECT_EQ(Read("Downloads/kept.bin"), "new body");
        EXPECT_EQ(FilesIn("Downloads"), std::vector<std::string>{"kept.bin"}) << "no temporary is left behind";
        EXPECT_EQ(StatusText(), "Receiving 100.000000");
    }
}

// The list covers an empty path, rooted paths with either slash, climbing out at the start and in
// the middle, drive letters with and without a slash, control characters, and a folder that can't
// be made because a file has its name. Each is refused by the start itself, so the caller learns
// it from the return value and no failed action follows.
TEST_F(WebDownload, ADestinationOutsideTheDataFolderStartsNothing)
{
    // A file named like the folder that "Blocked/x.bin" needs.
    Put("Blocked", "a file where a folder would be");
    const char* destinations[] = {"", "/tmp/zm-outside.bin", "\\outside.bin", "../outside.bin",
                                  "Downloads/../../outside.bin", "C:\\outside.bin", "c:outside.bin",
                                  "Downloads/a\x01.bin", "Downloads/a\x7F.bin", "Blocked/x.bin"};
    for (const char* destination : destinations) {
        SCOPED_TRACE(destination);
        ShowForm(DownloadForm("http://127.0.0.1/file", destination));
        EXPECT_FALSE(StartAction("Fetch"));
        for (int i = 0; i < 3; ++i)
            m_Input.Tick();
        EXPECT_EQ(m_Service.m_Starts, 0);
        EXPECT_EQ(CountLog("failed") + CountLog("succeeded"), 0) << "no callback runs";
    }
    // A refused start must leave no trace on disk either, so the places the paths point at are
    // looked up directly.
    EXPECT_FALSE(std::filesystem::exists("/tmp/zm-outside.bin"));
    EXPECT_FALSE(std::filesystem::exists(DataRoot() + "/../outside.bin"));
}

TEST_F(WebDownload, TheStartActionNeedsADownloadControlOfThatName)
{
    ShowForm(DownloadForm("http://127.0.0.1/file", "Downloads/a.bin"));
    EXPECT_FALSE(StartAction(""));
    EXPECT_FALSE(StartAction("NoSuchControl"));
    EXPECT_FALSE(StartAction("Status")) << "a control of another class";
    EXPECT_EQ(m_Service.m_Starts, 0);
    EXPECT_TRUE(StartAction("fetch")) << "names compare ignoring case";
    EXPECT_FALSE(StartAction("Fetch")) << "the window's own transfer still runs";
    // Of the two starts that found the control, one reached the service; the one refused while the
    // transfer ran did not.
    EXPECT_EQ(m_Service.m_Starts, 1);
    m_pHost->SwitchPage("Elsewhere");
    EXPECT_FALSE(StartAction("Fetch")) << "no window while the page is not shown";

    // The dial action names no control and reaches the service even though the shown page has no
    // download.
    CFormActionAutoDialWeb dial;
    EXPECT_TRUE(dial.Execute());
    EXPECT_EQ(m_Service.m_AutoDials, 1);
}

TEST_F(WebDownload, TokensAreReplacedInTheAddressAndTheDestination)
{
    m_pHost->AddToken("<%ApplicationID%>", "1001");
    m_pHost->AddToken("<%URLRoot%>", "http://127.0.0.1:9/");
    ShowForm(DownloadForm("<%URLRoot%>files/<%ApplicationID%>", "Downloads/<%ApplicationID%>.bin"));
    ASSERT_TRUE(StartAction("Fetch"));
    EXPECT_EQ(m_Service.m_Url, "http://127.0.0.1:9/files/1001");
    m_Service.Deliver("abc");
    // Bytes and end arrive between the same two ticks, so a single tick has to write the body and
    // finish the file.
    m_Service.End(true);
    m_Input.Tick();
    EXPECT_EQ(Read("Downloads/1001.bin"), "abc");
}

TEST_F(WebDownload, AGetTheServiceRefusesFailsOnTheNextTickAndLeavesTheOtherTransfer)
{
    ShowForm(DownloadForm("http://127.0.0.1/file", "Downloads/a.bin"));
    Put("Downloads/a.bin", "kept");
    // Stands for a transfer that someone else is running, which makes the service refuse this get.
    m_Service.m_Busy = true;
    EXPECT_TRUE(StartAction("Fetch"));
    EXPECT_TRUE(StartAction("Fetch")) << "a second start before the failure is seen";
    m_Input.Tick();
    m_Input.Tick();
    // Two accepted starts give one failure, since both came before the tick that reported it.
    EXPECT_EQ(CountLog("failed"), 1);
    // The control owns no transfer here, so cleaning up after its failure must not cancel the one
    // that keeps the service busy.
    EXPECT_EQ(m_Service.m_Cancels, 0);
    EXPECT_EQ(Read("Downloads/a.bin"), "kept");
    EXPECT_EQ(FilesIn("Downloads"), std::vector<std::string>{"a.bin"});
}

TEST_F(WebDownload, LeavingThePageEndsItsTransferBeforeTheFileGoes)
{
    ShowForm(DownloadForm("http://127.0.0.1/file", "Downloads/a.bin"));
    ASSERT_TRUE(StartAction("Fetch"));
    m_Service.m_ContentLength = 1000;
    m_Service.Deliver(std::string(200, 'x'));
    m_Input.Tick();
    // 200 of 1000 bytes have produced progress by now. The count is taken before leaving, so any
    // run after the switch would show as a difference.
    const int ticks = CountLog("tick");
    ASSERT_TRUE(m_pHost->SwitchPage("Elsewhere"));
    EXPECT_EQ(m_Service.m_Cancels, 1);
    EXPECT_FALSE(m_Service.IsActive());
    for (int i = 0; i < 5; ++i)
        m_Input.Tick();
    EXPECT_EQ(CountLog("tick"), ticks);
    EXPECT_EQ(CountLog("failed") + CountLog("succeeded"), 0) << "no action of a page that is gone";
    EXPECT_FALSE(std::filesystem::exists(OnDisk("Downloads/a.bin")));
    EXPECT_EQ(FilesIn("Downloads"), std::vector<std::string>{});
}

// The real HTTP module against the local server.
class WebDownloadLoopback : public WebDownload
{
protected:
    void SetUp() override
    {
        WebDownload::SetUp();
        // Has to follow the base `SetUp`, which installs the scripted service; null puts the real
        // module back.
        CWebTransferWindow::UseService(nullptr);
    }

    // Shows the download of the path, starts it and ticks until it has ended.
    void Download(const std::string& url)
    {
        ShowForm(DownloadForm(url, "Downloads/body.bin"));
        ASSERT_TRUE(StartAction("Fetch"));
        // Waits for either result, so an unexpected failure shows up in the counts at once instead
        // of running into the limit. The extra ticks below would reveal a second result action.
        ASSERT_TRUE(TickUntil([this] { return CountLog("succeeded") + CountLog("failed") > 0; }, 60));
        for (int i = 0; i < 5; ++i)
            m_Input.Tick();
    }
    std::string Body() const
    {
        return std::filesystem::exists(OnDisk("Downloads/body.bin")) ? Read("Downloads/body.bin") : "<none>";
    }
};

TEST_F(WebDownloadLoopback, DownloadsWithAndWithoutALength)
{
    const struct
    {
        const char* name;
        std::string url;
        size_t size;
        // False where no length is announced: without one there is no percentage, so no progress
        // action may run. In the redirect's address, "%3Fn%3D5000" is an escaped "?n=5000", which
        // keeps it part of the target instead of the redirect's own query.
        bool progress;
    } cases[] = {
        {"with a length", CServer::Get().Url("/file?n=300000&first=120000&delay=300"), 300000, true},
        {"without a length", CServer::Get().Url("/file?n=200000&first=100000&delay=200&chunked=1"), 200000, false},
        {"over TLS", CServer::Get().SecureUrl("/file?n=70000"), 70000, true},
        {"redirected", CServer::Get().Url("/redirect?to=/file%3Fn%3D5000"), 5000, true},
        // A server that sends more than it announced: the announced body is the file.
        {"a length that promises less", CServer::Get().Url("/file?n=9000&announce=4000"), 4000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        Download(c.url);
        EXPECT_EQ(CountLog("succeeded"), 1);
        EXPECT_EQ(CountLog("failed"), 0);
        // Compared inside `EXPECT_TRUE` so that a mismatch doesn't print bodies of up to 300,000
        // bytes.
        EXPECT_TRUE(Body() == Pattern(0, c.size)) << "bytes lost or repeated";
        EXPECT_LE(CountLog("tick"), 100);
        if (!c.progress) {
            EXPECT_EQ(CountLog("tick"), 0);
        }
        EXPECT_EQ(StatusText().empty(), false);
    }
    // The pause in the middle of the first body shows progress between the ends.
}

// A body shorter than announced is a failure (1000 bytes of 5000), whereas one longer than
// announced succeeds with the announced part.
TEST_F(WebDownloadLoopback, AFailedTransferRunsTheFailedActionAndLeavesNoFile)
{
    // Shortens the wait for the server that stops after 1000 bytes; it applies until the test
    // ends.
    const CTestEnvironmentVariable stall("ZELMORANTMOLVIX_HTTP_STALL_TIMEOUT", "1");
    const struct
    {
        const char* name;
        std::string url;
    } cases[] = {
        {"not found", CServer::Get().Url("/status?code=404")},
        {"server error", CServer::Get().Url("/status?code=500")},
        {"a length that promises more", CServer::Get().Url("/file?n=1000&announce=5000")},
        {"a stalled server", CServer::Get().Url("/stall?n=100000&after=1000")},
        {"a redirect to another scheme", CServer::Get().Url("/redirect?to=ftp://127.0.0.1/x")},
        {"nobody listening", "http://127.0.0.1:1/file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        Download(c.url);
        EXPECT_EQ(CountLog("failed"), 1);
        EXPECT_EQ(CountLog("succeeded"), 0);
        EXPECT_EQ(Body(), "<none>");
        // Looks at the whole folder, so a leftover temporary under another name fails the test
        // too.
        EXPECT_EQ(FilesIn("Downloads"), std::vector<std::string>{});
    }
}

TEST_F(WebDownloadLoopback, AnAuthorityTheProgramDoesNotTrustFailsTheTransfer)
{
    // The secure route succeeds in the table of downloads above, so this variable is what makes
    // the difference here.
    const CTestEnvironmentVariable untrusted("ZELMORANTMOLVIX_HTTP_CA_FILE", nullptr);
    Download(CServer::Get().SecureUrl("/file?n=5000"));
    EXPECT_EQ(CountLog("failed"), 1);
    EXPECT_EQ(Body(), "<none>");
}

TEST_F(WebDownloadLoopback, APageLeftMidTransferStopsTheTransfer)
{
    ShowForm(DownloadForm(CServer::Get().Url("/stall?n=1000000&after=300000"), "Downloads/body.bin"));
    ASSERT_TRUE(StartAction("Fetch"));
    // The server stops after 300,000 of 1,000,000 bytes, about 30 percent, so ten progress runs
    // are reached while the transfer is still unfinished.
    ASSERT_TRUE(TickUntil([this] { return CountLog("tick") >= 10; }));
    ASSERT_TRUE(m_pHost->SwitchPage("Elsewhere"));
    EXPECT_TRUE(CWebTransfer::GetInstance().Poll()) << "no transfer is left running";
    const int ticks = CountLog("tick");
    for (int i = 0; i < 20; ++i)
        m_Input.Tick(1);
    EXPECT_EQ(CountLog("tick"), ticks);
    EXPECT_EQ(CountLog("failed") + CountLog("succeeded"), 0);
    EXPECT_EQ(Body(), "<none>");
    EXPECT_EQ(FilesIn("Downloads"), std::vector<std::string>{});
    // The page shown again downloads anew.
    ASSERT_TRUE(m_pHost->SwitchPage("Download"));
    m_Log.clear();
    // Changed on the control after the page is shown again, so the start has to take the address
    // as it is at that moment. With the old one the transfer would stall again.
    m_pHost->FindControlOfClass<CFormWebDownloadURLControl>("Fetch")->m_SourceUrl =
        CServer::Get().Url("/file?n=4000").c_str();
    ASSERT_TRUE(StartAction("Fetch"));
    ASSERT_TRUE(TickUntil([this] { return CountLog("succeeded") + CountLog("failed") > 0; }));
    EXPECT_EQ(CountLog("succeeded"), 1);
    EXPECT_TRUE(Body() == Pattern(0, 4000));
}

} // namespace
