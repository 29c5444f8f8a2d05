// The game's window messages as the pointer and keyboard state record them, the
// virtual-key translation and the frame clock, inside the test process.
#include "forms/FormHostWindow.h"
#include "interface/ApiState.h"
#include "interface/WindowMessages.h"
#include "objects/classes/Object.h"
#include "platform/Clock.h"
#include "platform/WindowState.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"

#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A running session whose menu starts 160 pixels into the game's window, as at
// 1280 x 720; no window tree is needed to record input.
class SessionInput : public ::testing::Test
{
protected:
    // Sets by hand the state that a started session would have. The pointer position counts as
    // known, so a test's first message does not replace it with the desktop pointer's.
    SessionInput()
    {
        CApiState& state = State();
        state.m_Initialised = true;
        state.m_SessionRunning = true;
        state.m_InSession = true;
        state.m_PointerPositionKnown = true;
        state.m_XOffset = 160;
        state.m_YOffset = 0;
        state.m_MenuWidth = 1280;
        state.m_MenuHeight = 720;
        CMouseState::GetInstance().Reset();
        Keys().ClearAll();
        Keys().ClearTyped();
    }
    // The state, mouse and keyboard are singletons shared with the other tests in the process, so
    // a key left down or a running session would leak into the next one.
    ~SessionInput() override
    {
        CApiState& state = State();
        state.m_Initialised = false;
        state.m_SessionRunning = false;
        state.m_InSession = false;
        state.m_DebugMode = 0;
        CMouseState::GetInstance().Reset();
        Keys().ClearAll();
        Keys().ClearTyped();
    }

    static CApiState& State() { return CApiState::GetInstance(); }
    static CKeyboardState& Keys() { return CKeyboardState::GetInstance(); }
    static bool Send(uint32_t message, uint32_t wParam, uint32_t lParam)
    {
        // Only the address is used, as a window handle that is not null; static storage keeps it
        // the same for every call.
        static int window;
        return ZM_HandleWindowsMessage(&window, message, wParam, lParam);
    }
};

// One row of the message table: the state before, the message with its two parameters, and what
// must hold afterwards. Rows are filled by position, so a field added or moved here shifts the
// meaning of each row below.
struct CMessageCase
{
    const char* m_Name;
    bool m_CtrlBefore;
    // Button masks add up bits: 1 is left, 2 right and 4 middle, so 5 means left and middle held
    // together.
    uint32_t m_MaskBefore;
    uint32_t m_KeyBefore; // a scan code held before, 0 for none
    uint32_t m_Message;
    uint32_t m_WParam;
    uint32_t m_LParam;
    bool m_Result;
    uint8_t m_Typed;      // 0: nothing typed
    uint32_t m_Key;       // a scan code to ask about afterwards, 0 for none
    bool m_KeyDown;
    uint32_t m_Mask;
    // Presses still waiting to be handled, in the same bits as the mask. In the table only double
    // clicks set them.
    uint32_t m_Pending;
};

// Joins the session fixture with a table row, so each row starts from a freshly reset session.
class MessageTable : public SessionInput, public ::testing::WithParamInterface<CMessageCase>
{
};

// The earlier state is put in directly through the keyboard and mouse objects, not by messages, so
// a row tests just its own message.
TEST_P(MessageTable, RecordsTheMessagesEffect)
{
    const CMessageCase& c = GetParam();
    if (c.m_CtrlBefore)
        Keys().KeyDown(kScanLeftCtrl);
    if (c.m_KeyBefore)
        Keys().KeyDown(c.m_KeyBefore);
    // A mask of 0 presses nothing, so rows without held buttons need no branch.
    CMouseState::GetInstance().ButtonDown(c.m_MaskBefore);
    EXPECT_EQ(Send(c.m_Message, c.m_WParam, c.m_LParam), c.m_Result);
    // Taking a code removes it, so the second call shows that the message queued no more than one.
    EXPECT_EQ(Keys().TakeTypedCode(), c.m_Typed);
    EXPECT_EQ(Keys().TakeTypedCode(), 0) << "one code at most";
    // Rows without a key of interest use 0 and skip the check; their m_KeyDown value then means
    // nothing.
    if (c.m_Key) {
        EXPECT_EQ(Keys().IsKeyDown(c.m_Key), c.m_KeyDown);
    }
    EXPECT_EQ(CMouseState::GetInstance().GetButtons(), c.m_Mask);
    EXPECT_EQ(CMouseState::GetInstance().GetPendingPresses(), c.m_Pending);
}

constexpr uint32_t kLeftScan = 0x14b; // scan code 75 with the extended-key bit

