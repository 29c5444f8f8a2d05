/*
 * Runs the name searches of three list families over one shared set of names, then looks closer at
 * sorted lists. The kinds table turns a vector of names into a list of each family, so one table
 * of cases can be checked against them all. The sorted tests use CTestNameList, whose GetItemName
 * logs the index it is asked for in m_Probes; clearing that log before a search and reading it
 * afterwards shows where the search went. The last tests check CompareItemNames, the order a
 * sorted list must already be in, and FileNamePart.
 */
#include "objects/lists/NamedList.h"

#include "objects/lists/NamedStringList.h"
#include "objects/lists/StaticNameList.h"
#include "tests/objects/lists/TestNameList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The length is counted up to the terminating zero, so the text must not be null, and a zero
// inside it would cut it short.
CStr Wide(const char16_t* text) { return CStr(text, unsigned(std::char_traits<char16_t>::length(text))); }

// The expected indices below rest on this order: "Main" is the file-name part of both 0 and 1,
// "Dup" stands at 5 and 6, and 7 has an empty file-name part.
const std::vector<std::string> kNames = {
    "Forms/Main", "Other/Main", "Buttons/Close", "Main2", "Skins\\Blue", "Dup", "Dup", "Folder/",
};

// Every list family answers the same lookups over the same names.
struct CListKind
{
    const char* m_pName;
    // Makes a list that the caller owns. The names passed in must outlive it, because the static
    // kind stores pointers to their characters rather than copies.
    std::function<std::unique_ptr<CListInterface>(const std::vector<std::string>&)> m_Make;
};

struct CStaticTable
{
    std::vector<CStaticNameRow> m_Rows;
};

class CStaticTestList : public CStaticNameList
{
public:
    // The base is built before the members, so it gets the row address while table still owns the
    // rows. Moving the unique_ptr afterwards leaves the rows where they are, and the address stays
    // valid.
    explicit CStaticTestList(std::unique_ptr<CStaticTable> table)
        : CStaticNameList(table->m_Rows.data()), m_pTable(std::move(table))
    {
    }

private:
    std::unique_ptr<CStaticTable> m_pTable;
};

std::unique_ptr<CListInterface> MakeStatic(const std::vector<std::string>& names)
{
    auto table = std::make_unique<CStaticTable>();
    for (const std::string& name : names)
        table->m_Rows.push_back({0, name.c_str(), nullptr});
    // The row without a name marks the end; without it the count would run on past the vector. It
    // is also the last push_back, so the rows no longer move once their address is handed to the
    // list.
    table->m_Rows.push_back({0, nullptr, nullptr});
    return std::make_unique<CStaticTestList>(std::move(table));
}

const CListKind kKinds[] = {
    {"CNamedList", [](const std::vector<std::string>& names) -> std::unique_ptr<CListInterface> {
         return std::make_unique<CTestNameList>(names);
     }},
    {"CNamedStringList", [](const std::vector<std::string>& names) -> std::unique_ptr<CListInterface> {
         auto list = std::make_unique<CNamedStringList>();
         for (const std::string& name : names)
             list->AddItem(name.c_str());
         return list;
     }},
    {"CStaticNameList", MakeStatic},
};

// The cases fix an order of preference: the hinted item if it holds the whole name, then the first
// item with that whole name, then the first with the same file-name part. "Other/Main" thus gives
// 1, although item 0 also ends in "Main". Narrow text and CStr must agree in each kind.
TEST(NamedLists, LookupByNameHintAndFileNamePart)
{
    struct
    {
        const char* m_pName;
        int32_t m_Hint;
        int32_t m_Expected;
    } const cases[] = {
        {"forms/MAIN", -1, 0},     // whole name, ignoring case
        {"Other/Main", -1, 1},     // whole name beats an earlier file-name match
        {"Main", -1, 0},           // file-name part only: the first of several
        {"Skins/Main", -1, 0},     // a folder that no item has
        {"x\\close", -1, 2},       // '\' separates in the searched name
        {"Blue", -1, 4},           // and in item names
        {"Other/Main", 1, 1},      // a hint that holds the name
        {"Buttons/Close", 0, 2},   // a hint that does not
        {"Dup", -1, 5},            // the first of equal names
        {"Dup", 6, 6},             // unless the hint names another
        {"Dup", 8, 5},             // a hint past the end is no hint
        {"Dup", 1000000, 5},
        {"Dup", -7, 5},
        {"Missing", -1, -1},
        {"Mai", -1, -1},           // file-name parts compare whole
        {"", -1, 7},               // empty part: the item ending in a separator
        {"Main2/", -1, 7},
    };
    for (const CListKind& kind : kKinds) {
        std::unique_ptr<CListInterface> list = kind.m_Make(kNames);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.m_pName) + " '" + c.m_pName + "' hint " + std::to_string(c.m_Hint));
            EXPECT_EQ(list->Find(c.m_pName, c.m_Hint), c.m_Expected);
            EXPECT_EQ(list->FindNameString(CStr(c.m_pName), c.m_Hint), c.m_Expected);
        }
    }
}

