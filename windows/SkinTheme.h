#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"

class CFrame;
class CJWindow;

// The look of a window: a theme sets a new window up (font, colours, distances) and
// supplies its background texture. Windows hold their theme without owning it.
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

    static CJWindowClassicTheme& GetDefault();
};
