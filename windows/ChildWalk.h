#pragma once

#include <cstddef>
#include <cstdint>

class CJWindow;

// Windows are routinely deleted from inside their own handlers and ticks (a click
// that closes its page, an action that replaces a form). While a dispatch scope is
// open, a window that is deleted runs its destructor at once, but its memory is only
// released when the outermost scope closes, and it is listed as gone until then: no
// other window can be made at its address while a walk may still hold it.
class CWindowDispatchScope
{
public:
    CWindowDispatchScope();
    ~CWindowDispatchScope();
    CWindowDispatchScope(const CWindowDispatchScope&) = delete;
    CWindowDispatchScope& operator=(const CWindowDispatchScope&) = delete;

    static bool IsOpen();
};

// Whether the window was deleted inside the open dispatch scope. Only the address is
// compared: a gone window is never touched.
bool IsWindowGone(const CJWindow* window);

// The children of a window as they were when the walk started, front to back or back
// to front, inside a dispatch scope. Next skips children that are gone or no longer
// children of the parent, so handlers may delete, remove, add or reorder windows
// without the walk skipping or repeating one; it answers null once the parent is
// gone. Callers check IsParentGone after each call they make before they touch the
// parent again.
class CChildWalk
{
public:
    enum EOrder : uint8_t
    {
        kFrontToBack,
        kBackToFront,
    };

    explicit CChildWalk(CJWindow* parent, EOrder order = kFrontToBack);
    ~CChildWalk();
    CChildWalk(const CChildWalk&) = delete;
    CChildWalk& operator=(const CChildWalk&) = delete;

    CJWindow* Next();
    bool IsParentGone() const { return IsWindowGone(m_pParent); }

private:
    static constexpr uint32_t kInlineCount = 16;

    CWindowDispatchScope m_Scope;
    CJWindow* m_pParent;
    CJWindow* m_Inline[kInlineCount];
    CJWindow** m_pItems;
    uint32_t m_Count = 0;
    uint32_t m_Index = 0;
};

// The window's side of the scope (JWindow.cpp): a window being destroyed is noted as
// gone, and its memory is handed over to be released when the scope closes (false:
// no scope is open, release it now).
void NoteWindowGone(const CJWindow* window);
// A window made at the address of a gone one (never one from `new` while memory is
// held back) is not gone.
void NoteWindowBorn(const CJWindow* window);
bool DeferWindowMemory(void* block, size_t size);
