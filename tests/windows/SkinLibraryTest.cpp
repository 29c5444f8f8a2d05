// The skin library over loose skin files: names, look-ups by name, loading once, and
// damaged files refused as property files are.

#include "windows/SkinThemeLibrary.h"

#include "graphics/frames/DisplayDepth.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "platform/MessageBox.h"
#include "tests/graphics/ImageTestFixture.h"
#include "tests/objects/libraries/LibraryTestSupport.h"
#include "tests/support/SinkRecorder.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/JWindow.h"
#include "windows/ThemeWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A theme that asks the skin library for another skin while it loads, as a skin
// whose data refers to a skin would.
class CTestLinkedTheme : public CJWindowClassicTheme
{
    ZM_DECLARE_CLASS(CTestLinkedTheme);

public:
    CTestLinkedTheme() { InitDeclaredProperties(); }
    ~CTestLinkedTheme() override { ReleaseDeclaredProperties(); }

    // The base class finishes first, then the name read from the file is looked up while the
    // library is still loading this very item. That makes the look-up a nested load: another name
    // loads a second skin, and the theme's own name comes back to an item already marked as
    // loading. With no name given, m_pLinked stays null.
    void EndLoad(CReferenceReceiver* receiver) override
    {
        CJWindowClassicTheme::EndLoad(receiver);
        if (m_Linked.IsNotEmpty())
            m_pLinked = FindSkinTheme(m_Linked.GetText());
    }

    CStr m_Linked;
    // Points at the library's own item and is not deleted here.
    CSkinTheme* m_pLinked = nullptr;
};

void CTestLinkedTheme::DeclareProperties(CPropertyDeclarer<CTestLinkedTheme>& d)
{
    // The key as a skin file writes it; the empty default means no link, which EndLoad tests for.
    d.String("Linked Skin", &CTestLinkedTheme::m_Linked, "", "A skin fetched while this one loads");
}

CClassDescriptor* CTestLinkedTheme::GetStaticDescriptor()
{
    return DescribeClass<CTestLinkedTheme, CJWindowClassicTheme>("CTestLinkedTheme", 1.0f);
}

// Registered before main runs, so a skin file put in place by a test can name the class on its
// first line.
CClassRegistrar g_TestLinkedThemeRegistrar(CTestLinkedTheme::GetStaticDescriptor());

// Ends each line with a carriage return and line feed, the last one too: the three lines of
// kClassicSkin become "CJWindowClassicTheme\r\n{\r\n}\r\n".
std::string Skin(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

const std::string kClassicSkin = Skin({"CJWindowClassicTheme", "{", "}"});

// The margin is passed as text and lands inside the nested options object, so AlphaSkin("12") is
// read back as GetOptions().m_Margin == 12.
std::string AlphaSkin(const std::string& margin)
{
    return Skin({"CJWindowAlphaTheme", "{", "\tOptions=CAlphaSkinData", "\t{", "\t\tMargin=" + margin, "\t}", "}"});
}

class SkinLibrary : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // The sources are set before a test puts its files in place, so the tests rely on the
        // libraries listing "Resources" later than this call.
        GetFrameLibrary().SetSource("Frames", "Resources", 0);
        GetFontLibrary().SetSource("Fonts", "Resources", 0);
        Library().SetSource("Skin Themes", "Resources", 0);
    }
    void TearDown() override
    {
        // Skins go first because their borders can refer to pictures of the frames library. The
        // libraries outlive a single test, so items left here would be found by the next one.
        Library().Clear();
        GetFontLibrary().Clear();
        GetFrameLibrary().Clear();
        LibraryFixture::TearDown();
    }

    static CResourceLibrary<CSkinTheme>& Library() { return GetSkinThemeLibrary(); }
    // The index goes on to GetItem unchecked, so callers name only skins they have put in place.
    static CSkinTheme* Item(const char* name) { return Library().GetItem(Library().FindItem(CStr(name))); }
};

TEST_F(SkinLibrary, SkinFilesAreItemsByNameInAnyCase)
{
    // Of these four files three are skins. An item's name is its path below "Resources" without
    // the extension, the dash before "Stone" is dropped, and the extension counts in any case,
    // while the .txt file is left out although its content is a valid skin.
    Put("Resources/Plain.JWindowSkin", AlphaSkin("12"));
    Put("Resources/Skins/Wood.JWindowSkin", kClassicSkin);
    Put("Resources/Skins/-Stone.jwindowskin", kClassicSkin);
    Put("Resources/Plain.txt", kClassicSkin);
    EXPECT_EQ(ItemNames(Library()), (std::vector<std::string>{"Plain", "Skins/Stone", "Skins/Wood"}));

    CSkinTheme* plain = Item("pLAIN");
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(plain->IsKindOf(CJWindowAlphaTheme::GetStaticDescriptor()));
    EXPECT_EQ(static_cast<CJWindowAlphaTheme*>(plain)->GetOptions().m_Margin, 12);
    EXPECT_EQ(Item("Wood"), Item("Skins/Wood")) << "found by its file name too";
    CStr file;
    // Unlike the item name, the file name keeps the root folder and the extension.
    ASSERT_TRUE(Library().GetItemFileName(Library().FindItem(CStr("Skins/Wood")), file));
    EXPECT_STREQ(file.GetText(), "Resources/Skins/Wood.JWindowSkin");
}

