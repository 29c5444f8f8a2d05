/*
 * Checks the bitmap font, which draws characters from a cached glyph sequence and turns to a
 * TrueType font for those the sequence lacks. A test writes the sequence cache, makes a font and
 * gives it a file name through the FontFiles map; the font learns that name from the hook and
 * derives the cache's name from it. The sequence is loaded once, on first need, so the cache must
 * exist before the first glyph or ascent is asked for. Frames from the sequence are compared by
 * pointer, TrueType glyphs by their pixels against a plain font of the same size.
 */
#include "graphics/text/FontBitmap.h"

#include "graphics/sequences/SequenceFiles.h"
#include "graphics/text/FontFace.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "objects/propertyfiles/PropertyText.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// The file each font of a test lives in, as a font library would name it.
std::map<const CObject*, std::string>& FontFiles()
{
    // Keyed by the object's address without owning it. The fixture fills the map and the hook
    // reads it.
    static std::map<const CObject*, std::string> s_Files;
    return s_Files;
}

// The hook serves the whole suite and may be asked about any object, so for one not in the map it
// answers false and leaves the name alone.
bool FontFileName(const CObject* object, CStr& fileName)
{
    const auto found = FontFiles().find(object);
    if (found == FontFiles().end())
        return false;
    fileName = found->second.c_str();
    return true;
}

class FontBitmap : public CFontDataTest
{
protected:
    static void SetUpTestSuite() { CResourceLibraryRegistry::GetInstance().AddFileNameHook(&FontFileName); }
    void TearDown() override
    {
        // The fonts of the test are gone by now, and a later object could get the same address and
        // inherit a stale file name.
        FontFiles().clear();
        CFontDataTest::TearDown();
    }

    // A bitmap font of the file, falling back to DejaVu Sans at 16 points.
    std::unique_ptr<CFontBitmap> MakeFont(const char* fileName)
    {
        auto font = std::make_unique<CFontBitmap>();
        font->ResetToDefaults();
        font->SetPointSize(16);
        // The name must be in the map before the font first looks for its sequence.
        FontFiles()[font.get()] = fileName;
        return font;
    }
    // The cache of "Resources/Fonts/<name>" at the display depth: frame i is a 16-bit
    // frame i + 1 pixels wide (null where asked), with the height above the baseline.
    static void WriteGlyphSequence(const char* name, uint32_t frames, uint32_t height, int32_t missing = -1)
    {
        CFontBitmapData data;
        data.ResetToDefaults();
        data.m_HeightWithoutDescenders = height;
        for (uint32_t i = 0; i < frames; ++i) {
            CFrame* frame = nullptr;
            if (int32_t(i) != missing) {
                frame = new CFrame();
                // The width gives away the index: frame 33 is 34 pixels wide, so a text width
                // shows which frames were measured.
                frame->Create(int32_t(i) + 1, 20, 16);
                frame->SetOrigin(0, -3);
            }
            data.AddFrame(frame, false, false);
        }
        CStr path;
        // The depth in the path and the depth of the frames agree, both 16 bits.
        ASSERT_TRUE(GetSequenceCachePathAtDepth(path, "Resources/Fonts", name, 16));
        ASSERT_TRUE(data.WriteCache(path.GetText()));
    }
    // The TrueType glyph of the code in DejaVu Sans at 16 points.
    std::vector<uint8_t> TrueTypeGlyph(uint32_t code)
    {
        CFrame* glyph = m_TrueType.GetGlyph(code);
        // A missing glyph becomes an empty vector on both sides of a comparison, so two missing
        // glyphs count as equal.
        return glyph ? FrameToRgba(*glyph) : std::vector<uint8_t>{};
    }
    // The two fonts hold separate frames for the same character, so pointers would differ even
    // where the pictures match.
    static std::vector<uint8_t> Pixels(CFrame* glyph) { return glyph ? FrameToRgba(*glyph) : std::vector<uint8_t>{}; }

    void SetUp() override
    {
        CFontDataTest::SetUp();
        m_TrueType.SetPointSize(16);
    }

    CFont m_TrueType;
};

