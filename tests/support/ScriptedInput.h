#pragma once

// A scripted-input harness for the window toolkit and everything built on it (controls,
// forms, menu sessions): a fake millisecond clock, a screen window over a 16-bit frame,
// the host's input recorded between frames exactly as the window-message code records
// it, and probe windows that log every call the routing makes on them.
//
//     CScriptedInput input;                      // 640 x 480 screen, font ascent 10
//     auto* a = new CProbeWindow(&input.Screen(), "A", input.Log());
//     input.Screen().AddChild(a, 0, nullptr, 0, 0, kPlaceNoGrow);
//     a->SetRect({10, 10, 50, 30});
//     input.Run({{{MoveTo(20, 20), Press(0)}}, {{Release(0)}}});
//     EXPECT_EQ(input.Log().Take(), (Calls{"A.down 0 (20,20)", "A.up 0 (20,20)"}));

#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"
#include "runtime/messages/MessageDispatcher.h"
#include "windows/JWindow.h"
#include "windows/ScreenWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

using Calls = std::vector<std::string>;

// Pins the platform clock, so the tick count is what the test says; unpinned when it
// goes. Milliseconds beyond 2^32 wrap the tick count as the real one does.
class CFakeClock
{
public:
    explicit CFakeClock(uint64_t milliseconds = 100000);
    ~CFakeClock();
    CFakeClock(const CFakeClock&) = delete;
    CFakeClock& operator=(const CFakeClock&) = delete;

    void Set(uint64_t milliseconds);
    void Advance(uint32_t milliseconds) { Set(m_Milliseconds + milliseconds); }
    // The tick count the toolkit reads.
    uint32_t Now() const { return uint32_t(m_Milliseconds); }

private:
    uint64_t m_Milliseconds = 0;
};

// One message of the host, as it lands in the pointer and keyboard state.
struct CInputEvent
{
    enum EKind : uint8_t
    {
        kMoveTo,      // a = x, b = y
        kPress,       // a = button 0 (left), 1 (right), 2 (middle)
        kRelease,
        kDoubleClick, // the press the claim phase sees
        kKeyDown,     // a = scan code (+256 for extended keys)
        kKeyUp,
        kType,        // a = engine key code or character
        kWheel,       // a = notches
    };
    EKind m_Kind;
    int32_t m_A = 0;
    int32_t m_B = 0;
};

inline CInputEvent MoveTo(int32_t x, int32_t y) { return {CInputEvent::kMoveTo, x, y}; }
inline CInputEvent Press(int32_t button) { return {CInputEvent::kPress, button, 0}; }
inline CInputEvent Release(int32_t button) { return {CInputEvent::kRelease, button, 0}; }
inline CInputEvent DoubleClick(int32_t button) { return {CInputEvent::kDoubleClick, button, 0}; }
inline CInputEvent KeyDown(int32_t scanCode) { return {CInputEvent::kKeyDown, scanCode, 0}; }
inline CInputEvent KeyUp(int32_t scanCode) { return {CInputEvent::kKeyUp, scanCode, 0}; }
inline CInputEvent Type(int32_t code) { return {CInputEvent::kType, code, 0}; }
inline CInputEvent Wheel(int32_t notches) { return {CInputEvent::kWheel, notches, 0}; }

// A font of fixed metrics for layout: every printable code has a blank glyph of the
// same width; the ascent (and line height) is chosen, so the layout unit is ascent / 5.
class CLayoutFont : public CFont
{
public:
    explicit CLayoutFont(int32_t ascent = 10, int32_t glyphWidth = 6);
    ~CLayoutFont() override;

    CFrame* GetGlyph(uint32_t code) override;
    void ClearGlyphCache() override {}

private:
    int32_t m_GlyphWidth;
    std::map<uint32_t, CFrame*> m_Glyphs;
};

// The calls the probe windows saw, in order.
class CCallLog
{
public:
    void Add(std::string entry) { m_Entries.push_back(std::move(entry)); }
    const Calls& Entries() const { return m_Entries; }
    // The entries so far; the log is empty afterwards.
    Calls Take();
    void Clear() { m_Entries.clear(); }

private:
    Calls m_Entries;
};

// A window that logs the routed calls it receives as "<name>.<call> <arguments>":
// "claim b (x,y)", "down b (x,y)", "up b (x,y)", "repeat b (x,y)", "move (x,y)"
// (only with m_LogMoves), "drag (x,y) mask", "enddrag (x,y) mask", "canceldrag mask",
// "wheel n", "key k", "press", "tick" (only with m_LogTicks), "focus 0|1" (only with
// m_LogFocus), "notify <child's caption> code" (only with m_LogNotify; the first-draw
// notice is not logged). Its answers come from the switches
// below, after the base routing to its children; a hook replaces the answer and may do
// anything, deleting the window included.
class CProbeWindow : public CJWindow
{
public:
    CProbeWindow(CJWindow* parent, const char* name, CCallLog& log);
    ~CProbeWindow() override;

