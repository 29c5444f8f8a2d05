// Captions at the sizes of other games: the sample purchase layout shown by a form
// host at the scale a session of each size takes, with the fonts, skins and pointer
// scaled by the session's own call, as a session scales them. Every caption of a
// framed page or panel must lie inside its box (the skin's title plate, or the title
// bar of a skin without one), and the box must keep the size it has at 1024 x 768 in
// proportion. Each page is written as test-pictures/scaled-menus/<size>/<page>.png.
//
// The boxes are found from the pixels, whatever the sample's art: each captioned window
// is drawn again alone, with and without its caption (the difference is the text) and
// with and without its skin's top centre decal (the difference is the plate).

#include "forms/EmbeddedFormControl.h"
#include "forms/Form.h"
#include "forms/FormHostWindow.h"
#include "forms/FrameControl.h"
#include "forms/GuiFormsLibrary.h"
#include "graphics/frames/Frame.h"
#include "interface/MenuSessionHostWindow.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "windows/FramedWindow.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"
#include "windows/ThemeWindow.h"

#include "tests/support/PixelDifference.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/windows/SkinFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDesignWidth = 1024;
constexpr int32_t kDesignHeight = 768;
// Room around a window drawn alone: its plate and heading may stand above it.
constexpr int32_t kRoom = 256;
// Rounding of the scaled sizes and of the resampled edges.
constexpr int32_t kTolerance = 2;

struct CSize
{
    int32_t m_Width;
    int32_t m_Height;
};

// The scale a session of that size takes (the width decides up to 4:3, the height
// above).
float SessionScale(const CSize& size)
{
    const bool heightDecides = double(size.m_Width) / double(size.m_Height) >= double(1.3333334f);
    return heightDecides ? float(size.m_Height) * 0.0013020834f : float(size.m_Width) * 0.0009765625f;
}

std::string SizeName(const CSize& size) { return std::to_string(size.m_Width) + "x" + std::to_string(size.m_Height); }

std::string Text(const CIntRect& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
    return text;
}

// What a caption's box is: its skin's plate, the title bar a skin without one paints,
// or, with neither, the window's width above its client area.
enum class EBox
{
    Plate,
    TitleBar,
    Window,
};

// A caption as drawn: its text and the box it belongs in, relative to its window.
struct CCaption
{
    std::string m_Where;
    CIntRect m_Text;
    CIntRect m_Box;
    EBox m_Kind = EBox::Window;
};

// The window border of an alpha skin; null for other skins.
CAlphaSkinBorder* WindowBorderOf(CSkinTheme* theme)
{
    if (!theme || !theme->IsKindOf(CJWindowAlphaTheme::GetStaticDescriptor()))
        return nullptr;
    auto* alpha = static_cast<CJWindowAlphaTheme*>(theme);
    CSkinBorder* border = alpha->m_pOptions ? alpha->m_pOptions->m_pWindowBorder.Get() : nullptr;
    return border && border->IsKindOf(CAlphaSkinBorder::GetStaticDescriptor()) ? static_cast<CAlphaSkinBorder*>(border)
                                                                              : nullptr;
}

class ScaledCaptions : public CSampleSkinTest
{
protected:
    void SetUp() override
    {
        CSampleSkinTest::SetUp();
        GetSequenceLibrary().SetSource("Sequences", "Resources", 0);
        GetGuiFormsLibrary().SetSource(nullptr, "Resources", 0);
        CResourceLibrary<CFont>& fonts = GetFontLibrary();
        m_pMainFont = fonts.GetItem(fonts.FindOrDie("Molvix Main 1024"));
        ASSERT_NE(m_pMainFont, nullptr);
    }
    void TearDown() override
    {
        m_pInput.reset();
        ScaleMenuSessionResources(1.0f);
        CMouseState::GetInstance().Reset();
        GetGuiFormsLibrary().Clear();
        GetSequenceLibrary().Clear();
        CSampleSkinTest::TearDown();
    }

