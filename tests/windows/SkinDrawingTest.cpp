// What the borders, bevels and painters draw, taken down call by call: the edges of an
// alpha frame with and without overlap, no frame without a top-left corner, the rings of
// a classic border, the border a button wears in each state, the bevel looks, and the
// skinned drawing that reaches beyond its window staying inside the target frame.

#include "blit/NormalBlitType.h"
#include "blit/TiledFillBlitType.h"
#include "graphics/frames/Frame.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "tests/windows/SkinFixtures.h"
#include "windows/Bevel.h"
#include "windows/Button.h"
#include "windows/WindowPainter.h"
#include "windows/FramedWindow.h"
#include "windows/ThemeWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A 16-bit frame that draws nothing and takes down every draw and fill.
class CCallFrame : public CFrame
{
public:
    struct CDraw
    {
        const CFrameInterface* m_pSource;
        CIntRect m_Destination;
        const CBlitType* m_pBlitType;
    };
    struct CFill
    {
        CIntRect m_Rect;
        uint32_t m_Color;
    };

    CCallFrame() { Create(640, 480, 16); }

    bool Draw(CFrameInterface* source, CIntRect&, CIntRect& destinationRect, CBlitType* blitType) override
    {
        m_Draws.push_back({source, destinationRect, blitType});
        return true;
    }
    void FillRect(const CIntRect& rect, const CColor& color) override { m_Fills.push_back({rect, color.GetValue()}); }

    // The destinations of the draws of that source.
    std::vector<CIntRect> DrawsOf(const CFrameInterface* source) const
    {
        std::vector<CIntRect> rects;
        for (const CDraw& draw : m_Draws)
            if (draw.m_pSource == source)
                rects.push_back(draw.m_Destination);
        return rects;
    }

    // The sources of the tiled fills, in order.
    std::vector<const CFrameInterface*> TexturesTiled() const
    {
        std::vector<const CFrameInterface*> sources;
        for (const CDraw& draw : m_Draws)
            if (draw.m_pBlitType == &GetTiledFillBlitType())
                sources.push_back(draw.m_pSource);
        return sources;
    }

    std::vector<CDraw> m_Draws;
    std::vector<CFill> m_Fills;
};

uint32_t Rgba(int r, int g, int b, int a) { return CColor(r, g, b, a).GetValue(); }

using SkinDrawing = CSampleSkinTest;

// The window border of Plain (its corners 14 wide, the top ones 14 high and the bottom
// ones 21, 14 above their hot spots on the window's corners and 7 of shadow below; the
// top and left edges 1 x 1, the bottom edge 1 x 8 from one pixel above its hot spot, the
// right edge 1 x 1 left of it) with the overlap changed.
void CopyFrame(const CAlphaSkinBorder& from, CAlphaSkinBorder& to)
{
    to.m_TopLeftHighlight = from.m_TopLeftHighlight;
    to.m_TopCenterHighlight = from.m_TopCenterHighlight;
    to.m_TopRightHighlight = from.m_TopRightHighlight;
    to.m_CenterLeftHighlight = from.m_CenterLeftHighlight;
    to.m_CenterRightHighlight = from.m_CenterRightHighlight;
    to.m_BottomLeftHighlight = from.m_BottomLeftHighlight;
    to.m_BottomCenterHighlight = from.m_BottomCenterHighlight;
    to.m_BottomRightHighlight = from.m_BottomRightHighlight;
}

