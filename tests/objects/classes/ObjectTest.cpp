/*
 * Checks how an object's property values are set up, reset, copied and described, using the
 * declared properties of the fixture classes. The later tests cover dynamic properties, which are
 * attached to a class by registration and take up storage in an object once a value is added. The
 * two subjects meet in the Comment property, found through CObject: its value travels along in
 * clones and in copies between unrelated classes.
 */
#include "objects/classes/Object.h"

#include "objects/classes/DynamicProperties.h"
#include "objects/properties/PropertyDeclarer.h"
#include "tests/objects/ObjectFixtures.h"

#include <gtest/gtest.h>

namespace {

// Looked up when called, so the result does not depend on the order in which static objects are
// initialised.
const CPropertyDecl* Comment()
{
    return CObject::GetStaticDescriptor()->GetDynamicList()->FindDynamicDecl("Comment");
}

// The fallback is static because a reference to it is returned, and its text sets a missing value
// apart from an empty one. The cast relies on the storage of Comment being a CStr.
const CStr& CommentOf(const CObject& object)
{
    static const CStr s_None("<none>");
    const void* storage = object.GetDynamicValue(Comment());
    return storage ? *static_cast<const CStr*>(storage) : s_None;
}

TEST(Object, ConstructionGivesTheDeclaredDefaults)
{
    CTestWidget widget;
    EXPECT_EQ(widget.m_Width, 100);
    EXPECT_EQ(widget.m_Port, 4294967295u);
    EXPECT_EQ(widget.m_Enabled, 1);
    EXPECT_EQ(widget.m_Flags & (kWidgetVisible | kWidgetLocked), kWidgetVisible);
    EXPECT_EQ(widget.m_Scale, 1.0f);
    EXPECT_STREQ(widget.m_Caption.GetText(), "Untitled");
    EXPECT_TRUE(widget.m_Notes.IsEmpty());
    EXPECT_EQ(widget.m_Blend, 0);
    EXPECT_EQ(widget.m_pAction.Get(), nullptr);
    EXPECT_EQ(widget.m_Ids.GetCount(), 0u);
    EXPECT_EQ(widget.m_Items.GetCount(), 0u);
    EXPECT_EQ(widget.GetDynamicValues(), nullptr);
    EXPECT_TRUE(widget.IsKindOf(CObject::GetStaticDescriptor()));
    EXPECT_FALSE(widget.IsKindOf(CTestAction::GetStaticDescriptor()));
}

TEST(Object, ResetToDefaultsUndoesEveryChange)
{
    CTestWidget widget;
    widget.m_Width = 5;
    widget.m_Caption = "x";
    widget.m_Flags = kWidgetLocked;
    widget.m_pAction.Reset(new CTestActionSwitchPage());
    widget.m_Ids.Add(3);
    widget.GetOrAddDynamicValue(Comment());
    // Written past the setter, so this change does not add to the setter count checked at the end.
    widget.m_Blend = 2;
    widget.ResetToDefaults();
    EXPECT_EQ(widget.m_Width, 100);
    EXPECT_STREQ(widget.m_Caption.GetText(), "Untitled");
    // The assignment above left no other bits set, so the whole word can be compared here, without
    // the mask used after construction.
    EXPECT_EQ(widget.m_Flags, kWidgetVisible);
    EXPECT_EQ(widget.m_pAction.Get(), nullptr);
    EXPECT_EQ(widget.m_Ids.GetCount(), 0u);
    EXPECT_EQ(widget.GetDynamicValues(), nullptr);
    // The default name is looked up and handed to the setter.
    EXPECT_EQ(widget.m_Blend, 0);
    EXPECT_EQ(widget.m_BlendSetterCalls, 1);
}

TEST(Object, CloneCopiesEveryPropertyDeeply)
{
    CTestWidget widget;
    widget.m_Width = 42;
    widget.m_Caption = "Copied";
    auto* page = new CTestActionSwitchPage();
    page->m_Page = 9;
    widget.m_pAction.Reset(page);
    widget.m_Ids.Add(4);
    widget.m_Ids.Add(5);
    *static_cast<CStr*>(widget.GetOrAddDynamicValue(Comment())) = "remark";

    CObject* copy = widget.Clone();
    ASSERT_NE(copy, nullptr);
    auto* twin = static_cast<CTestWidget*>(copy);
    EXPECT_EQ(twin->m_Width, 42);
    EXPECT_STREQ(twin->m_Caption.GetText(), "Copied");
    ASSERT_NE(twin->m_pAction.Get(), nullptr);
    // Each widget owns its action, so a pointer shared by both would be deleted twice.
    EXPECT_NE(twin->m_pAction.Get(), widget.m_pAction.Get());
    EXPECT_EQ(static_cast<CTestActionSwitchPage*>(twin->m_pAction.Get())->m_Page, 9);
    ASSERT_EQ(twin->m_Ids.GetCount(), 2u);
    EXPECT_EQ(twin->m_Ids[1], 5);
    EXPECT_STREQ(CommentOf(*twin).GetText(), "remark");
    delete copy;
}

TEST(Object, CopyBetweenSiblingsCopiesTheCommonBaseAndResetsTheRest)
{
    CTestActionSwitchPage page;
    page.m_ActionName = "go";
    page.m_Page = 4;
    CTestActionMultiple multiple;
    multiple.m_ActionName = "old";
    multiple.m_Actions.Add(CObjectPtr<CTestAction>(new CTestActionSwitchPage()));
    // Both classes derive from CTestAction, so the action name carries over. m_Actions has no
    // counterpart in page and goes back to an empty list instead of keeping the entry added above.
    multiple.CopyPropertiesFrom(page);
    EXPECT_STREQ(multiple.m_ActionName.GetText(), "go");
    EXPECT_EQ(multiple.m_Actions.GetCount(), 0u);

    // Unrelated classes share only CObject's declarations.
    CTestOffset offset;
    offset.m_X = 3;
    *static_cast<CStr*>(page.GetOrAddDynamicValue(Comment())) = "note";
    offset.CopyPropertiesFrom(page);
    EXPECT_EQ(offset.m_X, 0);
    EXPECT_STREQ(CommentOf(offset).GetText(), "note");
}

TEST(Object, DescribeShowsTheFirstTwoListedValues)
{
    CTestWidget widget;
    widget.m_Width = 12;
    widget.m_Caption = "Go";
    CStr text;
    // The name and each of the two values are followed by a space. The first value is empty, which
    // leaves two spaces before 12; Caption comes later in the order and is left out.
    widget.Describe(text);
    // "Dynamic Properties" is every class's first listed declaration.
    EXPECT_STREQ(text.GetText(), "TestWidget  12 ");
    CTestActionSwitchPage page;
    page.m_ActionName = "next";
    page.Describe(text, "Action");
    EXPECT_STREQ(text.GetText(), "TestSwitchPage  next ");
}

TEST(DynamicProperties, CommentIsRegisteredForEveryClass)
{
    ASSERT_NE(Comment(), nullptr);
    for (const CClassDescriptor* descriptor :
         {CObject::GetStaticDescriptor(), CTestWidget::GetStaticDescriptor(), CTestActionSwitchPage::GetStaticDescriptor()}) {
        // Subclasses return the very same declaration, whereas ordinary inherited ones are clones.
        // Unlike FindDecl, this lookup also accepts a key with a group in front.
        EXPECT_EQ(descriptor->GetDynamicList()->FindDynamicDecl("comment"), Comment()) << descriptor->GetName();
        EXPECT_EQ(descriptor->GetDynamicList()->FindDynamicDecl("Notes/Comment"), Comment());
    }
    EXPECT_TRUE(CDynamicPropertyList::GetGlobal().Contains(Comment()));
}

TEST(DynamicProperties, ValuesAreAddedFoundAndRemoved)
{
    CTestOffset offset;
    EXPECT_FALSE(offset.HasDynamicValue(Comment()));
    auto* text = static_cast<CStr*>(offset.GetOrAddDynamicValue(Comment()));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsEmpty());
    *text = "first";
    EXPECT_EQ(offset.GetOrAddDynamicValue(Comment()), text);
    EXPECT_TRUE(Comment()->HasDynamicValue(&offset));
    Comment()->RemoveDynamicValue(&offset);
    EXPECT_FALSE(offset.HasDynamicValue(Comment()));
    // Removing the last value leaves an empty container, whereas ResetToDefaults drops the
    // container itself.
    EXPECT_EQ(offset.GetDynamicValues()->GetCount(), 0u);
}

