#pragma once

#include "forms/FormHostWindow.h"

#include <cstdint>

// The one form host window of a menu session: as large as the root window, its fonts,
// skins, pointer and scroll bars scaled to the session's scale, the three pointer shapes installed,
// the substitution tokens of the game, the manager record, the installed versions and
// the featured game registered, and the layout form of the menu type loaded on its
// first page. A referral menu opens "ZMReferralLayout", any other type
// "ZMPurchasingLayout"; a missing layout, manager record, application list "Main" or
// pointer sequence is the fatal not-found report.
class CMenuSessionHostWindow : public CFormHostWindow
{
public:
    // The theme window is the parent for the theme only; the caller deletes it once
    // the window is built. The root window must exist (its size is the window's).
    CMenuSessionHostWindow(CJWindow* themeWindow, uint16_t menuType, float scale);
    ~CMenuSessionHostWindow() override;
};

// Everything a menu is drawn with that is authored for the 1024 x 768 menu, at the
// session's scale: every font of the "Fonts" library from its unscaled point size,
// every skin of the skin library (its pictures and distances), the pointer, and the
// scroll bars half as large again.
void ScaleMenuSessionResources(float scale);

// The substitution tokens in registration order, with the values they have now.
void CollectMenuSessionTokens(CGrowArray<CStr>& names, CGrowArray<CStr>& values);
