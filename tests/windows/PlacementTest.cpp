/*
 * Checks where AddChild puts a window, how parents grow around it, and how a placement is stored
 * and read back. A test gives a new window its size, and where needed its font, before AddChild,
 * which works out the position from them, the code, the distances and the parent; the outcome is
 * read from the window's rectangle. The fixture's parent keeps a fixed size and two known
 * children, so that expected positions can be worked out by hand. The last tests also use the
 * shared pointer position and the global settings file.
 */
#include "windows/JWindow.h"

#include "runtime/os/SettingsFiles.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/TempFolder.h"
#include "windows/MouseState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// A parent of 200 x 100 with margin 8 and spacing 5, holding a reference window at
// (20, 30)-(60, 50) and a previous sibling at (100, 10)-(130, 40); the placed window
// is 30 x 20. The placed window's font has the ascent of the case (unit = ascent / 5).
class Placement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global points at a member of the fixture, so TearDown clears it, but only after the
        // windows are gone.
        g_DefaultWindowFont = &m_Font;
        m_Parent = std::make_unique<CJWindow>(nullptr, "parent");
        m_Parent->SetRect({0, 0, 200, 100});
        m_Parent->SetMargin(8);
        m_Parent->SetSpacing(5);
        // The expected numbers for the right and bottom edges rest on the parent staying 200 x
        // 100.
        m_Parent->SetPlacementFlags(kPlaceNoGrow);
        m_Reference = AddAt({20, 30, 60, 50});
        // Added last, so it is the previous sibling of whatever window a test adds next.
        m_Previous = AddAt({100, 10, 130, 40});
    }
    void TearDown() override
    {
        m_Parent.reset();
        g_DefaultWindowFont = nullptr;
    }

    CJWindow* AddAt(const CIntRect& rect)
    {
        auto* window = new CJWindow(m_Parent.get(), "w");
        m_Parent->AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        // Set after AddChild, so this rectangle stands whatever adding the window did to it.
        window->SetRect(rect);
        return window;
    }

    CLayoutFont m_Font{15};
    std::unique_ptr<CJWindow> m_Parent;
    CJWindow* m_Reference = nullptr;
    CJWindow* m_Previous = nullptr;
};

// One call of AddChild and the top left corner it should give. Distances are in units of ascent /
// 5, or in pixels when the flags say so.
struct CPlacementCase
{
    int32_t m_Code;
    int32_t m_Dx;
    int32_t m_Dy;
    uint32_t m_Flags;
    int32_t m_Ascent;
    int32_t m_X;
    int32_t m_Y;
};

// In the table, a default distance is the margin, 8, for the corner codes 1 to 4 and the spacing,
// 5, for code 5 and for the gap beside or below another window. From 7 to 18, odd codes place by
// the reference and even ones do the same by the previous sibling; 20 and 21 form such a pair too.
// Code 21 with dx 2 gives 100 - 30 - 6 = 64, and code 23 measures dy from the bottom: 100 - 20 - 4
// = 76.
TEST_F(Placement, EveryCodePlacesTheWindowByItsRule)
{
    constexpr int32_t D = kPlaceDefault;
    constexpr uint32_t P = kPlacePixels;
    const CPlacementCase cases[] = {
        {1, D, D, 0, 15, 8, 8},              // the margin both ways
        {1, 2, 3, 0, 15, 6, 9},              // units of 3 pixels
        {1, 2, 3, P, 15, 2, 3},
        {2, 3, D, P, 15, 167, 3},            // 3 pixels from the right edge; dy takes dx
        {2, 3, 1, 0, 15, 161, 3},            // 9 pixels with ascent 15
        {3, D, 4, P, 15, 162, 4},
        {4, D, D, 0, 15, 162, 72},
        {5, D, D, 0, 15, 5, 5},              // the spacing
        {6, D, D, 0, 15, 85, 40},            // centred in the visible size
        {7, 1, 5, P, 15, 20, 55},            // below the reference, dx unused
        {8, D, 2, P, 15, 100, 42},           // below the previous sibling
        {9, D, D, 0, 15, 30, 55},            // right-aligned below; dy is the spacing
        {10, 4, D, P, 15, 104, 45},
        {11, D, 0, 0, 15, 85, 50},
        {12, D, D, 0, 15, 85, 45},
        {13, D, 77, 0, 15, 65, 30},          // right of the reference, top-aligned
        {14, 0, D, 0, 15, 130, 10},
        {15, D, D, 0, 15, 65, 30},           // (20 - 20) / 2
        {16, D, D, 0, 15, 135, 15},          // 10 - (20 - 30) / 2
        {17, D, D, 0, 15, 65, 30},           // bottom-aligned: 50 - 20
        {18, 1, D, P, 15, 131, 20},
        {20, D, D, 0, 15, -15, 30},          // left of the reference
        {21, 2, D, 0, 15, 64, 10},
        {23, 3, 4, P, 15, 3, 76},
        {24, 1, 1, 0, 15, 0, 0},             // beyond the table: unchanged
        {1, 2, 2, 0, 4, 0, 0},               // ascent 4: a unit of 0
    };
    for (const CPlacementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.m_Code << " dx " << c.m_Dx << " dy " << c.m_Dy << " flags "
                                        << c.m_Flags << " ascent " << c.m_Ascent);
        // Declared before the window and alive until after its deletion, as the window is given
        // its address.
        CLayoutFont font(c.m_Ascent);
        auto* window = new CJWindow(m_Parent.get(), "placed");
        window->SetFont(&font);
        window->SetRect({0, 0, 30, 20});
        // The flag matters for a row such as code 2 with 3 pixels: the window ends at 197, and
        // with the margin that makes 205, more than the parent's 200.
        m_Parent->AddChild(window, c.m_Code, m_Reference, c.m_Dx, c.m_Dy, c.m_Flags | kPlaceNoGrow);
        EXPECT_EQ(window->GetRect(), (CIntRect{c.m_X, c.m_Y, c.m_X + 30, c.m_Y + 20}));
        // Deleting the window makes m_Previous the last child again for the next row.
        delete window;
    }
}

