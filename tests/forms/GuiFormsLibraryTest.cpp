/*
 * Checks how the "GUI Forms" library finds form files, reads them on demand and keeps the results.
 * Each test writes form texts below the temporary data root or mounts archives, then asks the
 * library by name or index. A special control asks the library for a form from inside its own
 * loading, which exercises nested and circular reads. The library is shared by the whole process,
 * so the fixture clears it between tests.
 */
#include "forms/GuiFormsLibrary.h"

#include "forms/Form.h"
#include "objects/libraries/ResourceLibraryRegistry.h"

#include "tests/forms/FormTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A control that asks the "GUI Forms" library for a form while it is being read, as
// a form that refers to itself would.
class CTestNeedsFormControl : public CTestBoxControl
{
    ZM_DECLARE_CLASS(CTestNeedsFormControl);

public:
    // Each class level sets up the properties it declares itself and releases them in its own
    // destructor, in step with CTestBoxControl.
    CTestNeedsFormControl() { InitDeclaredProperties(); }
    ~CTestNeedsFormControl() override { ReleaseDeclaredProperties(); }
    // Runs while the form that holds this control is still being read, so the GetItem here is
    // nested inside the library's own GetItem for that form.
    void EndLoad(CReferenceReceiver* receiver) override
    {
        CTestBoxControl::EndLoad(receiver);
        CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
        library.GetItem(library.FindOrDie(m_NeedsForm.GetText()));
    }
    CStr m_NeedsForm;
};

void CTestNeedsFormControl::DeclareProperties(CPropertyDeclarer<CTestNeedsFormControl>& d)
{
    d.String("Needs Form", &CTestNeedsFormControl::m_NeedsForm, "", "Fetched while the form is read");
}
CClassDescriptor* CTestNeedsFormControl::GetStaticDescriptor()
{
    return DescribeFormClass<CTestNeedsFormControl, CTestBoxControl>("CTestNeedsFormControl");
}
// Registers the class during static initialization, so that a form text can name it after
// "Field=".
CClassRegistrar g_NeedsFormRegistrar(CTestNeedsFormControl::GetStaticDescriptor());

// Written without indentation, which the reader accepts but the writer does not produce; the
// saving test depends on that difference.
std::string OnePageForm(const std::string& pageName)
{
    return Lines({"CForm", "{", "Fields=Array", "{", "Item Count=1", "Field=CTestBoxControl", "{",
                  "Control Name=" + pageName, "}", "}", "}"});
}

class GuiFormsLibrary : public FormDataFixture
{
protected:
    CResourceLibrary<CForm>& m_Library = GetGuiFormsLibrary();
};

TEST_F(GuiFormsLibrary, IsRegisteredUnderItsNameForTheFormFiles)
{
    // The index is used to fetch the name below, so a missing library has to stop the test here.
    const int32_t index = CResourceLibraryRegistry::GetInstance().IndexOfLibrary(&m_Library);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(CResourceLibraryRegistry::GetInstance().GetItemName(index), "GUI Forms");
    EXPECT_EQ(m_Library.GetItemClassDescriptor(), CForm::GetStaticDescriptor());
    EXPECT_STREQ(m_Library.GetParams().m_ScanExtension, "guiform.txt");
}

TEST_F(GuiFormsLibrary, AFormIsReadOnceAndKept)
{
    PutLibraryForm("Order", OnePageForm("First"));
    PutLibraryForm("Menus/Other", OnePageForm("Second"));
    Put("Resources/Upper.GUIFORM.TXT", OnePageForm("Third"));
    Put("Resources/NotAForm.txt", OnePageForm("None"));
    // Three of the four files count: the extension matches in either case, while NotAForm.txt
    // lacks the "guiform" part.
    EXPECT_EQ(m_Library.GetCount(), 3u);
    CForm* form = m_Library.GetItem(m_Library.FindOrDie("ORDER"));
    ASSERT_NE(form, nullptr);
    // The file goes; the form stays as it was read.
    zmtest::fs::remove(DataRoot() + "/Resources/Order.guiform.txt");
    // The same pointer comes back under another spelling, and with the file gone it cannot come
    // from a second read.
    EXPECT_EQ(m_Library.GetItem(m_Library.FindOrDie("order")), form);
    EXPECT_STREQ(form->GetPage(0)->GetControlName().GetText(), "First");
    // Names keep their folders; the file-name part finds them too.
    EXPECT_GE(m_Library.Find("Menus/Other"), 0);
    EXPECT_EQ(m_Library.Find("Other"), m_Library.Find("Menus/Other"));
    EXPECT_GE(m_Library.Find("upper"), 0);
}