// For key messages the scan code is in bits 16 to 24 of the last parameter: 0x014b0001 gives
// 0x14b, the left arrow with its extended bit. The releases start with 0xc because Windows sets
// the top two bits when a key goes up. Expected masks show that a message touches only its own
// button: LeftUp starts from 1 | 4 and leaves 4, RightDown starts from 1 and gives 3. Messages
// that are not taken must leave the earlier state alone, as the last row's mask of 2 shows.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageTable,
    ::testing::Values(
        CMessageCase{"KeyDownLeftTypesElevenAndHoldsTheKey", false, 0, 0, 256, 37, 0x014b0001, true, 11, kLeftScan,
                     true, 0, 0},
        CMessageCase{"KeyUpReleasesIt", false, 0, kLeftScan, 257, 37, 0xc14b0001, true, 0, kLeftScan, false, 0, 0},
        CMessageCase{"TabWithoutCtrlTypesNothing", false, 0, 0, 256, 9, 0x000f0001, true, 0, 15, true, 0, 0},
        CMessageCase{"TabWithCtrlTypesNine", true, 0, 0, 256, 9, 0x000f0001, true, 9, 15, true, 0, 0},
        CMessageCase{"TheHostsCharForTabTypesNine", false, 0, 0, 258, 9, 0x000f0001, true, 9, 0, false, 0, 0},
        CMessageCase{"ADigitWithCtrlTypesItself", true, 0, 0, 256, 53, 0x00060001, true, 53, 6, true, 0, 0},
        CMessageCase{"ADigitWithoutCtrlTypesNothing", false, 0, 0, 256, 53, 0x00060001, true, 0, 6, true, 0, 0},
        CMessageCase{"SysKeyDownF10TypesTwentyFive", false, 0, 0, 260, 121, 0x00440001, true, 25, 0x44, true, 0, 0},
        CMessageCase{"SysKeyUpReleases", false, 0, 0x38, 261, 18, 0xc0380001, true, 0, 0x38, false, 0, 0},
        CMessageCase{"CharKeepsTheLowEightBits", false, 0, 0, 258, 0x1e9, 0, true, 0xe9, 0, false, 0, 0},
        CMessageCase{"SysCharTypes", false, 0, 0, 262, 'a', 0, true, 'a', 0, false, 0, 0},
        CMessageCase{"TheContextMenuKeyTypesEighteen", false, 0, 0, 123, 0, 0, true, 18, 0, false, 0, 0},
        CMessageCase{"LeftDown", false, 0, 0, 513, 1, 0, true, 0, 0, false, 1, 0},
        CMessageCase{"LeftUp", false, 1 | 4, 0, 514, 0, 0, true, 0, 0, false, 4, 0},
        CMessageCase{"LeftDoubleClickIsAPendingPress", false, 0, 0, 515, 1, 0, true, 0, 0, false, 1, 1},
        CMessageCase{"RightDown", false, 1, 0, 516, 2, 0, true, 0, 0, false, 3, 0},
        CMessageCase{"RightUp", false, 2, 0, 517, 0, 0, true, 0, 0, false, 0, 0},
        CMessageCase{"RightDoubleClick", false, 0, 0, 518, 2, 0, true, 0, 0, false, 2, 2},
        CMessageCase{"MiddleDown", false, 0, 0, 519, 16, 0, true, 0, 0, false, 4, 0},
        CMessageCase{"MiddleUp", false, 4, 0, 520, 0, 0, true, 0, 0, false, 0, 0},
        CMessageCase{"MiddleDoubleClick", false, 0, 0, 521, 16, 0, true, 0, 0, false, 4, 4},
        CMessageCase{"SetCursorOverTheClientIsTaken", false, 0, 0, 32, 0, 0x02000001, true, 0, 0, false, 0, 0},
        CMessageCase{"SetCursorOverTheBorderIsNot", false, 0, 0, 32, 0, 0x02000002, false, 0, 0, false, 0, 0},
        CMessageCase{"TheWheelIsNotTaken", false, 0, 0, 522, 0xff880000, 0x00fa00c8, false, 0, 0, false, 0, 0},
        CMessageCase{"AnUnknownMessageIsNotTaken", false, 2, 0, 0x0400, 1, 1, false, 0, 0, false, 2, 0}),
    [](const ::testing::TestParamInfo<CMessageCase>& info) { return std::string(info.param.m_Name); });

