#pragma once

#include "graphics/frames/Color.h"
#include "graphics/frames/IntRect.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "windows/SkinBorder.h"
#include "windows/SkinTheme.h"

#include <cstdint>

class CFont;
class CFrameInterface;

// The settings of a textured skin: fonts (items of the "Fonts" library, index 0
// unset), colours, distances and the borders of windows, list boxes and buttons.
class CAlphaSkinData : public CObject
{
    ZM_DECLARE_CLASS(CAlphaSkinData);

public:
    CAlphaSkinData();
    ~CAlphaSkinData() override;

    // The general font, else g_DefaultWindowFont; the other two fall back to it.
    CFont* GetGeneralFont() const;
    CFont* GetStaticTextFont() const;
    CFont* GetHeadingFont() const;

    // The menu's scale for the skin's distances and its borders' pictures.
    void SetScale(float scale);
    float GetScale() const { return m_Scale; }
    int32_t Scaled(int32_t distance) const { return ScaleMenuDistance(distance, m_Scale); }

    int32_t m_GeneralFont = 0;
    CColor m_ShortcutKeyHighlightColor;
    CColor m_BackgroundColor;
    CColor m_SelectColor;
    int32_t m_StaticTextFont = 0;
    int32_t m_HeadingFont = 0;
    int32_t m_HeadingOffset = 0;
    int32_t m_SpaceBetweenControls = 0;
    int32_t m_Margin = 0;
    CObjectPtr<CSkinBorder> m_pWindowBorder;
    CObjectPtr<CSkinBorder> m_pListBoxBorder;
    CObjectPtr<CSkinBorder> m_pButtonBorder;
    CObjectPtr<CSkinBorder> m_pPressedButtonBorder;
    CObjectPtr<CSkinBorder> m_pHoverButtonBorder;
    int32_t m_SpaceAroundText = 0;
    uint8_t m_ApplyButtonTextOffsetWhenPressed = 0;

private:
    float m_Scale = 1.0f;
};

// The textured theme of a skin file: every window of the theme takes the skin's
// general font, colours and distances; framed windows and buttons are painted from
// its borders.
class CJWindowAlphaTheme : public CSkinTheme
{
    ZM_DECLARE_CLASS(CJWindowAlphaTheme);

public:
    CJWindowAlphaTheme();
    ~CJWindowAlphaTheme() override;

    // The parent is not used.
    void ApplyTo(CJWindow* window, CJWindow* parent) override;
    void SetScale(float scale) override;
    // The window border's background texture, whatever the window.
    CFrame* GetBackgroundTexture(CJWindow* window) override;
    CButtonPainter* CreateButtonPainter(CJButton* button) override;
    CTextPainter* CreateTextPainter(CJStaticText* text) override;
    CFramePainter* CreateFramePainter(CJFramedWindow* window) override;

    // The options; a skin whose file empties them reads as the defaults.
    const CAlphaSkinData& GetOptions() const;

    // The background (then the window's DrawOverBackground) when drawBackground is set,
    // and in every case the frame, of the border over the rect (local coordinates,
    // left and top 0).
    static void DrawBorderedBackground(CJWindow* window, CFrameInterface* frame, const CIntRect& rect,
                                       const CSkinBorder* border, bool drawBackground, bool specialCorner);
    // A classic border: the texture or colour inside its margin. An alpha border: the
    // texture shaped by the corner masks, which may reach over the parent's area.
    static void DrawBorderBackground(CJWindow* window, CFrameInterface* frame, const CIntRect& rect,
                                     const CSkinBorder* border);
    // A classic border: its two rings. An alpha border: edges, corners and decals,
    // nothing without a top-left corner.
    static void DrawBorderFrame(CJWindow* window, CFrameInterface* frame, const CIntRect& rect,
                                const CSkinBorder* border, bool specialCorner);

    CObjectPtr<CAlphaSkinData> m_pOptions;
};

// The id of the message "Remove Button Border", which takes the border off a button
// of an alpha theme.
int32_t GetRemoveButtonBorderMessageType();
