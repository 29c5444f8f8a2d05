/*
 * Draws two form pages, a download in progress and a rejected order, into picture files and checks
 * the texts they show. Form text built by the helpers is loaded into a host window on a screen
 * that draws into a real frame with a real font. A scripted service takes the place of the
 * network, so the test decides how many bytes have arrived and when a transfer ends before a
 * picture is taken. The fixture replaces the global default window font while a test runs and puts
 * the old one back afterwards.
 */
#include "forms/FormHostWindow.h"
#include "forms/StaticControl.h"
#include "forms/WebDownloadControl.h"
#include "forms/WebPostControl.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"
#include "graphics/text/TrueTypeFontList.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "windows/JWindow.h"

#include "tests/forms/web/WebFormsTestSupport.h"
#include "tests/graphics/text/SessionFonts.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace WebFormsTest;

std::string Text(const std::string& name, const std::string& text, int x, int y)
{
    return "Child Control=CFormStaticControl\r\n{\r\nPosition Method=Position Center\r\nControl Position=" +
           std::to_string(x) + "," + std::to_string(y) + "\r\nControl Name=" + name + "\r\nText=" + text +
           "\r\nWrap Width=700\r\n}\r\n";
}

std::string PostControlText()
{
    return "Child Control=CFormWebPostFormControl\r\n{\r\nControl Name=Poster\r\nServer Name=127.0.0.1\r\n"
           "Submit To Path=/order\r\nName Of Status Form Static Control=PostStatus\r\n"
           "Name Of Reject Error Display Static Control=RejectText\r\n}\r\n";
}

// Controls find each other by name: the names given to the download and post controls for their
// status and reject texts must match the static controls on the same page. Renaming a text here
// means renaming it in both places.
std::string PicturesForm()
{
    return Form({Page("Download",
                      {"Child Control=CFormWebDownloadURLControl\r\n{\r\nControl Name=Fetch\r\n"
                       "Source URL=http://127.0.0.1/file\r\nDestination File Path=Downloads/update.bin\r\n"
                       "Name Of Status Form Static Control=DownloadStatus\r\n}\r\n",
                       Text("DownloadTitle", "Downloading the update", 300, 120),
                       Text("DownloadStatus", "Waiting", 300, 200)},
                      "Full Screen=1\r\n"),
                 Page("Sending",
                      {PostControlText(), Text("SendingTitle", "Sending your order", 300, 120),
                       Text("PostStatus", "Connecting", 300, 200),
                       Text("RejectText", "Please check your order.", 300, 280)},
                      "Full Screen=1\r\n")});
}

// The pages of a download and of a rejected order drawn through the form host with
// DejaVu Sans into test-pictures/webforms/.
class WebFormsPictures : public WebFormFixture
{
protected:
    void SetUp() override
    {
        WebFormFixture::SetUp();
        // The test draws through its own CScriptedInput, built on m_Target and m_Font, so the
        // screen made by the base fixture is dropped first.
        m_Input.DestroyScreen();
        zmtest::fs::create_directories(DataRoot() + "/Resources/Fonts");
        ASSERT_TRUE(CopyDejaVuFont("DejaVuSans.ttf", DataRoot() + "/Resources/Fonts/!default.ttf"))
            << "the DejaVu fonts (fonts-dejavu-core) are needed";
        // The font has to be in the folder before the list is built, because the family is then
        // looked up by that file name.
        ListSessionFonts();
        m_Font.SetFontFamily(GetTrueTypeFontList().Find("!default.ttf"));
        m_Font.SetPointSize(18.0f);
        m_Target.Create(1024, 768, 16);
        m_pPreviousFont = g_DefaultWindowFont;
        g_DefaultWindowFont = &m_Font;
        CWebTransferWindow::UseService(&m_Service);
    }
    void TearDown() override
    {
        // m_Font is a member of the fixture, so the global pointer must leave it before the
        // fixture is destroyed.
        g_DefaultWindowFont = m_pPreviousFont;
        GetTrueTypeFontList().RemoveAll();
        WebFormFixture::TearDown();
    }
    void Picture(CScriptedInput& input, const char* name)
    {
        // The tick comes first so that bytes delivered just before show up in the status text. The
        // frame is shared by the pictures of a test, so the fill wipes the previous one.
        input.Tick();
        m_Target.FillRect({0, 0, 1024, 768}, CColor(24, 40, 72, 255));
        input.Draw();
        EXPECT_FALSE(ZmWriteTestPicture(std::string("webforms/") + name, m_Target).empty()) << name;
    }

    CScriptedService m_Service;
    CFont m_Font;
    CFrame m_Target;
    CFont* m_pPreviousFont = nullptr;
};

TEST_F(WebFormsPictures, TheProgressAndTheServersReplyAreShown)
{
    // This input is local, so it is gone before TearDown puts back the default font and clears the
    // font list.
    CScriptedInput input(&m_Target, &m_Font);
    auto* host = new CFormHostWindow(&input.Screen(), 1024, 768, 1.0f);
    input.Screen().AddChild(host, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    PutLooseForm("Pictures", PicturesForm());
    ASSERT_TRUE(host->LoadForm("Pictures", "Download"));
    auto* download = host->FindControlOfClass<CFormWebDownloadURLControl>("Fetch");
    ASSERT_TRUE(download && download->StartDownload());
    // 910 of 2000 bytes are 45.5 percent, which the status text shows with six decimals.
    m_Service.m_ContentLength = 2000;
    m_Service.Deliver(std::string(910, 'x'));
    Picture(input, "download-progress");
    EXPECT_STREQ(host->FindControlOfClass<CFormStaticControl>("DownloadStatus")->GetCurrentText().GetText(),
                 "Receiving 45.500000");
    // The tick lets the download notice its end before the page it belongs to is left.
    m_Service.End(true);
    input.Tick();

    ASSERT_TRUE(host->SwitchPage("Sending"));
    auto* post = host->FindControlOfClass<CFormWebPostFormControl>("Poster");
    ASSERT_TRUE(post && post->StartPost());
    input.Tick();
    // This navigation mode puts the server's message in place of the authored "Please check your
    // order.", which the final check reads back.
    m_Service.Deliver("CPurchaseRequestResponse\r\n{\r\n\tMessage From Server=Your card was declined.  Please check "
                      "the number.\r\n\tNavigation Mode=Return To Order Form\r\n}\r\n");
    m_Service.End(true);
    Picture(input, "post-reply");
    EXPECT_STREQ(host->FindControlOfClass<CFormStaticControl>("RejectText")->GetCurrentText().GetText(),
                 "Your card was declined.  Please check the number.");
}

} // namespace
