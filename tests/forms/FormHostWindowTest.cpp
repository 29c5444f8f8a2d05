/*
 * Runs a form host window on a scripted screen and checks which page it shows, which actions it
 * runs and when it frees an old form. Helpers write the form text, and the fixture turns short
 * commands into host calls. Results are read from two sides: pages log their enter, exit and
 * Escape actions to the shared form log, and State reports the pages and open windows after a
 * tick, since windows close late. Further tests cover token replacement, the source a form is
 * loaded from, and loads that are refused or fatal.
 */
#include "forms/FormHostWindow.h"

#include "forms/Form.h"
#include "forms/FrameControl.h"
#include "forms/GuiFormsLibrary.h"
#include "platform/MessageBox.h"

#include "tests/forms/FormTestSupport.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A logging action block, indented for its place.
std::string ActionBlock(const std::string& key, const std::string& text, const std::string& indent)
{
    return indent + key + "=CTestLogFormAction\r\n" + indent + "{\r\n" + indent + "\tLog Text=" + text + "\r\n" +
           indent + "}\r\n";
}

// A frame-control page whose enter, exit and Escape actions log "enter N", "exit N"
// and "escape N"; its caption is its name.
std::string Page(const std::string& name, bool modal = false, const std::string& children = "")
{
    std::string text = "Field=CFormFrameControl\r\n{\r\n\tControl Name=" + name + "\r\n";
    // The children go in without an Item Count line, unlike the page list in Form; the tests that
    // look up a box rely on the loader taking such an array.
    if (!children.empty())
        text += "\tChild Controls=Array\r\n\t{\r\n" + children + "\t}\r\n";
    text += "\tText=" + name + "\r\n\tWidth=200\r\n\tHeight=100\r\n";
    text += ActionBlock("Enter Action", "enter " + name, "\t");
    text += ActionBlock("Exit Action", "exit " + name, "\t");
    text += ActionBlock("Escape Key Action", "escape " + name, "\t");
    text += std::string("\tIs Modal Window=") + (modal ? "1" : "0") + "\r\n}\r\n";
    return text;
}

std::string Box(const std::string& name, const std::string& text)
{
    return "Child Control=CTestBoxControl\r\n{\r\nControl Name=" + name + "\r\nText=" + text + "\r\n}\r\n";
}

std::string Form(const std::vector<std::string>& fields)
{
    // The count comes from the list itself, so an empty list gives a well-formed form with no
    // pages.
    std::string text = "CForm\r\n{\r\n\tFields=Array\r\n\t{\r\n\t\tItem Count=" + std::to_string(fields.size()) + "\r\n";
    for (const std::string& field : fields)
        text += field;
    return text + "\t}\r\n}\r\n";
}

// "-" stands for no page, which keeps it apart from a page whose name is empty.
std::string NameOf(const CFormControl* page) { return page ? page->GetControlName().GetText() : "-"; }

class FormHost : public FormDataFixture
{
protected:
    void SetUp() override
    {
        FormDataFixture::SetUp();
        m_pHost = new CFormHostWindow(&m_Input.Screen(), 1024, 768, 1.0f);
        m_Input.Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    }
    void TearDown() override
    {
        // m_Input is a member and outlives this function, so its screen, with the host on it, is
        // destroyed by hand before the base class takes the form data away.
        m_Input.DestroyScreen();
        FormDataFixture::TearDown();
    }

    // "current/previous/modal", then the host's windows front to back once the ones
    // that were let go have closed.
    std::string State()
    {
        m_Input.Tick();
        return NameOf(m_pHost->GetCurrentPage()) + "/" + NameOf(m_pHost->GetPreviousPage()) + "/" +
               NameOf(m_pHost->GetModalPage()) + " " + ChildCaptions(*m_pHost);
    }

    // Runs one operation: "load F[:P]", "switch P", "back", "escape", "close".
    void Do(const std::string& operation)
    {
        std::istringstream in(operation);
        std::string verb;
        std::string argument;
        in >> verb;
        std::getline(in >> std::ws, argument);
        if (verb == "load") {
            const size_t colon = argument.find(':');
            m_pHost->LoadForm(argument.substr(0, colon).c_str(),
                              colon == std::string::npos ? "" : argument.substr(colon + 1).c_str());
        } else if (verb == "switch") {
            m_pHost->SwitchPage(argument.c_str());
        } else if (verb == "back") {
            m_pHost->Back();
        } else if (verb == "escape") {
            // The host reports Escape as handled even after "close", when no page is left to run
            // an action.
            EXPECT_TRUE(m_pHost->KeyPressed(kKeyEscape));
        } else if (verb == "close") {
            m_pHost->ClosePages();
        } else {
            ADD_FAILURE() << operation;
        }
    }

