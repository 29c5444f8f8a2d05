// Loose files below the game folder's data root Molvix/ win over the archives for
// every kind of file a menu reads: each case runs a session on the sample install
// without and with one loose file that stands in for an archive's, and finds the
// change where that file shows (or, for the configuration values, in what the library
// answers) and nowhere else. The frames with the loose file are written to
// test-pictures/loose/<case>.png.
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

enum class EMake
{
    Text,         // the case's text
    EditedSample, // the sample's file of that name below sample/archives/, one text changed
    Picture,      // zm-pack picture of a PNG of one colour
    Animation,    // zm-pack animation of a PNG of one colour
};

struct CBox
{
    int m_Left = kWidth, m_Top = kHeight, m_Right = 0, m_Bottom = 0; // right and bottom exclusive
    bool IsEmpty() const { return m_Right <= m_Left || m_Bottom <= m_Top; }
    bool Contains(const CBox& other) const
    {
        return other.m_Left >= m_Left && other.m_Top >= m_Top && other.m_Right <= m_Right &&
               other.m_Bottom <= m_Bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const CBox& box)
{
    return out << box.m_Left << "," << box.m_Top << "-" << box.m_Right << "," << box.m_Bottom;
}

struct CLooseCase
{
    const char* m_Name;
    int m_MenuType;
    // Below game/Molvix/; a picture's or an animation's item name for zm-pack.
    const char* m_Loose;
    EMake m_Make;
    // The text (Text), the sample's file below sample/archives/ (EditedSample).
    const char* m_Source;
    // The change made in the sample's text.
    const char* m_From;
    const char* m_To;
    // Where the change shows, in the menu's pixels; empty when nothing drawn changes.
    CBox m_Where;
    // A loose layout beside the sample's, in both sessions, that shows what the loose
    // file changes.
    const char* m_Layout = nullptr;
};

// The pixels of a frame, three bytes red, green, blue, rows top first.
using CPixels = std::string;

CBox ChangedBox(const CPixels& a, const CPixels& b)
{
    CBox box;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t at = (size_t(y) * kWidth + size_t(x)) * 3;
            if (a.compare(at, 3, b, at, 3) == 0)
                continue;
            box.m_Left = std::min(box.m_Left, x);
            box.m_Top = std::min(box.m_Top, y);
            box.m_Right = std::max(box.m_Right, x + 1);
            box.m_Bottom = std::max(box.m_Bottom, y + 1);
        }
    return box;
}

void WriteFramePng(const std::string& name, const CPixels& pixels)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        rgba.insert(rgba.end(), {uint8_t(pixels[i]), uint8_t(pixels[i + 1]), uint8_t(pixels[i + 2]), 255});
    EXPECT_TRUE(ZmWritePng(ZmPicturePath("loose/" + name), kWidth, kHeight, rgba)) << name;
}

// A PNG of one colour.
void WriteColourPng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    ASSERT_TRUE(ZmWritePng(path, width, height, rgba)) << path;
}

class LooseFiles : public ::testing::TestWithParam<CLooseCase>
{
protected:
    LooseFiles() { m_Install.AddSampleData(); }

    std::string Molvix(const std::string& name) const { return m_Install.Game("Molvix/" + name); }

    void PlaceLooseFile(const CLooseCase& c) const
    {
        switch (c.m_Make) {
        case EMake::Text:
            m_Install.WriteFile("game/Molvix/" + std::string(c.m_Loose), c.m_Source);
            break;
        case EMake::EditedSample: {
            std::string text = ZmReadFile(std::string(ZM_SOURCE_DIR) + "/sample/archives/" + c.m_Source);
            const size_t at = text.find(c.m_From);
            ASSERT_NE(at, std::string::npos) << c.m_Source << " holds no \"" << c.m_From << "\"";
            text.replace(at, std::string(c.m_From).size(), c.m_To);
            m_Install.WriteFile("game/Molvix/" + std::string(c.m_Loose), text);
            break;
        }
        case EMake::Picture:
        case EMake::Animation: {
            const std::string png = m_Install.WriteFile("art/loose.png", "");
            WriteColourPng(png, 40, 40, 232, 40, 200);
            const CProcessRun packed = m_Install.Run({ZM_PACK_PATH, c.m_Make == EMake::Picture ? "picture" : "animation",
                                                      m_Install.Game("Molvix"), c.m_Loose, png});
            ASSERT_EQ(packed.m_Status, 0) << packed.m_Errors;
            break;
        }
        }
    }