// Hint 0 is the case to watch: it is the first index of a list, yet in an empty one it already
// lies past the end.
TEST(NamedLists, EmptyListsFindNothing)
{
    for (const CListKind& kind : kKinds) {
        SCOPED_TRACE(kind.m_pName);
        std::unique_ptr<CListInterface> list = kind.m_Make({});
        EXPECT_EQ(list->GetCount(), 0u);
        for (int32_t hint : {-1, 0, 1, 5})
            EXPECT_EQ(list->Find("Main", hint), -1);
        EXPECT_EQ(list->FindNameString(CStr("Main"), 0), -1);
        EXPECT_EQ(list->BinarySearch("Main", 0), -1);
        EXPECT_EQ(list->FindByFileName("Main"), -1);
        EXPECT_EQ(list->GetItemName(0), nullptr);
        EXPECT_EQ(list->GetItemName(-1), nullptr);
    }
}

TEST(NamedLists, StaleHintsAndEmptyListsReadNoItemOutside)
{
    for (bool sorted : {false, true}) {
        for (int count : {0, 1, 4}) {
            CTestNameList list(NumberedNames(count), sorted);
            // The value count is the first index past the end, and INT32_MIN and INT32_MAX would
            // show up index arithmetic that overflows.
            for (int32_t hint : {-1, -7, count, count + 1, 1000000, INT32_MIN, INT32_MAX}) {
                SCOPED_TRACE(std::to_string(count) + " items, hint " + std::to_string(hint));
                list.m_Probes.clear();
                EXPECT_EQ(list.Find("Item 0", hint), count ? 0 : -1);
                EXPECT_EQ(list.FindNameString(CStr("Missing"), hint), -1);
                // NumberedNames gives up to four names that are already in order, so BinarySearch
                // finds "Item 0" even where the list is not flagged as sorted.
                EXPECT_EQ(list.BinarySearch("Item 0", hint), count ? 0 : -1);
                // GetItemName logs the index before it checks the range, so a read outside the
                // list is seen here even though it would merely have returned null.
                for (int32_t probe : list.m_Probes)
                    EXPECT_TRUE(probe >= 0 && probe < count) << probe;
            }
        }
    }
}

TEST(NamedLists, WideNamesMatchTheirNarrowText)
{
    for (const CListKind& kind : kKinds) {
        SCOPED_TRACE(kind.m_pName);
        std::unique_ptr<CListInterface> list = kind.m_Make(kNames);
        EXPECT_EQ(list->FindNameString(Wide(u"buttons/close")), 2);
        EXPECT_EQ(list->FindNameString(Wide(u"\u25B2/Close")), 2); // only the file-name part fits a byte
        // The wide character is in the file-name part itself, so no narrow name can equal it.
        // Dropping it would wrongly match "Main" at index 0.
        EXPECT_EQ(list->FindNameString(Wide(u"Main\u25B2")), -1);
        EXPECT_EQ(list->FindByFileName(Wide(u"\u25B2\\blue")), 4);
    }
}

