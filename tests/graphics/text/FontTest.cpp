/*
 * Tests CFont from its settings through to glyph frames, text measures and saved property files,
 * over the real fonts the fixture lists. A font opens its face only when a glyph or measure first
 * needs it and caches glyph frames by code; a new family, size or capitals setting drops both. The
 * tests follow this through GetFace, PeekGlyph and the count of open faces, and compare glyphs of
 * different fonts by their pixels. The last ones cover fatal reports for files that do not open
 * and the search that fills the font list.
 */
#include "graphics/text/Font.h"

#include "blit/BlitTypeRegistry.h"
#include "graphics/text/FontFace.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "objects/properties/FloatProperty.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/ArchiveMountTable.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/StoredZip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class Font : public CFontDataTest
{
protected:
    // The glyph as its pixels (red, green, blue, alpha rows), with its geometry.
    struct CGlyphPicture
    {
        int32_t m_Width = 0;
        int32_t m_Height = 0;
        int32_t m_OriginX = 0;
        int32_t m_OriginY = 0;
        std::vector<uint8_t> m_Rgba;
        // Equality covers size, origin and pixels together, so a glyph shifted by one pixel counts
        // as different.
        bool operator==(const CGlyphPicture&) const = default;
    };
    static CGlyphPicture PictureOf(const CFrame* glyph)
    {
        // A null glyph becomes the empty picture, so callers can compare without a null check; two
        // absent glyphs compare equal.
        if (!glyph)
            return {};
        return {glyph->GetWidth(), glyph->GetHeight(), glyph->GetOriginX(), glyph->GetOriginY(),
                FrameToRgba(*glyph)};
    }
    // Pixels with some coverage.
    static int32_t InkedPixels(const CFrame* glyph)
    {
        // Unlike PictureOf, this needs a glyph that is not null.
        const std::vector<uint8_t> rgba = FrameToRgba(*glyph);
        int32_t inked = 0;
        // Alpha is the fourth byte of each pixel: for two pixels the loop reads bytes 3 and 7.
        for (size_t i = 3; i < rgba.size(); i += 4)
            inked += rgba[i] != 0 ? 1 : 0;
        return inked;
    }
    static float OriginalPointSize(const CFont& font)
    {
        // The designed size is no plain member but a dynamic property, looked up by name in the
        // class's list. ScalePointSize gives a font its value, so call this only after scaling.
        auto* decl = dynamic_cast<CFloatProperty*>(
            CFont::GetStaticDescriptor()->GetDynamicList()->FindDynamicDecl("OriginalPointSize"));
        EXPECT_NE(decl, nullptr);
        EXPECT_TRUE(decl && font.HasDynamicValue(decl));
        return decl ? decl->GetDynamicValue(&font) : 0.0f;
    }
};

TEST_F(Font, AGlyphIsAFrameOfTheDisplayDepthWithTheBaselineAtRowAscender)
{
    for (const uint32_t depth : {8u, 16u}) {
        SCOPED_TRACE(depth);
        // The depth is set before the glyph is made, since the frame takes the display's depth and
        // with it the encoding: five planes at 8 bits, an alpha layer at 16.
        SetDisplayDepth(depth);
        CFont font;
        Prepare(font, "!default.ttf", 12);
        CFrame* glyph = font.GetGlyph('A');
        ASSERT_NE(glyph, nullptr);
        ASSERT_NE(font.GetFace(), nullptr);
        const int32_t ascender = font.GetFace()->GetSizeAscender();
        const int32_t descent = font.GetFace()->GetSizeDescent();
        EXPECT_GT(ascender, 8);
        EXPECT_GT(descent, 1);
        EXPECT_EQ(glyph->GetBitDepth(), int32_t(depth));
        EXPECT_EQ(glyph->GetFlags() & kFrameEncodingMask, depth == 8 ? kFrameRleFivePlanes : kFrameRleAlphaLayer);
        EXPECT_EQ(glyph->GetHeight(), ascender + descent);
        EXPECT_EQ(glyph->GetOriginX(), 0);
        // The origin is negative for a descent above 1: a descent of 3 gives -2.
        EXPECT_EQ(glyph->GetOriginY(), 1 - descent);
        EXPECT_GT(InkedPixels(glyph), 20);
        EXPECT_EQ(font.GetFace()->GetAscender(), ascender);
    }
}