TEST_F(SkinDrawing, AlphaFrameEdgesRunBetweenTheCornersOrUnderThemWithOverlap)
{
    ASSERT_NE(Plain(), nullptr);
    const auto& plain = static_cast<const CAlphaSkinBorder&>(*Plain()->GetOptions().m_pWindowBorder.Get());
    const struct
    {
        const char* m_Name;
        bool m_Overlap;
        int32_t m_Amount;
        CIntRect m_Top, m_Bottom, m_Left, m_Right;
    } cases[] = {
        {"corner to corner", false, 0, {13, 0, 186, 1}, {13, 99, 186, 107}, {0, 13, 1, 86}, {198, 13, 200, 86}},
        {"corner to corner, top reaching 3 under", false, 3, {10, 0, 189, 1}, {13, 99, 186, 107}, {0, 13, 1, 86},
         {198, 13, 200, 86}},
        {"overlap", true, 0, {0, 0, 200, 1}, {0, 99, 200, 107}, {0, 0, 1, 100}, {198, 0, 200, 100}},
        {"overlap, top reaching 3 beyond", true, 3, {-3, 0, 203, 1}, {0, 99, 200, 107}, {0, 0, 1, 100},
         {198, 0, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CAlphaSkinBorder border;
        CopyFrame(plain, border);
        border.m_OverlapCorners = c.m_Overlap;
        border.m_TopOverlapAmount = c.m_Amount;
        CCallFrame frame;
        CJWindowAlphaTheme::DrawBorderFrame(nullptr, &frame, {0, 0, 200, 100}, &border, false);
        EXPECT_EQ(frame.DrawsOf(Frame("Skins/Plain/Window Edge Top")), std::vector<CIntRect>{c.m_Top});
        EXPECT_EQ(frame.DrawsOf(Frame("Skins/Plain/Window Edge Bottom")), std::vector<CIntRect>{c.m_Bottom});
        EXPECT_EQ(frame.DrawsOf(Frame("Skins/Plain/Window Edge Left")), std::vector<CIntRect>{c.m_Left});
        EXPECT_EQ(frame.DrawsOf(Frame("Skins/Plain/Window Edge Right")), std::vector<CIntRect>{c.m_Right});
        for (const CCallFrame::CDraw& draw : frame.m_Draws) {
            if (draw.m_pSource == Frame("Skins/Plain/Window Edge Top")) {
                EXPECT_EQ(draw.m_pBlitType, &GetFrameTilingBlitType());
            }
        }
        // The corners last, with their hot spots on the window's corners.
        ASSERT_EQ(frame.m_Draws.size(), 8u);
        EXPECT_EQ(frame.m_Draws[4].m_Destination, (CIntRect{0, 0, 14, 14}));
        EXPECT_EQ(frame.m_Draws[5].m_Destination, (CIntRect{186, 0, 200, 14}));
        EXPECT_EQ(frame.m_Draws[6].m_Destination, (CIntRect{0, 86, 14, 107}));
        EXPECT_EQ(frame.m_Draws[7].m_Destination, (CIntRect{186, 86, 200, 107}));
        EXPECT_EQ(frame.m_Draws[7].m_pBlitType, &GetNormalBlitType());
    }
}

// At twice the menu's size a border is the same border twice as large: each picture it
// draws is twice as large, and each picture and band lies where it lies at scale 1,
// doubled, but for the one-pixel steps by which edges start inside the corners.
TEST_F(SkinDrawing, AtTwiceTheScaleABorderDrawsItselfTwiceAsLarge)
{
    ASSERT_NE(Plain(), nullptr);
    for (const char* name : {"window", "button"}) {
        SCOPED_TRACE(name);
        const CAlphaSkinData& options = Plain()->GetOptions();
        CSkinBorder* border = std::string(name) == "window" ? options.m_pWindowBorder.Get() : options.m_pButtonBorder.Get();
        ASSERT_NE(border, nullptr);
        const auto drawsAt = [border](int32_t scale) {
            border->SetScale(float(scale));
            CCallFrame frame;
            CJWindowAlphaTheme::DrawBorderedBackground(nullptr, &frame, {0, 0, 200 * scale, 100 * scale}, border, true,
                                                       false);
            border->SetScale(1.0f);
            return frame.m_Draws;
        };
        const std::vector<CCallFrame::CDraw> design = drawsAt(1);
        const std::vector<CCallFrame::CDraw> doubled = drawsAt(2);
        ASSERT_FALSE(design.empty());
        ASSERT_EQ(doubled.size(), design.size());
        for (size_t i = 0; i < design.size(); ++i) {
            SCOPED_TRACE(i);
            const CIntRect& one = design[i].m_Destination;
            const CIntRect& two = doubled[i].m_Destination;
            EXPECT_EQ(doubled[i].m_pBlitType, design[i].m_pBlitType);
            EXPECT_NEAR(two.left, 2 * one.left, 1);
            EXPECT_NEAR(two.top, 2 * one.top, 1);
            EXPECT_NEAR(two.right, 2 * one.right, 1);
            EXPECT_NEAR(two.bottom, 2 * one.bottom, 1);
            if (design[i].m_pBlitType == &GetNormalBlitType()) {
                EXPECT_EQ(two.GetWidth(), 2 * one.GetWidth()) << "a picture drawn whole";
                EXPECT_EQ(two.GetHeight(), 2 * one.GetHeight());
            }
        }
    }
}

// A scaled corner mask still takes the texture under it, pixel for pixel, so the
// corner continues the tiled background at every scale: every pixel that comes out the
// same over black and over white (wholly covered) is the texture's pixel there.
TEST_F(SkinDrawing, AScaledCornerMaskContinuesTheTexture)
{
    ASSERT_NE(Plain(), nullptr);
    CSkinBorder* border = Plain()->GetOptions().m_pWindowBorder.Get();
    ASSERT_TRUE(border && border->IsKindOf(CAlphaSkinBorder::GetStaticDescriptor()));
    const int32_t topLeftMask = static_cast<CAlphaSkinBorder*>(border)->m_TopLeftAlpha;
    CFrame* texture = border->GetBackgroundTexture();
    ASSERT_TRUE(texture && texture->GetPixels());
    const auto pixelOf = [](const CFrame& frame, int32_t x, int32_t y) {
        uint16_t value = 0;
        std::memcpy(&value, frame.GetPixels() + (size_t(frame.GetRowOffsets()[y]) + size_t(x)) * 2, 2);
        return value;
    };
    const auto drawOver = [border](CFrame& target, int byte) {
        target.Create(200, 100, 16);
        std::memset(target.GetPixels(), byte, size_t(target.GetRowOffsets()[99] + 200) * 2);
        CJWindowAlphaTheme::DrawBorderBackground(nullptr, &target, {0, 0, 200, 100}, border);
    };
    // Scaled first: the library's masks are not yet re-textured, so their copies are made
    // from the masks as loaded.
    for (const float scale : {2.0f, 1.5f, 1.0f}) {
        SCOPED_TRACE(scale);
        border->SetScale(scale);
        const CIntRect mask = border->GetScaledPicture(topLeftMask).GetBounds();
        CFrame overBlack, overWhite;
        drawOver(overBlack, 0);
        drawOver(overWhite, 0xff);
        border->SetScale(1.0f);
        ASSERT_FALSE(mask.IsEmpty());
        int32_t covered = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const uint16_t pixel = pixelOf(overBlack, x, y);
                if (pixel != pixelOf(overWhite, x, y))
                    continue;
                ASSERT_EQ(pixel, pixelOf(*texture, x % texture->GetWidth(), y % texture->GetHeight())) << x << "," << y;
                covered += x >= mask.left && x < mask.right && y >= mask.top && y < mask.bottom;
            }
        EXPECT_GT(covered * 2, mask.GetWidth() * mask.GetHeight()) << "most of the top-left corner is covered";
    }
}

// The overlap amount is the skin file's number: at either end of the 32-bit range the
// top edge's ends saturate instead of overflowing (found by fuzzing); a top edge whose
// ends cross draws nothing.
TEST_F(SkinDrawing, AnOverlapAmountAtTheEndsOfItsRangeSaturates)
{
    ASSERT_NE(Plain(), nullptr);
    const auto& plain = static_cast<const CAlphaSkinBorder&>(*Plain()->GetOptions().m_pWindowBorder.Get());
    const struct
    {
        int32_t m_Amount;
        std::vector<CIntRect> m_Top;
    } cases[] = {
        {INT32_MIN, {}},
        {INT32_MAX, {{INT32_MIN + 13 + 1, 0, INT32_MAX, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Amount);
        CAlphaSkinBorder border;
        CopyFrame(plain, border);
        border.m_TopOverlapAmount = c.m_Amount;
        CCallFrame frame;
        CJWindowAlphaTheme::DrawBorderFrame(nullptr, &frame, {0, 0, 200, 100}, &border, false);
        EXPECT_EQ(frame.DrawsOf(Frame("Skins/Plain/Window Edge Top")), c.m_Top);
    }
}

TEST_F(SkinDrawing, WithoutATopLeftCornerTheBackgroundIsDrawnButNoFrame)
{
    ASSERT_NE(Plain(), nullptr);
    const auto& plain = static_cast<const CAlphaSkinBorder&>(*Plain()->GetOptions().m_pWindowBorder.Get());
    CAlphaSkinBorder border;
    CopyFrame(plain, border);
    border.m_BackgroundTexture = plain.m_BackgroundTexture;
    border.m_TopCenterDecal = plain.m_TopCenterDecal;
    border.m_TopLeftHighlight = 0;
    CCallFrame frame;
    CJWindowAlphaTheme::DrawBorderedBackground(nullptr, &frame, {0, 0, 200, 100}, &border, true, false);
    // The texture over the whole window, nothing else.
    ASSERT_EQ(frame.m_Draws.size(), 1u);
    EXPECT_EQ(frame.m_Draws[0].m_pSource, Frame("Skins/Plain/Background"));
    EXPECT_EQ(frame.m_Draws[0].m_Destination, (CIntRect{0, 0, 200, 100}));
    EXPECT_TRUE(frame.m_Fills.empty());
}

// A skin whose options name no window border (damaged data) draws nothing for it, and
// its window's key is still made.
TEST_F(SkinDrawing, WithoutABorderNothingIsDrawn)
{
    CCallFrame frame;
    CJWindowAlphaTheme::DrawBorderedBackground(nullptr, &frame, {0, 0, 200, 100}, nullptr, true, true);
    EXPECT_TRUE(frame.m_Draws.empty());
    EXPECT_TRUE(frame.m_Fills.empty());
    CSessionBackBuffer back(120, 60, 0x5a);
    CJThemeWindow window("Plain");
    window.SetSize(80, 30);
    for (int pass = 0; pass < 2; ++pass) {
        CJWindowAlphaTheme::DrawBorderedBackground(&window, &back.Screen(), {0, 0, 80, 30}, nullptr, true, false);
        back.EndFrame();
    }
}

TEST_F(SkinDrawing, AClassicBorderDrawsTwoRingsInItsFourColoursAroundItsFill)
{
    CClassicSkinBorder border;
    border.m_BackgroundColor = CColor(1, 2, 3, 255);
    border.m_TextureMargin = 3;
    border.m_TopOuterColor = CColor(10, 0, 0, 255);
    border.m_TopInnerColor = CColor(20, 0, 0, 255);
    border.m_BottomInnerColor = CColor(30, 0, 0, 255);
    border.m_BottomOuterColor = CColor(40, 0, 0, 255);
    CCallFrame frame;
    CJWindowAlphaTheme::DrawBorderedBackground(nullptr, &frame, {0, 0, 30, 20}, &border, true, false);
    const uint32_t fill = Rgba(1, 2, 3, 255), to = Rgba(10, 0, 0, 255), ti = Rgba(20, 0, 0, 255),
                   bi = Rgba(30, 0, 0, 255), bo = Rgba(40, 0, 0, 255);
    const CCallFrame::CFill expected[] = {
        {{3, 3, 27, 17}, fill},  {{0, 0, 30, 1}, to},    {{0, 0, 1, 20}, to},   {{29, 1, 30, 19}, bo},
        {{1, 19, 30, 20}, bo},   {{1, 1, 29, 2}, ti},    {{1, 1, 2, 19}, ti},   {{28, 2, 29, 18}, bi},
        {{2, 18, 29, 19}, bi},
    };
    ASSERT_EQ(frame.m_Fills.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame.m_Fills[i].m_Rect, expected[i].m_Rect);
        EXPECT_EQ(frame.m_Fills[i].m_Color, expected[i].m_Color);
    }
    EXPECT_TRUE(frame.m_Draws.empty());
}

// A button whose look the test chooses.
class CLookButton : public CJButton
{
public:
    using CJButton::CJButton;
    void SetLook(bool pressed, bool inside) { SetPressState(pressed, inside); }
    // The caption is drawn only when the button's content is not replayed.
    void DrawCaption(CFrameInterface* frame, int32_t x, int32_t y, int32_t justification) override
    {
        ++m_Captions;
        CJButton::DrawCaption(frame, x, y, justification);
    }
    int32_t m_Captions = 0;
};

TEST_F(SkinDrawing, AButtonWearsThePressedOrHoverBorderOnlyWhenTheSkinHasOne)
{
    ASSERT_NE(Plain(), nullptr);
    const struct
    {
        const char* m_Name;
        bool m_Pressed;
        bool m_Inside;
        bool m_Enabled;
        const char* m_Texture;
    } cases[] = {
        {"normal", false, false, true, "Skins/Plain/Button"},
        {"pointer inside", false, true, true, "Skins/Plain/Button Hover"},
        {"pressed", true, true, true, "Skins/Plain/Button Pressed"},
        {"pressed, pointer gone", true, false, true, "Skins/Plain/Button"},
        {"disabled, pointer inside", false, true, false, "Skins/Plain/Button"},
    };
    // The textures a button of the carrier's theme tiles in the case's state.
    auto tiled = [](CJWindow& carrier, const auto& c) {
        std::unique_ptr<CLookButton> button(new CLookButton(&carrier, "OK"));
        button->SetSize(80, 30);
        button->SetLook(c.m_Pressed, c.m_Inside);
        button->SetEnabled(c.m_Enabled);
        CCallFrame frame;
        button->GetPainter()->Draw(&frame);
        return frame.TexturesTiled();
    };
    using Textures = std::vector<const CFrameInterface*>;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CJThemeWindow theme("Plain");
        EXPECT_EQ(tiled(theme, c), Textures(3, Frame(c.m_Texture))) << "the middle, top and bottom bands";
    }

    // A skin with a button border alone draws it in every state.
    CJWindowAlphaTheme bare;
    bare.ResetToDefaults();
    auto* border = new CAlphaSkinBorder();
    border->m_BackgroundTexture = Plain()->GetOptions().m_pButtonBorder->m_BackgroundTexture;
    bare.m_pOptions->m_pButtonBorder.Reset(border);
    ASSERT_EQ(bare.GetOptions().m_pPressedButtonBorder.Get(), nullptr);
    ASSERT_EQ(bare.GetOptions().m_pHoverButtonBorder.Get(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CJWindow carrier(nullptr, nullptr);
        carrier.SetTheme(&bare);
        EXPECT_EQ(tiled(carrier, c), Textures(1, Frame("Skins/Plain/Button"))) << "no masks: the whole button";
    }
}

TEST_F(SkinDrawing, ACaptionTallerThanItsButtonStartsAboveIt)
{
    ASSERT_NE(Plain(), nullptr);
    CJThemeWindow theme("Plain");
    std::unique_ptr<CLookButton> button(new CLookButton(&theme, "Quit"));
    const CIntRect measured{0, 0, button->GetWidth(), button->GetHeight()};
    button->SetSize(measured.GetWidth(), 4);
    CCallFrame frame;
    button->GetPainter()->Draw(&frame);
    // The glyphs are what the border does not draw: they start above the button's top
    // and end below its bottom, around its middle.
    int32_t glyphs = 0;
    for (const CCallFrame::CDraw& draw : frame.m_Draws) {
        if (draw.m_pBlitType == &GetTiledFillBlitType() || draw.m_pBlitType == &GetFrameTilingBlitType() ||
            draw.m_pBlitType == &GetNormalBlitType())
            continue;
        ++glyphs;
        EXPECT_LT(draw.m_Destination.top, 2);
        EXPECT_GT(draw.m_Destination.top, -measured.GetHeight());
    }
    EXPECT_EQ(glyphs, 4);
}

// The bevel looks: each ring's top row and left column in the top-left look, its right
// column and bottom row in the bottom-right look, one pixel further in per ring. No
// window exists in these tests: the looks do not wait for the first window.
class Bevel : public ::testing::Test
{
protected:
    CDisplayDepthScope m_Depth{16};
    CLayoutFont m_Font{10};
};

TEST_F(Bevel, EachStyleDrawsItsRingsInItsLooks)
{
    const uint32_t black128 = Rgba(0, 0, 0, 128), black160 = Rgba(0, 0, 0, 160), white24 = Rgba(255, 255, 255, 24),
                   white48 = Rgba(255, 255, 255, 48);
    const struct
    {
        int32_t m_Style;
        bool m_Stronger;
        uint32_t m_TopLeft;
        uint32_t m_BottomRight;
    } cases[] = {
        {kBevelSunken, false, black128, white24}, {kBevelSunken, true, black160, white48},
        {kBevelRaised, false, white24, black128}, {kBevelRaised, true, white48, black160},
        {kBevelDarkFrame, false, black128, black128}, {kBevelDarkFrame, true, black160, black160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.m_Style << (c.m_Stronger ? ", stronger" : ""));
        CCallFrame frame;
        // Ascent 10: two rings.
        DrawBevel(&m_Font, &frame, {0, 0, 30, 20}, CColor(), CColor(), c.m_Style, kBevelAllSides, c.m_Stronger);
        const CCallFrame::CFill expected[] = {
            {{0, 0, 30, 1}, c.m_TopLeft},     {{0, 0, 1, 20}, c.m_TopLeft},
            {{29, 1, 30, 19}, c.m_BottomRight}, {{1, 19, 30, 20}, c.m_BottomRight},
            {{1, 1, 29, 2}, c.m_TopLeft},     {{1, 1, 2, 19}, c.m_TopLeft},
            {{28, 2, 29, 18}, c.m_BottomRight}, {{2, 18, 29, 19}, c.m_BottomRight},
        };
        ASSERT_EQ(frame.m_Fills.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(frame.m_Fills[i].m_Rect, expected[i].m_Rect) << i;
            EXPECT_EQ(frame.m_Fills[i].m_Color, expected[i].m_Color) << i;
        }

        CCallFrame empty;
        DrawBevel(&m_Font, &empty, {10, 10, 10, 30}, CColor(), CColor(), c.m_Style, kBevelAllSides, c.m_Stronger);
        EXPECT_TRUE(empty.m_Fills.empty()) << "an empty rect draws nothing";
    }
}

TEST_F(Bevel, BlackSidesDrawOneOpaqueRingOnTheGivenSidesAndLaterStylesTheRightOnly)
{
    const uint32_t black = Rgba(0, 0, 0, 255);
    const struct
    {
        const char* m_Name;
        int32_t m_Style;
        uint32_t m_Sides;
        bool m_Stronger;
        std::vector<CIntRect> m_Rects;
    } cases[] = {
        {"black sides, top and bottom", kBevelBlackSides, kBevelTop | kBevelBottom, false,
         {{0, 0, 30, 1}, {1, 19, 30, 20}}},
        {"black sides, left, stronger", kBevelBlackSides, kBevelLeft, true, {{0, 0, 1, 20}}},
        {"style 4", 4, kBevelAllSides, false, {{29, 1, 30, 19}}},
        {"style 6, stronger", 6, kBevelLeft, true, {{29, 1, 30, 19}}},
        {"none", kBevelNone, kBevelAllSides, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CCallFrame frame;
        DrawBevel(&m_Font, &frame, {0, 0, 30, 20}, CColor(), CColor(), c.m_Style, c.m_Sides, c.m_Stronger);
        std::vector<CIntRect> rects;
        for (const CCallFrame::CFill& fill : frame.m_Fills) {
            rects.push_back(fill.m_Rect);
            EXPECT_EQ(fill.m_Color, black);
        }
        EXPECT_EQ(rects, c.m_Rects);
    }
}

// Skinned drawing that may reach beyond its window (the background over the parent's
// area, the heading up to 100 pixels above the window) stays inside the target frame
// when the parent is larger than the target and the window sits on its top edge.
// The skin's margin and spacing are pixels of the 1024 x 768 menu, so a window of the
// skin takes them at the menu's scale.
TEST_F(SkinDrawing, AWindowTakesTheSkinsMarginAndSpacingAtTheMenusScale)
{
    ASSERT_NE(Plain(), nullptr);
    const CAlphaSkinData& options = Plain()->GetOptions();
    for (const float scale : {1.0f, 0.78125f, 1.40625f, 1.875f}) {
        SCOPED_TRACE(scale);
        Plain()->SetScale(scale);
        CJThemeWindow theme("Plain");
        CJWindow window(&theme, nullptr);
        Plain()->SetScale(1.0f);
        EXPECT_EQ(window.GetMargin(), int32_t(std::nearbyint(float(options.m_Margin) * scale)));
        EXPECT_EQ(window.GetSpacing(), int32_t(std::nearbyint(float(options.m_SpaceBetweenControls) * scale)));
    }
}

TEST_F(SkinDrawing, DrawingBeyondTheWindowStaysInsideTheTarget)
{
    ASSERT_NE(Plain(), nullptr);
    CFont font;
    Prepare(font, "!default.ttf", 11);
    CCanvas canvas(200, 120, 16);
    CScriptedInput input(&canvas.Frame(), &font);
    auto* parent = new CJWindow(&input.Screen(), nullptr);
    input.Screen().AddChild(parent, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    parent->SetRect({-50, -40, 400, 300});
    for (const CIntRect& rect : {CIntRect{40, 40, 240, 140}, CIntRect{60, 60, 300, 220}}) {
        CJThemeWindow theme("Plain");
        auto* dialog = new CJDialogWindow(&theme, "Options");
        parent->AddChild(dialog, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        dialog->SetRect(rect);
    }
    input.Draw();
    EXPECT_TRUE(canvas.CanariesIntact());
}

// Over a menu session's back buffer, a button keeps the drawings of its pressed look
// apart from the others': pressed and released, it replays each look instead of drawing
// it again, and a new button in the same place (its page shown again) replays the look
// the old one had before its last press, which the old one left to the back buffer's
// pool with its page. What reaches the copy out is each look as drawn.
TEST_F(SkinDrawing, AButtonReplaysEachOfItsLooksAndItsPageShownAgainReplaysTheHoveredOne)
{
    ASSERT_NE(Plain(), nullptr);
    CSessionBackBuffer back(120, 60, 0x5a);
    const CFrame& output = back.Output();
    CJThemeWindow theme("Plain");
    const auto make = [&theme] {
        auto* button = new CLookButton(&theme, "OK");
        button->SetSize(80, 30);
        return button;
    };
    std::unique_ptr<CLookButton> button(make());
    const struct
    {
        const char* m_Name;
        bool m_NewButton;
        bool m_Pressed;
        bool m_Inside;
        bool m_Drawn;
        int m_SameAs; // the step whose copy out this one's equals, or -1
    } steps[] = {
        {"hovered", false, false, true, true, -1},
        {"pressed", false, true, true, true, -1},
        {"hovered again", false, false, true, false, 0},
        {"pressed again", false, true, true, false, 1},
        {"its page shown again, hovered", true, false, true, false, 0},
        {"the pointer gone", false, false, false, true, -1},
    };
    std::vector<std::vector<uint8_t>> copies;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.m_Name);
        if (step.m_NewButton)
            button.reset(make());
        button->SetLook(step.m_Pressed, step.m_Inside);
        const int32_t before = button->m_Captions;
        button->Draw(&back.Screen());
        EXPECT_EQ(button->m_Captions > before, step.m_Drawn);
        back.EndFrame();
        copies.emplace_back(output.GetPixels(), output.GetPixels() + 120 * 60 * 2);
        if (step.m_SameAs >= 0) {
            EXPECT_EQ(copies.back(), copies[size_t(step.m_SameAs)]);
        }
        ZmWriteTestPicture(std::string("button-looks-") + std::to_string(copies.size() - 1), output, 4);
    }
    EXPECT_NE(copies[0], copies[1]) << "the hovered and the pressed look differ";
    EXPECT_NE(copies[0], copies[5]) << "the hovered and the plain look differ";
}

} // namespace
