#pragma once

#include "windows/JWindow.h"

// A one-line text field; its text is the window's caption ('&' is shown as it is). It
// has a caret, a selection between a fixed anchor and the caret, insert and overwrite
// typing (one mode shared by every edit box), input filters that answer a refused key
// with the sound "Player Error.wav" (upper case, numbers only, forbidden characters,
// a maximum length, a numeric range), and cut, copy and paste through CClipboard.
// A new or newly set text is entirely selected.
class CJEditBox : public CJWindow
{
public:
    // Caret modes of SetCaret.
    static constexpr int32_t kCaretByShift = 0;  // extends while a Shift key is down
    static constexpr int32_t kCaretCollapse = 1; // the selection collapses at the caret
    static constexpr int32_t kCaretExtend = 2;   // the anchor stays

    CJEditBox(CJWindow* parent, const char* text);
    ~CJEditBox() override;

    // The range check: true without a range (both ends 0) or for an empty text. The
    // text reads as its leading number (0 without one); a value outside the range,
    // both ends included, or one that is not a number, requests the error sound.
    virtual bool CheckValue(const CStr& text);

    void Draw(CFrameInterface* frame) override;
    bool MouseDown(int32_t button, CIntPoint point) override;
    // A left-button drag moves the caret and extends the selection.
    bool Drag(CIntPoint point, CIntPoint delta, uint32_t mask, CSequence*& cursor) override;
    bool KeyPressed(uint32_t key) override;
    // Gaining the focus selects the whole text.
    void SetFocused(bool focused) override;
    // Flag 1 performs; 0 only asks whether the operation is possible.
    bool Cut(int32_t flag) override;
    bool Copy(int32_t flag) override;
    bool Paste(int32_t flag) override;
    // Always true; acts with flag 1.
    bool DeleteSelection(int32_t flag) override;
    // Null empties the text; the whole text is then selected.
    void SetCaption(const char* text) override;
    CSequence* GetCursor(CIntPoint point) override;

    void SetEditable(bool editable) { m_Editable = editable; }
    bool IsEditable() const { return m_Editable; }
    void SetNumbersOnly(bool on) { m_NumbersOnly = on; }
    void SetForbiddenCharacters(const char* characters) { m_ForbiddenCharacters = characters; }
    // 0: no limit.
    void SetMaximumLength(uint8_t length) { m_MaximumLength = length; }
    // Both 0: no range check.
    void SetRange(float minimum, float maximum)
    {
        m_RangeMinimum = minimum;
        m_RangeMaximum = maximum;
    }
    void SetUpperCase(bool on) { m_UpperCase = on; }
    void SetClipboardAllowed(bool on) { m_ClipboardAllowed = on; }
    void SetBevelStyle(int32_t style) { m_BevelStyle = style; }
    int32_t GetBevelStyle() const { return m_BevelStyle; }

    // The caret and the selection end become the index (kept within the text).
    void SetCaret(uint32_t index, int32_t mode);
    uint32_t GetCaret() const { return m_Caret; }
    uint32_t GetAnchor() const { return m_Anchor; }
    bool HasSelection() const { return m_Anchor != m_Caret; }
    uint32_t GetSelectionStart() const { return m_Anchor < m_Caret ? m_Anchor : m_Caret; }
    uint32_t GetSelectionEnd() const { return m_Anchor < m_Caret ? m_Caret : m_Anchor; }
    int32_t GetScroll() const { return m_Scroll; }
    // The caret index for an x position in the window's own coordinates: past the
    // characters whose width minus 2 lies before it; 0 outside the window.
    uint32_t IndexFromX(int32_t x);
    // Moves the scroll so that left..right of the text shows in a view of that width.
    void ScrollIntoView(int32_t left, int32_t right, int32_t viewWidth, int32_t textWidth);

    // The typing mode of every edit box: insert (true, the start) or overwrite.
    static bool IsInsertMode();
    static void SetInsertMode(bool insert);

private:
    // The window's caption setter for text already built: the caret and selection stay.
    void StoreText(const CStr& text);
    // The text, entirely selected and shown from its start.
    void SetWholeText(const CStr& text);
    // A typed character; false when a filter refuses it.
    bool TypeCharacter(uint32_t character);
    // After an edit: a text outside the range gives way to the backup, whole and
    // selected; one inside notifies the parent that the text changed.
    void CheckRange(const CStr& backup);
    uint32_t TextLength() const { return m_Caption.GetLength(); }
    // The characters that lie in the view rectangle, at the scroll.
    void DrawVisibleText(CFrameInterface* frame, const CIntRect& rect);
    // The bevel, text, selection and caret, kept while none of them changes.
    void DrawField(CFrameInterface* frame);

    uint32_t m_Caret = 0;
    uint32_t m_Anchor = 0;
    int32_t m_Scroll = 0;
    bool m_NumbersOnly = false;
    CStr m_ForbiddenCharacters;
    uint8_t m_MaximumLength = 0;
    float m_RangeMinimum = 0.0f;
    float m_RangeMaximum = 0.0f;
    bool m_UpperCase = false;
    bool m_ClipboardAllowed = true;
    bool m_Editable = true;
    int32_t m_BevelStyle = 0;
};