TEST(DynamicProperties, LateRegistrationReachesExistingSubclasses)
{
    auto* holder = ObjectElement<CTestOffset>("Test/Holder");
    // A static inside the test registers when control first gets here, not at start-up, so the
    // subclass has to pick up a declaration added to its base afterwards.
    static CDynamicPropertyRegistrar s_Holder(holder, CTestAction::GetStaticDescriptor(), 0, "Attached offset");
    EXPECT_EQ(CTestActionSwitchPage::GetStaticDescriptor()->GetDynamicList()->FindDynamicDecl("Holder"), holder);
    EXPECT_EQ(CTestOffset::GetStaticDescriptor()->GetDynamicList()->FindDynamicDecl("Holder"), nullptr);
    EXPECT_STREQ(holder->GetHelpText().GetText(), "Attached offset");

    // An object kept in a dynamic value is owned by it; a wrong class is refused.
    CTestActionSwitchPage page;
    EXPECT_EQ(holder->GetDynamicValue(&page), nullptr);
    auto* offset = new CTestOffset();
    holder->SetDynamicValue(&page, offset);
    EXPECT_EQ(holder->GetDynamicValue(&page), offset);
    // Refusal leaves the value null instead of keeping the earlier object, so the offset pointer
    // must not be used from here on.
    holder->SetDynamicValue(&page, new CTestItem());
    EXPECT_EQ(holder->GetDynamicValue(&page), nullptr);

    // Copies carry their own object.
    holder->SetDynamicValue(&page, new CTestOffset());
    CObject* copy = page.Clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(holder->GetDynamicValue(copy), nullptr);
    EXPECT_NE(holder->GetDynamicValue(copy), holder->GetDynamicValue(&page));
    delete copy;
}

} // namespace
