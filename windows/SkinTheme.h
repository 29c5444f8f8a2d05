#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"

class CButtonPainter;
class CFrame;
class CFramePainter;
class CJButton;
class CJFramedWindow;
class CJStaticText;
class CJWindow;
class CTextPainter;

// The look of a window: a theme sets a new window up (font, colours, distances),
// supplies its background texture and makes the painters of buttons, static texts and
// framed windows. Windows hold their theme without owning it; each painter belongs to
// the window it was made for.
class CSkinTheme : public CObject
{
    ZM_DECLARE_CLASS(CSkinTheme);

public:
    CSkinTheme();
    ~CSkinTheme() override;

    // Called while the window is built, after its default colours are set.
    virtual void ApplyTo(CJWindow* window, CJWindow* parent) = 0;
    // The frame tiled behind the window, or null for the global window textures.
    virtual CFrame* GetBackgroundTexture(CJWindow* window);
    // New painters for the window (null only when memory runs out).
    virtual CButtonPainter* CreateButtonPainter(CJButton* button) = 0;
    virtual CTextPainter* CreateTextPainter(CJStaticText* text) = 0;
    virtual CFramePainter* CreateFramePainter(CJFramedWindow* window) = 0;
    // The menu's scale, for what the theme draws in pixels of its own (the fonts are
    // scaled with the font library). Nothing for a theme whose every size comes from
    // its fonts.
    virtual void SetScale(float scale);
};

// The theme of bevels and the global window textures, without properties. Its one
// shared instance is the theme of every window without a themed parent.
class CJWindowClassicTheme : public CSkinTheme
{
    ZM_DECLARE_CLASS(CJWindowClassicTheme);

public:
    CJWindowClassicTheme();
    ~CJWindowClassicTheme() override;

    // A child takes its parent's font.
    void ApplyTo(CJWindow* window, CJWindow* parent) override;
    CButtonPainter* CreateButtonPainter(CJButton* button) override;
    CTextPainter* CreateTextPainter(CJStaticText* text) override;
    CFramePainter* CreateFramePainter(CJFramedWindow* window) override;

    static CJWindowClassicTheme& GetDefault();
};