    // The purchase layout on a screen of the session's size at its scale, as a session
    // builds it: the host takes the theme "Plain" from a theme window.
    CFormHostWindow* ShowLayout(const CSize& size)
    {
        m_Scale = SessionScale(size);
        m_Width = int32_t(float(kDesignWidth) * m_Scale);
        m_Height = int32_t(float(kDesignHeight) * m_Scale);
        m_pInput.reset();
        m_Target.Create(m_Width, m_Height, 16);
        m_pInput = std::make_unique<CScriptedInput>(&m_Target, m_pMainFont);
        ScaleMenuSessionResources(m_Scale);
        CJThemeWindow themeWindow("Plain");
        auto* host = new CFormHostWindow(&themeWindow, m_Width, m_Height, m_Scale);
        m_pInput->Screen().AddChild(host, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        const std::pair<const char*, const char*> tokens[] = {
            {"<%ApplicationName%>", "Bubble Harbour"}, {"<%ApplicationPrice%>", "$19.95"},
            {"<%ApplicationVersionNumber%>", "2"},    {"<%ApplicationID%>", "1001"}};
        for (const auto& [name, value] : tokens)
            host->AddToken(name, value);
        EXPECT_TRUE(host->LoadForm("ZMPurchasingLayout", CStr()));
        return host;
    }

    // The screen drawn with the pointer over the middle of the menu.
    void Picture(const std::string& name)
    {
        m_pInput->Tick();
        m_Target.FillRect({0, 0, m_Width, m_Height}, CColor(24, 40, 72, 255));
        m_pInput->Draw();
        CMouseState& mouse = CMouseState::GetInstance();
        CSequenceLibrary& sequences = GetSequenceLibrary();
        mouse.SetCursorSequence(sequences.GetItem(sequences.FindOrDie("MousePointer")), true, false);
        mouse.StorePosition(m_Width / 2, m_Height / 2);
        mouse.SetEnginePointerActive(true);
        mouse.DrawCursor(&m_Target);
        mouse.SetEnginePointerActive(false);
        EXPECT_FALSE(ZmWriteTestPicture("scaled-menus/" + name, m_Target).empty()) << name;
    }

    // The window alone on a screen of its own, at (kRoom, kRoom), in the theme and with
    // the font of the page's window, with or without its caption.
    void DrawAlone(const CJFramedWindow& original, const char* caption, CFrame& frame)
    {
        frame.Create(original.GetWidth() + 2 * kRoom, original.GetHeight() + 2 * kRoom, 16);
        frame.FillRect({0, 0, frame.GetWidth(), frame.GetHeight()}, CColor(0, 0, 0, 255));
        CScreenWindow screen(&frame, m_pMainFont);
        CJWindow themeParent(nullptr, nullptr);
        themeParent.SetTheme(original.GetTheme());
        themeParent.SetFont(original.GetFont());
        auto* window = new CJFramedWindow(&themeParent, caption);
        window->SetFont(original.GetFont());
        screen.AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        window->SetRect({kRoom, kRoom, kRoom + original.GetWidth(), kRoom + original.GetHeight()});
        screen.DrawTree();
    }

    // A blank caption draws what a caption brings but its text (a title bar), so the
    // text is what the caption adds to it.
    CCaption Measure(const CJFramedWindow& window, const std::string& where)
    {
        CCaption caption;
        caption.m_Where = where;
        CFrame withText, blank, none, withoutPlate;
        DrawAlone(window, window.GetCaption(), withText);
        DrawAlone(window, " ", blank);
        DrawAlone(window, "", none);
        caption.m_Text = ZmDifferingPixels(withText, blank, kRoom, kRoom);
        caption.m_Box = {0, -kRoom, window.GetWidth(), window.GetClientTop()};
        const CIntRect bar = ZmDifferingPixels(blank, none, kRoom, kRoom);
        if (!bar.IsEmpty()) {
            caption.m_Box = bar;
            caption.m_Kind = EBox::TitleBar;
        }
        if (CAlphaSkinBorder* border = WindowBorderOf(window.GetTheme())) {
            const int32_t decal = border->m_TopCenterDecal;
            border->m_TopCenterDecal = 0;
            DrawAlone(window, "", withoutPlate);
            border->m_TopCenterDecal = decal;
            const CIntRect plate = ZmDifferingPixels(none, withoutPlate, kRoom, kRoom);
            if (!plate.IsEmpty()) {
                caption.m_Box = plate;
                caption.m_Kind = EBox::Plate;
            }
        }
        return caption;
    }

    // The captions of the framed windows shown now, in the form's order (embedded forms
    // included).
    void Collect(const CFormControl* control, std::vector<CCaption>& out)
    {
        if (!control)
            return;
        if (control->IsKindOf(CFormFrameControl::GetStaticDescriptor())) {
            const CJFramedWindow* window = static_cast<const CFormFrameControl*>(control)->GetWindow();
            if (window && window->GetCaption()[0] != '\0')
                out.push_back(Measure(*window, control->GetControlName().GetText()));
        }
        if (control->IsKindOf(CFormEmbeddedForm::GetStaticDescriptor()))
            if (const CForm* embedded = static_cast<const CFormEmbeddedForm*>(control)->GetEmbeddedForm())
                for (uint32_t i = 0; i < embedded->GetPageCount(); ++i)
                    Collect(embedded->GetPage(i), out);
        for (uint32_t i = 0; i < control->GetChildCount(); ++i)
            Collect(control->GetChild(i), out);
    }

    // Whether the control or one below it (embedded forms included) is a framed window
    // with a caption, read from the form, so that pages without one are never shown
    // (the sending page would post the order).
    static bool HasCaption(const CFormControl* control, uint32_t depth = 0)
    {
        if (!control || depth > CFormEmbeddedForm::kMaxDepth)
            return false;
        if (control->IsKindOf(CFormFrameControl::GetStaticDescriptor())) {
            const auto* frame = static_cast<const CFormFrameControl*>(control);
            if (!frame->m_FullScreen && !frame->m_Text.IsEmpty())
                return true;
        }
        if (control->IsKindOf(CFormEmbeddedForm::GetStaticDescriptor())) {
            CResourceLibrary<CForm>& forms = GetGuiFormsLibrary();
            const int32_t index = forms.FindItem(static_cast<const CFormEmbeddedForm*>(control)->m_EmbeddedFormFileName);
            if (const CForm* embedded = index < 0 ? nullptr : forms.GetItem(index))
                for (uint32_t i = 0; i < embedded->GetPageCount(); ++i)
                    if (HasCaption(embedded->GetPage(i), depth + 1))
                        return true;
        }
        for (uint32_t i = 0; i < control->GetChildCount(); ++i)
            if (HasCaption(control->GetChild(i), depth))
                return true;
        return false;
    }

    // Every page of the layout with a captioned window, each drawn; their captions by
    // page and window.
    std::map<std::string, CCaption> CaptionsAt(const CSize& size)
    {
        std::map<std::string, CCaption> captions;
        CFormHostWindow* host = ShowLayout(size);
        CForm* form = host->GetCurrentForm();
        if (!form)
            return captions;
        for (uint32_t i = 0; i < form->GetPageCount(); ++i) {
            CFormControl* page = form->GetPage(i);
            if (!HasCaption(page))
                continue;
            const std::string name = page->GetControlName().GetText();
            // A modal page opens over the first page, as a session shows it.
            const auto* frame = page->IsKindOf(CFormFrameControl::GetStaticDescriptor())
                                    ? static_cast<const CFormFrameControl*>(page)
                                    : nullptr;
            if (frame && frame->m_IsModalWindow)
                host->SwitchToPage(form->GetPage(0));
            host->SwitchToPage(page);
            std::vector<CCaption> found;
            Collect(page, found);
            Picture(SizeName(size) + "/" + name);
            for (CCaption& caption : found) {
                const std::string key = name + "/" + caption.m_Where;
                caption.m_Where = key;
                captions[key] = caption;
            }
            host->ClosePages();
        }
        return captions;
    }

    CFont* m_pMainFont = nullptr;
    float m_Scale = 1.0f;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    CFrame m_Target;
    std::unique_ptr<CScriptedInput> m_pInput;
};

TEST_F(ScaledCaptions, EveryCaptionStaysInItsBoxAndTheBoxScalesWithTheMenu)
{
    const std::map<std::string, CCaption> design = CaptionsAt({kDesignWidth, kDesignHeight});
    ASSERT_FALSE(design.empty()) << "the layout has captioned pages or panels";
    bool anyPlate = false;
    for (const auto& [key, caption] : design) {
        SCOPED_TRACE("1024x768 " + key);
        EXPECT_FALSE(caption.m_Text.IsEmpty()) << "the caption is drawn";
        EXPECT_TRUE(ZmContains(caption.m_Box, caption.m_Text))
            << "text " << Text(caption.m_Text) << " in box " << Text(caption.m_Box);
        anyPlate |= caption.m_Kind == EBox::Plate;
    }
    EXPECT_TRUE(anyPlate) << "some caption of the sample sits on a plate";

    for (const CSize size : {CSize{800, 600}, CSize{1280, 720}, CSize{1920, 1080}, CSize{2560, 1440}}) {
        const std::map<std::string, CCaption> scaled = CaptionsAt(size);
        const float scale = SessionScale(size);
        ASSERT_EQ(scaled.size(), design.size()) << SizeName(size);
        for (const auto& [key, caption] : scaled) {
            SCOPED_TRACE(SizeName(size) + " " + key);
            const CCaption& reference = design.at(key);
            EXPECT_FALSE(caption.m_Text.IsEmpty());
            EXPECT_TRUE(ZmContains(caption.m_Box, caption.m_Text))
                << "text " << Text(caption.m_Text) << " in box " << Text(caption.m_Box);
            ASSERT_EQ(caption.m_Kind, reference.m_Kind);
            if (caption.m_Kind == EBox::Window)
                continue;
            // A title bar is as tall as its font's ascent and four layout units (whole
            // pixels, a fifth of the ascent each), so it grows in steps of four pixels.
            const float heightTolerance = caption.m_Kind == EBox::TitleBar ? kTolerance + 4 : kTolerance;
            EXPECT_NEAR(caption.m_Box.GetWidth(), float(reference.m_Box.GetWidth()) * scale, kTolerance)
                << "box " << Text(caption.m_Box) << ", at 1024x768 " << Text(reference.m_Box);
            EXPECT_NEAR(caption.m_Box.GetHeight(), float(reference.m_Box.GetHeight()) * scale, heightTolerance)
                << "box " << Text(caption.m_Box) << ", at 1024x768 " << Text(reference.m_Box);
        }
    }
}

} // namespace
