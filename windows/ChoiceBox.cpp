/*
 * Pairs a one-line list with a drop-down list over the same model. Opening remembers the selected
 * key and builds the drop-down on the root window; each selection notice from it is copied into
 * the line, which in turn notifies the box's parent. Closing therefore has nothing to copy when
 * the choice is accepted, and selects the remembered key again when it is not. Closing deletes the
 * drop-down, often from inside its own handler, so those handlers keep the owner in a local, open
 * a dispatch scope and test for gone windows after calls that can run other code.
 */
#include "windows/ChoiceBox.h"

#include "blit/TiledFillBlitType.h"
#include "graphics/frames/Frame.h"
#include "windows/Button.h"
#include "windows/ChildWalk.h"

#include <algorithm>

namespace {

// Rows of an open drop-down list at most, and the extra rows asked for a tree.
constexpr uint32_t kDropDownRows = 20;
constexpr uint32_t kDropDownTreeRows = 30;
constexpr uint32_t kDropDownWidthUnits = 999999;
constexpr char16_t kDownTriangle = 0x25BC;

} // namespace

// The drop-down list. It takes the choice box's theme, so that its rows show in the
// box's font and colours.

CJDropDownList::CJDropDownList(CJChoiceBox* owner, CFolderTreeInterface* model)
    : CJListBox(owner, model, nullptr, kDropDownWidthUnits, 1, false), m_pOwner(owner)
{
    SetTransparent(false);
    SetModal(true);
    SetBevelStyle(1);
    // A tree asks for more rows than it shows at first, leaving room for expanding: 3 closed
    // folders want 33 and get 20, while a flat list of 3 gets 3.
    const uint32_t wanted = GetRowCount() + (HasFolders() ? kDropDownTreeRows : 0);
    SetVisibleRows(std::min(wanted, kDropDownRows));
    CJWindow* root = owner ? owner->GetRoot() : nullptr;
    // Without a root the list stays unplaced and inactive, but it is still the owner's to close.
    if (!root)
        return;
    root->AddChild(this, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    const CIntRect& box = owner->GetScreenRect();
    const CIntRect& area = root->GetScreenRect();
    // Worked out in 64 bits so that extreme coordinates cannot overflow. With a box from 700 to
    // 720, a root ending at 768 and a height of 100, the list would end at 820, so it goes above
    // the box at 600. If that is above the root's top as well, it is lined up with the root's
    // bottom edge and may cover the box.
    const int64_t height = GetHeight();
    int64_t y = box.bottom;
    if (y + height > area.bottom) {
        y = int64_t(box.top) - height;
        if (y < area.top)
            y = int64_t(area.bottom) - height;
    }
    // The sums above are in screen coordinates, while a child's position counts from its parent's
    // corner.
    SetPosition(SaturateToInt32(int64_t(box.left) - area.left), SaturateToInt32(y - area.top));
    root->ActivateChild(this);
}

CJDropDownList::~CJDropDownList()
{
    // After CloseDropDown the owner's pointer is already cleared and this call changes nothing; it
    // matters when something else deletes the list.
    if (m_pOwner)
        m_pOwner->ForgetDropDown(this);
}

void CJDropDownList::Draw(CFrameInterface* frame)
{
    if (!IsTransparent())
        if (CFrame* texture = GetBackgroundTexture()) {
            CIntRect destination{0, 0, m_ContentWidth, m_ContentHeight};
            CIntRect source = destination;
            // The source moves with the scroll position, so the texture travels along with the
            // rows.
            source.Offset(0, m_Scroll);
            frame->Draw(texture, source, destination, &GetTiledFillBlitType());
        }
    DrawItems(frame, m_BevelStyle);
}

bool CJDropDownList::MouseDown(int32_t button, CIntPoint point)
{
    if (Contains(m_VisibleRect, point))
        return CJListBox::MouseDown(button, point);
    // The list is gone after the close: only the owner is used.
    CJChoiceBox* owner = m_pOwner;
    // Opened before the close: putting the old key back sends notices, and a handler may delete
    // the owner. The scope keeps the owner's address from being reused, so the test below can be
    // relied on.
    CWindowDispatchScope scope;
    owner->CloseDropDown(false);
    if (!IsWindowGone(owner) && owner->GetParent())
        owner->GetParent()->ActivateChild(owner);
    return true;
}

bool CJDropDownList::MouseUp(int32_t button, CIntPoint point)
{
    // Read before the base call, so that it tells whether this list held the left button when the
    // release arrived.
    const bool captured = button == 0 && (m_CaptureMask & 1u);
    CWindowDispatchScope scope;
    const bool answer = CJWindow::MouseUp(button, point);
    if (IsWindowGone(this) || !captured || !Contains(m_VisibleRect, point) || m_Selection < 0)
        return answer;
    const CListRow& row = *GetRow(m_Selection);
    // A row with children opens or closes on a click and the list stays up; only a row without
    // children counts as a final choice.
    if (row.m_HasChildren) {
        if (row.m_Expanded)
            Collapse(m_Selection);
        else
            Expand(m_Selection);
        return answer;
    }
    CJChoiceBox* owner = m_pOwner;
    // This deletes the list itself, so from here on no member may be used, only the locals.
    owner->CloseDropDown(true);
    if (IsWindowGone(owner))
        return answer;
    if (owner->GetParent())
        owner->GetParent()->ActivateChild(owner);
    if (!IsWindowGone(owner))
        owner->NotifyParent(0);
    return answer;
}

bool CJDropDownList::KeyPressed(uint32_t key)
{
    CJChoiceBox* owner = m_pOwner;
    // F4 and Enter accept only when a row is selected; without one they go to the plain list.
    // Escape closes in either case and gives up the choice.
    const bool accept = (key == kKeyF4 || key == kKeyEnter) && m_Selection >= 0;
    if (!accept && key != kKeyEscape)
        return CJListBox::KeyPressed(key);
    CWindowDispatchScope scope;
    owner->CloseDropDown(accept);
    if (IsWindowGone(owner))
        return true;
    if (owner->GetParent())
        owner->GetParent()->ActivateChild(owner);
    // Activating the owner can run handlers too, so it is tested a second time before the notice.
    if (accept && !IsWindowGone(owner))
        owner->NotifyParent(0);
    return true;
}

void CJDropDownList::SetFocused(bool focused)
{
    CJWindow::SetFocused(focused);
    // Losing the focus counts as accepting. While a row is being expanded the loss is ignored, or
    // the list would be deleted in the middle of Expand.
    if (!focused && !m_InExpansion && m_pOwner)
        m_pOwner->CloseDropDown(true);
}

void CJDropDownList::NotifyParent(int32_t code)
{
    if (m_pOwner)
        m_pOwner->OnChildNotify(this, code);
}

void CJDropDownList::Expand(int32_t row)
{
    // The former value is put back rather than false, so that an inner call does not drop the
    // guard of an outer one.
    const bool saved = m_InExpansion;
    m_InExpansion = true;
    CJListBox::Expand(row);
    MeasureWidest();
    FitWidth();
    if (m_pParent) {
        // The list may have grown wider. A right edge at 820 in a parent 800 wide moves it 20
        // pixels to the left.
        const int64_t beyond = int64_t(m_Rect.right) - m_pParent->GetWidth();
        if (beyond > 0)
            SetX(SaturateToInt32(int64_t(m_Rect.left) - beyond));
    }
    m_InExpansion = saved;
}

// The choice box.

CJChoiceBox::CJChoiceBox(CJWindow* parent, CListInterface* list, uint32_t widthUnits, CListBoxFilter* filter)
    : CJWindow(parent, "")
{
    // During construction the virtual call reaches this class's CreateDropButton, not an override
    // in a derived class.
    Init(CreateDropButton(this), list, widthUnits, filter);
}

CJButton* CJChoiceBox::CreateDropButton(CJWindow* parent)
{
    return new CJButton(parent, CStr(&kDownTriangle, 1));
}

void CJChoiceBox::Init(CJButton* button, CListInterface* list, uint32_t widthUnits, CListBoxFilter* filter)
{
    m_pInlineList = nullptr;
    m_pDropDown = nullptr;
    m_ClickOpens = false;
    m_EnterNotifies = false;
    const int32_t unit = GetLayoutUnit();
    // The requested width is in layout units and becomes pixels here, held within the int32 range.
    m_ListWidth = SaturateToInt32(int64_t(widthUnits) * unit);
    SetMargin(0);
    SetTabStop(true);
    SetPermanentOutline(true);
    m_pDropButton = button;
    if (button) {
        button->SetTabStop(false);
        button->SetPermanentOutline(false);
    }
    // A font with an ascent below 5 has no layout unit: the line then gets no width
    // of its own beyond its items.
    const int64_t buttonWidth = button ? button->GetWidth() : 0;
    // The button's share is taken off and the rest turned back into whole units: 50 units of 2
    // pixels with a button of 16 leave 84 pixels, or 42 units. A button wider than the whole
    // leaves 0.
    const int64_t units = unit > 0 ? std::max<int64_t>(int64_t(m_ListWidth) - buttonWidth, 0) / unit : 0;
    m_pInlineList = new CJListBox(this, list, filter, uint32_t(std::min<int64_t>(units, UINT32_MAX)), 1);
    if (m_pInlineList) {
        m_pInlineList->SetTabStop(false);
        m_pInlineList->SetPermanentOutline(false);
        m_pInlineList->SetSingleLine(true);
        m_pInlineList->SetNoIcons(true);
        AddChild(m_pInlineList, kPlaceNone, nullptr, 0, 0, 0);
    }
    if (button)
        AddChild(button, kPlaceRightOfReference, m_pInlineList, -1, 0, kPlacePixels);
    FitWidth();
    m_InlineBevelStyle = 0;
    m_DropDownBevelStyle = 1;
    if (m_pInlineList) {
        m_pInlineList->SetBevelStyle(m_InlineBevelStyle);
        CJWindow::ActivateChild(m_pInlineList);
    }
}

void CJChoiceBox::FitWidth()
{
    if (!m_pInlineList)
        return;
    m_pInlineList->FitWidth();
    // The button hangs on the line's right edge, so it has to be placed again whenever the line's
    // width changes.
    if (m_pDropButton)
        m_pDropButton->Place(kPlaceRightOfReference, m_pInlineList, 0, 0, kPlacePixels);
}

CJChoiceBox::~CJChoiceBox()
{
    // The pointer is cleared before the delete, so that a call coming back meanwhile finds no
    // line. It also means the close below has no line to select in.
    if (CJListBox* list = m_pInlineList) {
        m_pInlineList = nullptr;
        delete list;
    }
    CloseDropDown(true);
}

int32_t CJChoiceBox::GetSelectedKey() { return m_pInlineList ? m_pInlineList->GetSelectedKey() : -1; }

void CJChoiceBox::GetSelectedText(CStr& text)
{
    if (m_pInlineList)
        m_pInlineList->GetSelectedText(text);
    else
        text.Empty();
}

void CJChoiceBox::SetItems(CListInterface* list, CListBoxFilter* filter)
{
    // An open drop-down gets the same items, otherwise its keys would no longer match those of the
    // line it is copied into.
    if (m_pInlineList)
        m_pInlineList->SetNamedList(list, filter);
    if (m_pDropDown)
        m_pDropDown->SetNamedList(list, filter);
}

void CJChoiceBox::SelectItem(int32_t key, bool quiet)
{
    if (m_pInlineList)
        m_pInlineList->SelectKey(key, quiet);
}

void CJChoiceBox::SetClickOpens(bool on)
{
    m_ClickOpens = on;
    if (m_pInlineList)
        m_pInlineList->SetSingleLine(!on);
}

void CJChoiceBox::SetSorted(int32_t sorted)
{
    if (m_pInlineList)
        m_pInlineList->SetSorted(sorted);
    if (m_pDropDown)
        m_pDropDown->SetSorted(sorted);
}

void CJChoiceBox::SetBevelStyles(int32_t inlineStyle, int32_t dropDownStyle)
{
    m_InlineBevelStyle = inlineStyle;
    m_DropDownBevelStyle = dropDownStyle;
    if (m_pInlineList)
        m_pInlineList->SetBevelStyle(inlineStyle);
    if (m_pDropDown)
        m_pDropDown->SetBevelStyle(dropDownStyle);
}

void CJChoiceBox::SetCaption(const char* text)
{
    if (m_pInlineList)
        m_pInlineList->SetCaption(text);
}

const char* CJChoiceBox::GetCaption() const { return m_pInlineList ? m_pInlineList->GetCaption() : ""; }

void CJChoiceBox::SetRect(const CIntRect& rect)
{
    CJWindow::SetRect(rect);
    if (!m_pDropButton || m_pDropButton->GetParent() != this)
        return;
    const int32_t buttonWidth = m_pDropButton->GetWidth();
    m_pDropButton->SetRect(CIntRect{GetWidth() - buttonWidth, 0, GetWidth(), GetHeight()});
    // The line reaches one pixel under the button so that their edges share a column: in a width
    // of 100 a button of 16 starts at 84 and the line is 85 wide. At 4 pixels or less the line
    // keeps its old size.
    const int64_t lineWidth = int64_t(GetWidth()) - buttonWidth + 1;
    if (m_pInlineList && lineWidth > 4 && lineWidth != m_pInlineList->GetWidth()) {
        // One row plus the margin above and below it; the box's own height does not stretch the
        // line.
        const int64_t height = 2 * int64_t(m_pInlineList->GetListMargin()) + m_pInlineList->GetRowHeight();
        m_pInlineList->SetSize(SaturateToInt32(lineWidth), SaturateToInt32(height));
    }
}

void CJChoiceBox::OpenDropDown()
{
    if (m_pDropDown || !m_pInlineList)
        return;
    // Kept for CloseDropDown, which selects this key again when the choice is not accepted.
    m_KeyBeforeOpening = m_pInlineList->GetSelectedKey();
    CJDropDownList* list = new CJDropDownList(this, m_pInlineList->GetModel());
    if (!list)
        return;
    m_pDropDown = list;
    list->SetBevelStyle(m_DropDownBevelStyle);
    list->SetSorted(m_pInlineList->GetSorted());
    list->SetModel(m_pInlineList->GetModel(), nullptr, false);
    // The selection follows the sorting and the model because it is looked up among the rows they
    // produce, and centring needs the selection.
    list->SelectKey(m_KeyBeforeOpening, true);
    list->CenterSelection();
}

void CJChoiceBox::CloseDropDown(bool accept)
{
    CJDropDownList* list = m_pDropDown;
    if (!list)
        return;
    // Cleared first: the focus the list loses while it goes asks for a close again.
    m_pDropDown = nullptr;
    delete list;
    // The line has followed each selection in the open list, so only a refusal needs work. Quiet
    // is false here, as it was for the choices being undone.
    if (!accept && m_pInlineList)
        m_pInlineList->SelectKey(m_KeyBeforeOpening, false);
}

void CJChoiceBox::ForgetDropDown(const CJDropDownList* list)
{
    // The comparison protects a newer drop-down: a list that is no longer the current one must not
    // clear the pointer to its successor.
    if (m_pDropDown == list)
        m_pDropDown = nullptr;
}

void CJChoiceBox::OnChildNotify(CJWindow* child, int32_t code)
{
    if (child && child == m_pInlineList) {
        NotifyParent(code);
        return;
    }
    if (child && child == m_pDropDown) {
        // The key is copied into the line, whose own notice then comes back through the branch
        // above and reaches the parent.
        if (m_pInlineList)
            m_pInlineList->SelectKey(m_pDropDown->GetSelectedKey(), false);
        return;
    }
    CJWindow::OnChildNotify(child, code);
}

void CJChoiceBox::ActivateChild(CJWindow*)
{
    if (m_pInlineList)
        CJWindow::ActivateChild(m_pInlineList);
}

bool CJChoiceBox::MouseDown(int32_t button, CIntPoint point)
{
    if (m_ClickOpens && button == 0 && m_pInlineList && Contains(m_pInlineList->GetVisibleRect(), point)) {
        OpenDropDown();
        return true;
    }
    return CJWindow::MouseDown(button, point);
}

bool CJChoiceBox::MouseUp(int32_t button, CIntPoint point)
{
    CWindowDispatchScope scope;
    const bool answer = CJWindow::MouseUp(button, point);
    // The base call may run handlers that delete the box, so that is ruled out before the button
    // is asked for its click.
    if (!IsWindowGone(this) && m_pDropButton && m_pDropButton->TakeClicked())
        OpenDropDown();
    return answer;
}

bool CJChoiceBox::KeyPressed(uint32_t key)
{
    if (!m_pDropDown) {
        if (key == kKeyUp || key == kKeyDown) {
            CWindowDispatchScope scope;
            OpenDropDown();
            // The same arrow key is passed on, so one press both opens the list and moves its
            // selection.
            if (!IsWindowGone(this) && m_pDropDown)
                m_pDropDown->KeyPressed(key);
            return true;
        }
        if (key == kKeyF4) {
            OpenDropDown();
            return true;
        }
        if (key == kKeyEnter && m_EnterNotifies) {
            NotifyParent(0);
            return true;
        }
    } else if (key == kKeyEnter) {
        // This serves Enter arriving at the box while the list is open. The current choice is kept
        // and the line activated, but no notice is sent from here.
        CWindowDispatchScope scope;
        CloseDropDown(true);
        if (!IsWindowGone(this))
            ActivateChild(m_pInlineList);
        return true;
    }
    return CJWindow::KeyPressed(key);
}

CJChoiceBoxVariant::CJChoiceBoxVariant(CJWindow* parent, CListInterface* list, uint32_t widthUnits,
                                       CListBoxFilter* filter)
    : CJChoiceBox(parent, list, widthUnits, filter)
{
    SetClickOpens(true);
}
