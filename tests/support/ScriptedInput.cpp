/*
 * Drives a window tree from a script and records what it does as text. Events go into the shared
 * mouse and keyboard state first; the following tick advances the pinned clock and lets the screen
 * act on them, so nothing is routed until a tick runs. Probe windows append each routed call to
 * one common log, which tests take and compare. The clock, the input state and the default font
 * are global, so the harness resets them when it ends.
 */
#include "tests/support/ScriptedInput.h"

#include "platform/Clock.h"
#include "tests/support/ToolkitScreen.h"
#include "runtime/messages/Message.h"
#include "windows/ChildWalk.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"

#include <sstream>

namespace {

std::string PointText(CIntPoint point)
{
    std::ostringstream text;
    text << "(" << point.x << "," << point.y << ")";
    return text.str();
}

std::string ButtonText(int32_t button, CIntPoint point) { return std::to_string(button) + " " + PointText(point); }

} // namespace

// CFakeClock

CFakeClock::CFakeClock(uint64_t milliseconds) { Set(milliseconds); }

CFakeClock::~CFakeClock() { UnpinPlatformClock(); }

void CFakeClock::Set(uint64_t milliseconds)
{
    m_Milliseconds = milliseconds;
    // The platform clock is pinned in nanoseconds: 33 ms becomes 33,000,000.
    PinPlatformClock(int64_t(milliseconds) * 1000000);
}

// CLayoutFont

CLayoutFont::CLayoutFont(int32_t ascent, int32_t glyphWidth) : m_GlyphWidth(glyphWidth) { m_Ascent = ascent; }

// The font owns the glyph frames it made, so a glyph pointer must not be used after the font is
// gone.
CLayoutFont::~CLayoutFont()
{
    for (auto& [code, glyph] : m_Glyphs)
        delete glyph;
}

CFrame* CLayoutFont::GetGlyph(uint32_t code)
{
    if (code < kFirstPrintableCode || code > kMaxGlyphCode)
        return nullptr;
    // The reference is to the map's own slot, null on first use, so assigning to it below also
    // caches the glyph.
    CFrame*& glyph = m_Glyphs[code];
    if (!glyph) {
        glyph = new CFrame();
        // A font with an ascent of 0 still gets a frame one pixel high.
        glyph->Create(m_GlyphWidth, m_Ascent > 0 ? m_Ascent : 1, 32);
    }
    return glyph;
}

// CCallLog

Calls CCallLog::Take()
{
    Calls entries;
    entries.swap(m_Entries);
    return entries;
}

// CProbeWindow

CProbeWindow::CProbeWindow(CJWindow* parent, const char* name, CCallLog& log)
    : CJWindow(parent, name), m_Name(name), m_Log(log)
{
}

CProbeWindow::~CProbeWindow()
{
    // Runs before the members and the base window are torn down, so the hook can still read this
    // probe's name and its log.
    if (m_OnDestroy)
        m_OnDestroy();
}

void CProbeWindow::Log(const std::string& what) { m_Log.Add(m_Name + "." + what); }

bool CProbeWindow::ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed)
{
    // Logged before the base routing, so a parent's entry comes ahead of those of its children.
    Log("claim " + ButtonText(button, point));
    if (CJWindow::ClaimMouseDown(button, point, claimed))
        return true;
    // Reached only when the base routing did not answer true; a probe that claims without setting
    // the flag leaves it as it was.
    if (m_Claims && m_SetsClaimed)
        claimed = true;
    return m_Claims;
}

bool CProbeWindow::MouseDown(int32_t button, CIntPoint point)
{
    Log("down " + ButtonText(button, point));
    if (m_ArmsAutoRepeat)
        ArmAutoRepeat(m_RepeatDelay, m_RepeatInterval);
    // A hook returns before the base call, so the children do not see this press. Auto-repeat is
    // armed earlier because the hook may delete the window.
    if (m_OnDown)
        return m_OnDown();
    if (CJWindow::MouseDown(button, point))
        return true;
    return m_TakesDown;
}

bool CProbeWindow::MouseUp(int32_t button, CIntPoint point)
{
    Log("up " + ButtonText(button, point));
    if (m_OnUp)
        return m_OnUp();
    if (CJWindow::MouseUp(button, point))
        return true;
    return m_TakesUp;
}

