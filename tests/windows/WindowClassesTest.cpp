// The classes of the window toolkit. Windows are plain objects built in code (forms
// make them directly), so they are not in the class registry; the skin classes that
// skin files name are. Every window class is built here on one screen, under the
// caption it gives itself, and goes with the screen.

#include "objects/classes/ClassRegistry.h"
#include "objects/lists/NamedStringList.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/SinkRecorder.h"
#include "tests/windows/ControlFixtures.h"
#include "windows/Button.h"
#include "windows/CheckBox.h"
#include "windows/ChoiceBox.h"
#include "windows/EditBox.h"
#include "windows/FramedWindow.h"
#include "windows/GridWindow.h"
#include "windows/Header.h"
#include "windows/ImageButton.h"
#include "windows/ListBox.h"
#include "windows/ProgressBar.h"
#include "windows/ScrollBar.h"
#include "windows/SequenceWindow.h"
#include "windows/StaticText.h"
#include "windows/ThemeWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Leaves its cells blank, so a grid can be built and drawn without any cell content.
class CEmptyGrid : public CGridWindow
{
public:
    using CGridWindow::CGridWindow;
    void DrawCell(int32_t, int32_t, CFrameInterface*, const CIntRect&) override {}
};

TEST(WindowClasses, TheSkinClassesAreRegistered)
{
    const CClassRegistry& registry = CClassRegistry::GetInstance();
    // These are the names skin files use to create objects. The name is added to the message
    // because the loop goes on after a failure.
    for (const char* name : {"CSkinTheme", "CJWindowClassicTheme", "CJWindowAlphaTheme", "CAlphaSkinData",
                             "CSkinBorder", "CClassicSkinBorder", "CAlphaSkinBorder"})
        EXPECT_NE(registry.Find(name), nullptr) << name;
}

TEST(WindowClasses, EveryWindowClassIsBuiltOnAScreenAndGoesWithIt)
{
    CScriptedInput input;
    CJWindow& screen = input.Screen();
    // The list and the sequence are handed to windows by pointer, so they have to outlive those
    // windows.
    CNamedStringList names;
    names.Add("one", 0);
    names.Add("two", 0);
    CTestSequence sequence(2, 10.0f);
    // Filled in by the factories below when they run. The grid takes the header, so the header's
    // entry must come before the grid's; the choice box is kept for opening its list later.
    CJHeader* header = nullptr;
    CJChoiceBox* choice = nullptr;
    struct CClass
    {
        const char* m_Name;
        // Building is put off until the loop calls it, so a failure in a constructor is reported
        // under the name of its class.
        std::function<CJWindow*()> m_Make;
        // Null skips the caption check for that class.
        const char* m_Caption;
    };
    const std::vector<CClass> classes = {
        {"CJWindow", [&] { return new CJWindow(&screen, "plain"); }, "plain"},
        {"CJFramedWindow", [&] { return new CJFramedWindow(&screen, "framed"); }, "framed"},
        {"CJDialogWindow", [&] { return new CJDialogWindow(&screen, "dialog"); }, "dialog"},
        {"CJPictureWindow", [&] { return new CJPictureWindow(&screen, nullptr, 0, 0); }, "CJPictureWindow"},
        {"CJThemeWindow", [&] { return new CJThemeWindow("Classic"); }, nullptr},
        {"CJStaticText", [&] { return new CJStaticText(&screen, "text"); }, "text"},
        {"CJEditBox", [&] { return new CJEditBox(&screen, "edit"); }, "edit"},
        {"CJProgressBar", [&] { return new CJProgressBar(&screen, 100.0f); }, nullptr},
        {"CJScrollBar", [&] { return new CJScrollBar(&screen, CJScrollBar::kVertical); }, nullptr},
        {"CJButton", [&] { return new CJButton(&screen, "button"); }, "button"},
        {"CJCheckBox", [&] { return new CJCheckBox(&screen, "check", nullptr); }, "check"},
        {"CJImageButton", [&] { return new CJImageButton(&screen, "image", nullptr); }, "image"},
        {"CJSequenceWindow", [&] { return new CJSequenceWindow(&screen, &sequence, "sequence"); }, "sequence"},
        {"CJHeader", [&] { return header = new CJHeader(&screen); }, "~CJHeader"},
        {"CJListBox", [&] { return new CJListBox(&screen, &names, nullptr, 20, 1); }, "~CJListBox"},
        {"CJChoiceBox", [&] { return choice = new CJChoiceBox(&screen, &names, 20, nullptr); }, "~CJListBox"},
        {"CJChoiceBoxVariant", [&] { return new CJChoiceBoxVariant(&screen, &names, 20, nullptr); }, "~CJListBox"},
        {"CGridWindow", [&] { return new CEmptyGrid(&screen, header); }, "Grid Control"},
    };
    // No skin library is loaded here: the theme window keeps the default theme.
    ZmExpectDebugOutput("ZelmorantMolvix: no skin theme is named \"Classic\"; there are no skin themes.\n");
    for (const CClass& c : classes) {
        SCOPED_TRACE(c.m_Name);
        CJWindow* window = c.m_Make();
        ASSERT_NE(window, nullptr);
        // Passing the screen to a constructor does not by itself make the window a child. The
        // theme window, built without a parent, is added in the same way, so each entry counts as
        // one child.
        screen.AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        if (c.m_Caption) {
            EXPECT_STREQ(window->GetCaption(), c.m_Caption);
        }
    }
    // The drop-down list is made by its choice box, on the screen.
    choice->OpenDropDown();
    // The drop-down list was not in the table and was never added by the test, so finding it under
    // the screen shows that the choice box put it there.
    ASSERT_NE(choice->GetDropDownList(), nullptr);
    EXPECT_EQ(choice->GetDropDownList()->GetParent(), &screen);
    // The 18 windows of the table and the drop-down list make 19.
    EXPECT_EQ(screen.CountChildren(), classes.size() + 1);
    input.Draw();
    // Done by hand because input is declared first and so destroyed last. Left to the end of the
    // scope, the windows would outlive the names and the sequence they point at.
    input.DestroyScreen();
}

} // namespace
