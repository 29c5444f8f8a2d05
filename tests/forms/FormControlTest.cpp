#include "forms/FormControl.h"

#include "forms/Form.h"
#include "objects/lists/StaticNameList.h"
#include "platform/MessageBox.h"

#include "tests/forms/FormTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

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

TEST(ApplyPositionMethod, NamesTheCornerCentreOrTopMiddleOfTheWindow)
{
    CJWindow window(nullptr, "");
    window.SetHeight(31);
    window.SetWidth(75);
    const struct
    {
        int32_t m_Method;
        int32_t m_X, m_Y;
    } cases[] = {
        {kPositionTopLeft, 100, 100},  {kPositionCenter, 63, 85}, {kPositionTopRight, 25, 100},
        {kPositionTopCenter, 63, 100}, {4, 100, 100},             {-1, 100, 100},
        {INT_MAX, 100, 100},
    };
    for (const auto& c : cases) {
        int32_t x = 100;
        int32_t y = 100;
        ApplyPositionMethod(&window, c.m_Method, x, y);
        EXPECT_EQ(x, c.m_X) << c.m_Method;
        EXPECT_EQ(y, c.m_Y) << c.m_Method;
    }
    // Halves of odd sizes round toward zero also for negative positions.
    int32_t x = -10;
    int32_t y = -10;
    ApplyPositionMethod(&window, kPositionCenter, x, y);
    EXPECT_EQ(x, -47);
    EXPECT_EQ(y, -25);
}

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

CTestBoxControl* Box(const char* name)
{
    auto* box = new CTestBoxControl();
    box->m_ControlName = name;
    return box;
}

TEST(FindControlByName, SearchesDepthFirstIgnoringCaseAndFindsNothingForAnEmptyName)
{
    // page "Order" { "Title", "Panel" { "Order", "Buy" }, "buy" }
    CTestBoxControl* page = Box("Order");
    CTestBoxControl* panel = Box("Panel");
    CTestBoxControl* inner = Box("Order");
    CTestBoxControl* buyInPanel = Box("Buy");
    CTestBoxControl* buyAfter = Box("buy");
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

    CJWindow* pageWindow = page->m_pWindow;
    page->DestroyWindowTree();
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"destroy Page", "destroy Child"}));
    EXPECT_EQ(page->m_pWindow, nullptr);
    EXPECT_EQ(child->m_pWindow, nullptr);
    EXPECT_TRUE(pageWindow->IsClosePending());
    container.Tick(0.0f);
    EXPECT_FALSE(container.HasChildren());
    delete page;
}

class FormFiles : public FormDataFixture
{
};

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
    EXPECT_STREQ(page->m_Text.GetText(), "a\\nb");
    ASSERT_EQ(page->GetChildCount(), 1u);
    EXPECT_STREQ(page->GetChild(0)->GetControlName().GetText(), "Inner");
    // The library re-saves what is not the writer's text: this is, so it stays.
    EXPECT_EQ(Read("Resources/Order.guiform.txt"), text);
}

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
    EXPECT_EXIT(
        {
            // The report lists the methods; its opening is what matters here.
            SetMessageBoxSink(nullptr, nullptr);
            library.GetItem(library.FindOrDie("Bad"));
        },
        ::testing::ExitedWithCode(255), "but \"Position Somewhere\" is missing");
}

} // namespace