TEST_F(GuiFormsLibrary, AnIndexOutOfRangeGivesTheFirstFormAndAnEmptyLibraryNone)
{
    EXPECT_EQ(m_Library.GetItem(0), nullptr);
    EXPECT_EQ(m_Library.GetItem(-1), nullptr);
    // The library has already been asked while empty, so its source is set again before the new
    // forms are looked for.
    m_Library.SetSource(nullptr, "Resources", 0);
    PutLibraryForm("B", OnePageForm("b"));
    PutLibraryForm("A", OnePageForm("a"));
    CForm* first = m_Library.GetItem(0);
    ASSERT_NE(first, nullptr);
    // Index 0 is "A" although "B" was written first.
    EXPECT_STREQ(first->GetPage(0)->GetControlName().GetText(), "a");
    // With two forms the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(m_Library.GetItem(2), first);
    EXPECT_EQ(m_Library.GetItem(-1), first);
    // A failed Find can go straight into GetItem and also ends at the first form.
    EXPECT_EQ(m_Library.GetItem(m_Library.Find("Missing")), first);
}

TEST_F(GuiFormsLibrary, TheSameFormInTwoMountsIsOneItem)
{
    MountArchive("one.zip", {{"Resources/Shared.guiform.txt", OnePageForm("FromOne")}});
    MountArchive("two.zip", {{"Resources/shared.guiform.txt", OnePageForm("FromTwo")}});
    // The two paths differ in the case of one letter and still make one item.
    EXPECT_EQ(m_Library.GetCount(), 1u);
    CForm* form = m_Library.GetItem(m_Library.FindOrDie("Shared"));
    ASSERT_NE(form, nullptr);
    // The newest mount is asked first.
    EXPECT_STREQ(form->GetPage(0)->GetControlName().GetText(), "FromTwo");
}

TEST_F(GuiFormsLibrary, AFormThatIsNotTheWritersTextIsSavedAgain)
{
    PutLibraryForm("Loose", OnePageForm("P"));
    ASSERT_NE(m_Library.GetItem(m_Library.FindOrDie("Loose")), nullptr);
    const std::string saved = Read("Resources/Loose.guiform.txt");
    EXPECT_NE(saved, OnePageForm("P"));
    // The line sits inside the form, its array and the control, hence three tabs.
    EXPECT_NE(saved.find("\t\t\tControl Name=P\r\n"), std::string::npos);
}

TEST_F(GuiFormsLibrary, AFormThatAsksForItselfWhileLoadingEndsTheProcess)
{
    PutLibraryForm("Loop", Lines({"CForm", "{", "Fields=Array", "{", "Item Count=1", "Field=CTestNeedsFormControl",
                                  "{", "Needs Form=Loop", "}", "}", "}"}));
    // The outer GetItem reads Loop, its control's EndLoad asks for Loop again, and the library
    // reports the form as still loading instead of recursing.
    ZM_EXPECT_FATAL_REPORT(m_Library.GetItem(m_Library.FindOrDie("Loop")), "Fatal Error",
                           "Got stuck in an infinite loop while trying to load \"Loop\".  This is usually caused by "
                           "that file refering to itself.  The actions in this file need to be re-scripted to go "
                           "through a canned object or relay or some other indirect method");
}

TEST_F(GuiFormsLibrary, AFormMayAskForAnotherWhileLoading)
{
    PutLibraryForm("Outer", Lines({"CForm", "{", "Fields=Array", "{", "Item Count=1", "Field=CTestNeedsFormControl",
                                   "{", "Needs Form=Inner", "}", "}", "}"}));
    PutLibraryForm("Inner", OnePageForm("i"));
    EXPECT_NE(m_Library.GetItem(m_Library.FindOrDie("Outer")), nullptr);
    // Nothing in the test asks for Inner directly, so it was loaded by the nested request.
    EXPECT_TRUE(m_Library.IsItemLoaded(m_Library.Find("Inner")));
}

} // namespace
