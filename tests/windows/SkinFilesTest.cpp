// Skin files as the property-file reader and writer see them: the sample skins read
// back byte for byte, every key in its order with its default, and the texture rule.

#include "graphics/frames/StandAloneFrame.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "runtime/files/FileBuf.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/objects/ObjectFixtures.h"
#include "tests/objects/libraries/LibraryTestSupport.h"
#include "tests/windows/SkinFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Returns the whole file as one string, line ends included. A file that cannot be opened gives an
// empty string instead of a failure, so callers must check the text before they compare with it.
std::string ReadArchived(const char* name)
{
    CFileBuf file;
    if (!file.Open(name, FILE_READ))
        return std::string();
    std::string text(size_t(file.GetSize()), '\0');
    file.Read(text.data(), int32_t(text.size()));
    return text;
}

using SampleSkinFiles = CSampleSkinTest;

// Text goes to an object and back to text, and the result is compared with the whole file. A key
// written in another place, a changed number format or a different line end therefore fails here.
TEST_F(SampleSkinFiles, ReadAndWriteBackByteForByte)
{
    for (const char* name :
         {"Resources/Plain.JWindowSkin", "Resources/Plain Panel.JWindowSkin", "Resources/Classic.JWindowSkin"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadArchived(name);
        ASSERT_FALSE(text.empty());
        std::unique_ptr<CObject> theme(ReadObjectText(text));
        ASSERT_NE(theme, nullptr);
        // The check is against the base class of the themes, since the list holds skins of
        // different looks.
        EXPECT_TRUE(theme->IsKindOf(CSkinTheme::GetStaticDescriptor()));
        EXPECT_EQ(WriteText(*theme), text);
    }
}

// Captionless panels take "Plain Panel": the Plain skin without the title plate, which
// the window border draws at the top of every framed window, caption or not.
TEST_F(SampleSkinFiles, PlainPanelIsPlainWithoutTheTitlePlate)
{
    const std::string plain = ReadArchived("Resources/Plain.JWindowSkin");
    std::string panel = ReadArchived("Resources/Plain Panel.JWindowSkin");
    const std::string plate = "Top Center Decal=Skins/Plain/Title Plate";
    const std::string none = "Top Center Decal=!None";
    // Both searches are asserted first: replacing at npos would throw, and a Plain skin without
    // the plate would make the comparison pointless.
    ASSERT_NE(plain.find(plate), std::string::npos);
    const size_t at = panel.find(none);
    ASSERT_NE(at, std::string::npos);
    // Only the one line is swapped back before the full texts are compared, so any second
    // difference between the two skins fails the test.
    EXPECT_EQ(panel.replace(at, none.size(), plate), plain) << "the rest as in Plain";

    // The same rule seen from the loaded theme: the decal resolves to no picture, while the
    // top-left highlight is still there. That corner matters because a border without it draws no
    // frame at all.
    CSkinTheme* theme = FindSkinTheme("Plain Panel");
    ASSERT_NE(theme, nullptr);
    const auto* window = dynamic_cast<const CAlphaSkinBorder*>(
        static_cast<CJWindowAlphaTheme*>(theme)->GetOptions().m_pWindowBorder.Get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CSkinBorder::GetPicture(window->m_TopCenterDecal), nullptr);
    EXPECT_NE(CSkinBorder::GetPicture(window->m_TopLeftHighlight), nullptr);
}

TEST_F(SampleSkinFiles, PlainTakesItsPicturesAndFontsFromTheLibraries)
{
    CJWindowAlphaTheme* plain = Plain();
    ASSERT_NE(plain, nullptr);
    const CAlphaSkinData& options = plain->GetOptions();
    const auto* window = dynamic_cast<const CAlphaSkinBorder*>(options.m_pWindowBorder.Get());
    ASSERT_NE(window, nullptr);
    // A border stores library indexes, and GetPicture turns them into frames. These comparisons
    // are of pointers, so the border must use the library's own frame and not an equal copy.
    EXPECT_EQ(window->GetBackgroundTexture(), Frame("Skins/Plain/Background"));
    EXPECT_EQ(CSkinBorder::GetPicture(window->m_TopLeftAlpha), Frame("Skins/Plain/Window Mask TL"));
    EXPECT_EQ(CSkinBorder::GetPicture(window->m_TopCenterDecal), Frame("Skins/Plain/Title Plate"));
    EXPECT_EQ(CSkinBorder::GetPicture(window->m_SpecialTopRightHighlight), nullptr) << "\"!None\" is unset";
    EXPECT_EQ(options.GetGeneralFont(), GetFontLibrary().GetItem(GetFontLibrary().FindItem(CStr("Fonts/Plain Text"))));
    EXPECT_EQ(options.GetHeadingFont(),
              GetFontLibrary().GetItem(GetFontLibrary().FindItem(CStr("Fonts/Plain Heading"))));
    EXPECT_EQ(options.GetStaticTextFont(),
              GetFontLibrary().GetItem(GetFontLibrary().FindItem(CStr("Fonts/Plain Body"))));

    // Masks are two-layer run-length frames without fill runs; textures tile.
    EXPECT_EQ(Frame("Skins/Plain/Window Mask TL")->GetFlags() & (kFrameFormatMask | kFrameEncodingMask),
              kFrameFormat16 | kFrameRleAlphaLayer);
    EXPECT_TRUE(CSkinTextureCheck::IsTileable(*Frame("Skins/Plain/Background")));
    EXPECT_TRUE(CSkinTextureCheck::IsTileable(*Frame("Skins/Plain/Button")));
    CIntRect bounds;
    // Bounds are relative to the hot spot, so this 14 x 14 mask lies wholly left of and above it.
    // Placed on the corner of a 200 x 120 window, it covers 186 to 200 across and 106 to 120 down.
    Frame("Skins/Plain/Window Mask BR")->GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{-14, -14, 0, 0})) << "the hot spot on the window's corner";
}