    bool ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed) override;
    bool MouseDown(int32_t button, CIntPoint point) override;
    bool MouseUp(int32_t button, CIntPoint point) override;
    bool MouseRepeat(int32_t button, CIntPoint point) override;
    bool MouseMove(CIntPoint point, CIntPoint delta, CSequence*& cursor) override;
    bool Drag(CIntPoint point, CIntPoint delta, uint32_t mask, CSequence*& cursor) override;
    void EndDrag(CIntPoint point, uint32_t mask) override;
    void CancelDrag(uint32_t mask) override;
    bool MouseWheel(int32_t notches, CIntPoint point) override;
    bool KeyPressed(uint32_t key) override;
    bool Press() override;
    void Tick(float seconds) override;
    void SetFocused(bool focused) override;
    void OnChildNotify(CJWindow* child, int32_t code) override;
    CSequence* GetCursor(CIntPoint point) override;

    const std::string& Name() const { return m_Name; }

    // Answers.
    bool m_Claims = false;      // ClaimMouseDown answers true
    bool m_SetsClaimed = false; // ... and sets claimed (the press is not swallowed)
    bool m_TakesDown = false;
    bool m_TakesUp = false;
    bool m_Drags = false;       // Drag answers true: presses capture
    bool m_TakesKeys = false;
    bool m_TakesWheel = false;
    bool m_PressAnswer = true;
    bool m_LogMoves = false;
    bool m_LogTicks = false;
    bool m_LogFocus = false;
    bool m_LogNotify = false;
    // Armed from MouseDown with these (ms; 0 takes the keyboard's settings).
    bool m_ArmsAutoRepeat = false;
    uint32_t m_RepeatDelay = 0;
    uint32_t m_RepeatInterval = 0;
    CSequence* m_pCursor = nullptr;

    // Hooks: run after the call is logged; their answer is the call's.
    std::function<bool()> m_OnDown;
    std::function<bool()> m_OnUp;
    std::function<bool()> m_OnRepeat;
    std::function<bool()> m_OnDrag;
    std::function<bool()> m_OnKey;
    std::function<bool()> m_OnPress;
    std::function<void()> m_OnTick;
    // Runs in the destructor.
    std::function<void()> m_OnDestroy;

private:
    void Log(const std::string& what);

    std::string m_Name;
    CCallLog& m_Log;
};

// Records the sound requests broadcast while it lives ("Player Error.wav" and the like);
// it takes none of them.
class CSoundRecorder : public CMessageListener
{
public:
    CSoundRecorder();
    ~CSoundRecorder() override;
    CSoundRecorder(const CSoundRecorder&) = delete;
    CSoundRecorder& operator=(const CSoundRecorder&) = delete;

    bool HandleMessage(CMessage& message) override;
    // The sounds so far; the record is empty afterwards.
    Calls Take();

private:
    Calls m_Sounds;
};

// The notices a probe logged ("P.notify ..." for the probe named P), the other calls
// dropped.
Calls Notices(const Calls& calls, const std::string& probe = "P");

// The captions of the children, front to back, run together ("ABC").
std::string ChildCaptions(const CJWindow& parent);

// The screen, its target frame, the font and the clock of one scripted run. Building it
// clears the pointer and keyboard state, pins the clock and lets the screen set the
// default bevel thickness from its font (2 layout units); the screen window (with the
// tree on it) is deleted when it goes.
class CScriptedInput
{
public:
    explicit CScriptedInput(int32_t width = 640, int32_t height = 480, int32_t fontAscent = 10);
    // A screen over the caller's frame, with the caller's font (the layout font when null).
    CScriptedInput(CFrameInterface* target, CFont* font);
    ~CScriptedInput();
    CScriptedInput(const CScriptedInput&) = delete;
    CScriptedInput& operator=(const CScriptedInput&) = delete;

    CScreenWindow& Screen() { return *m_pScreen; }
    CLayoutFont& Font() { return m_Font; }
    // The frame the screen covers unless another was given.
    CFrame& Target() { return m_Target; }
    CFakeClock& Clock() { return m_Clock; }
    CCallLog& Log() { return m_Log; }

    // Records the event as the host's message would.
    void Send(const CInputEvent& event);
    void Send(std::initializer_list<CInputEvent> events);
    // One frame: the clock advances, then the screen ticks with the elapsed seconds.
    void Tick(uint32_t milliseconds = 33);
    struct CStep
    {
        std::vector<CInputEvent> m_Events;
        uint32_t m_Milliseconds = 33;
    };
    // For each step: its events, then one tick.
    void Run(const std::vector<CStep>& steps);
    // A left click at the centre of the rect: the press in one frame, the release in the next.
    void ClickCentreOf(const CIntRect& rect);
    // Run, then the calls the probes logged meanwhile.
    Calls RunAndTake(const std::vector<CStep>& steps);
    // A probe added at the back of the parent's children (the screen's by default) and
    // given the rect, without placement or growth.
    CProbeWindow* AddProbe(const char* name, const CIntRect& rect, CJWindow* parent = nullptr);
    // The tree drawn into the target.
    void Draw();
    // Deletes the screen window now (the destructor then does nothing more to it).
    void DestroyScreen();

private:
    void Start(CFrameInterface* target, CFont* font);

    CFakeClock m_Clock;
    CLayoutFont m_Font;
    CFrame m_Target;
    CCallLog m_Log;
    CScreenWindow* m_pScreen = nullptr;
};

// A test fixture over one scripted run; derive a named fixture from it per suite.
class CScriptedInputTest : public ::testing::Test
{
protected:
    CProbeWindow* Add(const char* name, const CIntRect& rect, CJWindow* parent = nullptr)
    {
        return m_Input.AddProbe(name, rect, parent);
    }
    Calls Run(const std::vector<CScriptedInput::CStep>& steps) { return m_Input.RunAndTake(steps); }

    CScriptedInput m_Input;
};