bool CProbeWindow::MouseRepeat(int32_t button, CIntPoint point)
{
    Log("repeat " + ButtonText(button, point));
    if (m_OnRepeat)
        return m_OnRepeat();
    return true;
}

bool CProbeWindow::MouseMove(CIntPoint point, CIntPoint delta, CSequence*& cursor)
{
    if (m_LogMoves)
        Log("move " + PointText(point));
    return CJWindow::MouseMove(point, delta, cursor);
}

bool CProbeWindow::Drag(CIntPoint point, CIntPoint, uint32_t mask, CSequence*&)
{
    // A refused drag leaves no log entry, unlike a refused press or key.
    if (!m_Drags)
        return false;
    Log("drag " + PointText(point) + " " + std::to_string(mask));
    if (m_OnDrag)
        return m_OnDrag();
    return true;
}

void CProbeWindow::EndDrag(CIntPoint point, uint32_t mask) { Log("enddrag " + PointText(point) + " " + std::to_string(mask)); }

void CProbeWindow::CancelDrag(uint32_t mask) { Log("canceldrag " + std::to_string(mask)); }

bool CProbeWindow::MouseWheel(int32_t notches, CIntPoint point)
{
    Log("wheel " + std::to_string(notches));
    if (CJWindow::MouseWheel(notches, point))
        return true;
    return m_TakesWheel;
}

bool CProbeWindow::KeyPressed(uint32_t key)
{
    Log("key " + std::to_string(key));
    if (m_OnKey)
        return m_OnKey();
    if (CJWindow::KeyPressed(key))
        return true;
    return m_TakesKeys;
}

bool CProbeWindow::Press()
{
    Log("press");
    if (m_OnPress)
        return m_OnPress();
    return m_PressAnswer;
}

void CProbeWindow::Tick(float seconds)
{
    if (m_LogTicks)
        Log("tick");
    if (m_OnTick) {
        // The hook may delete this window. The scope stays open across the hook and the check, and
        // the early return keeps the base tick from running on a destroyed object.
        CWindowDispatchScope scope;
        m_OnTick();
        if (IsWindowGone(this))
            return;
    }
    CJWindow::Tick(seconds);
}

void CProbeWindow::SetFocused(bool focused)
{
    // Compared before the base call updates the state, so only real changes of focus are logged.
    if (m_LogFocus && focused != IsFocused())
        Log(std::string("focus ") + (focused ? "1" : "0"));
    CJWindow::SetFocused(focused);
}

void CProbeWindow::OnChildNotify(CJWindow* child, int32_t code)
{
    if (m_LogNotify && code != kNotifyFirstDraw)
        Log("notify " + std::string(child ? child->GetCaption() : "-") + " " + std::to_string(code));
    CJWindow::OnChildNotify(child, code);
}

CSequence* CProbeWindow::GetCursor(CIntPoint point) { return m_pCursor ? m_pCursor : CJWindow::GetCursor(point); }

// CSoundRecorder

CSoundRecorder::CSoundRecorder() { CMessageDispatcher::GetInstance().AddListener(this); }

CSoundRecorder::~CSoundRecorder() { CMessageDispatcher::GetInstance().RemoveListener(this); }

bool CSoundRecorder::HandleMessage(CMessage& message)
{
    if (message.IsOfType(CPlaySoundMessage::GetType()))
        m_Sounds.push_back(static_cast<CPlaySoundMessage&>(message).GetSoundFileName().GetText());
    return false;
}

Calls CSoundRecorder::Take()
{
    Calls sounds;
    sounds.swap(m_Sounds);
    return sounds;
}

// CScriptedInput

CScriptedInput::CScriptedInput(int32_t width, int32_t height, int32_t fontAscent) : m_Font(fontAscent)
{
    // The frame must have its size and depth before the screen is made over it.
    m_Target.Create(width, height, 16);
    Start(&m_Target, &m_Font);
}

CScriptedInput::CScriptedInput(CFrameInterface* target, CFont* font) { Start(target, font ? font : &m_Font); }

void CScriptedInput::Start(CFrameInterface* target, CFont* font)
{
    m_pScreen = MakeToolkitScreen(target, font);
}