// Distances from form data reach the ends of the 32-bit range: sums and products with
// them saturate there instead of wrapping to the other end.
TEST_F(Placement, DistancesAtTheEndsOfTheRangeSaturate)
{
    constexpr int32_t kMin = INT32_MIN;
    constexpr int32_t kMax = INT32_MAX;
    constexpr uint32_t P = kPlacePixels;
    // The full results do not fit: 200 - 30 - INT32_MIN lies above the range and stops at
    // INT32_MAX, while 20 - 30 - INT32_MAX lies below it and stops at INT32_MIN. Distances in
    // units already saturate in the multiplication by 3.
    const CPlacementCase cases[] = {
        {1, kMax, kMax, 0, 15, kMax, kMax},    // units of 3 pixels
        {1, kMin, kMin, 0, 15, kMin, kMin},
        {2, kMin, kMax, P, 15, kMax, kMax},    // 200 - 30 - dx
        {4, kMin, kMin, P, 15, kMax, kMax},    // 100 - 20 - dy
        {13, kMax, 0, P, 15, kMax, 30},        // the reference's right + dx
        {20, kMax, 0, P, 15, kMin, 30},        // the reference's left - 30 - dx
        {23, 0, kMin, P, 15, 0, kMax},
    };
    for (const CPlacementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.m_Code << " dx " << c.m_Dx << " dy " << c.m_Dy);
        auto* window = new CJWindow(m_Parent.get(), "far");
        window->SetFont(&m_Font);
        window->SetRect({0, 0, 30, 20});
        m_Parent->AddChild(window, c.m_Code, m_Reference, c.m_Dx, c.m_Dy, c.m_Flags | kPlaceNoGrow);
        // Only the corner is compared, because left + 30 has no 32-bit value when left is
        // INT32_MAX.
        EXPECT_EQ(window->GetRect().left, c.m_X);
        EXPECT_EQ(window->GetRect().top, c.m_Y);
        delete window;
    }
}