// Drawing a background puts the border's texture into the masks held by the library. That change
// belongs to the session and must not reach the disk as if someone had edited the picture.
TEST_F(SampleSkinFiles, DrawnMasksAreNotSavedAtShutDown)
{
    CJWindowAlphaTheme* plain = Plain();
    ASSERT_NE(plain, nullptr);
    CCanvas canvas(200, 120, 16);
    CJWindowAlphaTheme::DrawBorderBackground(nullptr, &canvas.Frame(), {0, 0, 200, 120},
                                             plain->GetOptions().m_pWindowBorder.Get());
    const int32_t mask = GetFrameLibrary().FindItem(CStr("Skins/Plain/Window Mask TL"));
    // Asserted so that the checks below speak of a mask the drawing really loaded; an item that
    // was never loaded would have nothing to save anyway.
    ASSERT_TRUE(GetFrameLibrary().IsItemLoaded(mask));
    EXPECT_FALSE(GetFrameLibrary().GetItemState(mask)->m_Marked);
    EXPECT_EQ(CResourceLibraryRegistry::GetInstance().SaveAllAtShutdown(), 0u);
    // The property file would be the trace of a save, so its absence is checked on disk as well as
    // through the count.
    EXPECT_FALSE(zmtest::Exists(Root() + "/Resources/Skins/Plain/Window Mask TL.txt"));
}

// Every key of a skin in its order with its default, as the writer makes it of a new
// theme while the libraries are empty.
class SkinDefaults : public LibraryFixture
{
protected:
    // The base fixture comes first, then both libraries are pointed at its Resources folder. Tests
    // add their own items afterwards.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        GetFrameLibrary().SetSource("Frames", "Resources", 0);
        GetFontLibrary().SetSource("Fonts", "Resources", 0);
    }
    // The libraries are reached through global accessors and outlive a test, so they are emptied
    // here. Otherwise items such as "Plate" could still be found by the next test.
    void TearDown() override
    {
        GetFontLibrary().Clear();
        GetFrameLibrary().Clear();
        LibraryFixture::TearDown();
    }
};

TEST_F(SkinDefaults, ANewAlphaThemeWritesEveryKeyWithItsDefault)
{
    // Shared by the list box and button borders, which start out with the same values.
    const char* classic[] = {"Background Texture=", "Background Color=255,255,255,24", "Texture Margin=0",
                             "Top Outer Color=255,255,255,24", "Top Inner Color=255,255,255,24",
                             "Bottom Inner Color=0,0,0,128", "Bottom Outer Color=0,0,0,128"};
    std::string text = "CJWindowAlphaTheme\r\n{\r\n\tOptions=CAlphaSkinData\r\n\t{\r\n";
    // Appends one line as the writer lays it out: depth tabs, the content, then CR LF. For
    // example, depth 2 with "Margin=8" gives two tabs, the text and the line end.
    auto line = [&text](int depth, const std::string& content) {
        text += std::string(size_t(depth), '\t') + content + "\r\n";
    };
    // Ends with the brace that opens the window border, whose own keys follow one level deeper.
    for (const char* entry :
         {"General Font=", "Shortcut Key Highlight Color=63,154,255,255", "Background Color=0,0,0,255",
          "Select Color=101,91,85,255", "Static Text Control=", "Window Heading Font=", "Window Heading Offset=0",
          "Space Between Controls=8", "Margin=8", "Window Border=CAlphaSkinBorder", "{"})
        line(2, entry);
    // Keys are compared letter for letter, "Ammount" included, because the reader finds values in
    // existing skin files by these names.
    for (const char* entry :
         {"Background Texture=", "Background Color=255,255,255,24", "Top Left Alpha=", "Top Right Alpha=",
          "Bottom Left Alpha=", "Bottom Right Alpha=", "Left Side Offset=0", "Top Side Offset=0",
          "Right Side Offset=0", "Bottom Side Offset=0", "Top Left Highlight=", "Top Center Highlight=",
          "Top Right Highlight=", "Center Left Highlight=", "Center Right Highlight=", "Bottom Left Highlight=",
          "Bottom Center Highlight=", "Bottom Right Highlight=", "Overlap Corners=0", "Top Overlap Ammount=0",
          "Special Top Right Highlight=", "Top Center Decal=", "Bottom Center Decal=", "Left Center Decal=",
          "Right Center Decal="})
        line(3, entry);
    line(2, "}");
    for (const char* border : {"ListBox Border=CClassicSkinBorder", "Button Border=CClassicSkinBorder"}) {
        line(2, border);
        line(2, "{");
        for (const char* entry : classic)
            line(3, entry);
        line(2, "}");
    }
    // The pressed and hover borders are unset by default, so they are written as a bare key with
    // no class name and no braces, unlike the borders above.
    for (const char* entry : {"Pressed Button Border=", "Hover Button Border=", "Space Around Text=2",
                              "Apply Button Text Offset When Pressed=1"})
        line(2, entry);
    text += "\t}\r\n}\r\n";

    CJWindowAlphaTheme theme;
    theme.ResetToDefaults();
    EXPECT_EQ(WriteText(theme), text);
}

