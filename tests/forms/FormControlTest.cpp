/*
 * Tests form controls from single helper functions up to whole authored forms. The early tests run
 * tables of values through the scaling, positioning and escape functions, then build small control
 * trees by hand to check name lookup and window creation. The later ones write form text to disk,
 * load it through the forms library or a host window, and compare loaded fields, file text or
 * window rectangles. Box controls log their creation and destruction to a log shared through
 * FormLog, which TakeFormLog empties as it reads.
 */
#include "forms/FormControl.h"

#include "forms/Form.h"
#include "forms/FormHostWindow.h"
#include "forms/FrameControl.h"
#include "forms/ImageButtonControl.h"
#include "forms/PictureControl.h"
#include "objects/lists/StaticNameList.h"
#include "platform/MessageBox.h"

#include "tests/forms/FormTestSupport.h"
#include "tests/forms/InteractiveFormSupport.h"
#include "tests/forms/SampleFormSupport.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The product is cut to its whole part, so 0.75 x 11 = 8.25 gives 8 and 1.5 x -7 = -10.5 gives
// -10, not -11. A product outside the 32-bit range stops at its end: 2 x 2^30 is one more than
// INT_MAX and gives INT_MAX, and 2 x INT_MIN gives INT_MIN.
TEST(ScaleIntByFactor, MultipliesInDoubleAndTruncatesTowardZero)
{
    const struct
    {
        float m_Scale;
        int32_t m_Value;
        int32_t m_Expected;
    } cases[] = {
        {0.75f, 10, 7},         {0.75f, -10, -7},      {0.75f, 101, 75},     {0.75f, 11, 8},
        {1.0f, 123, 123},       {1.0f, -123, -123},    {0.5f, 3, 1},         {0.5f, -3, -1},
        {2.0f, 1 << 30, INT_MAX}, {2.0f, INT_MIN, INT_MIN}, {0.0f, 99, 0},  {1.5f, -7, -10},
        // 0.1f is a little above 0.1: 10 x 0.1f lands just above 1 and truncates to 1;
        // single precision would round the product to exactly 1.0 too, but 0.7f x 10
        // is 6.99999... in double and must give 6.
        {0.1f, 10, 1},          {0.7f, 10, 6},
    };
    for (const auto& c : cases) {
        int32_t value = c.m_Value;
        ScaleIntByFactor(c.m_Scale, value);
        EXPECT_EQ(value, c.m_Expected) << c.m_Scale << " x " << c.m_Value;
    }
}

// The method says which point of the window the authored position names; the function subtracts
// all or half of the size to get the top-left corner. For a 75 x 31 window at (100, 100) the
// centre gives 100 - 37 = 63 and 100 - 15 = 85, and the top right gives 100 - 75 = 25 with y
// unchanged. Values outside the four methods, such as 4 or -1, leave the position alone.
TEST(ApplyPositionMethod, NamesTheCornerCentreOrTopMiddleOfTheWindow)
{
    CJWindow window(nullptr, "");
    window.SetHeight(31);
    window.SetWidth(75);
    const struct
    {
        int32_t m_Method;
        int32_t m_From;
        int32_t m_X, m_Y;
    } cases[] = {
        {kPositionTopLeft, 100, 100, 100},  {kPositionCenter, 100, 63, 85}, {kPositionTopRight, 100, 25, 100},
        {kPositionTopCenter, 100, 63, 100}, {4, 100, 100, 100},             {-1, 100, 100, 100},
        {INT_MAX, 100, 100, 100},
        // Halves of odd sizes round toward zero also for negative positions.
        {kPositionCenter, -10, -47, -25},
        // Authored positions at the ends of the 32-bit range: the corner saturates.
        {kPositionCenter, INT_MIN, INT_MIN, INT_MIN}, {kPositionTopRight, INT_MIN, INT_MIN, INT_MIN},
        {kPositionTopCenter, INT_MIN, INT_MIN, INT_MIN}, {kPositionCenter, INT_MAX, INT_MAX - 37, INT_MAX - 15},
        {kPositionTopRight, INT_MAX, INT_MAX - 75, INT_MAX},
    };
    for (const auto& c : cases) {
        int32_t x = c.m_From;
        int32_t y = c.m_From;
        ApplyPositionMethod(&window, c.m_Method, x, y);
        EXPECT_EQ(x, c.m_X) << c.m_Method << " from " << c.m_From;
        EXPECT_EQ(y, c.m_Y) << c.m_Method << " from " << c.m_From;
    }
}

