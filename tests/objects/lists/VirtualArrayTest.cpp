/*
 * Checks CVirtualArray, which presents a flat list as a tree of two levels: entry -1 is the root,
 * and an entry from 0 up is the list item with that index. Names, labels and enabled states come
 * from the list handed to the constructor.
 */
#include "objects/lists/VirtualArray.h"

#include "objects/lists/NamedStringList.h"

#include <gtest/gtest.h>

namespace {

class CChoices : public CNamedStringList
{
public:
    CStr GetListName() override { return CStr("Choices"); }
    // An index outside the list would still give "Label of " here, so the array has to check the
    // range itself to answer with an empty label.
    CStr GetItemLabel(int32_t index) override
    {
        CStr label("Label of ");
        label += GetItemNameString(index);
        return label;
    }
};

class VirtualArray : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_List.AddItem("Forms/Main");
        m_List.AddItem("Second");
        m_List.AddItem("Third");
        m_List.SetItemEnabled(2, false);
    }

    CChoices m_List;
    // Declared after m_List, so it is destroyed before the list it points to.
    CVirtualArray m_Array{&m_List};
};

TEST_F(VirtualArray, EveryItemIsAChildOfTheRoot)
{
    EXPECT_EQ(m_Array.GetRoot(), -1);
    EXPECT_EQ(m_Array.GetList(), &m_List);
    EXPECT_EQ(m_Array.GetChildCount(-1), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_Array.GetChild(-1, i), int32_t(i));
    EXPECT_EQ(m_Array.GetChild(-1, 3), -1);
    EXPECT_EQ(m_Array.GetChild(1, 0), -1);
    // -1 is also the answer for "no parent", so the root and its children give the same result.
    for (int32_t entry : {-1, 0, 1, 2})
        EXPECT_EQ(m_Array.GetParent(entry), -1);
    for (int32_t entry : {0, 1, 2})
        EXPECT_EQ(m_Array.GetChildCount(entry), 0u);
}

TEST_F(VirtualArray, NamesLabelsAndPaths)
{
    EXPECT_EQ(m_Array.GetName(-1), "Choices");
    EXPECT_EQ(m_Array.GetLabel(-1), "Choices");
    EXPECT_TRUE(m_Array.GetPath(-1).IsEmpty());
    EXPECT_EQ(m_Array.GetName(0), "Forms/Main");
    EXPECT_EQ(m_Array.GetPath(0), "Forms/Main");
    EXPECT_EQ(m_Array.GetPath(1), "Second");
    EXPECT_EQ(m_Array.GetLabel(1), "Label of Second");
}

TEST_F(VirtualArray, StatesComeFromTheList)
{
    EXPECT_TRUE(m_Array.IsEntryEnabled(-1));
    EXPECT_TRUE(m_Array.IsEntryEnabled(0));
    EXPECT_FALSE(m_Array.IsEntryEnabled(2));
    // Item 2 is disabled but can still be selected.
    EXPECT_TRUE(m_Array.IsEntrySelectable(2));
}

TEST_F(VirtualArray, EntriesOutsideTheListAnswerNothing)
{
    // -2 stands for the negative entries, since -1 is the root.
    for (int32_t entry : {3, 100, -2}) {
        SCOPED_TRACE(entry);
        EXPECT_TRUE(m_Array.GetName(entry).IsEmpty());
        EXPECT_TRUE(m_Array.GetLabel(entry).IsEmpty());
        EXPECT_TRUE(m_Array.GetPath(entry).IsEmpty());
        EXPECT_EQ(m_Array.GetChildCount(entry), 0u);
        EXPECT_FALSE(m_Array.IsEntryEnabled(entry));
        EXPECT_FALSE(m_Array.IsEntrySelectable(entry));
    }
    CVirtualArray none(nullptr);
    EXPECT_EQ(none.GetChildCount(-1), 0u);
    EXPECT_TRUE(none.GetName(-1).IsEmpty());
}

} // namespace
