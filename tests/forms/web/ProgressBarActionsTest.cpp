/*
 * Moves a progress bar by the tick and reset actions, first run directly and then by a download
 * whose progress ticks the bar. A scripted service plays the server: a test delivers bytes to it,
 * and a tick of the input lets the form take notice.
 */
#include "forms/ProgressBarActions.h"

#include "forms/ProgressBarControl.h"

#include "forms/WebDownloadControl.h"

#include "tests/forms/web/WebFormsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace WebFormsTest;

// "Fetch" names "Bar" in its tick action, which ties the download to the bar; "Label" is there as
// a control of the wrong class.
std::string BarForm()
{
    return Form({Page("Download",
                      {"Child Control=CFormWebDownloadURLControl\r\n{\r\nControl Name=Fetch\r\n"
                       "Source URL=http://127.0.0.1/file\r\nDestination File Path=Downloads/a.bin\r\n"
                       "Progress Tick Action=CFormActionTickProgressBarForm\r\n{\r\n"
                       "Name Of Progress Bar Form Control=Bar\r\n}\r\n}\r\n",
                       "Child Control=CFormProgressBarControl\r\n{\r\nControl Name=Bar\r\nWidth=200\r\nHeight=20\r\n}\r\n",
                       StaticControl("Label", "x")})});
}

class ProgressBarActions : public WebFormFixture
{
protected:
    void SetUp() override
    {
        WebFormFixture::SetUp();
        // Set before the form is shown, so its download uses the scripted service.
        CWebTransferWindow::UseService(&m_Service);
        ShowForm(BarForm());
    }
    CFormProgressBarControl* Bar() const { return m_pHost->FindControlOfClass<CFormProgressBarControl>("Bar"); }

    CScriptedService m_Service;
};

TEST_F(ProgressBarActions, TickAndResetNeedAProgressControlOfThatName)
{
    ASSERT_NE(Bar(), nullptr);
    // The last two names exist but belong to controls that are not progress bars.
    for (const char* name : {"", "NoSuchControl", "Label", "Fetch"}) {
        SCOPED_TRACE(name);
        CFormActionTickProgressBarForm tick;
        tick.m_ControlName = name;
        EXPECT_FALSE(tick.Execute());
        CFormActionResetProgressBarForm reset;
        reset.m_ControlName = name;
        EXPECT_FALSE(reset.Execute());
    }
    CFormActionTickProgressBarForm tick;
    tick.m_ControlName = "bar";
    EXPECT_TRUE(tick.Execute());
    EXPECT_TRUE(tick.Execute());
    EXPECT_EQ(Bar()->GetCount(), 2);
    CFormActionResetProgressBarForm reset;
    reset.m_ControlName = "Bar";
    EXPECT_TRUE(reset.Execute());
    EXPECT_EQ(Bar()->GetCount(), 0);
}

TEST_F(ProgressBarActions, ADownloadAdvancesItsBarAtMostAHundredSteps)
{
    CFormActionInitiateWebDownloadURL start;
    start.m_ControlName = "Fetch";
    ASSERT_TRUE(start.Execute());
    m_Service.m_ContentLength = 1000;
    // These are running totals, so each delivery is the difference: 5, then 245, then 1. The last
    // two pass the announced 1000 bytes, where the count must stop at 100.
    for (int32_t received : {5, 250, 251, 999, 5000, 100000}) {
        m_Service.Deliver(std::string(size_t(received) - size_t(m_Service.GetBytesReceived()), 'x'));
        m_Input.Tick();
    }
    EXPECT_EQ(Bar()->GetCount(), 100);
    // The end of the transfer must not add a step.
    m_Service.End(true);
    m_Input.Tick();
    EXPECT_EQ(Bar()->GetCount(), 100);
}

} // namespace