// Form files store the method by name and ApplyPositionMethod takes a number, so an entry's place
// in this list has to equal its constant. Reordering the list would place existing forms
// differently.
TEST(ApplyPositionMethod, TheListNamesTheFourMethodsInValueOrder)
{
    CStaticNameList& list = GetPositionMethodList();
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_STREQ(list.GetItemName(0), "Position Top Left");
    EXPECT_STREQ(list.GetItemName(1), "Position Center");
    EXPECT_STREQ(list.GetItemName(2), "Position Top Right");
    EXPECT_STREQ(list.GetItemName(3), "Position Top Center");
}

TEST(DecodeTextEscapes, ReplacesTheFiveEscapesAndNothingElse)
{
    const struct
    {
        const char* m_Text;
        const char* m_Expected;
    } cases[] = {
        {"one\\ntwo", "one\ntwo"},
        {"a\\tb\\rc\\bd\\fe", "a\tb\rc\bd\fe"},
        {"\\\\n", "\\\n"},
        {"\\x\\a\\\\", "\\x\\a\\\\"},
        {"\\", "\\"},
        {"\\n\\n", "\n\n"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        CStr text(c.m_Text);
        DecodeTextEscapes(text);
        EXPECT_STREQ(text.GetText(), c.m_Expected) << c.m_Text;
    }
}

// Returns a bare pointer that the caller hands to a CObjectPtr or deletes. The tests delete only
// the root of a tree, not the controls added to it.
CTestBoxControl* Box(const char* name)
{
    auto* box = new CTestBoxControl();
    box->m_ControlName = name;
    return box;
}

// A control is compared before its children, and a child's whole subtree before the next sibling.
// So "ORDER" gives the page and not the panel's child of that name, and "BUY" gives the panel's
// child although the page's own "buy" sits one level higher.
TEST(FindControlByName, SearchesDepthFirstIgnoringCaseAndFindsNothingForAnEmptyName)
{
    // page "Order" { "Title", "Panel" { "Order", "Buy" }, "buy" }
    CTestBoxControl* page = Box("Order");
    CTestBoxControl* panel = Box("Panel");
    CTestBoxControl* inner = Box("Order");
    CTestBoxControl* buyInPanel = Box("Buy");
    CTestBoxControl* buyAfter = Box("buy");
    // This control really has an empty name, so the lookup of "" further down has something it
    // could wrongly match.
    CTestBoxControl* unnamed = Box("");
    panel->m_ChildControls.Add(CObjectPtr<CFormControl>(inner));
    panel->m_ChildControls.Add(CObjectPtr<CFormControl>(buyInPanel));
    page->m_ChildControls.Add(CObjectPtr<CFormControl>(Box("Title")));
    page->m_ChildControls.Add(CObjectPtr<CFormControl>(unnamed));
    page->m_ChildControls.Add(CObjectPtr<CFormControl>(panel));
    page->m_ChildControls.Add(CObjectPtr<CFormControl>(buyAfter));

    EXPECT_EQ(page->FindControlByName("ORDER"), page);
    EXPECT_EQ(page->FindControlByName("BUY"), buyInPanel);
    EXPECT_EQ(page->FindControlByName("buy"), buyInPanel);
    EXPECT_EQ(page->FindControlByName("panel"), panel);
    EXPECT_EQ(page->FindControlByName(""), nullptr);
    EXPECT_EQ(page->FindControlByName("Missing"), nullptr);
    delete page;
}

// FindPageOrFirst gives the top-level control whose tree holds the name, so "deep" gives Second
// although its child is the match. An unknown or empty name falls back to the first page, and a
// form without pages gives null. IndexOfPage looks only at the top level, hence -1 for the child.
TEST(FindControlByName, AFormFindsThroughItsPagesInOrderAndSwitchesToThePageOfAChild)
{
    CForm form;
    CTestBoxControl* first = Box("First");
    CTestBoxControl* second = Box("Second");
    CTestBoxControl* child = Box("Deep");
    second->m_ChildControls.Add(CObjectPtr<CFormControl>(child));
    form.m_Controls.Add(CObjectPtr<CFormControl>(first));
    form.m_Controls.Add(CObjectPtr<CFormControl>(second));
    EXPECT_EQ(form.FindControl("deep"), child);
    EXPECT_EQ(form.FindPageOrFirst("deep"), second);
    EXPECT_EQ(form.FindPageOrFirst("nothing"), first);
    EXPECT_EQ(form.FindPageOrFirst(""), first);
    EXPECT_EQ(form.IndexOfPage(second), 1);
    EXPECT_EQ(form.IndexOfPage(child), -1);
    EXPECT_EQ(CForm().FindPageOrFirst("x"), nullptr);
}

TEST(CreateWindowTree, BuildsEachChildInsideItsParentsWindowAtTheScale)
{
    CJWindow container(nullptr, "");
    container.SetPlacementFlags(kPlaceNoGrow);
    container.SetHeight(768);
    container.SetWidth(1024);
    CTestBoxControl* page = Box("Page");
    page->m_Width = 400;
    page->m_Height = 300;
    CTestBoxControl* child = Box("Child");
    child->m_Width = 101;
    child->m_Height = 11;
    child->m_ControlPosition = {101, -11};
    child->m_PositionMethod = kPositionTopRight;
    page->m_ChildControls.Add(CObjectPtr<CFormControl>(child));
    // The log outlives a single test, so entries from earlier ones are dropped before the order is
    // checked.
    FormLog().clear();
    page->CreateWindowTree(&container, &container, 0.75f);
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"create Page", "create Child"}));
    ASSERT_NE(page->m_pWindow, nullptr);
    ASSERT_NE(child->m_pWindow, nullptr);
    EXPECT_EQ(child->m_pWindow->GetParent(), page->m_pWindow);
    EXPECT_EQ(page->m_pWindow->GetWidth(), 300);
    EXPECT_EQ(child->m_pWindow->GetWidth(), 75);
    EXPECT_EQ(child->m_pWindow->GetHeight(), 8);
    // (101, -11) x 0.75 = (75, -8), then the top-right corner: x - 75.
    EXPECT_EQ(child->m_pWindow->GetRect().left, 0);
    EXPECT_EQ(child->m_pWindow->GetRect().top, -8);
    EXPECT_FLOAT_EQ(child->GetScale(), 0.75f);

    // Kept here because DestroyWindowTree sets m_pWindow to null while the window itself still
    // exists.
    CJWindow* pageWindow = page->m_pWindow;
    page->DestroyWindowTree();
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"destroy Page", "destroy Child"}));
    EXPECT_EQ(page->m_pWindow, nullptr);
    EXPECT_EQ(child->m_pWindow, nullptr);
    EXPECT_TRUE(pageWindow->IsClosePending());
    // Closing is deferred: the window is only marked at first and leaves its parent on the
    // container's tick. After this line pageWindow may no longer be used.
    container.Tick(0.0f);
    EXPECT_FALSE(container.HasChildren());
    delete page;
}