// The first index read tells whether the hint was used. A usable hint is read first, and otherwise
// the search starts in the middle; a name starting with '!' starts at 0, because '!' has a lower
// code than digits and letters.
TEST(NamedListSort, BinarySearchFirstProbe)
{
    struct
    {
        const char* m_pName;
        int32_t m_Hint;
        int32_t m_FirstProbe;
    } const cases[] = {
        {"Item 3", -1, 1}, // (4 - 1) / 2
        {"Item 3", 2, 2},
        {"Item 0", 3, 3},
        {"!None", -1, 0},
        {"!None", 3, 0},   // '!' beats the hint
        {"Item 2", 4, 1},  // stale hints are ignored
        {"Item 2", -2, 1},
        {"Item 2", 99, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.m_pName) + " hint " + std::to_string(c.m_Hint));
        CTestNameList list(NumberedNames(4), true);
        list.BinarySearch(c.m_pName, c.m_Hint);
        // This must stop the test, since front() on an empty vector is undefined.
        ASSERT_FALSE(list.m_Probes.empty());
        EXPECT_EQ(list.m_Probes.front(), c.m_FirstProbe);
        for (int32_t probe : list.m_Probes)
            EXPECT_TRUE(probe >= 0 && probe < 4) << probe;
    }
}

TEST(NamedListSort, SortedListsSearchBinaryThenByFileName)
{
    // In the list's order '_' sorts before the letters: a_b before aab.
    CTestNameList list({"!None", "a_b", "aab", "Alpha", "Beta", "Cursors/Wait", "Zeta"}, true);
    for (int32_t i = 0; i < 7; ++i) {
        list.m_Probes.clear();
        EXPECT_EQ(list.Find(list.m_Names[size_t(i)].c_str()), i);
        // A binary search over seven items leaves three candidates after one probe and one after
        // two, so three probes are enough. A scan would need seven for the last name.
        EXPECT_LE(list.m_Probes.size(), 3u) << list.m_Names[size_t(i)];
    }
    EXPECT_EQ(list.FindNameString(CStr("A_B")), 1);
    EXPECT_EQ(list.FindNameString(Wide(u"A_B")), 1);
    EXPECT_EQ(list.Find("Other/Wait"), 5);
    // BinarySearch compares whole names, so "Other/Wait" is a miss here, while Find and FindSorted
    // go on to the file-name part and reach "Cursors/Wait" at 5.
    EXPECT_EQ(list.BinarySearch("Other/Wait"), -1);
    EXPECT_EQ(list.FindSorted(CStr("wait")), 5);
    EXPECT_EQ(list.Find("Gamma"), -1);
}

// The file-name parts of a sorted list are looked up in an index: the answers are
// those of the scan over every item, and a miss reads only a few items.
TEST(NamedListSort, FileNamePartsAreIndexed)
{
    // Folder and item numbers wrap at different lengths, so one file-name part occurs in several
    // folders: "Item0" comes from 0, 400 and 800, in Folder0, Folder1 and Folder2. The lookup has
    // to settle on the first of them in list order.
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back("Folder" + std::to_string(i % 7) + "/Item" + std::to_string(i % 400));
    names.push_back("Bare");
    names.push_back("Trailing/");
    // CTestNameList keeps the names in the order given and just sets the sorted flag, so the
    // caller must sort them by CompareItemNames first.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareItemNames(a.c_str(), b.c_str()) < 0; });
    CTestNameList list(names, true);
    for (const char* query : {"Other/item17", "item399", "Folder3\\ITEM0", "x/Bare", "", "none/", "Item400", "Missing"}) {
        // None of the queries is the whole name of an item, so Find has to answer by file-name
        // part and must agree with FindByFileName. A whole name would find its own item, which
        // need not be the first with that part.
        EXPECT_EQ(list.Find(query), list.FindByFileName(query)) << query;
        EXPECT_EQ(list.FindNameString(CStr(query)), list.FindByFileName(query)) << query;
    }
    EXPECT_EQ(list.FindNameString(Wide(u"\u25B2/Item5")), list.FindByFileName("Item5"));
    // Clearing the log here leaves out the items read by the lookups above. A binary search over
    // 1002 names takes at most 10 probes, so the limit of 16 leaves little room beyond that.
    list.m_Probes.clear();
    EXPECT_EQ(list.Find("Elsewhere/Missing"), -1);
    EXPECT_LE(list.m_Probes.size(), 16u);

    // A new item (the count changes) and a renamed one (announced) are found.
    list.m_Names.push_back("Zulu/Extra");
    // "Zulu/Extra" sorts after "Trailing/", so appending it keeps the list in order.
    EXPECT_EQ(list.Find("Other/Extra"), int32_t(list.m_Names.size() - 1));
    list.m_Names.back() = "Zulu/Renamed";
    // The count stays the same after a rename, so the list has to be told; Resort does so by
    // calling SetSorted(true) again.
    list.Resort();
    EXPECT_EQ(list.Find("Other/Extra"), -1);
    EXPECT_EQ(list.Find("Other/Renamed"), int32_t(list.m_Names.size() - 1));
}

