/*
 * Checks how a flat list of names with slashes becomes a tree whose entries are plain integers.
 * Items keep their list index, and folders are numbered from the item count on, the root first, so
 * a list of three items has its root at 3. The tree keeps names and structure as they were when it
 * was built, while the enabled state of an item follows the list. After the list changes, Rebuild
 * is needed to bring the two together, and it can renumber the folders.
 */
#include "objects/lists/FolderTree.h"

#include "objects/lists/NamedStringList.h"
#include "tests/objects/lists/TestNameList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the tree's own order, so comparing the result also checks that items come before
// sub-folders.
std::vector<int32_t> Children(CFolderTree& tree, int32_t entry)
{
    std::vector<int32_t> children;
    for (uint32_t i = 0; i < tree.GetChildCount(entry); ++i)
        children.push_back(tree.GetChild(entry, i));
    return children;
}

// Looks among direct children only and passes over handles below the item count, since an item may
// bear the same name as a folder. Gives -1 if there is none.
int32_t FolderNamed(CFolderTree& tree, int32_t parent, const char* name)
{
    for (int32_t child : Children(tree, parent))
        if (child >= int32_t(tree.GetItemCount()) && tree.GetName(child) == name)
            return child;
    return -1;
}

TEST(FolderTree, FoldersHoldTheirItemsThenTheirSubFolders)
{
    CTestNameList list({"a/b/x", "a/y", "z"}, false, "Frames");
    CFolderTree tree(&list);
    const int32_t root = tree.GetRoot();
    EXPECT_EQ(tree.GetList(), &list);
    EXPECT_EQ(tree.GetName(root), "Frames");
    EXPECT_EQ(tree.GetLabel(root), "Frames");
    EXPECT_EQ(tree.GetParent(root), -1);

    const int32_t a = FolderNamed(tree, root, "a");
    // Three items take handles 0 to 2, so a folder can't be below 3.
    ASSERT_GE(a, 3);
    EXPECT_EQ(Children(tree, root), (std::vector<int32_t>{2, a}));
    const int32_t b = FolderNamed(tree, a, "b");
    ASSERT_GE(b, 3);
    // The list names a/b/x before a/y, yet item 1 comes first because folders follow the items.
    EXPECT_EQ(Children(tree, a), (std::vector<int32_t>{1, b}));
    EXPECT_EQ(Children(tree, b), (std::vector<int32_t>{0}));

    // The root has a name but an empty path, so the path of y is "a/y" and not "Frames/a/y".
    struct
    {
        int32_t m_Entry;
        const char* m_pName;
        const char* m_pPath;
        int32_t m_Parent;
    } const entries[] = {
        {0, "x", "a/b/x", b}, {1, "y", "a/y", a}, {2, "z", "z", root},
        {a, "a", "a", root},  {b, "b", "a/b", a}, {root, "Frames", "", -1},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.m_pPath);
        EXPECT_EQ(tree.GetName(e.m_Entry), e.m_pName);
        EXPECT_EQ(tree.GetLabel(e.m_Entry), e.m_pName);
        EXPECT_EQ(tree.GetPath(e.m_Entry), e.m_pPath);
        EXPECT_EQ(tree.GetParent(e.m_Entry), e.m_Parent);
    }
    for (int32_t item : {0, 1, 2}) {
        EXPECT_EQ(tree.GetChildCount(item), 0u);
        EXPECT_EQ(tree.GetChild(item, 0), -1);
    }
}

TEST(FolderTree, FoldersDifferingInCaseMergeUnderTheFirstSpelling)
{
    CTestNameList list({"Fonts/Arial", "fonts/Times", "FONTS/Sub/x", "Other//y", "/top"});
    CFolderTree tree(&list);
    const int32_t root = tree.GetRoot();
    const int32_t fonts = FolderNamed(tree, root, "Fonts");
    ASSERT_GE(fonts, 5);
    const int32_t sub = FolderNamed(tree, fonts, "Sub");
    // Item 2 is missing here because it lies one level down, in Sub.
    EXPECT_EQ(Children(tree, fonts), (std::vector<int32_t>{0, 1, sub}));
    // The list spells this "FONTS/Sub/x"; the path takes the spelling of the folder that was met
    // first.
    EXPECT_EQ(tree.GetPath(2), "Fonts/Sub/x");
    // Empty path parts make no folders.
    EXPECT_EQ(tree.GetPath(3), "Other/y");
    // The empty part before the slash in "/top" is dropped, which puts the item directly under the
    // root.
    EXPECT_EQ(tree.GetParent(4), root);
    EXPECT_EQ(Children(tree, root).size(), 3u); // "/top", Fonts, Other
}