class FormFiles : public FormDataFixture
{
};

// The same text serves as input and as expected output. Registering a key in another place, or
// adding one, changes what the writer produces, so the library would save the form again and the
// last comparison would fail.
TEST_F(FormFiles, ControlKeysAreWrittenInRegistrationOrder)
{
    const std::string text = Lines({
        "CForm",
        "{",
        "\tFields=Array",
        "\t{",
        "\t\tItem Count=1",
        "\t\tField=CTestBoxControl",
        "\t\t{",
        "\t\t\tPosition Method=Position Center",
        "\t\t\tControl Position=-5,7",
        "\t\t\tControl Name=Page",
        "\t\t\tChild Controls=Array",
        "\t\t\t{",
        "\t\t\t\tItem Count=1",
        "\t\t\t\tChild Control=CTestBoxControl",
        "\t\t\t\t{",
        "\t\t\t\t\tPosition Method=Position Top Left",
        "\t\t\t\t\tControl Position=0,0",
        "\t\t\t\t\tControl Name=Inner",
        "\t\t\t\t\tChild Controls=Array",
        "\t\t\t\t\t{",
        "\t\t\t\t\t\tItem Count=0",
        "\t\t\t\t\t}",
        "\t\t\t\t\tTheme To Use=",
        "\t\t\t\t\tWidth=10",
        "\t\t\t\t\tHeight=10",
        "\t\t\t\t\tText=",
        "\t\t\t\t\tAction=",
        "\t\t\t\t}",
        "\t\t\t}",
        "\t\t\tTheme To Use=OrderSkin",
        "\t\t\tWidth=20",
        "\t\t\tHeight=30",
        "\t\t\tText=a\\nb",
        "\t\t\tAction=",
        "\t\t}",
        "\t}",
        "}",
    });
    PutLibraryForm("Order", text);
    CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
    CForm* form = library.GetItem(library.FindOrDie("order"));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetPageCount(), 1u);
    auto* page = static_cast<CTestBoxControl*>(form->GetPage(0));
    EXPECT_EQ(page->m_PositionMethod, kPositionCenter);
    EXPECT_EQ(page->m_ControlPosition, (CIntPair{-5, 7}));
    EXPECT_STREQ(page->m_ThemeToUse.GetText(), "OrderSkin");
    // Loading does not decode escapes: the field still holds a backslash and an n, which also lets
    // the text be written back unchanged.
    EXPECT_STREQ(page->m_Text.GetText(), "a\\nb");
    ASSERT_EQ(page->GetChildCount(), 1u);
    EXPECT_STREQ(page->GetChild(0)->GetControlName().GetText(), "Inner");
    // The library re-saves what is not the writer's text: this is, so it stays.
    EXPECT_EQ(Read("Resources/Order.guiform.txt"), text);
}

