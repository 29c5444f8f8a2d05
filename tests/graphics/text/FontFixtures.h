#pragma once

// Fonts for the text tests: a data root holding real TrueType files (copied from the
// system's DejaVu fonts under the names the font list looks for), a font of fixed
// metrics whose glyphs are plain frames of chosen widths, and a frame that records
// where glyphs are drawn.

#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/text/Font.h"
#include "graphics/text/TrueTypeFontList.h"
#include "runtime/files/FileSystem.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/graphics/text/SessionFonts.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A data root with "Resources/Fonts/!default.ttf" (DejaVu Sans), "Serif.ttf" (DejaVu
// Serif) and "Mono.ttf" (DejaVu Sans Mono), listed in the TrueType font list; the
// display depth is 16, as in a menu session.
class CFontDataTest : public CImageTest
{
protected:
    void SetUp() override
    {
        CImageTest::SetUp();
        CFileSystem::Reset();
        std::filesystem::create_directories(FontFolder());
        for (const auto& [source, target] : kFonts)
            ASSERT_TRUE(CopyDejaVuFont(source, FontFolder() + "/" + target))
                << "the DejaVu fonts (fonts-dejavu-core) are needed: " << source;
        CFileSystem::SetDataRoot(Root().c_str());
        ListSessionFonts();
    }
    void TearDown() override
    {
        GetTrueTypeFontList().RemoveAll();
        CFileSystem::Reset();
        CImageTest::TearDown();
    }

    std::string Root() const { return m_Dir.File("Molvix"); }
    std::string FontFolder() const { return Root() + "/Resources/Fonts"; }
    static int32_t FamilyOf(const char* name) { return GetTrueTypeFontList().Find(name); }

    // A font of the family at the size (white, Transparent Mask).
    static void Prepare(CFont& font, const char* family, float pointSize)
    {
        font.SetFontFamily(FamilyOf(family));
        font.SetPointSize(pointSize);
    }

    static constexpr std::pair<const char*, const char*> kFonts[] = {
        {"DejaVuSans.ttf", "!default.ttf"},
        {"DejaVuSerif.ttf", "Serif.ttf"},
        {"DejaVuSansMono.ttf", "Mono.ttf"},
    };

    CTestTempFolder m_Dir;
};

// A font whose glyphs are raw 32-bit frames of the widths given per code (a code
// without a width has no glyph), all as tall as the line height with their origin at
// (0, 0). The line height is the ascent, since the TrueType glyph cache stays empty.
class CFixedMetricsFont : public CFont
{
public:
    explicit CFixedMetricsFont(std::map<uint32_t, int32_t> widths, int32_t lineHeight = 10)
        : m_Widths(std::move(widths)), m_LineHeight(lineHeight)
    {
        m_Ascent = lineHeight;
    }
    ~CFixedMetricsFont() override
    {
        for (auto& [code, frame] : m_Frames)
            delete frame;
    }

    CFrame* GetGlyph(uint32_t code) override
    {
        ++m_Requests;
        const auto width = m_Widths.find(code);
        if (width == m_Widths.end())
            return nullptr;
        CFrame*& frame = m_Frames[code];
        if (!frame) {
            frame = new CFrame();
            frame->Create(width->second, m_LineHeight, 32);
        }
        return frame;
    }
    void ClearGlyphCache() override {}

    // The code whose glyph is that frame, or -1.
    int32_t CodeOf(const CFrameInterface* frame) const
    {
        for (const auto& [code, glyph] : m_Frames)
            if (glyph == frame)
                return int32_t(code);
        return -1;
    }
    uint32_t Requests() const { return m_Requests; }

private:
    std::map<uint32_t, int32_t> m_Widths;
    std::map<uint32_t, CFrame*> m_Frames;
    int32_t m_LineHeight;
    uint32_t m_Requests = 0;
};

// Widths that make tables easy to read: every letter 5 pixels, the space 3, 'W' 9,
// 'i' 2, '.' 2, the digits 6 and '8' 7.
inline std::map<uint32_t, int32_t> SimpleWidths()
{
    std::map<uint32_t, int32_t> widths;
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        widths[c] = 5;
    for (uint32_t c = 'A'; c <= 'Z'; ++c)
        widths[c] = 5;
    for (uint32_t c = '0'; c <= '9'; ++c)
        widths[c] = 6;
    widths[' '] = 3;
    widths['W'] = 9;
    widths['i'] = 2;
    widths['.'] = 2;
    widths['8'] = 7;
    return widths;
}

// A frame that draws nothing but records each glyph drawn: the source and where its
// hot spot went.
class CRecordingFrame : public CFrame
{
public:
    struct CDrawn
    {
        const CFrameInterface* m_pSource;
        int32_t m_X;
        int32_t m_Y;
    };

    bool Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect, CBlitType*) override
    {
        m_Drawn.push_back({source, destinationRect.left - sourceRect.left, destinationRect.top - sourceRect.top});
        return true;
    }

    std::vector<CDrawn> m_Drawn;
};
