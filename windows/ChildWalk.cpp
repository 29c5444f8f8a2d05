/*
 * Keeps track of windows deleted while handlers run, and walks children in spite of such
 * deletions. One static state, shared by all scopes, holds the nesting depth, the gone addresses
 * and the memory waiting for release. A walk copies the child pointers first, then tests each one
 * against that state before using it.
 */
#include "windows/ChildWalk.h"

#include "runtime/strings/SmallBlockPool.h"
#include "windows/JWindow.h"

#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace {

struct CDeferredBlock
{
    void* m_pBlock;
    size_t m_Size;
};

struct CDispatchState
{
    uint32_t m_Depth = 0;
    // A page switch takes hundreds of windows away in one dispatch.
    std::unordered_set<const CJWindow*> m_Gone;
    std::vector<CDeferredBlock> m_Deferred;
};

CDispatchState& State()
{
    static CDispatchState state;
    return state;
}

} // namespace

CWindowDispatchScope::CWindowDispatchScope() { ++State().m_Depth; }

CWindowDispatchScope::~CWindowDispatchScope()
{
    CDispatchState& state = State();
    // A nested scope only lowers the count; from a depth of 2 the inner close leaves 1 and
    // releases nothing.
    if (--state.m_Depth != 0)
        return;
    // Releasing cannot open a scope of its own: the windows' destructors have run.
    std::vector<CDeferredBlock> deferred;
    // Both lists are emptied before the first block is released, so the state holds no address
    // that is already free.
    deferred.swap(state.m_Deferred);
    state.m_Gone.clear();
    for (const CDeferredBlock& block : deferred)
        EngineDelete(block.m_pBlock, block.m_Size);
}

bool CWindowDispatchScope::IsOpen() { return State().m_Depth != 0; }

bool IsWindowGone(const CJWindow* window)
{
    const CDispatchState& state = State();
    return !state.m_Gone.empty() && state.m_Gone.count(window) != 0;
}

void NoteWindowGone(const CJWindow* window)
{
    CDispatchState& state = State();
    // Outside a scope nothing is recorded, since no closing scope would clear the entry again.
    if (state.m_Depth != 0)
        state.m_Gone.insert(window);
}

void NoteWindowBorn(const CJWindow* window)
{
    CDispatchState& state = State();
    if (!state.m_Gone.empty())
        state.m_Gone.erase(window);
}

bool DeferWindowMemory(void* block, size_t size)
{
    CDispatchState& state = State();
    if (state.m_Depth == 0)
        return false;
    state.m_Deferred.push_back({block, size});
    return true;
}

CChildWalk::CChildWalk(CJWindow* parent, EOrder order) : m_pParent(parent), m_pItems(m_Inline)
{
    const uint32_t count = parent->CountChildren();
    if (count > kInlineCount) {
        m_pItems = static_cast<CJWindow**>(std::malloc(sizeof(CJWindow*) * count));
        // Without memory the walk sees no children rather than a part of them.
        if (!m_pItems) {
            // The count stays 0, and pointing back at the inline array keeps the destructor from
            // freeing anything.
            m_pItems = m_Inline;
            return;
        }
    }
    if (order == kFrontToBack)
        for (CJWindow* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
            m_pItems[m_Count++] = child;
    else
        for (CJWindow* child = parent->GetLastChild(); child; child = child->GetPreviousSibling())
            m_pItems[m_Count++] = child;
}

CChildWalk::~CChildWalk()
{
    if (m_pItems != m_Inline)
        std::free(m_pItems);
}

CJWindow* CChildWalk::Next()
{
    if (IsParentGone())
        return nullptr;
    while (m_Index < m_Count) {
        CJWindow* child = m_pItems[m_Index++];
        // The order matters: GetParent reads the child, which is allowed only once it is known not
        // to be gone.
        if (!IsWindowGone(child) && child->GetParent() == m_pParent)
            return child;
    }
    return nullptr;
}