// CFormControl is the declared class of a "Field" but cannot be created itself, so loading ends
// the process. The report names the class, the key, the expected base class and the last opened
// file.
TEST_F(FormFiles, AnAbstractControlClassInAFormEndsTheProcess)
{
    PutLibraryForm("Bad", Lines({"CForm", "{", "Fields=Array", "{", "Item Count=1", "Field=CFormControl", "{", "}",
                                 "}", "}"}));
    CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
    ZM_EXPECT_FATAL_REPORT(library.GetItem(library.FindOrDie("Bad")), "Invalid class type",
                           "Tried to use the abstract class \"CFormControl\" for a \"Field\" (CFormControl). Last "
                           "file opened = \"Resources/Bad.guiform.txt\"");
}

TEST_F(FormFiles, AnUnknownPositionMethodEndsTheProcess)
{
    PutLibraryForm("Bad", Lines({"CForm", "{", "Fields=Array", "{", "Item Count=1", "Field=CTestBoxControl", "{",
                                 "Position Method=Position Somewhere", "}", "}", "}"}));
    CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
    // The block runs in the child process of a death test, so its change to the message box sink
    // does not reach the parent. The pattern only has to occur somewhere in the child's error
    // output.
    EXPECT_EXIT(
        {
            // The report lists the methods; its opening is what matters here.
            SetMessageBoxSink(nullptr, nullptr);
            library.GetItem(library.FindOrDie("Bad"));
        },
        ::testing::ExitedWithCode(255), "but \"Position Somewhere\" is missing");
}

// ---------------------------------------------------------------------------
// Authored data at its extremes: controls of every kind on the sample skins and
// pictures, shown, ticked and drawn.

class AuthoredExtremes : public SampleFormTest
{
protected:
    // The screen and the host window on it have to go while the fixture's data is still set up, so
    // the input is released before the base class tears down.
    void TearDown() override
    {
        m_pInput.reset();
        SampleFormTest::TearDown();
    }
    // The page "P" of the form shown by a new host at the scale; its window.
    CJWindow* Show(const std::string& page, float scale = 1.0f)
    {
        // Replacing the input destroys the previous screen, so a test can call this in a loop with
        // a fresh host each time. Window and host pointers from an earlier call are invalid after
        // this line.
        m_pInput = std::make_unique<CScriptedInput>(1024, 768);
        m_pHost = new CFormHostWindow(&m_pInput->Screen(), 1024, 768, scale);
        m_pInput->Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        PutLooseForm("Far", FormOf({page}));
        if (!m_pHost->LoadForm("Far", "P"))
            return nullptr;
        m_pInput->Tick();
        m_pInput->Draw();
        m_pInput->Tick();
        m_pInput->Draw();
        // The controls' windows are children of the frame's own window, so the caller gets that
        // one. Null means either a failed load or a page that is not a frame control, so callers
        // assert before walking the children.
        auto* frame = dynamic_cast<CFormFrameControl*>(m_pHost->GetCurrentPage());
        return frame ? frame->GetWindow() : nullptr;
    }