    // A session of the menu type at its design size, its first frame drawn with the
    // clock standing still; the answers to the value calls come first.
    CProcessRun Session(int menuType, const std::string& pixels) const
    {
        return m_Install.RunProbe({"init", "1001", "Bubble Harbour", "7", "19.95", "0", "6", "clock-step", "0", "int",
                                   "Trial Minutes", "0", "string", "Game Title", "none", "enter",
                                   std::to_string(menuType), std::to_string(kWidth), std::to_string(kHeight), "buffer",
                                   std::to_string(kWidth), std::to_string(kHeight), std::to_string(kWidth * 4),
                                   "frame", "4", "0", "pixels", "4", pixels, "shutdown"});
    }

    CTestInstall m_Install;
};

TEST_P(LooseFiles, WinOverTheArchives)
{
    const CLooseCase& c = GetParam();
    if (c.m_Layout)
        m_Install.WriteFile(std::string("game/Molvix/") + (c.m_MenuType == 0 ? "ZMPurchasingLayout" : "ZMReferralLayout") +
                                ".guiform.txt",
                            c.m_Layout);
    const std::string withoutPixels = m_Install.WriteFile("without.rgb", "");
    const CProcessRun without = Session(c.m_MenuType, withoutPixels);
    ASSERT_EQ(without.m_Status, 0) << without.m_Errors;

    PlaceLooseFile(c);
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string loosePath = c.m_Make == EMake::Text || c.m_Make == EMake::EditedSample ? Molvix(c.m_Loose) : "";
    const std::string looseText = loosePath.empty() ? "" : ZmReadFile(loosePath);
    const std::string withPixels = m_Install.WriteFile("with.rgb", "");
    const CProcessRun with = Session(c.m_MenuType, withPixels);
    ASSERT_EQ(with.m_Status, 0) << with.m_Errors;
    ASSERT_NE(with.m_Output.find("enter=0\n"), std::string::npos) << with.m_Output;

    const CPixels before = ZmReadFile(withoutPixels);
    const CPixels after = ZmReadFile(withPixels);
    ASSERT_EQ(before.size(), size_t(kWidth) * kHeight * 3);
    ASSERT_EQ(after.size(), before.size());
    WriteFramePng(c.m_Name, after);
    const CBox changed = ChangedBox(before, after);
    if (c.m_Where.IsEmpty()) {
        EXPECT_TRUE(changed.IsEmpty()) << "changed " << changed;
        EXPECT_NE(LinesStartingWith(with.m_Output, "int="), LinesStartingWith(without.m_Output, "int="))
            << with.m_Output;
    } else {
        EXPECT_FALSE(changed.IsEmpty()) << "the loose file changed nothing";
        EXPECT_TRUE(c.m_Where.Contains(changed)) << "changed " << changed << ", not only inside " << c.m_Where;
    }
    // Read in place of an archive's file, it is read as it is and never rewritten.
    if (!loosePath.empty()) {
        EXPECT_EQ(ZmReadFile(loosePath), looseText);
    }
}

// The font of the skin's window headings ("Your order", "Order form"), red and larger.
const char kHeadingFontLf[] = "CFont\n{\n\tFont Family=!default.ttf\n\tGenerated Color=255,0,0,255\n\tPoint Size=20\n}\n";
const char kHeadingFontCrLf[] =
    "CFont\r\n{\r\n\tFont Family=!default.ttf\r\n\tGenerated Color=255,0,0,255\r\n\tPoint Size=20\r\n}\r\n";