// Kept out of the table because this code also changes the height, from 20 to 100. The left edge
// is the parent's width, 200, with neither margin nor spacing added by the defaults.
TEST_F(Placement, CodeNineteenPutsTheWindowRightOfItsParentAsTallAsIt)
{
    auto* window = new CJWindow(m_Parent.get(), "side");
    window->SetRect({0, 0, 30, 20});
    m_Parent->AddChild(window, kPlaceRightOfParent, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    EXPECT_EQ(window->GetRect(), (CIntRect{200, 0, 230, 100}));
}

// Plain centring would give a top of (100 - 150) / 2 = -25. A window taller than its parent is
// instead aligned to the bottom: 100 - 150 = -50. Across, it is centred as usual at 85.
TEST_F(Placement, ATallWindowCentredSitsOnTheVisibleBottom)
{
    auto* window = new CJWindow(m_Parent.get(), "tall");
    window->SetRect({0, 0, 30, 150});
    m_Parent->AddChild(window, kPlaceCentred, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    EXPECT_EQ(window->GetRect(), (CIntRect{85, -50, 115, 100}));
}

// There is neither a reference nor an earlier child here. A corner of 8 shows that code 1 took
// over completely, since these codes would use the spacing of 5 by default.
TEST_F(Placement, CodesWithoutTheirWindowFallBackToCodeOne)
{
    CJWindow lonely(nullptr, "lonely");
    lonely.SetRect({0, 0, 200, 100});
    lonely.SetMargin(8);
    lonely.SetSpacing(5);
    lonely.SetPlacementFlags(kPlaceNoGrow);
    for (int32_t code : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21}) {
        SCOPED_TRACE(code);
        auto* window = new CJWindow(&lonely, "first");
        window->SetRect({50, 50, 60, 60});
        lonely.AddChild(window, code, nullptr, kPlaceDefault, kPlaceDefault, 0);
        EXPECT_EQ(window->GetRect(), (CIntRect{8, 8, 18, 18})) << "the margin, as code 1";
        // Without this the next window would have a previous sibling, and the even codes would no
        // longer fall back.
        delete window;
    }
}

// The child sits at (200, 50) and measures 60 x 30, so its edges are 260 and 80; the margin of 8
// makes 268 and 88.
TEST_F(Placement, ParentsGrowToTheirChildrenByTheFlags)
{
    struct CGrowCase
    {
        uint32_t m_Flags;
        int32_t m_Width;
        int32_t m_Height;
    };
    const CGrowCase cases[] = {
        {0, 268, 88},                   // the child's right and bottom plus the margin
        {kPlaceGrowNoMargin, 260, 80},  // exactly the child's edges
        {kPlaceNoGrow, 100, 50},        // no growth
    };
    for (const CGrowCase& c : cases) {
        SCOPED_TRACE(c.m_Flags);
        CJWindow top(nullptr, "top");
        top.SetRect({0, 0, 100, 50});
        top.SetMargin(8);
        auto* window = new CJWindow(&top, "child");
        window->SetRect({0, 0, 60, 30});
        top.AddChild(window, kPlaceTopLeft, nullptr, 200, 50, c.m_Flags | kPlacePixels);
        EXPECT_EQ(top.GetWidth(), c.m_Width);
        EXPECT_EQ(top.GetHeight(), c.m_Height);
    }
}

// The leaf ends at 40 + 10 = 50, and the inner margin of 1 makes 51. The inner window starts at 0
// in the middle one, whose margin of 2 makes 53. The top would need 10 + 53 + 4 = 67 but stays at
// 50 by its own flag.
TEST_F(Placement, GrowthClimbsUntilAnAncestorSaysNoGrow)
{
    CJWindow top(nullptr, "top");
    top.SetRect({0, 0, 50, 50});
    top.SetMargin(4);
    top.SetPlacementFlags(kPlaceNoGrow);
    auto* middle = new CJWindow(&top, "middle");
    top.AddChild(middle, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    middle->SetRect({10, 10, 20, 20});
    middle->SetMargin(2);
    auto* inner = new CJWindow(middle, "inner");
    middle->AddChild(inner, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    inner->SetRect({0, 0, 5, 5});
    inner->SetMargin(1);
    auto* leaf = new CJWindow(inner, "leaf");
    leaf->SetRect({0, 0, 10, 10});
    inner->AddChild(leaf, kPlaceTopLeft, nullptr, 40, 0, kPlacePixels);
    EXPECT_EQ(inner->GetWidth(), 51) << "50 plus its margin";
    EXPECT_EQ(middle->GetWidth(), 53) << "the growth climbs";
    EXPECT_EQ(top.GetWidth(), 50) << "a parent that says no growth keeps its size";
}

// Growth only enlarges. The first child needs 10 + 20 + 8 = 38, which is within both sizes, and
// the second ends at -470, which must not shrink the parent.
TEST_F(Placement, AChildThatFitsOrLiesAtNegativeCoordinatesChangesNothing)
{
    CJWindow top(nullptr, "top");
    top.SetRect({0, 0, 100, 50});
    top.SetMargin(8);
    auto* fits = new CJWindow(&top, "fits");
    fits->SetRect({0, 0, 20, 20});
    top.AddChild(fits, kPlaceTopLeft, nullptr, 10, 10, kPlacePixels);
    EXPECT_EQ(top.GetRect(), (CIntRect{0, 0, 100, 50}));
    auto* negative = new CJWindow(&top, "left");
    negative->SetRect({0, 0, 30, 20});
    top.AddChild(negative, kPlaceTopLeft, nullptr, -500, -500, kPlacePixels);
    EXPECT_EQ(negative->GetRect(), (CIntRect{-500, -500, -470, -480}));
    EXPECT_EQ(top.GetRect(), (CIntRect{0, 0, 100, 50})) << "no negative size from a child left of the parent";
}

TEST_F(Placement, AtThePointerNearTheRightEdgeOpensLeftAndMovesThePointerByTheCorrection)
{
    CScriptedInput input(300, 200);
    CJWindow& screen = input.Screen();
    auto* popup = new CJWindow(&screen, "popup");
    popup->SetRect({0, 0, 80, 40});
    // The pointer is set before AddChild, which reads it for this code. Opening to the right would
    // reach 290 + 80 = 370 on a screen 300 wide, so the right edge goes to the pointer instead.
    CMouseState::GetInstance().SetPosition(290, 20);
    screen.AddChild(popup, kPlaceAtPointer, nullptr, 0, kPlaceDefault, kPlaceNoGrow);
    EXPECT_EQ(popup->GetRect(), (CIntRect{210, 21, 290, 61})) << "opened to the left, one pixel below";
    EXPECT_EQ(CMouseState::GetInstance().GetPosition(), (CIntPoint{290, 20})) << "no correction, no move";

    auto* small = new CJWindow(&screen, "small");
    small->SetRect({0, 0, 100, 50});
    // Opening downward would end at 190 + 50 = 240, past the height of 200, so the bottom edge
    // goes to the pointer.
    CMouseState::GetInstance().SetPosition(60, 190);
    screen.AddChild(small, kPlaceAtPointer, nullptr, 0, 0, kPlacePixels | kPlaceNoGrow);
    EXPECT_EQ(small->GetRect(), (CIntRect{60, 140, 160, 190})) << "opened upward";

    auto* wide = new CJWindow(&screen, "wide");
    wide->SetRect({0, 0, 250, 30});
    // Neither side has room: to the right it would end at 350, to the left it would start at -150.
    // It moves to 300 - 250 = 50, a correction of -50 that the pointer follows from 100 to 50.
    CMouseState::GetInstance().SetPosition(100, 50);
    screen.AddChild(wide, kPlaceAtPointer, nullptr, 0, 0, kPlacePixels | kPlaceNoGrow);
    EXPECT_EQ(wide->GetRect(), (CIntRect{50, 50, 300, 80})) << "pushed back inside the parent";
    EXPECT_EQ(CMouseState::GetInstance().GetPosition(), (CIntPoint{50, 50})) << "the pointer moves with it";
}

TEST_F(Placement, APlacementIsSavedAndRestoredUnderItsSectionAndKeptReachable)
{
    CTestTempFolder folder;
    const std::string file = folder.File("Windows.ini");
    SetWindowSettingsFile(file.c_str());
    {
        CJWindow* window = AddAt({30, 40, 80, 70});
        window->SetCaption("Palette");
        // With no section given, the caption names it, as the values read back under "Palette"
        // show.
        window->RestorePlacement(nullptr, true);
        EXPECT_EQ(window->GetRect(), (CIntRect{30, 40, 80, 70})) << "nothing stored yet";
        window->SetRect({120, 10, 180, 60});
        delete window; // saves
    }
    EXPECT_EQ(ReadIniInt(file.c_str(), "Palette", "Width", 0), 60);
    EXPECT_EQ(ReadIniInt(file.c_str(), "Palette", "Position X", 0), 120);
    EXPECT_EQ(ReadIniInt(file.c_str(), "Palette", "Show Window", 0), 1);

    CJWindow* restored = AddAt({0, 0, 10, 10});
    restored->RestorePlacement("Palette", true);
    EXPECT_EQ(restored->GetRect(), (CIntRect{120, 10, 180, 60}));

    // Only a position is stored here, so the window keeps its 30 x 20. 5000 is cut to 200 - 30 =
    // 170 and -5000 to 0.
    WriteIniInt(file.c_str(), "Lost", "Position X", 5000);
    WriteIniInt(file.c_str(), "Lost", "Position Y", -5000);
    CJWindow* lost = AddAt({0, 0, 30, 20});
    lost->RestorePlacement("Lost", false);
    EXPECT_EQ(lost->GetRect(), (CIntRect{170, 0, 200, 20}))
        << "pulled back inside the parent's right edge, and down to its top";
    // The same stored position leads to (170, 0), where the other window already sits. The shift
    // is applied after the cut to the parent's edge, so the right side ends at 210, past the
    // parent's 200.
    CJWindow* twin = AddAt({0, 0, 30, 20});
    twin->RestorePlacement("Lost", false);
    EXPECT_EQ(twin->GetRect(), (CIntRect{180, 10, 210, 30})) << "a place already taken cascades by (10, 10)";
    // The path belongs to this test's temporary folder, so the global setting is cleared before
    // the folder goes and before TearDown destroys the remaining windows.
    SetWindowSettingsFile(nullptr);
}

} // namespace