    std::unique_ptr<CScriptedInput> m_pInput;
    CFormHostWindow* m_pHost = nullptr;
};

// One control of each kind that places a window, with what it needs to show.
const std::vector<std::pair<std::string, Props>>& EveryPlacedControl()
{
    // Built on the first call and shared after that. Each entry has to give exactly one window
    // directly under the page, because the test compares the number of children with the size of
    // this list.
    static const std::vector<std::pair<std::string, Props>> s_Controls = {
        {"CFormStaticControl", {{"Text", "Far away"}, {"Wrap Width", "64"}}},
        {"CFormPictureControl", {{"Image File Name", "Pictures/Logo"}}},
        {"CFormPictureSequenceControl", {{"Sequence File Name", "Anim/Spinner"}}},
        {"CFormButtonControl", {{"Button Text", "Buy"}, {"Width", "80"}}},
        {"CFormImageButtonControl", {{"Default Image Name", "Skins/Plain/Button"}}},
        {"CFormImageButtonControl", {{"Button Text", "No pictures"}}},
        {"CFormEditControl", {{"Default Text", "typed"}, {"Control Width", "100"}}},
        {"CFormCheckBoxControl", {{"Default Label", "Tick"}}},
        {"CFormChoiceBoxControl", {{"Control Width", "20"}}},
        {"CFormProgressBarControl", {{"Width", "100"}, {"Height", "10"}}},
        {"CFormFrameControl", {{"Text", "Panel"}, {"Width", "100"}, {"Height", "50"}}},
    };
    return s_Controls;
}

// Positions at the ends of the 32-bit range, by every method, on a full-screen page
// and on a framed one (whose caption insets its children): each window stays at the
// end it was put at, where wrapping arithmetic would throw it to the other (and the
// sanitizer build sees every sum).
TEST_F(AuthoredExtremes, ControlsAtTheEndsOfTheRangeStayThere)
{
    for (const char* position : {"-2147483648,-2147483648", "2147483647,2147483647"})
        for (const char* method : {"Position Top Left", "Position Center", "Position Top Right", "Position Top Center"})
            for (const bool framed : {false, true}) {
                SCOPED_TRACE(testing::Message() << position << " " << method << (framed ? " framed" : " full screen"));
                std::vector<std::string> controls;
                for (const auto& [className, props] : EveryPlacedControl()) {
                    Props all = props;
                    all.insert(all.end(), {{"Control Position", position}, {"Position Method", method}});
                    std::string name = "C";
                    name += std::to_string(controls.size());
                    controls.push_back(Control(className, name, all));
                }
                const std::string page = framed ? PageWith("P", controls, "Text=Far\r\n") : PageOf("P", controls);
                CJWindow* window = Show(page);
                ASSERT_NE(window, nullptr);
                // Only the sign is compared, as the exact corner depends on the control's size.
                // INT_MAX less a width of 100 is still far above zero and INT_MIN saturates, while
                // a wrapped sum would change sign.
                const bool negative = position[0] == '-';
                size_t count = 0;
                for (const CJWindow* child = window->GetFirstChild(); child; child = child->GetNextSibling(), ++count) {
                    const CIntRect& rect = child->GetRect();
                    EXPECT_EQ(rect.left < 0, negative) << child->GetCaption() << " at " << rect.left;
                    EXPECT_EQ(rect.top < 0, negative) << child->GetCaption() << " at " << rect.top;
                }
                // The loop above says nothing about a control that made no window, so the number
                // of windows is checked as well.
                EXPECT_EQ(count, EveryPlacedControl().size());
            }
}

