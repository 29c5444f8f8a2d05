/*
 * Supplies the defaults of a theme, no background texture and no reaction to a scale, and the
 * classic theme built on them. Each Create call returns a painter made with new for the control
 * passed in, so whoever receives it has to delete it. The classic theme adds no state of its own,
 * which lets unrelated windows share one instance.
 */
#include "windows/SkinTheme.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"
#include "windows/ClassicPainters.h"
#include "windows/JWindow.h"

CSkinTheme::CSkinTheme() { InitDeclaredProperties(); }

CSkinTheme::~CSkinTheme() { ReleaseDeclaredProperties(); }

void CSkinTheme::DeclareProperties(CPropertyDeclarer<CSkinTheme>&) {}

CFrame* CSkinTheme::GetBackgroundTexture(CJWindow*) { return nullptr; }

void CSkinTheme::SetScale(float) {}

CClassDescriptor* CSkinTheme::GetStaticDescriptor()
{
    return DescribeClass<CSkinTheme, CObject, EClassKind::Abstract>("CSkinTheme", 1.0f);
}

CJWindowClassicTheme::CJWindowClassicTheme() { InitDeclaredProperties(); }

CJWindowClassicTheme::~CJWindowClassicTheme() { ReleaseDeclaredProperties(); }

void CJWindowClassicTheme::DeclareProperties(CPropertyDeclarer<CJWindowClassicTheme>&) {}

void CJWindowClassicTheme::ApplyTo(CJWindow* window, CJWindow* parent)
{
    // Without a parent the window keeps the font it already had.
    if (parent)
        window->SetFont(parent->GetFont());
}

CButtonPainter* CJWindowClassicTheme::CreateButtonPainter(CJButton* button) { return new CClassicButtonPainter(button); }

CTextPainter* CJWindowClassicTheme::CreateTextPainter(CJStaticText* text) { return new CClassicTextPainter(text); }

CFramePainter* CJWindowClassicTheme::CreateFramePainter(CJFramedWindow* window)
{
    return new CClassicFramePainter(window);
}

CJWindowClassicTheme& CJWindowClassicTheme::GetDefault()
{
    // Built on the first call and destroyed at program exit, so a window must not delete it.
    static CJWindowClassicTheme theme;
    return theme;
}

CClassDescriptor* CJWindowClassicTheme::GetStaticDescriptor()
{
    return DescribeClass<CJWindowClassicTheme, CSkinTheme>("CJWindowClassicTheme", 1.0f);
}

// Initialisers in one file run from top to bottom, so the base class is registered before the
// class derived from it.
static CClassRegistrar s_SkinThemeRegistrar(CSkinTheme::GetStaticDescriptor());
static CClassRegistrar s_ClassicThemeRegistrar(CJWindowClassicTheme::GetStaticDescriptor());