// x is the low half taken unsigned, y the high half taken signed, both less the
// menu's offset; the desktop pointer follows, for the frame's pointer tracking.
TEST_F(SessionInput, MouseMoveTakesXUnsignedAndYSigned)
{
    // The low half 0x9c40 is 40000 and would be -25536 if read as signed; the high half 0xffff is
    // -1. Less the offset of 160, x becomes 39840.
    EXPECT_TRUE(Send(512, 0, 0xffff9c40));
    EXPECT_EQ(CMouseState::GetInstance().GetPosition(), (CIntPoint{40000 - 160, -1}));
    int32_t x = 0, y = 0;
    PlatformGetCursorPos(x, y);
    // The desktop pointer keeps window coordinates, so the menu's offset is not taken off here.
    EXPECT_EQ(x, 40000);
    EXPECT_EQ(y, -1);
    // An ordinary position: 0x0258 is 600 and 0x012c is 300, giving 440 and 300 in the menu.
    EXPECT_TRUE(Send(512, 0, 0x012c0258));
    EXPECT_EQ(CMouseState::GetInstance().GetPosition(), (CIntPoint{600 - 160, 300}));
}

// The first message of a session reads the desktop pointer.
TEST_F(SessionInput, TheFirstMessageOfASessionTakesThePointerPosition)
{
    State().m_PointerPositionKnown = false;
    PlatformSetCursorPos(700, 50);
    // The message itself is unknown and not taken, yet the position is still read: 700 less the
    // offset of 160 is 540.
    EXPECT_FALSE(Send(0x0400, 0, 0));
    EXPECT_TRUE(State().m_PointerPositionKnown);
    EXPECT_EQ(CMouseState::GetInstance().GetPosition(), (CIntPoint{540, 50}));
}

// The result and the effect are separate: closing stops the session in both cases, and debug mode
// 3 changes only whether the message is reported as taken.
TEST_F(SessionInput, CloseEndsTheSessionAndIsTakenOnlyInDebugModeThree)
{
    EXPECT_FALSE(Send(16, 0, 0));
    EXPECT_FALSE(State().m_SessionRunning);
    // The first close ended the session, and outside a session nothing is taken, so it has to be
    // running again for the second half.
    State().m_SessionRunning = true;
    State().m_DebugMode = 3;
    EXPECT_TRUE(Send(16, 0, 0));
    EXPECT_FALSE(State().m_SessionRunning);
}

TEST_F(SessionInput, NothingIsTakenOutsideASessionOrWhileInitialising)
{
    State().m_SessionRunning = false;
    // Close, key down, character, mouse move and left button: one of each kind that a running
    // session would take.
    for (uint32_t message : {16u, 256u, 258u, 512u, 513u})
        EXPECT_FALSE(Send(message, 65, 0x001e0001)) << message;
    State().m_SessionRunning = true;
    // Now the session runs, so the refusal can come only from the initialising flag.
    State().m_InsideInitialise = true;
    EXPECT_FALSE(Send(258, 65, 0));
    // The fixture does not reset this flag, so leaving it set would make later tests in the
    // process refuse their input.
    State().m_InsideInitialise = false;
    // Being refused is not enough: the messages must also have left no typed code and no held
    // button behind.
    EXPECT_EQ(Keys().GetTypedCount(), 0u);
    EXPECT_EQ(CMouseState::GetInstance().GetButtons(), 0u);
}

TEST_F(SessionInput, VirtualKeysTranslateByTheTable)
{
    // Pairs of a virtual key and its code, with no Ctrl held; 0 means that the key types nothing
    // by itself. Tab (9) and the digits' ends (48 and 57) are 0 here and get codes only once Ctrl
    // is down.
    const std::vector<std::pair<uint32_t, uint8_t>> table = {
        {33, 7},   {34, 15},  {35, 14},  {36, 5},   {37, 11},  {38, 6},   {39, 12},  {40, 10},
        {45, 16},  {46, 17},  {112, 19}, {115, 20}, {116, 2},  {117, 28}, {118, 21}, {119, 23},
        {120, 29}, {121, 25}, {122, 26}, {113, 0},  {114, 0},  {123, 0},  {65, 0},   {13, 0},
        {27, 0},   {9, 0},    {48, 0},   {57, 0}};
    for (const auto& [key, code] : table)
        EXPECT_EQ(TranslateVirtualKey(key), code) << key;
    // Right Ctrl (extended) counts as Ctrl too.
    Keys().KeyDown(kScanRightCtrl);
    // With Ctrl held these keys translate to their own number, so 48 gives 48.
    for (uint32_t key : {9u, 48u, 57u})
        EXPECT_EQ(TranslateVirtualKey(key), key);
    // The neighbours just outside the digits 48 to 57 stay 0 even with Ctrl held, which pins both
    // ends of the range.
    EXPECT_EQ(TranslateVirtualKey(47), 0);
    EXPECT_EQ(TranslateVirtualKey(58), 0);
}

// ---------------------------------------------------------------------------
// The end of a session

// An object of the session (an action bound to a button) that says when it goes.
class CSessionObject : public CObject
{
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the object; the tests end
    // the session before their local goes out of scope.
    explicit CSessionObject(bool& deleted) : m_Deleted(deleted) {}
    ~CSessionObject() override { m_Deleted = true; }

private:
    bool& m_Deleted;
};

