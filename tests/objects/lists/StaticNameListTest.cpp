/*
 * Checks a list laid over a fixed table of rows, where the first row without a name ends the
 * table. A search tries the names, then the rows' second texts, then the file-name parts of the
 * names.
 */
#include "objects/lists/StaticNameList.h"

#include <gtest/gtest.h>

namespace {

// Four rows count. The two from the null name onwards hold text too, which must be neither counted
// nor found.
const CStaticNameRow kPositions[] = {
    {0, "Position Top Left", nullptr},
    {1, "Position Center", "Centre"},
    {2, "Position Top Right", "Old/Right"},
    {7, "Layout/Fill", nullptr},
    {0, nullptr, "after the end"},
    {9, "Never Seen", nullptr},
};

TEST(StaticNameList, CountsRowsUpToTheFirstWithoutAName)
{
    CStaticNameList list(kPositions);
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_STREQ(list.GetItemName(1), "Position Center");
    EXPECT_EQ(list.GetItemNameString(3), "Layout/Fill");
    EXPECT_EQ(list.GetItemName(4), nullptr);
    EXPECT_EQ(list.GetItemName(-1), nullptr);
    EXPECT_TRUE(list.GetItemNameString(4).IsEmpty());
    ASSERT_NE(list.GetRow(2), nullptr);
    EXPECT_EQ(list.GetRow(2)->m_Value, 2);
    EXPECT_EQ(list.GetRow(4), nullptr);

    CStaticNameList none(nullptr);
    EXPECT_EQ(none.GetCount(), 0u);
    EXPECT_EQ(none.Find("x"), -1);
}

TEST(StaticNameList, FindsNamesThenCommentsThenFileNameParts)
{
    CStaticNameList list(kPositions);
    // "Right" finds nothing because the second text "Old/Right" matches only as a whole, and
    // "Position Top Right" has no separator to cut at. Hint 9 lies past the end and is ignored.
    struct
    {
        const char* m_pName;
        int32_t m_Hint;
        int32_t m_Expected;
    } const cases[] = {
        {"position center", -1, 1}, {"Position Center", 1, 1}, {"Position Center", 0, 1}, {"CENTRE", -1, 1},
        {"Old/Right", -1, 2},       {"Fill", -1, 3},            {"x/Fill", 9, 3},          {"Right", -1, -1},
        {"after the end", -1, -1},  {"Never Seen", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pName);
        EXPECT_EQ(list.Find(c.m_pName, c.m_Hint), c.m_Expected);
        // A string is searched as its text, so FindOrDie finds what Find finds.
        EXPECT_EQ(list.FindNameString(CStr(c.m_pName), c.m_Hint), c.m_Expected);
    }
}

} // namespace