// One full-screen page that shows the sales number of the manager record.
const char kPhoneLayout[] = "CForm\r\n{\r\n\tFields=Array\r\n\t{\r\n\t\tItem Count=1\r\n"
                            "\t\tField=CFormFrameControl\r\n\t\t{\r\n\t\t\tControl Name=Phone Page\r\n"
                            "\t\t\tFull Screen=1\r\n\t\t\tChild Controls=Array\r\n\t\t\t{\r\n\t\t\t\tItem Count=1\r\n"
                            "\t\t\t\tChild Control=CFormStaticControl\r\n\t\t\t\t{\r\n"
                            "\t\t\t\t\tPosition Method=Position Center\r\n\t\t\t\t\tControl Position=512,384\r\n"
                            "\t\t\t\t\tControl Name=Phone\r\n\t\t\t\t\tText=Call <%PhoneSalesNumber%>\r\n"
                            "\t\t\t\t\tWrap Width=300\r\n"
                            "\t\t\t\t}\r\n\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, LooseFiles,
    ::testing::Values(
        CLooseCase{"Form", 0, "Resources/ZMPurchasingLayout.guiform.txt", EMake::EditedSample,
                   "Molvix/Resources/ZMPurchasingLayout.guiform.txt", "Text=Only ", "Text=Loose ", {370, 200, 660, 260}},
        CLooseCase{"Skin", 0, "Resources/Plain.JWindowSkin", EMake::EditedSample, "Molvix/Resources/Plain.JWindowSkin",
                   "General Font=Fonts/Plain Text", "General Font=Fonts/Plain Heading", {380, 120, 960, 740}},
        CLooseCase{"FontLf", 0, "Resources/Fonts/Plain Heading.FONT.TXT", EMake::Text, kHeadingFontLf, "", "",
                   {200, 280, 830, 320}},
        CLooseCase{"FontCrLf", 0, "Resources/Fonts/Plain Heading.FONT.TXT", EMake::Text, kHeadingFontCrLf, "", "",
                   {200, 280, 830, 320}},
        CLooseCase{"Picture", 0, "Pictures/Logo", EMake::Picture, "", "", "", {30, 10, 110, 90}},
        CLooseCase{"Animation", 0, "MousePointer", EMake::Animation, "", "", "", {0, 0, 48, 48}},
        CLooseCase{"GameRecord", 1, "Resources/GardenGems.gameinfo.txt", EMake::EditedSample,
                   "Molvix/Resources/GardenGems.gameinfo.txt", "Game Display Name=Garden Gems",
                   "Game Display Name=Loose Gems", {684, 105, 984, 145}},
        CLooseCase{"GameList", 1, "Resources/Main.applicationlist.txt", EMake::EditedSample,
                   "Molvix/Resources/Main.applicationlist.txt", "Featured ApplicationID=1002",
                   "Featured ApplicationID=1001", {30, 100, 450, 420}},
        CLooseCase{"ManagerRecord", 0, "Resources/ZMManagerData.managerinfo.txt", EMake::EditedSample,
                   "Molvix/Resources/ZMManagerData.managerinfo.txt", "Phone Sales Number=555-0100",
                   "Phone Sales Number=555-0199", {420, 370, 610, 400}, kPhoneLayout},
        CLooseCase{"VersionRecord", 0, "Resources/Application.version.txt", EMake::EditedSample,
                   "Application/Resources/Application.version.txt", "Version Number=2", "Version Number=9",
                   {300, 375, 360, 400}},
        CLooseCase{"Values", 0, "Resources/Application.nameval.txt", EMake::EditedSample,
                   "Application/Resources/Application.nameval.txt", "Value=45", "Value=99", {}}),
    [](const ::testing::TestParamInfo<CLooseCase>& info) { return std::string(info.param.m_Name); });

} // namespace
