#include "forms/ProgressBarActions.h"

#include "forms/WebDownloadControl.h"

#include "tests/forms/web/WebFormsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace WebFormsTest;

// A control that counts steps like the progress bar control; it logs each Layout.
class CTestProgressControl : public CFormControl, public CFormProgressSteps
{
    ZM_DECLARE_CLASS(CTestProgressControl);

public:
    CTestProgressControl() { InitDeclaredProperties(); }
    ~CTestProgressControl() override { ReleaseDeclaredProperties(); }

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override
    {
        m_pWindow = new CJWindow(themeParent, "");
        container->AddChild(m_pWindow, kPlaceTopLeftSpaced, nullptr, 0, 0, kPlacePixels);
        return m_pWindow;
    }
    void DestroyControlWindow() override { DestroyControlWindowDefault(m_pWindow); }
    void Layout() override { ++m_Layouts; }
    void Reset() override
    {
        m_Count = 0;
        Layout();
    }
    void Tick() override
    {
        ++m_Count;
        Layout();
    }

    CJWindow* m_pWindow = nullptr;
    int32_t m_Count = 0;
    int m_Layouts = 0;
};

void CTestProgressControl::DeclareProperties(CPropertyDeclarer<CTestProgressControl>&) {}
CClassDescriptor* CTestProgressControl::GetStaticDescriptor()
{
    return DescribeFormClass<CTestProgressControl, CFormControl>("CTestProgressControl");
}
CClassRegistrar g_TestProgressRegistrar(CTestProgressControl::GetStaticDescriptor());

std::string BarForm()
{
    return Form({Page("Download",
                      {"Child Control=CFormWebDownloadURLControl\r\n{\r\nControl Name=Fetch\r\n"
                       "Source URL=http://127.0.0.1/file\r\nDestination File Path=Downloads/a.bin\r\n"
                       "Progress Tick Action=CFormActionTickProgressBarForm\r\n{\r\n"
                       "Name Of Progress Bar Form Control=Bar\r\n}\r\n}\r\n",
                       "Child Control=CTestProgressControl\r\n{\r\nControl Name=Bar\r\n}\r\n",
                       StaticControl("Label", "x")})});
}

class ProgressBarActions : public WebFormFixture
{
protected:
    void SetUp() override
    {
        WebFormFixture::SetUp();
        CWebTransferWindow::UseService(&m_Service);
        ShowForm(BarForm());
    }
    CTestProgressControl* Bar() const { return m_pHost->FindControlOfClass<CTestProgressControl>("Bar"); }

    CScriptedService m_Service;
};

TEST_F(ProgressBarActions, TickAndResetNeedAProgressControlOfThatName)
{
    ASSERT_NE(Bar(), nullptr);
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
    EXPECT_EQ(Bar()->m_Count, 2);
    CFormActionResetProgressBarForm reset;
    reset.m_ControlName = "Bar";
    EXPECT_TRUE(reset.Execute());
    EXPECT_EQ(Bar()->m_Count, 0);
    EXPECT_EQ(Bar()->m_Layouts, 3) << "each step lays the bar out";
}

TEST_F(ProgressBarActions, ADownloadAdvancesItsBarAtMostAHundredSteps)
{
    CFormActionInitiateWebDownloadURL start;
    start.m_ControlName = "Fetch";
    ASSERT_TRUE(start.Execute());
    m_Service.m_ContentLength = 1000;
    for (int32_t received : {5, 250, 251, 999, 5000, 100000}) {
        m_Service.Deliver(std::string(size_t(received) - size_t(m_Service.GetBytesReceived()), 'x'));
        m_Input.Tick();
    }
    EXPECT_EQ(Bar()->m_Count, 100);
    m_Service.End(true);
    m_Input.Tick();
    EXPECT_EQ(Bar()->m_Count, 100);
}

} // namespace