// Authored sizes that make windows are held to four times the menu's size per side;
// a stretched picture beyond that is not made, and the library frame shows as it is.
TEST_F(AuthoredExtremes, SizesAreHeldToFourMenusPerSide)
{
    // 2200 characters, long enough that the wrap width and not the text decides how wide the
    // static control's window becomes.
    std::string longText;
    for (int i = 0; i < 200; ++i)
        longText += "Wide words ";
    // The menu is 1024 x 768, so the limit is 4096 x 3072 at scale 1 and 2048 x 1536 at 0.5.
    // Pictures are judged by their size after scaling: at 0.25 the limit is 1024 x 768, which 4096
    // x 3072 just meets, while a width of 4100 gives 1025 and no copy is made. One side over the
    // limit is enough, as the 5000 x 100 rows show.
    const struct
    {
        float m_Scale;
        std::string m_Class;
        Props m_Props;
        int32_t m_Width;
        int32_t m_Height; // -1: any
        bool m_Copy;      // a stretched copy is shown
    } cases[] = {
        {1.0f, "CFormFrameControl", {{"Width", "99999"}, {"Height", "99999"}}, 4096, 3072, false},
        {0.5f, "CFormFrameControl", {{"Width", "99999"}, {"Height", "99999"}}, 2048, 1536, false},
        {1.0f, "CFormProgressBarControl", {{"Width", "99999"}, {"Height", "99999"}}, 4096, 3072, false},
        {1.0f, "CFormButtonControl", {{"Button Text", "Buy"}, {"Width", "99999"}}, 4096, -1, false},
        {1.0f, "CFormEditControl", {{"Control Width", "99999"}}, 4096, -1, false},
        {1.0f, "CFormStaticControl", {{"Text", longText}, {"Wrap Width", "99999"}}, 4096, -1, false},
        {1.0f, "CFormPictureControl", {{"Image File Name", "!None"}, {"Scaled Width", "5000"}, {"Scaled Height", "100"}},
         1, 1, false},
        {1.0f, "CFormPictureControl", {{"Image File Name", "!None"}, {"Scaled Width", "60000"}, {"Scaled Height", "60000"}},
         1, 1, false},
        {0.25f, "CFormPictureControl", {{"Image File Name", "!None"}, {"Scaled Width", "4096"}, {"Scaled Height", "3072"}},
         1024, 768, true},
        {0.25f, "CFormPictureControl", {{"Image File Name", "!None"}, {"Scaled Width", "4100"}, {"Scaled Height", "3072"}},
         1, 1, false},
        {1.0f, "CFormImageButtonControl",
         {{"Default Image Name", "Skins/Plain/Button"}, {"Scaled Width", "5000"}, {"Scaled Height", "100"}}, 64, 32, false},
        {1.0f, "CFormImageButtonControl",
         {{"Default Image Name", "Skins/Plain/Button"}, {"Scaled Width", "60000"}, {"Scaled Height", "60000"}}, 64, 32,
         false},
        {0.25f, "CFormImageButtonControl",
         {{"Default Image Name", "Skins/Plain/Button"}, {"Scaled Width", "4096"}, {"Scaled Height", "3072"}}, 1024, 768,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_Class << " " << c.m_Props.back().first << "=" << c.m_Props.back().second
                                        << " at " << c.m_Scale);
        CJWindow* page = Show(PageOf("P", {Control(c.m_Class, "C", c.m_Props)}), c.m_Scale);
        ASSERT_TRUE(page && page->GetFirstChild());
        const CJWindow* window = page->GetFirstChild();
        EXPECT_EQ(window->GetWidth(), c.m_Width);
        if (c.m_Height >= 0) {
            EXPECT_EQ(window->GetHeight(), c.m_Height);
        }
        // The lookup gives null for a control of another class, so this check and the next run
        // only for the rows they concern.
        if (auto* picture = m_pHost->FindControlOfClass<CFormPictureControl>("C")) {
            EXPECT_EQ(picture->GetScaledCopy() != nullptr, c.m_Copy);
        }
        if (auto* button = m_pHost->FindControlOfClass<CFormImageButtonControl>("C")) {
            EXPECT_EQ(button->GetPictureWidth(), c.m_Width);
            EXPECT_EQ(button->GetPictureHeight(), c.m_Height);
        }
    }
}

} // namespace