    CScriptedInput m_Input{1024, 768};
    CFormHostWindow* m_pHost = nullptr;
};

struct CPageCase
{
    std::vector<std::string> m_Operations;
    std::vector<std::string> m_Log;
    std::string m_State;
};

// Each row gives the operations, the log they must leave and the final State. "B/A/M2 M2B" reads
// as current page B, previous page A and modal page M2, with M2's window in front of B's. A modal
// page takes neither the current nor the previous place, so closing it leaves both as they were.
TEST_F(FormHost, ThePageMachineShowsSwitchesAndGoesBack)
{
    PutLooseForm("Pages", Form({Page("A"), Page("B"), Page("C"), Page("M1", true), Page("M2", true)}));
    const CPageCase cases[] = {
        {{"load Pages"}, {"enter A"}, "A/-/- A"},
        {{"load Pages:b"}, {"enter B"}, "B/-/- B"},
        {{"load Pages:nothing"}, {"enter A"}, "A/-/- A"},
        // The same page: no exit, the windows stay, the enter action runs again.
        {{"load Pages", "switch A"}, {"enter A", "enter A"}, "A/-/- A"},
        {{"load Pages", "switch B"}, {"enter A", "exit A", "enter B"}, "B/A/- B"},
        // Back twice returns to where it started.
        {{"load Pages", "switch B", "back"}, {"enter A", "exit A", "enter B", "exit B", "enter A"}, "A/B/- A"},
        {{"load Pages", "switch B", "back", "back"},
         {"enter A", "exit A", "enter B", "exit B", "enter A", "exit A", "enter B"},
         "B/A/- B"},
        {{"load Pages", "back"}, {"enter A"}, "A/-/- A"},
        // A modal page opens in front of the current page, which stays.
        {{"load Pages", "switch M1"}, {"enter A", "enter M1"}, "A/-/M1 M1A"},
        // Back under a modal closes it and runs the current page's enter action again.
        {{"load Pages", "switch M1", "back"}, {"enter A", "enter M1", "exit M1", "enter A"}, "A/-/- A"},
        // A second modal page replaces the first.
        {{"load Pages", "switch B", "switch M1", "switch M2"},
         {"enter A", "exit A", "enter B", "enter M1", "exit M1", "enter M2"},
         "B/A/M2 M2B"},
        // Escape under a modal runs the action of the page below.
        {{"load Pages", "switch M1", "escape"}, {"enter A", "enter M1", "escape A"}, "A/-/M1 M1A"},
        // A plain page closes the modal page first.
        {{"load Pages", "switch M1", "switch C"}, {"enter A", "enter M1", "exit M1", "exit A", "enter C"}, "C/A/- C"},
        {{"load Pages", "switch M1", "close"}, {"enter A", "enter M1", "exit M1", "exit A"}, "-/-/- "},
        {{"load Pages", "close", "escape", "back"}, {"enter A", "exit A"}, "-/-/- "},
    };
    for (const CPageCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.m_Operations));
        // One host serves the whole table. ClosePages runs the exit actions of the last row and
        // forgets its previous page, so the log is cleared only after it and after the tick that
        // removes the windows.
        m_pHost->ClosePages();
        m_Input.Tick();
        FormLog().clear();
        for (const std::string& operation : c.m_Operations)
            Do(operation);
        EXPECT_EQ(TakeFormLog(), c.m_Log);
        EXPECT_EQ(State(), c.m_State);
    }
}

TEST_F(FormHost, BackGoesToThePreviousPageByIdentityNotByName)
{
    // Two pages of one name and an unnamed one: by name every switch would find the
    // first page.
    PutLooseForm("Same", Form({Page("Twin"), Page("Twin"), Page("")}));
    ASSERT_TRUE(m_pHost->LoadForm("Same", ""));
    CForm* form = m_pHost->GetCurrentForm();
    ASSERT_TRUE(m_pHost->SwitchToPage(form->GetPage(1)));
    EXPECT_EQ(m_pHost->GetCurrentPage(), form->GetPage(1));
    m_pHost->Back();
    // Back makes the page it leaves the previous one, so a second call goes to page 1 again
    // instead of further back.
    EXPECT_EQ(m_pHost->GetCurrentPage(), form->GetPage(0));
    m_pHost->Back();
    EXPECT_EQ(m_pHost->GetCurrentPage(), form->GetPage(1));
    ASSERT_TRUE(m_pHost->SwitchToPage(form->GetPage(2)));
    m_pHost->Back();
    EXPECT_EQ(m_pHost->GetCurrentPage(), form->GetPage(1));
    EXPECT_FALSE(m_pHost->SwitchToPage(form->GetPage(1)->GetChild(0)));
}

