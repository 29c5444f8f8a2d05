/*
 * Bare window trees are built by hand and checked for captions, child order and focus, geometry,
 * scrolling, look, and closing. A parent's child list carries much of the state: its front child
 * holds the focus when the parent has it, so activating, hiding and removing children all show up
 * as a changed list order. Windows take their layout unit, font, theme and transparency when they
 * are constructed, so a test must set the globals and the parent first. Several tests change
 * global fonts, cursors, textures or the locale and put them back before they end.
 */
#include "windows/JWindow.h"

#include "tests/support/ScriptedInput.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/StandAloneFrame.h"
#include "objects/libraries/FrameLibrary.h"
#include "runtime/files/FileSystem.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/support/TempFolder.h"
#include "windows/SkinTheme.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace {

// Windows without a screen, on a font of ascent 15 (a layout unit of 3 pixels).
class Window : public ::testing::Test
{
protected:
    // Windows read this global font when they are constructed, so it has to be set before a test
    // makes one.
    void SetUp() override { g_DefaultWindowFont = &m_Font; }
    void TearDown() override { g_DefaultWindowFont = nullptr; }

    // The list read backwards, which must give the same windows.
    static std::string ReverseChildCaptions(const CJWindow& parent)
    {
        std::string names;
        // Each caption is put in front of the ones before it, so intact back links give the same
        // string as walking forwards, and a broken link shows as a difference.
        for (const CJWindow* child = parent.GetLastChild(); child; child = child->GetPreviousSibling())
            names.insert(0, child->GetCaption());
        return names;
    }
    CJWindow* Add(CJWindow& parent, const char* name, bool tabStop = false)
    {
        auto* child = new CJWindow(&parent, name);
        // The tab stop is set before the window is added, because adding it to a parent can
        // already choose the child that gets the focus.
        child->SetTabStop(tabStop);
        // From here on the parent owns the child and deletes it, so the tests do not free what
        // this helper returns.
        parent.AddChild(child, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        return child;
    }

    CLayoutFont m_Font{15};
    // As a member of the fixture the log outlives the windows local to a test, whose destructors
    // may still write to it.
    CCallLog m_Log;
};

struct CCaptionCase
{
    const char* m_Text;
    bool m_ParseAmpersand;
    const char* m_Caption;
    // An index of 255 means that nothing is marked, and a letter of 0 means that there is no
    // shortcut key.
    uint8_t m_Index;
    uint8_t m_Length;
    char m_Letter;
};

TEST_F(Window, CaptionsMarkTheirShortcutWithAnAmpersand)
{
    // Positions count in the caption after the markers are removed: in "Save &As" the A is at 5. A
    // doubled marker keeps its position but has length 0, and a marker at the end points just past
    // the last letter, at 3 in "End".
    const CCaptionCase cases[] = {
        {"Save &As", true, "Save As", 5, 1, 'A'},
        {"&ab&c", true, "abc", 0, 2, 0},          // a range: underlined, no letter
        {"Fish &&Chips", true, "Fish Chips", 5, 0, 0},
        {"&open", true, "open", 0, 1, 'O'},
        {"Plain", true, "Plain", 255, 0, 0},
        {"End&", true, "End", 3, 1, 0},
        {"&\x01Q", true, "Q", 0, 1, 'Q'},         // a code 1 after the marker goes too
        {"Fish &&Chips", false, "Fish &&Chips", 255, 0, 0},
        {"", true, "", 255, 0, 0},
    };
    // One window serves all the cases, so each SetCaption also has to wipe what the previous
    // caption had marked.
    auto* window = new CJWindow(nullptr, nullptr);
    for (const CCaptionCase& c : cases) {
        SCOPED_TRACE(c.m_Text);
        window->SetParseAmpersand(c.m_ParseAmpersand);
        window->SetCaption(c.m_Text);
        EXPECT_STREQ(window->GetCaption(), c.m_Caption);
        EXPECT_EQ(window->GetShortcutIndex(), c.m_Index);
        EXPECT_EQ(window->GetShortcutLength(), c.m_Length);
        // The cast through uint8_t keeps a letter above 127 from being sign-extended into a large
        // key value.
        EXPECT_EQ(window->GetShortcutKey(), uint32_t(uint8_t(c.m_Letter)));
    }
    window->SetCaption(nullptr);
    EXPECT_STREQ(window->GetCaption(), "");
    delete window;
}

TEST_F(Window, AMarkerTooFarIntoTheCaptionMarksNothing)
{
    // The text is 302 characters long and loses one to the marker. Cut to eight bits, index 300
    // would be 44 and would underline an unrelated letter.
    const std::string text = std::string(300, 'x') + "&Y";
    auto window = std::make_unique<CJWindow>(nullptr, text.c_str());
    EXPECT_EQ(window->GetCaptionString().GetLength(), 301u) << "the marker is still removed";
    EXPECT_EQ(window->GetShortcutIndex(), 255) << "index 300 does not fit the 8-bit index";
    EXPECT_EQ(window->GetShortcutKey(), 0u);
}

TEST_F(Window, WideCaptionsSurviveTheNarrowCaptionPath)
{
    const char16_t wide[] = u"Gr\u00fc\u00dfe \u20ac";
    const CStr text(wide, 7);
    auto window = std::make_unique<CJWindow>(nullptr, text);
    ASSERT_TRUE(window->GetCaptionString().IsWide());
    EXPECT_EQ(window->GetCaptionString(), text);
    // The hex digits give the low byte first, so AC20 becomes U+20AC. The escape is decoded to one
    // character before the shortcut is placed, which puts the x at index 3.
    window->SetCaption("A UNICODE-HEX<AC20>&x");
    EXPECT_EQ(window->GetCaptionString(), CStr(u"A \u20acx", 4));
    EXPECT_EQ(window->GetShortcutIndex(), 3);
    EXPECT_EQ(window->GetShortcutKey(), uint32_t('X'));
}

TEST_F(Window, CaptionNumbersIgnoreTheHostsLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A copy is needed because the string returned by setlocale may be overwritten by the next
    // call.
    const std::string saved = previous ? previous : "C";
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    auto window = std::make_unique<CJWindow>(nullptr, "  -42 apples");
    // Results are collected first and compared after the locale is restored, so the checks
    // themselves run in the locale the test started with. The number is read past leading blanks
    // and ends at the first character that does not belong to it.
    const int32_t integer = window->GetCaptionInt();
    window->SetCaptionFloat(2.5);
    const std::string printed = window->GetCaption();
    window->SetCaption("3.25");
    const double parsed = window->GetCaptionFloat();
    window->SetCaptionInt(-7);
    const std::string printedInt = window->GetCaption();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(integer, -42);
    EXPECT_EQ(printed, "2.5");
    EXPECT_DOUBLE_EQ(parsed, 3.25);
    EXPECT_EQ(printedInt, "-7");
    // Without the German locale the checks above have still run, but they prove nothing about the
    // comma, so the test reports a skip and not a pass.
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma is installed; checked in the C locale only";
}

TEST_F(Window, FindShortcutInCaptionTakesTheFirstMatchingLetter)
{
    auto window = std::make_unique<CJWindow>(nullptr, "Open file");
    EXPECT_EQ(window->FindShortcutInCaption('f'), 5);
    EXPECT_EQ(window->GetShortcutKey(), uint32_t('F'));
    EXPECT_EQ(window->FindShortcutInCaption('o'), 5) << "a shortcut already set stays";
    // A new caption clears the shortcut, which lets the next search start afresh.
    window->SetCaption("open");
    EXPECT_EQ(window->FindShortcutInCaption('O'), 0) << "the lower-case letter is found too";
    window->SetCaption("abc");
    EXPECT_EQ(window->FindShortcutInCaption('z'), -1);
    EXPECT_EQ(window->GetShortcutIndex(), 255);
}

TEST_F(Window, ActivateChildRotatesTheListKeepingItsCyclicOrder)
{
    CJWindow root(nullptr, "root");
    root.SetFocused(true);
    Add(root, "A");
    Add(root, "B");
    CJWindow* c = Add(root, "C");
    Add(root, "D");
    EXPECT_TRUE(root.GetFirstChild()->IsFocused());
    // The list is turned until C is in front, so A and B follow D in their old order. Moving C
    // alone would have given "CABD".
    root.ActivateChild(c);
    EXPECT_EQ(ChildCaptions(root), "CDAB");
    EXPECT_EQ(ReverseChildCaptions(root), "CDAB");
    EXPECT_TRUE(c->IsFocused());
    EXPECT_FALSE(c->GetNextSibling()->IsFocused());
    EXPECT_FALSE(root.GetLastChild()->IsFocused()) << "the former front child lost the focus";
    // From "CDAB" the last child is B, and turning the list to it gives "BCDA".
    root.ActivateChild(root.GetLastChild());
    EXPECT_EQ(ChildCaptions(root), "BCDA");
    EXPECT_EQ(ReverseChildCaptions(root), "BCDA");
}

TEST_F(Window, ActivationClimbsToTheTop)
{
    CJWindow root(nullptr, "root");
    root.SetFocused(true);
    CJWindow* a = Add(root, "A");
    CJWindow* b = Add(root, "B");
    Add(*b, "x");
    CJWindow* y = Add(*b, "y");
    // Only y is activated, but b is also brought to the front of root. Without that climb y would
    // lead a branch that lacks the focus.
    b->ActivateChild(y);
    EXPECT_EQ(ChildCaptions(root), "BA");
    EXPECT_EQ(ChildCaptions(*b), "yx");
    EXPECT_TRUE(y->IsFocused());
    EXPECT_FALSE(a->IsFocused());
}

TEST_F(Window, TabStopsWrapAroundTheListAndNeverAnswerThemselves)
{
    CJWindow root(nullptr, "root");
    CJWindow* a = Add(root, "A", true);
    CJWindow* label = Add(root, "L");
    CJWindow* b = Add(root, "B", true);
    CJWindow* hidden = Add(root, "H", true);
    // H stands between B and C, so the step from B to C, and the one back, both have to pass over
    // it.
    hidden->Show(false, false);
    CJWindow* c = Add(root, "C", true);
    EXPECT_EQ(a->NextTabStop(), b);
    // A window that is no tab stop itself can still be asked for the next one.
    EXPECT_EQ(label->NextTabStop(), b);
    EXPECT_EQ(b->NextTabStop(), c) << "hidden tab stops are passed over";
    EXPECT_EQ(c->NextTabStop(), a) << "from the last tab stop to the first of the list";
    EXPECT_EQ(a->PreviousTabStop(), c);
    EXPECT_EQ(c->PreviousTabStop(), b);

    CJWindow single(nullptr, "single");
    CJWindow* only = Add(single, "O", true);
    Add(single, "P");
    EXPECT_EQ(only->NextTabStop(), nullptr);
    EXPECT_EQ(only->PreviousTabStop(), nullptr);
    EXPECT_EQ(root.NextTabStop(), nullptr) << "a window without a parent has no siblings";
}

TEST_F(Window, AddingChildrenToAFocusedWindowGivesTheFocus)
{
    CJWindow root(nullptr, "root");
    root.SetFocused(true);
    CJWindow* a = Add(root, "A");
    EXPECT_TRUE(a->IsFocused()) << "the first child takes the focus";
    CJWindow* b = Add(root, "B");
    EXPECT_FALSE(b->IsFocused());
    // This window is made without the helper, because the helper adds at the end of the list.
    auto* front = new CJWindow(&root, "F");
    root.AddChildInFront(front, kPlaceNone, nullptr, 0, 0, 0);
    EXPECT_EQ(ChildCaptions(root), "FAB");
    EXPECT_TRUE(front->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    // Removing a child hands it back to the caller, who has to delete it.
    root.RemoveChild(front);
    EXPECT_TRUE(a->IsFocused()) << "removing the focused child focuses the new front";
    EXPECT_FALSE(front->IsFocused());
    EXPECT_EQ(front->GetParent(), nullptr);
    delete front;
}

TEST_F(Window, AChildWhoseFrontIsNoTabStopStartsOnItsFirstTabStop)
{
    CJWindow root(nullptr, "root");
    root.SetFocused(true);
    auto* dialog = new CJWindow(&root, "D");
    // The dialog is filled while it has no place in the tree, so its children get no focus yet.
    // When it is added to the focused root the focus passes down, and the dialog's list is turned
    // from the label to the field.
    Add(*dialog, "label");
    CJWindow* field = Add(*dialog, "field", true);
    g_KeyboardNavigation = false;
    root.AddChild(dialog, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    EXPECT_EQ(dialog->GetFirstChild(), field);
    EXPECT_TRUE(field->IsFocused());
    EXPECT_FALSE(g_KeyboardNavigation) << "adding is not keyboard navigation";
}

TEST_F(Window, DeletingAWindowDeletesItsChildrenFrontToBackAndLeavesItsParentConsistent)
{
    CJWindow root(nullptr, "root");
    Add(root, "A");
    auto* middle = new CProbeWindow(&root, "M", m_Log);
    root.AddChild(middle, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    Add(root, "Z");
    for (const char* name : {"1", "2", "3"}) {
        auto* child = new CProbeWindow(middle, name, m_Log);
        middle->AddChild(child, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        // The hook runs while the window can still give its name, which is how the log can tell
        // the children apart.
        child->m_OnDestroy = [this, child] { m_Log.Add(child->Name() + ".deleted"); };
    }
    middle->m_OnDestroy = [this] { m_Log.Add("M.deleted"); };
    // The flag is lowered first, so that a raised flag afterwards can only come from the delete.
    g_RedrawAll = false;
    delete middle;
    // The window's own hook runs before those of its children.
    EXPECT_EQ(m_Log.Take(), (Calls{"M.deleted", "1.deleted", "2.deleted", "3.deleted"}));
    EXPECT_EQ(ChildCaptions(root), "AZ");
    // The deleted window stood between A and Z, so both the forward and the backward link across
    // the gap have to be joined.
    EXPECT_EQ(ReverseChildCaptions(root), "AZ");
    EXPECT_TRUE(g_RedrawAll);
}

TEST_F(Window, GeometryFollowsTheParentsScreenOriginAndVisibleRect)
{
    CJWindow root(nullptr, "root");
    root.SetRect({0, 0, 200, 100});
    CJWindow* panel = Add(root, "P");
    panel->SetRect({50, 20, 150, 80});
    CJWindow* inside = Add(*panel, "I");
    inside->SetRect({10, 10, 30, 20});
    // The panel's origin of (50, 20) is added to the window's own rectangle. The clip rectangle is
    // the visible part again, but counted from the window's own corner.
    EXPECT_EQ(inside->GetScreenRect(), (CIntRect{60, 30, 80, 40}));
    EXPECT_EQ(inside->GetVisibleRect(), (CIntRect{60, 30, 80, 40}));
    EXPECT_EQ(inside->GetClipRect(), (CIntRect{0, 0, 20, 10}));

    CJWindow* straddling = Add(*panel, "S");
    straddling->SetRect({90, 50, 130, 70});
    // On the screen this window is {140, 70, 180, 90}, and the panel ends at (150, 80), which
    // leaves a visible piece of 10 by 10.
    EXPECT_EQ(straddling->GetVisibleRect(), (CIntRect{140, 70, 150, 80}));
    EXPECT_EQ(straddling->GetClipRect(), (CIntRect{0, 0, 10, 10}));

    CJWindow* outside = Add(*panel, "O");
    CJWindow* grandchild = Add(*outside, "G");
    grandchild->SetRect({0, 0, 5, 5});
    // The grandchild got its rectangle before its parent was moved out of the panel, so the move
    // has to bring the grandchild up to date too.
    outside->SetRect({200, 0, 220, 10});
    EXPECT_EQ(outside->GetVisibleRect(), CIntRect()) << "all four values are 0";
    EXPECT_EQ(grandchild->GetVisibleRect(), CIntRect());

    panel->SetScrollOffset(0, 5);
    EXPECT_EQ(inside->GetScreenRect(), (CIntRect{60, 25, 80, 35})) << "a scrolled parent moves its children";
    panel->SetPosition(0, 0);
    EXPECT_EQ(inside->GetScreenRect(), (CIntRect{10, 5, 30, 15})) << "moving the parent moves the tree";
}

TEST_F(Window, ScrollOffsetsClampToTheContentAndNeverGoBelowZero)
{
    CJWindow view(nullptr, "view");
    view.SetRect({0, 0, 100, 50});
    view.SetContentSize(300, 120);
    EXPECT_EQ(view.GetContentWidth(), 300);
    // The largest offsets are 300 - 100 = 200 across and 120 - 50 = 70 down, so 500 is cut to 200
    // while 60 stands.
    view.SetScrollOffset(500, 60);
    EXPECT_EQ(view.GetScrollX(), 200);
    EXPECT_EQ(view.GetScrollY(), 60);
    view.ScrollBy(-250, 100);
    EXPECT_EQ(view.GetScrollX(), 0);
    EXPECT_EQ(view.GetScrollY(), 70);
    view.SetScrollOffset(0, 0);
    view.SetContentSize(0, 0);
    EXPECT_EQ(view.PeekScrollState(), nullptr) << "an all-zero state is freed";
    // Without a content size of its own, the content is as wide as the window.
    EXPECT_EQ(view.GetContentWidth(), 100);
    // A negative offset becomes 0, and that leaves nothing to store, so no scroll state is created
    // for it.
    view.SetScrollOffset(-5, -5);
    EXPECT_EQ(view.GetScrollX(), 0);
    EXPECT_EQ(view.PeekScrollState(), nullptr);
}

TEST_F(Window, MarginSpacingAndBevelComeFromTheFontAndKeepEightBits)
{
    // With -1 set, the next window works out the default from its font: two units of 3 give 6, and
    // later windows then share that value.
    SetDefaultBevelThickness(-1);
    CJWindow first(nullptr, "first");
    EXPECT_EQ(first.GetLayoutUnit(), 3);
    EXPECT_EQ(first.GetMargin(), 12);
    EXPECT_EQ(first.GetSpacing(), 12);
    EXPECT_EQ(first.GetBevelThickness(), 6) << "two units";
    EXPECT_EQ(GetDefaultBevelThickness(), 6);
    first.SetBevelUnits(1);
    CJWindow second(nullptr, "second");
    EXPECT_EQ(second.GetBevelThickness(), 3) << "the default follows the last SetBevelUnits";

    CLayoutFont large(200);
    g_DefaultWindowFont = &large;
    CJWindow wide(nullptr, "wide");
    // An ascent of 200 gives a unit of 40, and four units are 160, which reads as -96 in a signed
    // byte. In the same way a spacing of 300 keeps only 44.
    EXPECT_EQ(wide.GetMargin(), int8_t(160)) << "160 wraps in the 8-bit margin";
    wide.SetSpacing(300);
    EXPECT_EQ(wide.GetSpacing(), int8_t(300 & 0xFF));
    // The large font is local to this test, so the global must stop pointing to it before the
    // scope ends.
    g_DefaultWindowFont = &m_Font;
}

TEST_F(Window, ShowAndHideActivateAndAskForARedraw)
{
    CJWindow root(nullptr, "root");
    root.SetFocused(true);
    CJWindow* a = Add(root, "A");
    CJWindow* b = Add(root, "B");
    Add(root, "C");
    g_RedrawAll = false;
    a->Show(false, true);
    EXPECT_TRUE(g_RedrawAll);
    EXPECT_EQ(ChildCaptions(root), "BCA") << "hiding the front hands the front to the next";
    a->Show(true, true);
    EXPECT_EQ(ChildCaptions(root), "ABC");
    g_RedrawAll = false;
    // The window is visible already, so the request to activate it is ignored as well, and A stays
    // in front.
    b->Show(true, true);
    EXPECT_FALSE(g_RedrawAll) << "no change, nothing happens";
    EXPECT_EQ(ChildCaptions(root), "ABC");
    EXPECT_TRUE(b->IsShownRecursively());
    root.Show(false, false);
    // Hiding the root leaves b's own flag alone; b counts as not shown because one of its
    // ancestors is hidden.
    EXPECT_FALSE(b->IsShownRecursively());
}

TEST_F(Window, EnabledWithParentLooksOneLevelUp)
{
    CJWindow root(nullptr, "root");
    CJWindow* middle = Add(root, "M");
    CJWindow* leaf = Add(*middle, "L");
    root.SetEnabled(false);
    // Only the direct parent is looked at, so a disabled grandparent goes unnoticed.
    EXPECT_TRUE(leaf->IsEnabledWithParent());
    middle->SetEnabled(false);
    EXPECT_FALSE(leaf->IsEnabledWithParent());
}

TEST_F(Window, TransparencyIsInheritedAtConstructionAndSetForTheWholeTree)
{
    CJWindow root(nullptr, "root");
    root.SetTransparent(true);
    CJWindow* a = Add(root, "A");
    EXPECT_TRUE(a->IsTransparent());
    CJWindow* b = Add(*a, "B");
    // B is two levels down, so the change has to pass through A to reach it.
    root.SetTransparent(false);
    EXPECT_FALSE(b->IsTransparent());
}

TEST_F(Window, UnsetCursorsFallBackToThePointer)
{
    // The addresses are made up and serve only for comparison; nothing may follow them.
    CSequence* pointer = reinterpret_cast<CSequence*>(uintptr_t(0x1000));
    CSequence* text = reinterpret_cast<CSequence*>(uintptr_t(0x2000));
    SetCursorFrame(kCursorPointer, pointer);
    SetCursorFrame(kCursorText, text);
    // kCursorCount is one past the last valid index, so the write is dropped and reading it back
    // gives the pointer.
    SetCursorFrame(kCursorCount, text);
    EXPECT_EQ(GetCursorFrame(kCursorText), text);
    EXPECT_EQ(GetCursorFrame(9), pointer);
    EXPECT_EQ(GetCursorFrame(-1), pointer);
    EXPECT_EQ(GetCursorFrame(kCursorCount), pointer);
    CJWindow window(nullptr, "w");
    EXPECT_EQ(window.GetCursor({0, 0}), pointer);
    SetCursorFrame(kCursorPointer, nullptr);
    SetCursorFrame(kCursorText, nullptr);
}

TEST_F(Window, IsRectTakenSearchesTheWholeTreeButTheExcepted)
{
    CJWindow root(nullptr, "root");
    root.SetRect({0, 0, 100, 100});
    CJWindow* a = Add(root, "A");
    a->SetRect({10, 10, 50, 50});
    CJWindow* deep = Add(*a, "D");
    deep->SetRect({0, 0, 5, 5});
    // D lies at {10, 10, 15, 15} on the screen, since its parent starts at (10, 10), and the
    // rectangle asked about is on the screen as well.
    EXPECT_TRUE(root.IsRectTaken({10, 10, 15, 15}, nullptr));
    EXPECT_FALSE(root.IsRectTaken({10, 10, 15, 15}, deep));
    EXPECT_TRUE(root.IsRectTaken({10, 10, 50, 50}, deep));
    // This rectangle overlaps A almost wholly but is not taken, because only an exact match
    // counts.
    EXPECT_FALSE(root.IsRectTaken({11, 10, 50, 50}, nullptr));
}

TEST_F(Window, ChildrenTakeTheClassicThemeAndTheirParentsFont)
{
    CLayoutFont other(20);
    CJWindow root(nullptr, "root");
    EXPECT_EQ(root.GetTheme(), &CJWindowClassicTheme::GetDefault());
    // The font is changed before the child exists, because a window takes its parent's font when
    // it is constructed.
    root.SetFont(&other);
    CJWindow child(&root, "child");
    EXPECT_EQ(child.GetFont(), &other) << "the classic theme gives a child its parent's font";
    EXPECT_EQ(child.GetLayoutUnit(), 4);
    EXPECT_EQ(child.GetBackgroundTexture(), nullptr) << "no texture library";
}

TEST_F(Window, TheFirstWindowLooksTheWindowTexturesUpOnceAndMarksThem)
{
    CTestTempFolder folder;
    CFileSystem::Reset();
    CFileSystem::SetDataRoot(folder.Path().c_str());
    CDisplayDepthScope depth(16);
    folder.WriteFile("Resources/Window Texture.tga", "not read");
    CFrame picture;
    picture.Create(8, 8, 32);
    ASSERT_TRUE(picture.SaveMasterFile("Resources", "Window Texture", 65, true, 0));
    {
        CFrameLibrary textures(CStandAloneFrame::GetStaticDescriptor());
        textures.SetSource("Frames", "Resources", 0);
        SetWindowTextureLibraries(&textures, &textures);
        // The found textures are remembered globally, so the memory of an earlier lookup has to be
        // dropped for this window to search the new library.
        ForgetWindowTextures();
        CJWindow window(nullptr, "w");
        CFrame* texture = GetActiveWindowTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 8);
        EXPECT_EQ(GetInactiveWindowTexture(), texture) << "no inactive texture: the active one";
        EXPECT_EQ(GetActiveWindowTitleTile(), nullptr);
        EXPECT_TRUE(textures.IsItemMarked(textures.FindItem(CStr("Window Texture"))));
        EXPECT_EQ(window.GetBackgroundTexture(), texture);
        EXPECT_EQ(GetWindowIconLibrary(), &textures);
        // The library dies with this scope, so both the global pointers to it and the remembered
        // frames must go first. The next window then looks again, finds no library and leaves the
        // active texture null.
        SetWindowTextureLibraries(nullptr, nullptr);
        ForgetWindowTextures();
        CJWindow after(nullptr, "after");
    }
    EXPECT_EQ(GetActiveWindowTexture(), nullptr);
    CFileSystem::Reset();
}

TEST_F(Window, DefaultColoursOfANewWindow)
{
    CJWindow window(nullptr, "w");
    EXPECT_EQ(window.GetBackgroundColor().GetValue(), 0xFF000000u);
    EXPECT_EQ(window.GetLineColor().GetValue(), 0xFFBABABAu);
    EXPECT_EQ(window.GetHighlightColor().GetValue(), 0xFF3F9AFFu);
    EXPECT_EQ(window.GetFocusColor().GetValue(), 0xFF60564Fu);
    EXPECT_EQ(window.GetSelectColor().GetValue(), 0xFF655B55u);
    EXPECT_EQ(window.GetOutlineColor().GetValue(), 0xFF000000u);
    EXPECT_TRUE(window.IsVisible());
    EXPECT_TRUE(window.IsEnabled());
    // The two light bevel colours are both white and the two dark ones both black; within each
    // pair they differ only in the top byte.
    EXPECT_EQ(GetBevelColor(kBevelLight).GetValue(), 0x18FFFFFFu);
    EXPECT_EQ(GetBevelColor(kBevelLighter).GetValue(), 0x30FFFFFFu);
    EXPECT_EQ(GetBevelColor(kBevelDark).GetValue(), 0x80000000u);
    EXPECT_EQ(GetBevelColor(kBevelDarker).GetValue(), 0xA0000000u);
}

// A window whose Close answers as told.
class CClosable : public CJWindow
{
public:
    CClosable(CJWindow* parent, const char* name, bool refuses) : CJWindow(parent, name), m_Refuses(refuses) {}
    // A refusal returns before the base class is reached, so the window stays open and in its
    // parent's list.
    bool Close() override { return m_Refuses ? false : CJWindow::Close(); }

private:
    bool m_Refuses;
};

TEST_F(Window, CloseAllChildrenStopsAtTheFirstRefusal)
{
    CJWindow root(nullptr, "root");
    root.AddChild(new CClosable(&root, "A", false), kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    root.AddChild(new CClosable(&root, "B", true), kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    root.AddChild(new CClosable(&root, "C", false), kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    EXPECT_FALSE(root.CloseAllChildren());
    // C is gone while A remains, so the children are closed from back to front: C closes, B
    // refuses, and A is never asked.
    EXPECT_EQ(ChildCaptions(root), "AB");
}

TEST_F(Window, CloseLaterClosesAtTheEndOfTheNextTick)
{
    CJWindow root(nullptr, "root");
    auto* a = new CProbeWindow(&root, "A", m_Log);
    root.AddChild(a, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    auto* b = new CProbeWindow(a, "B", m_Log);
    a->AddChild(b, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    a->m_OnDestroy = [this] { m_Log.Add("A.deleted"); };
    a->m_LogTicks = b->m_LogTicks = true;
    // The call only marks the window. It stays in the tree and still gets its tick, which allows a
    // window to ask for its own closing while its code is running.
    a->CloseLater();
    EXPECT_TRUE(a->IsClosePending());
    root.Tick(0.033f);
    // The window is deleted after its own tick and that of its child, so neither runs on freed
    // memory. From here on a and b must not be used.
    EXPECT_EQ(m_Log.Take(), (Calls{"A.tick", "B.tick", "A.deleted"})) << "the children tick first";
    EXPECT_EQ(root.GetFirstChild(), nullptr);
}

} // namespace