TEST_F(Font, TheCacheGrowsToTheCodeAndKeepsWhatItHolds)
{
    CFont font;
    Prepare(font, "!default.ttf", 12);
    EXPECT_EQ(font.GetGlyphCount(), CFont::kInitialGlyphCount);
    CFrame* a = font.GetGlyph('a');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(font.GetGlyph('a'), a);
    CFrame* thorn = font.GetGlyph(254);
    EXPECT_EQ(font.GetGlyphCount(), 255u);

    // Code 0x3A3 needs slots 0 to 0x3A3, which makes 0x3A4. The frames already held must keep
    // their addresses when the table grows, as the two peeks below check.
    CFrame* sigma = font.GetGlyph(0x3A3);
    ASSERT_NE(sigma, nullptr);
    EXPECT_EQ(font.GetGlyphCount(), 0x3A4u);
    EXPECT_EQ(font.PeekGlyph('a'), a);
    EXPECT_EQ(font.PeekGlyph(254), thorn);
    // Code 255 lies inside the grown table, so the count does not change.
    CFrame* y = font.GetGlyph(255);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(font.GetGlyphCount(), 0x3A4u);

    // Codes are 16-bit: nothing beyond, and the cache does not wrap around.
    EXPECT_EQ(font.GetGlyph(0x10000), nullptr);
    // For this code, code plus one is 0 in 32 bits, so a slot count worked out before the range
    // check would come out empty.
    EXPECT_EQ(font.GetGlyph(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(font.GetGlyphCount(), 0x3A4u);
    // These two variants cut the code down instead of refusing it: 0x10061 keeps its low 16 bits
    // and 0x161 its low 8, both 0x61, 'a'.
    EXPECT_EQ(font.GetGlyph16(0x10000u + 'a'), a);
    EXPECT_EQ(font.GetGlyph8(0x100u + 'a'), a);
}

TEST_F(Font, AGlyphIsAsWideAsItsAdvanceUnlessItsBitmapIsWider)
{
    // Every glyph of a monospaced face advances as far as the space.
    CFont font;
    Prepare(font, "Mono.ttf", 14);
    // The space has no ink, so its width is the bare advance.
    const int32_t advance = font.GetCharWidth(' ');
    EXPECT_GE(advance, 7);
    int32_t asWide = 0;
    for (uint32_t code = 33; code < 127; ++code) {
        const int32_t width = font.GetCharWidth(code);
        // A width is the larger of advance and bitmap: it never falls below the advance, and some
        // bitmaps reach up to two pixels past it. Of the 94 codes at least 70 must fit exactly.
        EXPECT_GE(width, advance) << code;
        EXPECT_LE(width, advance + 2) << code;
        asWide += width == advance ? 1 : 0;
    }
    EXPECT_GE(asWide, 70);
}

TEST_F(Font, ControlCodesHaveNoWidthAndNoPrintableGlyph)
{
    CFont font;
    Prepare(font, "!default.ttf", 12);
    // Codes below 20 count as control codes, so 19 is the last without a glyph and 20 the first
    // with one.
    for (uint32_t code : {0u, 9u, 10u, 13u, 19u}) {
        EXPECT_EQ(font.GetCharWidth(code), 0) << code;
        EXPECT_EQ(font.GetPrintableGlyph(code), nullptr) << code;
    }
    // Control codes are answered before any face is opened; the font file has not been touched so
    // far.
    EXPECT_EQ(font.GetFace(), nullptr);
    EXPECT_NE(font.GetPrintableGlyph(20), nullptr);
}

TEST_F(Font, ASpaceIsATransparentFrameAsWideAsItsAdvance)
{
    CFont font;
    Prepare(font, "!default.ttf", 20);
    CFrame* space = font.GetGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_GE(space->GetWidth(), 5);
    // The frame has the full height of a line although nothing is drawn in it.
    EXPECT_EQ(space->GetHeight(), font.GetFace()->GetSizeAscender() + font.GetFace()->GetSizeDescent());
    EXPECT_EQ(InkedPixels(space), 0);
    // Two spaces advance a line as far as their two glyphs are wide.
    EXPECT_EQ(font.GetTextWidth(CStr("  ")), uint32_t(2 * space->GetWidth()));
}

TEST_F(Font, AllCapsDrawsLowerCaseLettersWithTheCapitalsAndLeavesTheRest)
{
    CFont plain;
    Prepare(plain, "!default.ttf", 16);
    CFont caps;
    Prepare(caps, "!default.ttf", 16);
    caps.SetAllCaps(1);
    EXPECT_EQ(PictureOf(caps.GetGlyph('a')), PictureOf(plain.GetGlyph('A')));
    EXPECT_EQ(PictureOf(caps.GetGlyph('z')), PictureOf(plain.GetGlyph('Z')));
    // Without this check, the two above would also pass if the face drew both cases alike.
    EXPECT_NE(PictureOf(plain.GetGlyph('a')), PictureOf(plain.GetGlyph('A')));
    // '[' comes right after 'Z' in the code table, and 0xE9 and 0x3C3 are lower case letters
    // outside ASCII: only 'a' to 'z' are turned into capitals.
    for (const uint32_t code : {uint32_t('1'), uint32_t('?'), uint32_t('['), 0xE9u, 0x3C3u})
        EXPECT_EQ(PictureOf(caps.GetGlyph(code)), PictureOf(plain.GetGlyph(code))) << code;
}

TEST_F(Font, ACachedGlyphKeepsItsColourUntilTheCacheIsCleared)
{
    CFont font;
    Prepare(font, "!default.ttf", 14);
    CFrame* white = font.GetGlyph('H');
    const CGlyphPicture whitePicture = PictureOf(white);

    // The colour is changed through a reference, which does not clear the cache, so the next
    // request returns the same white frame.
    font.GetColor().SetRgba(255, 0, 0, 128);
    EXPECT_EQ(font.GetGlyph('H'), white);
    EXPECT_EQ(PictureOf(white), whitePicture);

    // Setting a size clears the cache even when the value is the same, which ScalePointSize does
    // not do. The white picture is a copy, so it can still be compared afterwards.
    font.SetPointSize(14);
    const CGlyphPicture redPicture = PictureOf(font.GetGlyph('H'));
    EXPECT_NE(redPicture, whitePicture);
    // Rendering sets the colour's alpha back to 255.
    EXPECT_EQ(font.GetColor().m_Alpha, 255);
    for (size_t i = 0; i < redPicture.m_Rgba.size(); i += 4) {
        // Only fully covered pixels are held to pure red; the softened edges are left out.
        if (redPicture.m_Rgba[i + 3] == 255) {
            EXPECT_EQ(redPicture.m_Rgba[i], 255);
            EXPECT_EQ(redPicture.m_Rgba[i + 1], 0);
            EXPECT_EQ(redPicture.m_Rgba[i + 2], 0);
        }
    }
}

TEST_F(Font, TheLineHeightIsTheAscentPlusOneLessTheDescentFromTheFirstCallOn)
{
    CFont fresh;
    Prepare(fresh, "!default.ttf", 12);
    // The first measure opens the face by itself, with no glyph requested before.
    const int32_t first = fresh.GetLineHeight();
    ASSERT_NE(fresh.GetFace(), nullptr);
    const int32_t ascender = fresh.GetFace()->GetSizeAscender();
    const int32_t descent = fresh.GetFace()->GetSizeDescent();
    // With an ascender of 12 and a descent of 3 this would be 10.
    EXPECT_EQ(first, ascender + 1 - descent);
    EXPECT_EQ(fresh.GetAscent(), ascender);
    EXPECT_EQ(fresh.GetLineHeight(), first);
    // A layout measured by a fresh font is as tall as the same layout later.
    CFont measuredFirst;
    Prepare(measuredFirst, "!default.ttf", 12);
    const CStr text("one\ntwo\nthree");
    // The two line breaks make three lines, and none of the words is long enough to wrap at 200
    // pixels.
    const int32_t height = measuredFirst.GetLayoutHeight(text, CTextLayoutParams{200});
    EXPECT_EQ(height, 3 * first);
    EXPECT_EQ(measuredFirst.GetLinesHeight(text, 0), height);
}

TEST_F(Font, SizesFollowThePointSize)
{
    CFont small;
    Prepare(small, "!default.ttf", 12);
    CFont large;
    Prepare(large, "!default.ttf", 24);
    const int32_t smallAscent = small.GetAscent();
    const int32_t largeAscent = large.GetAscent();
    // Each size is rounded to whole pixels on its own, so doubling is exact only to within a pixel
    // or two; the tolerance of 8 for the text covers its 15 letters.
    EXPECT_NEAR(largeAscent, 2 * smallAscent, 2);
    EXPECT_NEAR(large.GetCharWidth('W'), 2 * small.GetCharWidth('W'), 2);
    EXPECT_NEAR(large.GetTextWidth(CStr("Hamburgefonstiv")), 2 * small.GetTextWidth(CStr("Hamburgefonstiv")), 8);
    // Ink grows with the area, so twice the size gives about four times the pixels; asking for
    // more than three leaves room for edges.
    EXPECT_GT(InkedPixels(large.GetGlyph('g')), 3 * InkedPixels(small.GetGlyph('g')));
}

TEST_F(Font, ThePointSizeRoundsUp)
{
    CFont font;
    const struct
    {
        float m_Size;
        int32_t m_Rounded;
    } cases[] = {{11.2f, 12}, {12.0f, 12}, {3.0f, 3}, {71.5f, 72}};
    for (const auto& c : cases) {
        font.SetPointSize(c.m_Size);
        // GetPointSize gives the size rounded up to a whole number, while GetPointSizeValue keeps
        // fractions.
        EXPECT_EQ(font.GetPointSize(), c.m_Rounded) << c.m_Size;
    }
}

TEST_F(Font, ScalingStartsFromTheDesignedSizeEveryTime)
{
    CFont font;
    Prepare(font, "!default.ttf", 16);
    const int32_t designedAscent = font.GetAscent();
    // 16 * 0.75 = 12. The first scaling also records 16 as the designed size.
    font.ScalePointSize(0.75f);
    EXPECT_EQ(font.GetPointSizeValue(), 12.0f);
    EXPECT_EQ(OriginalPointSize(font), 16.0f);
    EXPECT_EQ(font.GetFace(), nullptr);
    EXPECT_LT(font.GetAscent(), designedAscent);
    // Scaling again gives 12 once more, not 12 * 0.75 = 9, because the factor applies to the
    // recorded 16. A factor of 1 therefore leads back to the designed size.
    font.ScalePointSize(0.75f);
    EXPECT_EQ(font.GetPointSizeValue(), 12.0f);
    font.ScalePointSize(1.0f);
    EXPECT_EQ(font.GetPointSizeValue(), 16.0f);
    EXPECT_EQ(font.GetAscent(), designedAscent);
    EXPECT_EQ(OriginalPointSize(font), 16.0f);
}

TEST_F(Font, ScalingToTheSameSizeKeepsTheGlyphs)
{
    CFont font;
    Prepare(font, "!default.ttf", 16);
    CFrame* glyph = font.GetGlyph('Q');
    // 16 * 1 is the size already set, so nothing is cleared and the cached frame stays.
    font.ScalePointSize(1.0f);
    EXPECT_EQ(font.PeekGlyph('Q'), glyph);
}

TEST_F(Font, FreeTypeRunsWhileAFaceIsOpen)
{
    ASSERT_FALSE(IsFreeTypeRunning());
    {
        CFont serif;
        Prepare(serif, "Serif.ttf", 12);
        CFont sans;
        Prepare(sans, "!default.ttf", 12);
        // Prepare only stores family and size; the library starts with the first face.
        EXPECT_FALSE(IsFreeTypeRunning());
        serif.GetGlyph('x');
        sans.GetGlyph('x');
        EXPECT_TRUE(IsFreeTypeRunning());
        EXPECT_EQ(GetOpenFontFaceCount(), 2);
        // A new size closes this font's face alone. The other face is still open, so FreeType must
        // keep running.
        serif.SetPointSize(13);
        EXPECT_EQ(serif.GetFace(), nullptr);
        EXPECT_EQ(GetOpenFontFaceCount(), 1);
        EXPECT_TRUE(IsFreeTypeRunning());
    }
    // Both fonts are destroyed at the end of the block, and the last face to close stops the
    // library.
    EXPECT_EQ(GetOpenFontFaceCount(), 0);
    EXPECT_FALSE(IsFreeTypeRunning());
    // It starts again with the next face.
    CFont font;
    Prepare(font, "Serif.ttf", 12);
    EXPECT_NE(font.GetGlyph('x'), nullptr);
    EXPECT_TRUE(IsFreeTypeRunning());
}

TEST_F(Font, SettingFamilyOrAllCapsClearsTheCache)
{
    CFont font;
    Prepare(font, "!default.ttf", 12);
    font.GetGlyph('a');
    EXPECT_NE(font.GetFace(), nullptr);
    font.SetFontFamily(FamilyOf("Serif.ttf"));
    EXPECT_EQ(font.GetFace(), nullptr);
    EXPECT_EQ(font.PeekGlyph('a'), nullptr);
    // Clearing leaves 255 empty slots rather than a table of none.
    EXPECT_EQ(font.GetGlyphCount(), 255u);
    // The glyph is rendered again so that the capitals setting has something to drop.
    font.GetGlyph('a');
    font.SetAllCaps(1);
    EXPECT_EQ(font.PeekGlyph('a'), nullptr);
    // The ascent is measured anew from a reopened face, not kept from before the clearing.
    const int32_t ascent = font.GetAscent();
    ASSERT_NE(font.GetFace(), nullptr);
    EXPECT_EQ(ascent, font.GetFace()->GetSizeAscender());
}

TEST_F(Font, AFaceReadsItsFileFromAnArchive)
{
    // The packed file has the same bytes as "!default.ttf", so the loose font serves as the
    // reference picture.
    const std::string bytes = ZmReadFile(std::string(kDejaVuFolder) + "DejaVuSans.ttf");
    ASSERT_FALSE(bytes.empty());
    const std::string archive = m_Dir.File("Fonts.zip");
    // The stream is a temporary, destroyed at the end of the statement, so the archive is written
    // and closed before it is mounted.
    std::ofstream(archive, std::ios::binary) << MakeStoredZip({{"Resources/Packed/Packed.ttf", bytes}});
    ASSERT_TRUE(CArchiveMountTable::GetInstance().Mount(archive.c_str(), true, false, "/", false, FILE_ABSOLUTE));
    CFileSystem::SetArchivesMountedFlag();
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("Resources/", "ttf");
    // The packed font can be listed only once its archive is mounted, so the search follows the
    // mount.
    GetTrueTypeFontList().Fill(spec, 0);
    ASSERT_GE(FamilyOf("Packed.ttf"), 0);

    CFont packed;
    Prepare(packed, "Packed.ttf", 12);
    CFont loose;
    Prepare(loose, "!default.ttf", 12);
    for (const uint32_t code : {uint32_t('A'), uint32_t('g'), 0xE9u})
        EXPECT_EQ(PictureOf(packed.GetGlyph(code)), PictureOf(loose.GetGlyph(code))) << code;
    // The mount table is shared by the whole process; a mount left behind would reach the tests
    // that follow.
    CArchiveMountTable::GetInstance().UnmountAll();
}

TEST_F(Font, ThePropertiesReadFromAFontFile)
{
    const std::string text = "CFont\r\n{\r\n"
                             "\tFont Family=Serif.ttf\r\n"
                             "\tBlit Type=Normal\r\n"
                             "\tGenerated Color=10,20,30,40\r\n"
                             "\tPoint Size=100\r\n"
                             "\tGenerate All Caps=1\r\n"
                             "}\r\n";
    std::ofstream(Root() + "/Resources/Fonts/Heading.FONT.TXT", std::ios::binary) << text;
    std::unique_ptr<CObject> object(LoadObjectFromFile("Resources/Fonts/Heading.FONT.TXT", 0, false));
    auto* font = dynamic_cast<CFont*>(object.get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontFamily(), FamilyOf("Serif.ttf"));
    EXPECT_EQ(font->GetBlitType(), CBlitTypeRegistry::GetInstance().GetBlitType(
                                       CBlitTypeRegistry::GetInstance().Find("Normal")));
    // The file asks for 100 points, and the loaded size is held to 72.
    EXPECT_EQ(font->GetPointSizeValue(), 72.0f);
    EXPECT_TRUE(font->GeneratesAllCaps());
    EXPECT_EQ(font->GetColor().m_Red, 10);
    // Loading keeps the alpha as written; it is rendering that sets it to 255.
    EXPECT_EQ(font->GetColor().m_Alpha, 40);
}

TEST_F(Font, AFontFileListsItsPropertiesInDeclarationOrder)
{
    CFont font;
    font.ResetToDefaults();
    font.SetFontFamily(FamilyOf("Mono.ttf"));
    font.SetBlitTypeIndex(CBlitTypeRegistry::GetInstance().Find("Normal"));
    font.GetColor().SetRgba(1, 2, 3, 4);
    font.SetPointSize(9);
    font.SetAllCaps(1);
    // 9 * 2 = 18 becomes the point size, and 9 is kept as the designed size; both are saved.
    font.ScalePointSize(2.0f);
    ASSERT_TRUE(font.SaveToFile("Resources/Fonts/Saved.FONT.TXT", 0));
    const std::string text = ZmReadFile(Root() + "/Resources/Fonts/Saved.FONT.TXT");
    size_t at = 0;
    for (const char* key : {"Font Family=", "Blit Type=Normal", "Generated Color=1,2,3,4", "Point Size=18",
                            "Generate All Caps=1"}) {
        // Each search starts where the previous key was found, so a key out of order is not found.
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in\n" << text;
        at = found;
    }
    // The designed size is searched for from the start, as its place among the keys is not fixed
    // here.
    EXPECT_NE(text.find("OriginalPointSize=9"), std::string::npos) << text;
    std::unique_ptr<CObject> object(LoadObjectFromFile("Resources/Fonts/Saved.FONT.TXT", 0, false));
    auto* loaded = dynamic_cast<CFont*>(object.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFontFamily(), FamilyOf("Mono.ttf"));
    // 9 * 0.5 = 4.5. Had the designed size been lost in the file, the factor would apply to 18 and
    // give 9.
    loaded->ScalePointSize(0.5f);
    EXPECT_EQ(loaded->GetPointSizeValue(), 4.5f);
}

TEST_F(Font, ANewFontDrawsWithTransparentMaskAndTheDefaults)
{
    // The font is made by class name through the registry. It has its blit type even before
    // ResetToDefaults, while the other values are checked only after that call.
    std::unique_ptr<CObject> object(CClassRegistry::GetInstance().Find("CFont")->Construct());
    auto* font = dynamic_cast<CFont*>(object.get());
    ASSERT_NE(font, nullptr);
    CBlitTypeRegistry& blitTypes = CBlitTypeRegistry::GetInstance();
    EXPECT_EQ(font->GetBlitType(), blitTypes.GetBlitType(blitTypes.Find("Transparent Mask")));
    font->ResetToDefaults();
    EXPECT_EQ(font->GetFontFamily(), FamilyOf("!default.ttf"));
    EXPECT_EQ(font->GetBlitType(), blitTypes.GetBlitType(blitTypes.Find("Transparent Mask")));
    EXPECT_EQ(font->GetPointSizeValue(), 12.0f);
    EXPECT_FALSE(font->GeneratesAllCaps());
    EXPECT_EQ(font->GetColor().GetValue(), 0xFFFFFFFFu);
    const int32_t ascent = font->GetAscent();
    ASSERT_NE(font->GetFace(), nullptr);
    EXPECT_EQ(ascent, font->GetFace()->GetSizeAscender());
}

TEST_F(Font, AFontFileThatDoesNotOpenEndsTheProcessWithCodeOne)
{
    CFont font;
    // The entry is added by hand, so the list names a file that does not exist; the error comes
    // only when a glyph needs the face.
    GetTrueTypeFontList().AddItem("Resources/Fonts/Missing.ttf");
    font.SetFontFamily(FamilyOf("Missing.ttf"));
    const char* text = "Resources/Fonts/Missing.ttf is not a font file or could not be opened\n  error = 0x0000\n";
    // The death test runs its statement in a child process, so the expected box is announced
    // inside the statement, and the exit code and output are checked from the parent.
    EXPECT_EXIT(
        {
            ZmExpectMessageBox("FATAL ERROR", text);
            font.GetGlyph('A');
        },
        ::testing::ExitedWithCode(1), ZmMessageBoxPattern("FATAL ERROR", text));
}

TEST_F(Font, AFileThatIsNoFontEndsTheProcessWithCodeOne)
{
    std::ofstream(FontFolder() + "/Broken.ttf", std::ios::binary) << "This is not a TrueType font at all.";
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("Resources/", "ttf");
    // This file does exist, so the ordinary search lists it: listing goes by extension and does
    // not look at the contents.
    GetTrueTypeFontList().Fill(spec, 0);
    CFont font;
    Prepare(font, "Broken.ttf", 12);
    const char* text = "Resources/Fonts/Broken.ttf is not a font file or could not be opened\n  error = 0x0000\n";
    EXPECT_EXIT(
        {
            ZmExpectMessageBox("FATAL ERROR", text);
            font.GetAscent();
        },
        ::testing::ExitedWithCode(1), ZmMessageBoxPattern("FATAL ERROR", text));
}

TEST_F(Font, TheFontListHoldsTheTrueTypeFilesBelowResourcesButNotInDashFolders)
{
    std::filesystem::create_directories(Root() + "/Resources/-Hidden");
    std::filesystem::create_directories(Root() + "/Resources/Deep/Deeper");
    std::ofstream(Root() + "/Resources/-Hidden/Skipped.ttf") << "x";
    std::ofstream(Root() + "/Resources/Deep/Deeper/Found.TTF") << "x";
    std::ofstream(Root() + "/Resources/Fonts/NotAFont.txt") << "x";
    // The fixture has already filled the list; it is emptied so that the count below comes from
    // this search alone.
    GetTrueTypeFontList().RemoveAll();
    // This has to be the first call in the process, because later calls list nothing: a test
    // calling it earlier would leave the count at 0 here.
    LoadTrueTypeFontList();
    CFileList& list = GetTrueTypeFontList();
    // The fixture's three fonts and Found.TTF, which shows that the search goes down several
    // folders and ignores the case of the extension.
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_GE(list.Find("Found.TTF"), 0);
    EXPECT_GE(list.Find("!default.ttf"), 0);
    EXPECT_LT(list.Find("Skipped.ttf"), 0);
    EXPECT_LT(list.Find("NotAFont.txt"), 0);
    // Once per process: a second call lists nothing again.
    list.RemoveAll();
    LoadTrueTypeFontList();
    EXPECT_EQ(list.GetCount(), 0u);
}

} // namespace