// The closing page's buttons may still be clicked in the tick that closes the host
// window: the session's objects go only once the window has.
TEST_F(SessionInput, SessionObjectsOutliveTheClosingHostWindow)
{
    CScriptedInput input;
    auto* host = new CFormHostWindow(&input.Screen(), 640, 480, 1.0f);
    input.Screen().AddChild(host, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    CApiState& state = State();
    // The root window is what the close message ticks; with it set, one Send both ends the session
    // and lets the host window close.
    state.m_pRootWindow = &input.Screen();
    state.m_pHostWindow = host;
    bool deleted = false;
    // The session takes over the object: nothing here deletes it, and the flag turns true when the
    // session lets it go.
    state.AddSessionObject(new CSessionObject(deleted));
    ASSERT_EQ(state.GetSessionObjectCount(), 1u);

    // False is the result for a close outside debug mode 3 and does not mean that the message was
    // ignored.
    EXPECT_FALSE(Send(16, 0, 0)) << "the close message ends the session and ticks";
    EXPECT_FALSE(state.m_SessionRunning);
    EXPECT_EQ(CFormHostWindow::GetInstance(), nullptr) << "the tick closed the window";
    EXPECT_TRUE(deleted);
    EXPECT_EQ(state.GetSessionObjectCount(), 0u);
    // The singleton would otherwise keep pointers to a closed window and to a screen that ends
    // with this function.
    state.m_pRootWindow = nullptr;
    state.m_pHostWindow = nullptr;
}

// Splits the ending into its two steps, which the close message runs together: EndMenuSession only
// asks the window to close, and the following tick closes it and then frees the session's objects.
TEST_F(SessionInput, SessionObjectsStayWhileTheWindowHasNotClosed)
{
    CScriptedInput input;
    auto* host = new CFormHostWindow(&input.Screen(), 640, 480, 1.0f);
    input.Screen().AddChild(host, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    CApiState& state = State();
    // The root window stays unset until the explicit tick below, so the state between the two
    // steps can be looked at.
    state.m_pHostWindow = host;
    bool deleted = false;
    state.AddSessionObject(new CSessionObject(deleted));
    state.EndMenuSession();
    // Freeing the object already here would leave the window, which is still open, with buttons
    // whose actions are gone.
    EXPECT_FALSE(deleted) << "the window closes at its next tick";
    EXPECT_EQ(CFormHostWindow::GetInstance(), host);
    state.m_pRootWindow = &input.Screen();
    // A single tick is enough for both: the window is gone and the object deleted when it returns.
    state.TickRootWindow(0.03f);
    EXPECT_EQ(CFormHostWindow::GetInstance(), nullptr);
    EXPECT_TRUE(deleted);
    state.m_pRootWindow = nullptr;
    state.m_pHostWindow = nullptr;
}

// ---------------------------------------------------------------------------
// The frame clock

class FrameClock : public ::testing::Test
{
protected:
    // The pinned clock is global to the process; tests that follow need it to run again, even
    // after a failed check.
    ~FrameClock() override { UnpinPlatformClock(); }
};

// Each call measures from the stamp that the previous call left, so the steps depend on their
// order. The pinned values are nanoseconds.
TEST_F(FrameClock, ClampsTheTimeBetweenFramesToOneSecond)
{
    CApiState& state = CApiState::GetInstance();
    // With a stamp of 0 and the clock at 5 seconds, the first difference is 5 and is cut to 1.
    state.m_LastFrameStamp = 0.0;
    PinPlatformClock(5'000'000'000);
    EXPECT_EQ(state.GetFrameTime(), 1.0f) << "the first frame measures from the counter's start";
    // 5.25 less 5.0 gives 0.25, which shows that the stamp moved to the real time and not merely
    // by the clamped second.
    PinPlatformClock(5'250'000'000);
    EXPECT_EQ(state.GetFrameTime(), 0.25f);
    PinPlatformClock(8'250'000'000);
    EXPECT_EQ(state.GetFrameTime(), 1.0f) << "three seconds advance the menu by one";
    // The clock steps back from 8.25 to 8.0 seconds; the difference of -0.25 is raised to 0.
    PinPlatformClock(8'000'000'000);
    EXPECT_EQ(state.GetFrameTime(), 0.0f) << "a counter that went back advances it by nothing";
    // The stamp followed the clock back to 8.0: measured from 8.25 this frame would also give 0.
    // The integer division drops a fraction of a nanosecond, hence the tolerance.
    PinPlatformClock(8'000'000'000 + 1'000'000'000 / 30);
    EXPECT_NEAR(state.GetFrameTime(), 1.0f / 30.0f, 1e-6f);
}

} // namespace