CScriptedInput::~CScriptedInput()
{
    // The screen goes first, while the log, font and frame still exist: probes hold a reference to
    // the log, and their destroy hooks may use it. The default font is cleared next because it may
    // point at the member font about to be destroyed.
    DestroyScreen();
    g_DefaultWindowFont = nullptr;
    ClearToolkitInput();
}

void CScriptedInput::DestroyScreen()
{
    delete m_pScreen;
    // The null makes a second call harmless and lets Tick and Draw skip the screen.
    m_pScreen = nullptr;
}

void CScriptedInput::Send(const CInputEvent& event)
{
    CMouseState& mouse = CMouseState::GetInstance();
    CKeyboardState& keyboard = CKeyboardState::GetInstance();
    // Buttons 0, 1 and 2 give bits 1, 2 and 4. The bit is computed for every kind of event, so the
    // mask keeps the shift in range when m_A is a coordinate or key code.
    const uint32_t bit = 1u << (event.m_A & 31);
    switch (event.m_Kind) {
    case CInputEvent::kMoveTo:
        mouse.StorePosition(event.m_A, event.m_B);
        break;
    case CInputEvent::kPress:
        mouse.ButtonDown(bit);
        break;
    case CInputEvent::kRelease:
        mouse.ButtonUp(bit);
        break;
    case CInputEvent::kDoubleClick:
        mouse.DoubleClick(bit);
        break;
    case CInputEvent::kKeyDown:
        keyboard.KeyDown(uint32_t(event.m_A));
        break;
    case CInputEvent::kKeyUp:
        keyboard.KeyUp(uint32_t(event.m_A));
        break;
    case CInputEvent::kType:
        // Only the low 8 bits of the code are passed on.
        keyboard.PutCharacter(uint8_t(event.m_A));
        break;
    case CInputEvent::kWheel:
        mouse.AddWheelNotches(float(event.m_A));
        break;
    }
}

void CScriptedInput::Send(std::initializer_list<CInputEvent> events)
{
    for (const CInputEvent& event : events)
        Send(event);
}

void CScriptedInput::Tick(uint32_t milliseconds)
{
    // Advanced first, so code run by the tick already reads the new time; the clock moves even
    // after the screen is destroyed.
    m_Clock.Advance(milliseconds);
    if (m_pScreen)
        m_pScreen->Tick(float(milliseconds) / 1000.0f);
}

void CScriptedInput::Run(const std::vector<CStep>& steps)
{
    for (const CStep& step : steps) {
        for (const CInputEvent& event : step.m_Events)
            Send(event);
        Tick(step.m_Milliseconds);
    }
}

void CScriptedInput::ClickCentreOf(const CIntRect& rect)
{
    // For {10, 10, 50, 30} the click lands at (30, 20). The move precedes the press so that the
    // button goes down there, and the two steps take 66 ms.
    Run({{{MoveTo((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), Press(0)}}, {{Release(0)}}});
}

void CScriptedInput::Draw()
{
    if (m_pScreen)
        m_pScreen->DrawTree();
}

Calls CScriptedInput::RunAndTake(const std::vector<CStep>& steps)
{
    // The log is not emptied beforehand, so entries left from earlier calls are returned too.
    Run(steps);
    return m_Log.Take();
}

CProbeWindow* CScriptedInput::AddProbe(const char* name, const CIntRect& rect, CJWindow* parent)
{
    CJWindow* owner = parent ? parent : m_pScreen;
    auto* window = new CProbeWindow(owner, name, m_Log);
    // Added without placement or growth, so the rect set next is not replaced by a computed one
    // here.
    owner->AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    window->SetRect(rect);
    return window;
}

Calls Notices(const Calls& calls, const std::string& probe)
{
    const std::string prefix = probe + ".notify";
    Calls notices;
    // Matches only at the start of the entry: "P.notify" accepts "P.notify A 3" but not "P2.notify
    // A 3".
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0)
            notices.push_back(call);
    return notices;
}

std::string ChildCaptions(const CJWindow& parent)
{
    std::string captions;
    for (const CJWindow* child = parent.GetFirstChild(); child; child = child->GetNextSibling())
        captions += child->GetCaption();
    return captions;
}