TEST(FolderTree, LongNamesNeedNoBuffer)
{
    std::string name;
    // The 300 folder parts come to 80 + 810 + 2000 = 2890 characters, and the item name adds 1000
    // more.
    for (int i = 0; i < 300; ++i)
        name += "Folder" + std::to_string(i) + "/";
    name += std::string(1000, 'n');
    CTestNameList list({name, name + "2"});
    CFolderTree tree(&list);
    EXPECT_EQ(tree.GetPath(0), name.c_str());
    EXPECT_EQ(tree.GetName(1), (std::string(1000, 'n') + "2").c_str());
    // Both names run through the same 300 folders, so equal parents show that the whole chain was
    // shared.
    EXPECT_EQ(tree.GetParent(0), tree.GetParent(1));
}

TEST(FolderTree, EnabledStateComesFromTheListForItems)
{
    CNamedStringList list;
    list.AddItem("a/one");
    list.AddItem("a/two");
    list.SetItemEnabled(1, false);
    CFolderTree tree(&list);
    const int32_t a = tree.GetParent(0);
    EXPECT_TRUE(tree.IsEntryEnabled(0));
    EXPECT_FALSE(tree.IsEntryEnabled(1));
    // A disabled item can still be selected, and the folder that holds it stays enabled.
    EXPECT_TRUE(tree.IsEntrySelectable(1));
    EXPECT_TRUE(tree.IsEntryEnabled(a));
    EXPECT_TRUE(tree.IsEntryEnabled(tree.GetRoot()));
}

TEST(FolderTree, HandlesThatNameNoEntry)
{
    CTestNameList list({"a/x", "y"});
    CFolderTree tree(&list);
    // Two items put the root at 2 and "a" at 3, so 4 is the first handle past the end.
    const int32_t past = tree.GetRoot() + 2; // the root and "a" are the only folders
    for (int32_t entry : {-1, -100, past, 1 << 30}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(tree.GetParent(entry), -1);
        EXPECT_TRUE(tree.GetName(entry).IsEmpty());
        EXPECT_TRUE(tree.GetPath(entry).IsEmpty());
        EXPECT_EQ(tree.GetChildCount(entry), 0u);
        EXPECT_EQ(tree.GetChild(entry, 0), -1);
        EXPECT_FALSE(tree.IsEntryEnabled(entry));
        EXPECT_FALSE(tree.IsEntrySelectable(entry));
    }
    // The root's children are "y" and "a", so index 2 is one too far.
    EXPECT_EQ(tree.GetChild(tree.GetRoot(), 2), -1);

    // Without a list there are no items, so the root takes handle 0 and has no children.
    CFolderTree none(nullptr);
    EXPECT_EQ(none.GetRoot(), 0);
    EXPECT_EQ(none.GetChildCount(none.GetRoot()), 0u);
    EXPECT_EQ(none.GetList(), nullptr);
}

TEST(FolderTree, ReflectsTheListAsAtTheLastBuild)
{
    CNamedStringList list;
    list.AddItem("a/b/x");
    list.AddItem("a/y");
    list.AddItem("z");
    CFolderTree tree(&list);
    // Removed from the back, so that index 1 still means "a/y" in the second call.
    list.RemoveAt(2);
    list.RemoveAt(1);
    // Item 2 left the list; the tree still names it but no longer enables it.
    EXPECT_EQ(tree.GetName(2), "z");
    EXPECT_FALSE(tree.IsEntryEnabled(2));
    // Still "z" and the folder "a", as at the build.
    EXPECT_EQ(tree.GetChildCount(tree.GetRoot()), 2u);

    tree.Rebuild(&list);
    EXPECT_EQ(tree.GetItemCount(), 1u);
    // The root moves from 3 to 1 as the item count drops, so folder handles taken before a rebuild
    // no longer hold.
    EXPECT_EQ(tree.GetRoot(), 1);
    EXPECT_EQ(tree.GetPath(0), "a/b/x");
    EXPECT_EQ(tree.GetChildCount(tree.GetRoot()), 1u);
}

} // namespace
