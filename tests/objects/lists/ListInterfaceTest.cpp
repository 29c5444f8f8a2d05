/*
 * Checks the fatal reports a name list makes when a required name is missing or two items share a
 * name. Each report is built from the list's name, folder and items, a missing name also from the
 * global g_CurrentFileName as the referrer, then shown in a message box before the process ends
 * with code 255. Those cases therefore run in a child process with the default box, whose text on
 * standard error is matched by the parent. Lookups that succeed and lists without duplicates run
 * in the test process itself and have to return.
 */
#include "objects/lists/ListInterface.h"

#include "objects/lists/NamedStringList.h"
#include "objects/lists/StaticNameList.h"
#include "platform/MessageBox.h"
#include "tests/objects/lists/TestNameList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

// The default message box writes "[title]\ntext\n" to standard error.
std::string Box(const std::string& title, const std::string& text) { return "[" + title + "]\n" + text + "\n"; }

// Restores g_CurrentFileName after each test. The tests assign it before EXPECT_EXIT, in the
// parent process, so the value would otherwise carry over into the next test.
class FatalReports : public ::testing::Test
{
protected:
    void SetUp() override { m_Saved = g_CurrentFileName; }
    void TearDown() override { g_CurrentFileName = m_Saved; }

    // Runs in the dying child: the report goes to the default box.
    static void UseDefaultBox() { SetMessageBoxSink(nullptr, nullptr); }

    CStr m_Saved;
};

// Reads the copy taken in SetUp. It holds in whatever order the tests run, because each one puts
// the name back.
TEST_F(FatalReports, CurrentFileNameStartsAsTheProgram) { EXPECT_EQ(m_Saved, "Program.EXE"); }

TEST_F(FatalReports, NotFoundReportNamesItemListFolderItemsAndReferrer)
{
    // Matched character for character, so spellings such as "proram" and "possable" are part of
    // the expected report and can change only together with it.
    const std::string text =
        "The game is looking for some data or a file but can not find it.  The item we are looking for is "
        "\"Forms/Missing\" which should be in the \"GUI Forms\" list located in the \"Resources\" folder"
        "\r\n\r\nThat list does contain the following items but \"Forms/Missing\" is missing:"
        "\r\n 0) Forms/Main\r\n 1) Forms/Options\r\n 2) Credits"
        "\r\n\r\nThe item was referenced by \"Resources/Forms/Start.guiform.txt\""
        "\r\n\r\nThis could mean:"
        "\r\n\r\n   A) You recently got a new file, some art or a new proram EXE, possible "
        "\"Resources/Forms/Start.guiform.txt\", and the new file requires some other new file, \"Forms/Missing\", "
        "to make them work.  You should be able to get these other files by doing a get.  It is also possable that "
        "someone else did not check these files in yet.  If doing a get doesn't fix the problem them find out who "
        "changed \"Resources/Forms/Start.guiform.txt\" and ask them to add the new \"Forms/Missing\" files."
        "\r\n\r\n or"
        "\r\n\r\n   B) You (or someone else) deleted \"Forms/Missing\" but it is being used by "
        "\"Resources/Forms/Start.guiform.txt\".  You need to un-delete \"Forms/Missing\" or manually edit the text "
        "for \"Resources/Forms/Start.guiform.txt\" to make it no longer reference \"Forms/Missing\"";
    CTestNameList list({"Forms/Main", "Forms/Options", "Credits"}, false, "GUI Forms", "Resources");
    g_CurrentFileName = "Resources/Forms/Start.guiform.txt";
    // The comma expression runs wholly in the child: the default box is set first, and then the
    // lookup ends the process. The parent's own message box stays as it was.
    EXPECT_EXIT((UseDefaultBox(), list.FindOrDie(CStr("Forms/Missing"))), ExitedWithCode(255),
                HasSubstr(Box("Fatal Not Found Error", text)));
    // The second argument doesn't shorten the report: the items are still listed from 0.
    EXPECT_EXIT((UseDefaultBox(), list.FindOrDie("Forms/Missing", 2)), ExitedWithCode(255),
                HasSubstr(Box("Fatal Not Found Error", text)));
}