// The old key is accepted when reading, but writing uses the new one, so a skin changes over once
// it is saved.
TEST_F(SkinDefaults, TheTitlePlateIsTheOldNameOfTheTopCentreDecal)
{
    CFrame picture;
    MakeFrame32(picture, 8, 4, [](int32_t, int32_t) { return CBgra{10, 20, 30, 255}; });
    // Item 0 counts as unset, so "!None" comes first.
    for (const char* name : {"!None", "Plate"}) {
        Put(std::string("Resources/") + name + ".TGA");
        ASSERT_TRUE(picture.SaveMasterFile("Resources", name, 65, true, 0));
    }
    // A border can be read by itself, without a theme around it.
    std::unique_ptr<CObject> border(ReadObjectText(Lines({"CAlphaSkinBorder", "{", "\tTitle Plate=Plate", "}"})));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(static_cast<CAlphaSkinBorder*>(border.get())->m_TopCenterDecal, GetFrameLibrary().FindItem(CStr("Plate")));
    EXPECT_NE(WriteText(*border).find("\tTop Center Decal=Plate\r\n"), std::string::npos);
}

// Frames chosen as background textures must tile.
class SkinTextures : public SkinDefaults
{
protected:
    // An item with a master of that size and, for a texture, the property file that
    // keeps it raw.
    void AddFrame(const char* name, int32_t width, int32_t height, bool raw)
    {
        Put(std::string("Resources/Tex/") + name + ".TGA");
        CFrame picture;
        MakeFrame32(picture, width, height, [](int32_t x, int32_t y) { return CBgra{uint8_t(x), uint8_t(y), 90, 255}; });
        ASSERT_TRUE(picture.SaveMasterFile("Resources/Tex", name, 65, true, 0));
        if (raw) {
            CStandAloneFrame properties;
            properties.ResetToDefaults();
            // Clearing this option is what keeps the frame raw. Without the property file the
            // frame is run-length encoded, which rules it out as a texture.
            properties.m_Options &= ~CStandAloneFrame::kOptionRunLengthEncode;
            ASSERT_TRUE(properties.SaveToFile((std::string("Resources/Tex/") + name + ".txt").c_str(), 0));
        }
    }

    CDisplayDepthScope m_Depth{16};
};

TEST_F(SkinTextures, OnlyRawFramesAPowerOfTwoWideAndHighAreTaken)
{
    // Takes item 0, so the 0 of a refused texture cannot be mistaken for the index of a real one.
    AddFrame("!None", 1, 1, true);
    AddFrame("Even", 64, 32, true);
    AddFrame("Narrow", 60, 32, true);
    AddFrame("Short", 64, 24, true);
    // The same size as "Even", so only the encoding can be the reason it is refused.
    AddFrame("Encoded", 64, 32, false);
    // 1 and 2 are powers of two as well, so there is no smallest size beyond that rule.
    AddFrame("Tiny", 1, 2, true);
    const struct
    {
        const char* m_Name;
        bool m_Taken;
    } cases[] = {{"Tex/Even", true},     {"Tex/Narrow", false}, {"Tex/Short", false},
                 {"Tex/Encoded", false}, {"Tex/Tiny", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // The temporary string behind c_str() lives until the end of this whole statement, long
        // enough for Lines and the reader to use it.
        std::unique_ptr<CObject> border(ReadObjectText(
            Lines({"CClassicSkinBorder", "{", (std::string("\tBackground Texture=") + c.m_Name).c_str(), "}"})));
        ASSERT_NE(border, nullptr);
        const int32_t index = static_cast<CSkinBorder*>(border.get())->m_BackgroundTexture;
        // A refused texture does not make the read fail: the border is still created, with its
        // index left at 0 and therefore no texture to return.
        EXPECT_EQ(index, c.m_Taken ? GetFrameLibrary().FindItem(CStr(c.m_Name)) : 0);
        EXPECT_EQ(static_cast<CSkinBorder*>(border.get())->GetBackgroundTexture() != nullptr, c.m_Taken);
    }
}

} // namespace