TEST(NamedListSort, ListsSortedWithTheItemOrderAreSearchable)
{
    // The six characters between 'Z' and 'a' are where foldings disagree.
    const char alphabet[] = "aAbBzZ_[]^`\\!0";
    // The fixed seed gives the same names on each run, since the standard defines the output of
    // mt19937.
    std::mt19937 random(7);
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        // Names have 1 to 5 characters. The "- 1" after sizeof leaves out the terminating zero,
        // which would otherwise cut names short.
        std::string name;
        const int length = 1 + int(random() % 5);
        for (int k = 0; k < length; ++k)
            name += alphabet[random() % (sizeof alphabet - 1)];
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareItemNames(a.c_str(), b.c_str()) < 0; });
    CTestNameList list(names, true);
    for (size_t i = 0; i < names.size(); ++i) {
        const int32_t found = list.BinarySearch(names[i].c_str());
        ASSERT_GE(found, 0) << names[i];
        // Names such as "aB" and "Ab" are equal in this order, so the search may land on another
        // index than i. What must hold is that the found name compares equal.
        EXPECT_EQ(CompareItemNames(names[size_t(found)].c_str(), names[i].c_str()), 0);
        const CStr wide = Wide(std::u16string(names[i].begin(), names[i].end()).c_str());
        // The wide search must reach the very same index, even among several equal names.
        EXPECT_EQ(list.BinarySearch(wide), found) << names[i];
    }
}

TEST(ItemNameOrder, FoldsToLowerCaseInEveryForm)
{
    // The signs follow from folding to lower case: 'Z' becomes 'z' (0x7A) and comes after '['
    // (0x5B), whereas upper case 'Z' (0x5A) would come before it. Letters outside ASCII are not
    // folded, so U+00E9 stays above U+00C9.
    struct
    {
        const char16_t* m_pA;
        const char16_t* m_pB;
        int m_Sign;
    } const cases[] = {
        {u"a_b", u"AAB", -1}, {u"ABC", u"abc", 0}, {u"", u"a", -1},          {u"b", u"", 1},
        {u"Z", u"[", 1},      {u"`", u"A", -1},    {u"\u00E9", u"\u00C9", 1}, {u"x\u25B2", u"X", 1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        const std::u16string a(c.m_pA);
        const std::u16string b(c.m_pB);
        SCOPED_TRACE(std::string(a.begin(), a.end()) + " against " + std::string(b.begin(), b.end()));
        const CStr wideA = Wide(c.m_pA);
        const CStr wideB = Wide(c.m_pB);
        const std::string narrowB(b.begin(), b.end());
        EXPECT_EQ(sign(CompareItemNames(wideA, wideB)), c.m_Sign);
        EXPECT_EQ(sign(CompareItemNames(wideA, narrowB.c_str())), c.m_Sign);
        // U+25B2 does not fit a byte, so that case is left to the forms with a wide first name.
        // The second names all fit.
        if (a.find(u'\u25B2') == std::u16string::npos) {
            const std::string narrowA(a.begin(), a.end());
            EXPECT_EQ(sign(CompareItemNames(narrowA.c_str(), narrowB.c_str())), c.m_Sign);
            EXPECT_EQ(sign(CompareItemNames(CStr(narrowA.c_str()), CStr(narrowB.c_str()))), c.m_Sign);
            EXPECT_EQ(sign(CompareItemNames(CStr(narrowA.c_str()), wideB)), c.m_Sign);
        }
    }
}

// Whichever of the two separators comes last decides the cut. A text without one is returned
// whole, and null gives an empty text rather than null.
TEST(FileNamePart, FollowsTheLastSeparator)
{
    EXPECT_STREQ(FileNamePart("a/b\\c"), "c");
    EXPECT_STREQ(FileNamePart("a\\b/c"), "c");
    EXPECT_STREQ(FileNamePart("plain"), "plain");
    EXPECT_STREQ(FileNamePart("folder/"), "");
    EXPECT_STREQ(FileNamePart(nullptr), "");
}

} // namespace