TEST_F(FontBitmap, CodesOfTheRangeComeFromTheSequenceAndTheRestFromTrueType)
{
    WriteGlyphSequence("Serif", 94, 17);
    auto font = MakeFont("Resources/Fonts/Serif.FONT.TXT");
    CFrame* a = font->GetGlyph('A');
    ASSERT_NE(font->GetGlyphSequence(), nullptr);
    ASSERT_EQ(font->GetGlyphSequence()->GetFrameCount(), 94u);
    // The frame index is the code minus the first code: 'A' is 65 - 32 = 33.
    EXPECT_EQ(a, font->GetGlyphSequence()->GetFrame(33));
    EXPECT_EQ(a->GetWidth(), 34);
    EXPECT_EQ(font->GetGlyph(' '), font->GetGlyphSequence()->GetFrame(0));
    EXPECT_EQ(font->GetGlyph('}'), font->GetGlyphSequence()->GetFrame(93));
    EXPECT_EQ(font->GetCharWidth('}'), 94);
    // '~' is 126 - 32 = 94, one past the last frame. Code 31 lies below the first code, and 0xE9
    // (233 - 32 = 201) is far beyond the sequence.
    EXPECT_EQ(Pixels(font->GetGlyph('~')), TrueTypeGlyph('~'));
    EXPECT_EQ(Pixels(font->GetGlyph(31)), TrueTypeGlyph(31));
    EXPECT_EQ(Pixels(font->GetGlyph(0xE9)), TrueTypeGlyph(0xE9));
    // The text operations measure with the sequence's frames.
    EXPECT_EQ(font->GetTextWidth(CStr("AA")), 68u);
    EXPECT_EQ(font->GetAscent(), 17);
}

TEST_F(FontBitmap, TheRangeIsCountedFromTheFirstCodeAndEndsAtTheLastCodesValue)
{
    WriteGlyphSequence("Digits", 94, 12);
    auto font = MakeFont("Resources/Fonts/Digits.FONT.TXT");
    font->m_FirstCode = '0';
    // The last code is compared with the index counted from the first code, not with the code
    // itself. '9' is 57 - 48 = 9 and still belongs to the range; ':' gives 10 and does not, though
    // the sequence has a frame 10. '/' is one below the first code.
    font->m_LastCode = 9;
    CFrame* zero = font->GetGlyph('0');
    ASSERT_NE(font->GetGlyphSequence(), nullptr);
    EXPECT_EQ(zero, font->GetGlyphSequence()->GetFrame(0));
    EXPECT_EQ(font->GetGlyph('9'), font->GetGlyphSequence()->GetFrame(9));
    EXPECT_EQ(Pixels(font->GetGlyph(':')), TrueTypeGlyph(':'));
    EXPECT_EQ(Pixels(font->GetGlyph('/')), TrueTypeGlyph('/'));
}

TEST_F(FontBitmap, AShortSequenceOrAMissingFrameFallsBackToTrueType)
{
    // Frame 33, the one for 'A', is null, and the frames end at 39. 'B' (34) is still found, while
    // 'H' (72 - 32 = 40) is the first past the end.
    WriteGlyphSequence("Short", 40, 12, 33);
    auto font = MakeFont("Resources/Fonts/Short.FONT.TXT");
    EXPECT_EQ(Pixels(font->GetGlyph('A')), TrueTypeGlyph('A'));
    CFrame* b = font->GetGlyph('B');
    EXPECT_EQ(b, font->GetGlyphSequence()->GetFrame(34));
    EXPECT_EQ(Pixels(font->GetGlyph('H')), TrueTypeGlyph('H'));
}

TEST_F(FontBitmap, WithoutItsSequenceEveryCharacterIsTrueTypeAndTheLoadIsNotRetried)
{
    auto font = MakeFont("Resources/Fonts/Missing.FONT.TXT");
    for (const uint32_t code : {uint32_t('A'), uint32_t('g'), uint32_t('~')})
        EXPECT_EQ(Pixels(font->GetGlyph(code)), TrueTypeGlyph(code)) << code;
    ASSERT_NE(font->GetFace(), nullptr);
    // Without a sequence there is no height to use, so the ascent comes from the face that the
    // TrueType glyphs opened.
    EXPECT_EQ(font->GetAscent(), font->GetFace()->GetSizeAscender());
    // The cache appears after the first failed load. 'B' would be frame 34 if the font tried
    // again, but it stays TrueType.
    WriteGlyphSequence("Missing", 94, 12);
    EXPECT_EQ(Pixels(font->GetGlyph('B')), TrueTypeGlyph('B'));
}

TEST_F(FontBitmap, FileNamesNoLongerThanTheEndingNameNoSequence)
{
    // Nothing is left of these names once the folder and the ending ".FONT.TXT" are taken off. The
    // font still gets a sequence object, but one without frames.
    for (const char* fileName : {"FONT.TXT", "Resources/Fonts/FONT.TXT", ".FONT.TXT", "", "Resources/Fonts/"}) {
        auto font = MakeFont(fileName);
        EXPECT_EQ(Pixels(font->GetGlyph('A')), TrueTypeGlyph('A')) << fileName;
        ASSERT_NE(font->GetGlyphSequence(), nullptr);
        EXPECT_EQ(font->GetGlyphSequence()->GetFrameCount(), 0u);
    }
    // This font was never put in the map, so the hook has no name for it.
    CFontBitmap unnamed;
    unnamed.ResetToDefaults();
    unnamed.SetPointSize(16);
    EXPECT_EQ(Pixels(unnamed.GetGlyph('A')), TrueTypeGlyph('A'));
}