TEST_F(SkinLibrary, NamesThatDifferInCaseOnlyGiveOneSkin)
{
    Put("Resources/Plain.JWindowSkin", kClassicSkin);
    // The second file sits in an archive, so the names must be matched across loose files and
    // archives alike. Which of the two supplies the skin is not checked.
    MountArchive("Skins.zip", {{"Resources/PLAIN.JWindowSkin", kClassicSkin}});
    EXPECT_EQ(Library().GetCount(), 1u);
}

TEST_F(SkinLibrary, ASkinIsReadOnceAndKeptUntilTheLibraryIsCleared)
{
    Put("Resources/Plain.JWindowSkin", AlphaSkin("12"));
    CSkinTheme* first = Item("Plain");
    ASSERT_NE(first, nullptr);
    // Rewriting the file after the first load shows where the next answer comes from: the margin
    // stays 12 instead of becoming 30, and the load count stays at 1.
    Put("Resources/Plain.JWindowSkin", AlphaSkin("30"));
    EXPECT_EQ(Item("Plain"), first);
    EXPECT_EQ(static_cast<CJWindowAlphaTheme*>(first)->GetOptions().m_Margin, 12);
    EXPECT_EQ(Library().GetItemState(0)->m_LoadCount, 1u);
}

TEST_F(SkinLibrary, AnUnknownNameTakesTheFirstSkinAndSaysSo)
{
    // The two names differ in the case of their first letter on purpose. By character code "Wood"
    // would come before "apple", so "apple" being first shows that the order ignores case.
    Put("Resources/Wood.JWindowSkin", kClassicSkin);
    Put("Resources/apple.JWindowSkin", AlphaSkin("3"));
    // Each expectation covers one report and has to be set before the look-up that prints it. The
    // carrier below looks the name up again, hence the second one.
    ZmExpectDebugOutput("ZelmorantMolvix: no skin theme is named \"Marble\"; the first, \"apple\", is used.\n");
    CSkinTheme* theme = FindSkinTheme("Marble");
    EXPECT_EQ(theme, Item("apple"));

    // A theme window passes the same skin on to the windows built with it.
    ZmExpectDebugOutput("ZelmorantMolvix: no skin theme is named \"Marble\"; the first, \"apple\", is used.\n");
    CJThemeWindow carrier("Marble");
    EXPECT_EQ(carrier.GetTheme(), theme);
    // The child gets its theme from the window passed to its constructor, and its margin of 3
    // comes from the options in apple.JWindowSkin.
    CJWindow child(&carrier, "child");
    EXPECT_EQ(child.GetTheme(), theme);
    EXPECT_EQ(child.GetParent(), nullptr) << "the carrier only passes its theme";
    EXPECT_EQ(child.GetMargin(), 3);
}

TEST_F(SkinLibrary, WithoutSkinsALookUpGivesNone)
{
    ZmExpectDebugOutput("ZelmorantMolvix: no skin theme is named \"Plain\"; there are no skin themes.\n");
    EXPECT_EQ(FindSkinTheme("Plain"), nullptr);
    ZmExpectDebugOutput("ZelmorantMolvix: no skin theme is named \"Plain\"; there are no skin themes.\n");
    // FindSkinTheme gives null here, but a window still needs a theme to draw with, so the carrier
    // falls back to the default classic one.
    CJThemeWindow carrier("Plain");
    EXPECT_EQ(carrier.GetTheme(), &CJWindowClassicTheme::GetDefault());
}

TEST_F(SkinLibrary, AFileOfAnotherClassIsAFailedLoadThatCanBeTriedAgain)
{
    // The file is well formed and its class can be named in a file, but it is not a skin, so the
    // item is listed and only its loading fails.
    Put("Resources/Stranger.JWindowSkin", Skin({"CLibTestStranger", "{", "\tTitle=not a skin", "}"}));
    Put("Resources/Theme.JWindowSkin", Skin({"CSkinTheme", "{", "}"}));
    const int32_t stranger = Library().FindItem(CStr("Stranger"));
    ASSERT_GE(stranger, 0);
    EXPECT_EQ(Library().GetItem(stranger), nullptr);
    // A mark left behind by the failed load would make the second request below look like a skin
    // asking for itself, which ends the process.
    EXPECT_FALSE(Library().IsItemLoading(stranger)) << "the loading mark is cleared";
    EXPECT_EQ(Library().GetItem(stranger), nullptr) << "asked again, not a self-reference";
    // The file is not rewritten as a skin.
    EXPECT_EQ(zmtest::ReadFile(OnDisk("Resources/Stranger.JWindowSkin")),
              Skin({"CLibTestStranger", "{", "\tTitle=not a skin", "}"}));
}