TEST_F(FatalReports, NotFoundReportVariants)
{
    const std::string intro = "The item we are looking for is \"X\"";
    // Each row gives the list's size, name and folder and the referrer, then a text the report
    // must hold and one it must not. Ten items are listed in full, while twelve stop after "9)
    // Item 9" with "...". An empty list name or folder is left out of the sentence, and so is a
    // folder that equals the list's name apart from case, as with "Resources" and "resources". An
    // empty referrer is reported as an unknown source.
    struct
    {
        const char* m_pWhat;
        int m_Items;
        const char* m_pList;
        const char* m_pFolder;
        const char* m_pReferrer;
        std::string m_Expected;
        std::string m_Absent;
    } const cases[] = {
        {"empty list", 0, "", nullptr, "Program.EXE",
         intro + "\r\n\r\n***List contains no items*** \r\n\r\nThe item was referenced by \"Program.EXE\"", "located"},
        {"ten items", 10, "Frames", nullptr, "a.txt",
         intro + " which should be in the \"Frames\" list\r\n\r\nThat list does contain the following items but "
                 "\"X\" is missing:\r\n 0) Item 0\r\n 1) Item 1\r\n 2) Item 2\r\n 3) Item 3\r\n 4) Item 4"
                 "\r\n 5) Item 5\r\n 6) Item 6\r\n 7) Item 7\r\n 8) Item 8\r\n 9) Item 9\r\n\r\nThe item",
         "..."},
        {"twelve items", 12, "", nullptr, "a.txt", " 8) Item 8\r\n 9) Item 9\r\n ...\r\n\r\nThe item was", " 10)"},
        {"folder only", 1, "", "Resources", "a.txt",
         intro + " which should be in the \"Resources\" folder\r\n\r\nThat list", "\" list"},
        {"folder named as the list", 1, "Resources", "resources", "a.txt",
         intro + " which should be in the \"Resources\" list\r\n\r\n", "located"},
        {"empty folder", 1, "Fonts", "", "a.txt", intro + " which should be in the \"Fonts\" list\r\n\r\n",
         "located"},
        {"unknown referrer", 1, "", nullptr, "",
         "\r\n\r\nThe item was referenced by an unknown source\r\n\r\nThis could mean:\r\n\r\n   A) You recently "
         "got a new file, some art or a new proram EXE, possible \"\", and",
         "referenced by \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pWhat);
        // The names read "Item 0", "Item 1" and so on, so the lookup of "X" fails in each row.
        CTestNameList list(NumberedNames(c.m_Items), false, c.m_pList, c.m_pFolder);
        g_CurrentFileName = c.m_pReferrer;
        EXPECT_EXIT((UseDefaultBox(), list.FindOrDie("X")), ExitedWithCode(255),
                    AllOf(HasSubstr("[Fatal Not Found Error]\nThe game is looking for some data"),
                          HasSubstr(c.m_Expected), Not(HasSubstr(c.m_Absent))));
    }
}

TEST_F(FatalReports, NotFoundReportKeepsPercentSigns)
{
    // The missing name, the items and the referrer all carry percent signs. Used as a printf
    // format, any of them would come out altered: "%d" would turn into a number and "100%%" would
    // shrink to "100%".
    CTestNameList list({"Fade 50%done", "100%%"}, false, "Frames", nullptr);
    g_CurrentFileName = "Resources/100%d.txt";
    EXPECT_EXIT((UseDefaultBox(), list.FindOrDie("Bar %d%u%i")), ExitedWithCode(255),
                AllOf(HasSubstr("The item we are looking for is \"Bar %d%u%i\" which should be in the \"Frames\" list"),
                      HasSubstr("is missing:\r\n 0) Fade 50%done\r\n 1) 100%%\r\n\r\nThe item was referenced by "
                                "\"Resources/100%d.txt\"")));
}

TEST_F(FatalReports, FindOrDieAnswersWhatTheListFinds)
{
    CTestNameList named({"Forms/Main", "Credits"});
    // Case is ignored, so "credits" finds "Credits" at index 1.
    EXPECT_EQ(named.FindOrDie("credits"), 1);
    // No item has this full name, but its last part matches that of "Forms/Main", and the
    // differing folder does not prevent the match.
    EXPECT_EQ(named.FindOrDie(CStr("Other/Main")), 0);

    CNamedStringList strings;
    strings.Add("Normal", 10);
    strings.Add("Transparent Mask", 20);
    EXPECT_EQ(strings.FindOrDie("Transparent Mask"), 1);
    // The item sits at 0 and is found although the second argument is 1, so that argument does not
    // rule out earlier items.
    EXPECT_EQ(strings.FindOrDie(CStr("normal"), 1), 0);

    static const CStaticNameRow rows[] = {
        {0, "Position Top Left", nullptr}, {1, "Position Center", "Centre"}, {0, nullptr, nullptr}};
    CStaticNameList positions(rows);
    EXPECT_EQ(positions.FindOrDie("Position Center"), 1);
    EXPECT_EQ(positions.FindOrDie(CStr("Position Center")), 1);
    // This matches the second text of the row, "Centre", again without regard to case, and gives
    // the same answer as the row's name.
    EXPECT_EQ(positions.FindOrDie(CStr("centre")), 1);
}

TEST_F(FatalReports, DuplicateNamesReportTheFirstPair)
{
    // Two items in the same folder are no duplicates as long as their last parts differ. This call
    // and the next two must return, since a report would end the whole test process.
    CTestNameList unique({"A/Arrow", "A/Wait", "B/Cursor"}, false, "Sequences", "Resources");
    unique.CheckForDuplicateNames();
    // One item, like none at all below, leaves no pair to compare.
    CTestNameList single({"Only"});
    single.CheckForDuplicateNames();
    CTestNameList empty({});
    empty.CheckForDuplicateNames();

    // Names are compared by their last part without regard to case. In the second row "A" and
    // "y/A" at 1 and 2 are a pair, but "x/B" at 0 matches "b" at 3 and starts earlier, and "b"
    // comes before "w\b" at 5. The place is added only when the list has a name: that row has a
    // folder but no list name, so its report ends after the two items.
    struct
    {
        std::vector<std::string> m_Names;
        const char* m_pList;
        const char* m_pFolder;
        std::string m_Text;
    } const cases[] = {
        {{"A/-Arrow", "Wait", "B/-arrow"}, "", nullptr,
         "Found two items with the same name.\r\n\r\nA/-Arrow\r\nB/-arrow"},
        // The pair with the lowest first index wins, then the lowest second.
        {{"x/B", "A", "y/A", "b", "z/a", "w\\b"}, "", "Resources",
         "Found two items with the same name.\r\n\r\nx/B\r\nb"},
        {{"Cursors/Wait", "Wait"}, "Sequences", "Resources",
         "Found two items with the same name.\r\n\r\nCursors/Wait\r\nWait\r\n\r\nThe problem is in the "
         "\"Sequences\" list located in the \"Resources\" folder"},
        {{"Wait", "Other/Wait"}, "Resources", "RESOURCES",
         "Found two items with the same name.\r\n\r\nWait\r\nOther/Wait\r\n\r\nThe problem is in the "
         "\"Resources\" list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Text);
        CTestNameList list(c.m_Names, false, c.m_pList, c.m_pFolder);
        // Box closes the text with a newline, so the match also proves that nothing follows the
        // expected last line. The second matcher covers the last row, where the folder repeats the
        // list's name in capitals and must be left out.
        EXPECT_EXIT((UseDefaultBox(), list.CheckForDuplicateNames()), ExitedWithCode(255),
                    AllOf(HasSubstr(Box("Fatal Error", c.m_Text)), Not(HasSubstr("located in the \"RESOURCES\""))));
    }
}

} // namespace