TEST_F(FontBitmap, ItsAscentIsTheSequencesHeightWhateverTheFaceSays)
{
    WriteGlyphSequence("Tall", 94, 40);
    auto font = MakeFont("Resources/Fonts/Tall.FONT.TXT");
    // The ascent is asked for before any glyph, so this call has to load the sequence by itself.
    EXPECT_EQ(font->GetAscent(), 40);
    // 0xE9 is outside the range, so it opens the TrueType face; the sequence's height must still
    // win afterwards.
    font->GetGlyph(0xE9);
    ASSERT_NE(font->GetFace(), nullptr);
    EXPECT_EQ(font->GetAscent(), 40);
    // Only TrueType glyphs count for the line height: the one of 0xE9 is cached.
    EXPECT_EQ(font->GetLineHeight(), 40 + 1 - font->GetFace()->GetSizeDescent());
}

TEST_F(FontBitmap, AnAscentOfABitmapFontWithoutFaceOrHeightIsZero)
{
    WriteGlyphSequence("Flat", 94, 0);
    auto font = MakeFont("Resources/Fonts/Flat.FONT.TXT");
    // A height of 0 counts as none, and asking for the ascent does not open a face to replace it,
    // so both measures stay 0.
    EXPECT_EQ(font->GetAscent(), 0);
    EXPECT_EQ(font->GetFace(), nullptr);
    EXPECT_EQ(font->GetLineHeight(), 0);
}

TEST_F(FontBitmap, ChangingSizeFamilyOrCapitalsKeepsEveryGlyph)
{
    WriteGlyphSequence("Serif", 94, 17);
    auto font = MakeFont("Resources/Fonts/Serif.FONT.TXT");
    // '~' comes from TrueType, so it would be the glyph to go stale if the changes below dropped
    // the face or the cached glyphs.
    CFrame* tilde = font->GetGlyph('~');
    CFontFace* face = font->GetFace();
    ASSERT_NE(face, nullptr);
    font->SetPointSize(30);
    font->SetFontFamily(FamilyOf("Serif.ttf"));
    font->SetAllCaps(1);
    font->ScalePointSize(2.0f);
    EXPECT_EQ(font->GetFace(), face);
    EXPECT_EQ(font->GetGlyph('~'), tilde);
    // The point size itself does change, 30 x 2 = 60, although the face and the glyph stay the
    // same objects.
    EXPECT_EQ(font->GetPointSizeValue(), 60.0f);
    EXPECT_EQ(font->GetAscent(), 17);
}

TEST_F(FontBitmap, ThePropertiesReadFromAFontFile)
{
    const std::string text = "CFontBitmap\r\n{\r\n"
                             "\tFont Family=Serif.ttf\r\n"
                             "\tPoint Size=20\r\n"
                             "\tFirst ASCII=48\r\n"
                             "\tLast ASCII=300\r\n"
                             "\tBlended With Black=1\r\n"
                             "\tFixed Width=1\r\n"
                             "}\r\n";
    // Binary mode keeps the line ends exactly as written. The stream is a temporary, so the file
    // is closed before the load below.
    std::ofstream(Root() + "/Resources/Fonts/Numbers.FONT.TXT", std::ios::binary) << text;
    std::unique_ptr<CObject> object(LoadObjectFromFile("Resources/Fonts/Numbers.FONT.TXT", 0, false));
    auto* font = dynamic_cast<CFontBitmap*>(object.get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_FirstCode, 48u);
    EXPECT_EQ(font->m_LastCode, 255u);
    EXPECT_EQ(font->m_BlendedWithBlack, 1);
    EXPECT_EQ(font->m_FixedWidth, 1);
    EXPECT_EQ(font->GetPointSizeValue(), 20.0f);
    EXPECT_EQ(font->GetFontFamily(), FamilyOf("Serif.ttf"));
}

TEST_F(FontBitmap, ANewBitmapFontHasTheDefaultRange)
{
    CFontBitmap font;
    font.ResetToDefaults();
    // 32 to 125 makes 94 codes, the number of frames the full sequences above are written with.
    EXPECT_EQ(font.m_FirstCode, 32u);
    EXPECT_EQ(font.m_LastCode, 125u);
    EXPECT_EQ(font.m_BlendedWithBlack, 0);
    EXPECT_EQ(font.m_FixedWidth, 0);
    // The sequence is null until a lookup needs it, which differs from the empty one left by a
    // failed load.
    EXPECT_EQ(font.GetGlyphSequence(), nullptr);
}

} // namespace