TEST_F(SkinLibrary, UnknownKeysArePassedOver)
{
    // An unknown key stands at each of the three levels (theme, options, border) ahead of a known
    // one, so reading has to carry on correctly after it. "Top Overlap Ammount" is the spelling
    // the border class reads; any other would be passed over as unknown and leave
    // m_TopOverlapAmount unset by the file.
    Put("Resources/Plain.JWindowSkin",
        Skin({"CJWindowAlphaTheme", "{", "\tShine=very", "\tOptions=CAlphaSkinData", "\t{", "\t\tGlitter=Gold",
              "\t\tMargin=5", "\t\tWindow Border=CAlphaSkinBorder", "\t\t{", "\t\t\tSparkle=1",
              "\t\t\tTop Overlap Ammount=6", "\t\t}", "\t}", "}"}));
    // Casting before the check is harmless, since a null pointer stays null through static_cast.
    auto* plain = static_cast<CJWindowAlphaTheme*>(Item("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetOptions().m_Margin, 5);
    const auto* border = static_cast<const CAlphaSkinBorder*>(plain->GetOptions().m_pWindowBorder.Get());
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->m_TopOverlapAmount, 6);
}

TEST_F(SkinLibrary, ALinkBetweenSkinsLoadsTheOther)
{
    // Asking for A first is what makes B load from inside A's EndLoad. The later Item("B") must
    // then give that same object, not a second copy.
    Put("Resources/A.JWindowSkin", Skin({"CTestLinkedTheme", "{", "\tLinked Skin=B", "}"}));
    Put("Resources/B.JWindowSkin", kClassicSkin);
    auto* a = static_cast<CTestLinkedTheme*>(Item("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_pLinked, Item("B"));
}

using SkinLibraryDeathTest = SkinLibrary;

// The child reports every message box on standard error as the default sink does,
// whatever its text, so the test can look for a part of it.
void ReportBoxesOnStandardError()
{
    // Called inside the statement of a death test, so the sink is replaced in the child process
    // only. The title goes in brackets because the expected patterns look for it that way.
    SetMessageBoxSink([](const char* title, const char* text, void*) { std::fprintf(stderr, "[%s]\n%s\n", title, text); },
                      nullptr);
}

TEST_F(SkinLibraryDeathTest, ASkinThatAsksForItselfEndsTheProcess)
{
    // Item("Loop") starts the load, EndLoad asks for "Loop" again, and the library finds the item
    // still marked as loading. Without that check the two calls would go on calling each other.
    Put("Resources/Loop.JWindowSkin", Skin({"CTestLinkedTheme", "{", "\tLinked Skin=Loop", "}"}));
    ZM_EXPECT_FATAL_REPORT(Item("Loop"), "Fatal Error",
                           "Got stuck in an infinite loop while trying to load \"Loop\".  This is usually caused "
                           "by that file refering to itself.  The actions in this file need to be re-scripted to go "
                           "through a canned object or relay or some other indirect method");
}

TEST_F(SkinLibraryDeathTest, APictureNotInTheFramesLibraryEndsTheProcess)
{
    // No picture is put in place, so the name cannot be found. A missing picture is fatal, unlike
    // a skin file of the wrong class, which only gives null.
    Put("Resources/Plain.JWindowSkin",
        Skin({"CJWindowAlphaTheme", "{", "\tOptions=CAlphaSkinData", "\t{", "\t\tWindow Border=CAlphaSkinBorder",
              "\t\t{", "\t\t\tTop Left Highlight=Skins/Missing", "\t\t}", "\t}", "}"}));
    EXPECT_EXIT(
        {
            ReportBoxesOnStandardError();
            Item("Plain");
        },
        ::testing::ExitedWithCode(255), "\\[Fatal Not Found Error\\].*\"Skins/Missing\" which should be in the \"Frames\" list");
}

TEST_F(SkinLibraryDeathTest, OptionsOfAnotherClassEndTheProcess)
{
    // The key is known and the class exists, but it is not the one the property takes. That ends
    // the process, where an unknown key would just be passed over.
    Put("Resources/Plain.JWindowSkin",
        Skin({"CJWindowAlphaTheme", "{", "\tOptions=CJWindowClassicTheme", "\t{", "\t}", "}"}));
    EXPECT_EXIT(
        {
            ReportBoxesOnStandardError();
            Item("Plain");
        },
        ::testing::ExitedWithCode(255),
        "\\[Invalid class type\\].*Tried to use a CJWindowClassicTheme for a Options when a CAlphaSkinData is expected");
}

} // namespace