// LoadForm tells whether a form was loaded, not whether a page is shown. Here there is no first
// page to fall back to, so the load succeeds while SwitchPage fails.
TEST_F(FormHost, AFormWithoutPagesShowsNothingAndRunsNoAction)
{
    PutLooseForm("Empty", Form({}));
    EXPECT_TRUE(m_pHost->LoadForm("Empty", "A"));
    EXPECT_FALSE(m_pHost->SwitchPage("A"));
    EXPECT_EQ(State(), "-/-/- ");
    EXPECT_TRUE(TakeFormLog().empty());
}

// An enter action that switches pages calls the host again from inside its own switch, so two such
// pages would recurse without end. The host stops at kMaxSwitchDepth with one debug message, and
// each level it allows adds one exit and one enter to the log.
TEST_F(FormHost, EnterActionsThatSwitchEachOtherStopAtTheDepthLimit)
{
    std::string ping = Page("Ping");
    std::string pong = Page("Pong");
    // Each page's enter action switches to the other.
    PutLooseForm("Bounce", Form({ping, pong}));
    ASSERT_TRUE(m_pHost->LoadForm("Bounce", "Ping"));
    TakeFormLog();
    CForm* form = m_pHost->GetCurrentForm();
    for (uint32_t i = 0; i < 2; ++i) {
        auto* frame = static_cast<CFormFrameControl*>(form->GetPage(i));
        auto* enter = static_cast<CTestLogFormAction*>(frame->m_pEnterAction.Get());
        const char* other = i == 0 ? "Pong" : "Ping";
        // Set only after the load, because the load runs Ping's enter action and would start the
        // bouncing before the test measures it.
        enter->m_OnExecute = [this, other] { m_pHost->SwitchPage(other); };
    }
    ZmAllowDebugOutput();
    m_pHost->SwitchPage("Pong");
    EXPECT_EQ(ZmDebugOutput().size(), 1u);
    // Each switch logs the exit of one page and the enter of the other.
    EXPECT_EQ(TakeFormLog().size(), 2u * CFormHostWindow::kMaxSwitchDepth);
    m_Input.Tick();
    EXPECT_EQ(m_pHost->CountChildren(), 1u);
}

TEST_F(FormHost, TokensAreReplacedTwoLevelsDeepInStringsAndControls)
{
    // Registered innermost first, so each pass expands one level only.
    m_pHost->AddToken("<%C%>", "z");
    m_pHost->AddToken("<%B%>", "y<%C%>");
    m_pHost->AddToken("<%A%>", "x<%B%>");
    m_pHost->AddToken("<%Self%>", "[<%Self%>]");
    // Two passes go over the tokens in the order they were added. For <%A%> the first pass gives
    // x<%B%> and the second xy<%C%>, as the turn of <%C%> is already over in that pass. <%B%>
    // becomes y<%C%> and then yz. The fixed number of passes also ends <%Self%>, which would
    // otherwise grow forever.
    CStr text("<%A%> <%B%> <%C%> <%Self%> <%A%>");
    m_pHost->SubstituteTokens(text);
    EXPECT_STREQ(text.GetText(), "xy<%C%> yz z [[<%Self%>]] xy<%C%>");

    PutLooseForm("Tokens", Form({Page("<%C%>Page", false, Box("Box", "<%A%>/<%Self%>"))}));
    ASSERT_TRUE(m_pHost->LoadForm("Tokens", ""));
    auto* page = static_cast<CFormFrameControl*>(m_pHost->GetCurrentForm()->GetPage(0));
    EXPECT_STREQ(page->m_Text.GetText(), "zPage");
    EXPECT_STREQ(static_cast<CTestLogFormAction*>(page->m_pEnterAction.Get())->m_LogText.GetText(), "enter zPage");
    auto* box = m_pHost->FindControlOfClass<CTestBoxControl>("box");
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->m_Text.GetText(), "xy<%C%>/[[<%Self%>]]");
}

