/*
 * Checks a name list that can be changed: adding items, giving them texts, flags and values, then
 * swapping and removing them. The fixture starts each test with four fresh items at 0 to 3, and
 * the expected indices rest on that order. Names copies the current order into plain strings, so
 * that a test can compare the whole list at once.
 */
#include "objects/lists/NamedStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(CNamedStringList& list)
{
    std::vector<std::string> names;
    // Staying below GetCount matters: outside the list GetItemName gives null, from which a
    // std::string must not be built.
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetItemName(int32_t(i)));
    return names;
}

class NamedStringList : public ::testing::Test
{
protected:
    // Items 0 and 3 share the value 10, while 1 and 2 are added without a value and get 0.
    // FindByValueAnswersTheFirstMatch depends on both pairs.
    void SetUp() override
    {
        m_List.Add("Normal", 10);
        m_List.AddItem("Transparent Mask");
        m_List.AddItem(CStr("Blend Black Bias"));
        m_List.Add("Blend Test Light", 10);
    }

    CNamedStringList m_List;
};

TEST_F(NamedStringList, NewItemsAreEnabledWithEmptyTextAndTheirValue)
{
    ASSERT_EQ(m_List.GetCount(), 4u);
    EXPECT_EQ(m_List.Add("Blend Amplify Light", -1), 4);
    const intptr_t values[] = {10, 0, 0, 10, -1};
    for (int32_t i = 0; i < 5; ++i) {
        const CNamedStringItem* item = m_List.GetItemRecord(i);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(m_List.GetItemName(i), item->m_Name.GetText());
        EXPECT_TRUE(item->m_Text.IsEmpty());
        EXPECT_TRUE(m_List.IsItemEnabled(i));
        EXPECT_EQ(m_List.GetValue(i), values[i]);
    }
    EXPECT_EQ(m_List.GetItemNameString(2), "Blend Black Bias");
}

// Index 4 equals the count and is the first one outside. Reads give null, empty, 0 or false, and
// writes change nothing. A value of 0 can also belong to a real item, so GetItemRecord is the way
// to tell the two apart.
TEST_F(NamedStringList, IndicesOutsideTheListAreNeverRead)
{
    for (int32_t index : {-1, 4, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(m_List.GetItemName(index), nullptr);
        EXPECT_TRUE(m_List.GetItemNameString(index).IsEmpty());
        EXPECT_TRUE(m_List.GetItemText(index).IsEmpty());
        EXPECT_EQ(m_List.GetItemRecord(index), nullptr);
        EXPECT_EQ(m_List.GetValue(index), 0);
        EXPECT_FALSE(m_List.IsItemEnabled(index));
        m_List.SetItemText(index, CStr("x"));
        m_List.SetItemEnabled(index, false);
        m_List.RemoveAt(index);
        // The bad index is tried on either side; the names compared below would show a half-done
        // swap.
        m_List.SwapItems(index, 0);
        m_List.SwapItems(0, index);
    }
    EXPECT_EQ(Names(m_List),
              (std::vector<std::string>{"Normal", "Transparent Mask", "Blend Black Bias", "Blend Test Light"}));
}

TEST_F(NamedStringList, TextsFlagsRemovalAndSwaps)
{
    m_List.SetItemText(1, CStr("tool tip"));
    EXPECT_EQ(m_List.GetItemText(1), "tool tip");
    m_List.SetItemEnabled(2, false);
    EXPECT_FALSE(m_List.IsItemEnabled(2));

    m_List.SwapItems(0, 3);
    EXPECT_EQ(Names(m_List),
              (std::vector<std::string>{"Blend Test Light", "Transparent Mask", "Blend Black Bias", "Normal"}));
    // Later items move down to close the gap: the disabled "Blend Black Bias" goes from 2 to 1 and
    // "Normal" from 3 to 2.
    m_List.RemoveAt(1);
    EXPECT_EQ(Names(m_List), (std::vector<std::string>{"Blend Test Light", "Blend Black Bias", "Normal"}));
    EXPECT_FALSE(m_List.IsItemEnabled(1)); // the record moved with its flag
    EXPECT_EQ(m_List.Find("normal"), 2);

    m_List.RemoveAll();
    EXPECT_EQ(m_List.GetCount(), 0u);
    EXPECT_EQ(m_List.Find("Normal"), -1);
    EXPECT_EQ(m_List.AddItem("Again"), 0);
}

TEST_F(NamedStringList, FindByValueAnswersTheFirstMatch)
{
    EXPECT_EQ(m_List.FindByValue(10), 0);
    EXPECT_EQ(m_List.FindByValue(0), 1);
    EXPECT_EQ(m_List.FindByValue(7), -1);
    CNamedStringList empty;
    // An empty list has no match for 0 either, although 0 is the value an item gets by default.
    EXPECT_EQ(empty.FindByValue(0), -1);
}

TEST_F(NamedStringList, ValuesHoldAddresses)
{
    // An intptr_t can hold an object address, so the cast there and back gives the same pointer.
    // Values kept in 32 bits would lose half of it on a 64-bit platform.
    static int target;
    const int32_t index = m_List.Add("Pointer", reinterpret_cast<intptr_t>(&target));
    EXPECT_EQ(reinterpret_cast<int*>(m_List.GetValue(index)), &target);
    EXPECT_EQ(m_List.FindByValue(reinterpret_cast<intptr_t>(&target)), index);
}

TEST(NamedStringListGrowth, ManyItemsKeepTheirOrder)
{
    CNamedStringList list;
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(list.Add(("Name " + std::to_string(i)).c_str(), i), i);
    for (int i = 0; i < 500; ++i) {
        // The lower-case query must match whole names: "name 1" must not stop at "Name 10", nor
        // the other way round.
        EXPECT_EQ(list.Find(("name " + std::to_string(i)).c_str()), i);
        EXPECT_EQ(list.GetValue(i), i);
    }
    auto* onHeap = new CNamedStringList;
    ASSERT_NE(onHeap, nullptr);
    onHeap->AddItem("owned");
    delete onHeap;
}

} // namespace
