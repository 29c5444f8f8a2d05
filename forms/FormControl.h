#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/IntPairProperty.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "objects/properties/RecordArrayProperty.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFormAction;
class CJWindow;
class CStaticNameList;

// The menu forms are made for, in pixels at scale 1.
constexpr int32_t kMenuDesignWidth = 1024;
constexpr int32_t kMenuDesignHeight = 768;

// Which point of a control's window its control position names.
enum EPositionMethod : int32_t
{
    kPositionTopLeft = 0,
    kPositionCenter = 1,
    kPositionTopRight = 2,
    kPositionTopCenter = 3,
};

// The names of the position methods ("Position Top Left", ...).
CStaticNameList& GetPositionMethodList();

// The description of one control of a form page. It outlives its window: each time
// its page is shown it builds a new window from its properties (CreateWindowTree),
// and it lets the window go when the page is left (DestroyWindowTree). The window is
// owned by the window tree; a control keeps only a pointer to it, null while its page
// is not shown. Values the user may change live in the control, so actions can read
// and set them on pages that are not shown.
class CFormControl : public CObject
{
    ZM_DECLARE_CLASS(CFormControl);

public:
    CFormControl();
    ~CFormControl() override;

    // Builds this control's window inside the container, themed by the theme parent,
    // sizes and places it, and returns it.
    virtual CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) = 0;
    // Lets go of the live window.
    virtual void DestroyControlWindow() = 0;
    // Replaces a substitution token in the control's texts; the base forwards to the
    // children.
    virtual void ReplaceText(const CStr& name, const CStr& value);
    // Re-applies texts, sizes, scale and position to the live window; nothing while
    // there is none.
    virtual void Layout() {}

    // The control's window and, inside it, its children's, with "Theme To Use" as the
    // theme of this subtree when set.
    void CreateWindowTree(CJWindow* themeParent, CJWindow* container, float scale);
    void DestroyWindowTree();
    // This control or the first descendant, depth-first, whose name equals the name
    // ignoring case; null for an empty name.
    CFormControl* FindControlByName(const CStr& name);
    CStr GetControlName() const { return m_ControlName; }
    float GetScale() const { return m_Scale; }

    uint32_t GetChildCount() const { return m_ChildControls.GetCount(); }
    CFormControl* GetChild(uint32_t index) const
    {
        return index < m_ChildControls.GetCount() ? m_ChildControls[index].Get() : nullptr;
    }

    CIntPair m_ControlPosition;
    int32_t m_PositionMethod;
    CStr m_ControlName;
    CStr m_ThemeToUse;
    CRecordArray<CObjectPtr<CFormControl>> m_ChildControls;

protected:
    // The control position scaled, then moved by the position method for the window's
    // current size.
    void PlaceWindow(CJWindow* window) const;
    int32_t Scaled(int32_t value) const;
    // An authored width or height that sizes a window (a page, a control, a wrap
    // width), scaled and held to four times the menu's width or height at this scale:
    // data cannot make windows, and what is made for them, of any size.
    int32_t ScaledWidth(int32_t value) const;
    int32_t ScaledHeight(int32_t value) const;
    // Whether a stretched picture of that scaled size is made: more than nothing and
    // within the same four menus per side. Controls show their library frames as they
    // are in place of pictures that are not made.
    bool CanMakePicture(int32_t width, int32_t height) const;

    float m_Scale = 1.0f;
};

// The default way to let a window go: it closes itself at the end of its next tick.
template <typename W>
void DestroyControlWindowDefault(W*& window)
{
    if (window)
        window->CloseLater();
    window = nullptr;
}

// value = value x scale, computed in double and truncated toward zero (0.75 x -10 is
// -7); saturates at the ends of the 32-bit range.
void ScaleIntByFactor(float scale, int32_t& value);
// The same product, returned.
int32_t ScaledByFactor(float scale, int32_t value);
// Turns a control position into the window's top-left corner by the method, for the
// window's current width and height; halves round toward zero, and the corner
// saturates at the ends of the 32-bit range. Unknown methods leave the position.
void ApplyPositionMethod(const CJWindow* window, int32_t method, int32_t& x, int32_t& y);
// Two-character escapes in authored texts: \n, \t, \r, \b and \f, one replace-all pass
// each in that order. A doubled backslash is not special.
void DecodeTextEscapes(CStr& text);

// Token replacement inside a control: every occurrence of the name in the text, and
// the action's own texts (nothing for a null action).
void ReplaceTokenInText(CStr& text, const CStr& name, const CStr& value);
void ReplaceTokenInAction(CFormAction* action, const CStr& name, const CStr& value);