// A library form is one shared object, and the first load writes the replaced text into it. When
// the second host loads it, no <%V%> is left to replace, so that host's own value has no effect.
TEST_F(FormHost, ALibraryFormKeepsTheValuesOfItsFirstReplacement)
{
    PutLibraryForm("Lib", Form({Page("P", false, Box("Box", "<%V%>"))}));
    m_pHost->AddToken("<%V%>", "first");
    ASSERT_TRUE(m_pHost->LoadForm("Lib", ""));
    m_pHost->ClosePages();
    CFormHostWindow second(nullptr, 100, 100, 1.0f);
    second.AddToken("<%V%>", "second");
    ASSERT_TRUE(second.LoadForm("Lib", ""));
    EXPECT_STREQ(second.FindControlOfClass<CTestBoxControl>("Box")->m_Text.GetText(), "first");
    EXPECT_EQ(second.GetCurrentForm(), m_pHost->GetCurrentForm());
}

TEST_F(FormHost, ALooseFileTakesPrecedenceOverTheLibrary)
{
    PutLibraryForm("Order", Form({Page("FromLibrary")}));
    PutLooseForm("Order", Form({Page("FromDisk")}));
    ASSERT_TRUE(m_pHost->LoadForm("order", ""));
    EXPECT_EQ(NameOf(m_pHost->GetCurrentPage()), "FromDisk");
    // The disk is looked at again on the next load, so removing the loose file is enough to bring
    // up the library's form under the same name.
    zmtest::fs::remove(DataRoot() + "/Order.guiform.txt");
    ASSERT_TRUE(m_pHost->LoadForm("Order", ""));
    EXPECT_EQ(NameOf(m_pHost->GetCurrentPage()), "FromLibrary");
}

// A failed load has to leave the shown form, its page and the log as they were. Names that are
// empty or hold a path separator, a colon or a control character are turned down with one debug
// message each. Text that does not start with a form or stops too early, and a library item of
// another class, also give false.
TEST_F(FormHost, AFormThatCannotBeHadChangesNothing)
{
    PutLooseForm("Good", Form({Page("A"), Page("B")}));
    PutLooseForm("NotAForm", "\r\n  \t\r\nCFrameControl\r\n{\r\n}\r\n");
    PutLooseForm("Truncated", "  cform\r\n{\r\n\tFields=Array\r\n\t{\r\n\t\tItem Count=1\r\n");
    PutLibraryForm("Stranger", "CTestLogFormAction\r\n{\r\n}\r\n");
    ASSERT_TRUE(m_pHost->LoadForm("Good", "B"));
    CForm* form = m_pHost->GetCurrentForm();
    TakeFormLog();
    const char* const refused[] = {"../Good", "Forms/Good", "Forms\\Good", "C:Good", "Go\x01od", "", "/Good"};
    ZmAllowDebugOutput();
    for (const char* name : refused)
        EXPECT_FALSE(m_pHost->LoadForm(name, "A")) << name;
    EXPECT_EQ(ZmDebugOutput().size(), std::size(refused));
    EXPECT_FALSE(m_pHost->LoadForm("NotAForm", "A"));
    EXPECT_FALSE(m_pHost->LoadForm("Truncated", "A"));
    EXPECT_FALSE(m_pHost->LoadForm("Stranger", "A"));
    EXPECT_EQ(m_pHost->GetCurrentForm(), form);
    EXPECT_TRUE(TakeFormLog().empty());
    EXPECT_EQ(State(), "B/-/- B");
}

// A well-formed name that neither the disk nor the library knows is fatal, whereas a name turned
// down for its characters only makes LoadForm return false.
TEST_F(FormHost, AnUnknownFormNameEndsTheProcess)
{
    PutLibraryForm("Known", Form({Page("A")}));
    EXPECT_EXIT(
        {
            SetMessageBoxSink(nullptr, nullptr);
            m_pHost->LoadForm("Unknown", "");
        },
        ::testing::ExitedWithCode(255), "The item we are looking for is \"Unknown\"");
}

