#pragma once

#include "windows/ListBox.h"

class CJButton;
class CJChoiceBox;

// The modal list a choice box opens on the screen root, below the box (or above it
// near the bottom). Its changes of selection go to the owner, which mirrors them into
// its line at once. It tells the owner when it is destroyed, whoever deletes it.
class CJDropDownList : public CJListBox
{
public:
    CJDropDownList(CJChoiceBox* owner, CFolderTreeInterface* model);
    ~CJDropDownList() override;

    void Draw(CFrameInterface* frame) override;
    bool MouseDown(int32_t button, CIntPoint point) override;
    bool MouseUp(int32_t button, CIntPoint point) override;
    bool KeyPressed(uint32_t key) override;
    void SetFocused(bool focused) override;
    // Every notice goes to the owner.
    void NotifyParent(int32_t code) override;
    void Expand(int32_t row) override;

    CJChoiceBox* GetOwner() const { return m_pOwner; }

private:
    CJChoiceBox* m_pOwner;
    bool m_InExpansion = false;
};

// A one-line selector: an inline list that shows the chosen item and a button that
// opens a drop-down list. Choosing in the open list shows the choice in the line at
// once; Escape or a press outside the list puts back the item chosen before it opened.
class CJChoiceBox : public CJWindow
{
public:
    CJChoiceBox(CJWindow* parent, CListInterface* list, uint32_t widthUnits, CListBoxFilter* filter);
    ~CJChoiceBox() override;

    virtual int32_t GetSelectedKey();
    virtual void GetSelectedText(CStr& text);
    // A button captioned with a down triangle.
    virtual CJButton* CreateDropButton(CJWindow* parent);

    bool MouseDown(int32_t button, CIntPoint point) override;
    bool MouseUp(int32_t button, CIntPoint point) override;
    bool KeyPressed(uint32_t key) override;
    void OnChildNotify(CJWindow* child, int32_t code) override;
    // Always activates the inline list.
    void ActivateChild(CJWindow* child) override;
    void SetCaption(const char* text) override;
    const char* GetCaption() const override;
    void SetRect(const CIntRect& rect) override;

    void SetItems(CListInterface* list, CListBoxFilter* filter);
    void SelectItem(int32_t key, bool quiet);
    // A press on the line opens the list; the line then shows no caret.
    void SetClickOpens(bool on);
    bool GetClickOpens() const { return m_ClickOpens; }
    void SetEnterNotifies(bool on) { m_EnterNotifies = on; }
    void SetSorted(int32_t sorted);
    void SetBevelStyles(int32_t inlineStyle, int32_t dropDownStyle);
    void OpenDropDown();
    void CloseDropDown(bool accept);
    bool IsOpen() const { return m_pDropDown != nullptr; }

    CJListBox* GetInlineList() const { return m_pInlineList; }
    CJDropDownList* GetDropDownList() const { return m_pDropDown; }
    CJButton* GetDropButton() const { return m_pDropButton; }
    int32_t GetListWidth() const { return m_ListWidth; }

    // The drop-down list's destructor.
    void ForgetDropDown(const CJDropDownList* list);

protected:
    void Init(CJButton* button, CListInterface* list, uint32_t widthUnits, CListBoxFilter* filter);
    void FitWidth();

private:
    CJListBox* m_pInlineList = nullptr;
    CJDropDownList* m_pDropDown = nullptr;
    CJButton* m_pDropButton = nullptr;
    int32_t m_ListWidth = 0;
    int32_t m_InlineBevelStyle = 0;
    int32_t m_DropDownBevelStyle = 1;
    bool m_ClickOpens = false;
    bool m_EnterNotifies = false;
    int32_t m_KeyBeforeOpening = -1;
};

// The choice box of the forms: a press on the line opens the list.
class CJChoiceBoxVariant : public CJChoiceBox
{
public:
    CJChoiceBoxVariant(CJWindow* parent, CListInterface* list, uint32_t widthUnits, CListBoxFilter* filter);
};