// The running action belongs to the form that its own LoadForm call replaces, so the host must not
// free that form at once. The old windows are let go and the new page is entered inside the call,
// then the action goes on using its own text. "free Runner" comes only on the second tick after
// that.
TEST_F(FormHost, AnActionOfTheShownFormLoadsAnotherFromItsOwnWindowsTick)
{
    PutLooseForm("First", Form({Page("Old", false, Box("Runner", ""))}));
    PutLooseForm("Second", Form({Page("New")}));
    ASSERT_TRUE(m_pHost->LoadForm("First", ""));
    auto* runner = m_pHost->FindControlOfClass<CTestBoxControl>("Runner");
    ASSERT_NE(runner, nullptr);
    // Makes the box log its own deletion, the only sign here of when the old form is freed.
    runner->m_LogFree = true;
    auto* action = new CTestLogFormAction();
    action->m_LogText = "load";
    action->m_OnExecute = [this, action] {
        EXPECT_TRUE(m_pHost->LoadForm("Second", ""));
        // The running action and its form are still there.
        FormLog().push_back(std::string("after ") + action->m_LogText.GetText());
    };
    runner->m_pAction.Reset(action);
    // The runner's window runs the action from its tick, as a status window would.
    auto* probe = new CProbeWindow(nullptr, "probe", m_Input.Log());
    runner->m_pWindow->AddChild(probe, kPlaceNone, nullptr, 0, 0, 0);
    bool ran = false;
    probe->m_OnTick = [&ran, action] {
        if (!ran) {
            ran = true;
            action->Execute();
        }
    };
    TakeFormLog();
    m_Input.Tick();
    // The windows of the old form's shown page close; its exit action is the caller's
    // to run (through ClosePages).
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"load", "destroy Runner", "enter New", "after load"}));
    m_Input.Tick();
    EXPECT_TRUE(TakeFormLog().empty());
    m_Input.Tick();
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"free Runner"}));
    EXPECT_EQ(State(), "New/-/- New");
}

// The second host takes the first one's place while it lives. Its destruction sets the instance to
// null and does not bring m_pHost back, although that one still exists.
TEST_F(FormHost, GetInstanceIsTheHostBuiltLastAndNeverDangles)
{
    EXPECT_EQ(CFormHostWindow::GetInstance(), m_pHost);
    {
        CFormHostWindow other(nullptr, 10, 10, 1.0f);
        EXPECT_EQ(CFormHostWindow::GetInstance(), &other);
    }
    EXPECT_EQ(CFormHostWindow::GetInstance(), nullptr);
}

// The lookup ignores case and then checks the class: the box is found by name but gives null when
// asked for as a frame, while page A itself is found as one.
TEST_F(FormHost, AControlOfTheWrongClassIsNotFoundAsThatClass)
{
    PutLooseForm("Pages", Form({Page("A", false, Box("Box", ""))}));
    ASSERT_TRUE(m_pHost->LoadForm("Pages", ""));
    EXPECT_NE(m_pHost->FindControl("box"), nullptr);
    EXPECT_EQ(m_pHost->FindControlOfClass<CFormFrameControl>("box"), nullptr);
    EXPECT_NE(m_pHost->FindControlOfClass<CFormFrameControl>("a"), nullptr);
    EXPECT_EQ(m_pHost->FindControl(""), nullptr);
}

// A fatal report whose box returns by exception (as the fuzz targets end an input)
// leaves nothing of the form behind: the sanitizer build's leak check sees it.
TEST_F(FormHost, AFormWhoseLoadEndsInAFatalReportIsFreedWhenTheReportThrows)
{
    // The first row fails at a class name the loader does not know, the second over a picture
    // nested in a themed frame.
    const struct
    {
        const char* m_Name;
        std::string m_Text;
    } cases[] = {
        {"a control of an unknown class", Form({"Field=CNoSuchFormControl\r\n{\r\n}\r\n"})},
        {"a picture without its image or \"!None\", under a theme",
         Form({"Field=CFormFrameControl\r\n{\r\nControl Name=Themed\r\nTheme To Use=Plain\r\n"
               "Child Controls=Array\r\n{\r\nItem Count=1\r\nChild Control=CFormPictureControl\r\n{\r\n"
               "Control Name=Picture\r\nImage File Name=Missing\r\n}\r\n}\r\nWidth=200\r\nHeight=100\r\n}\r\n"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        ZmAllowDebugOutput();
        PutLooseForm("Fatal", c.m_Text);
        CThrowingMessageBoxes throwing;
        // The exception leaves LoadForm before it has finished, so whatever owns parts of the form
        // at that point has to free them during unwinding.
        EXPECT_THROW(m_pHost->LoadForm("Fatal", ""), CMessageBoxThrown);
    }
}

} // namespace
