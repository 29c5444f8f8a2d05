/*
 * Exercises class descriptors, property declarations and the class registry. Static descriptors of
 * the fixture classes serve the derivation and lookup tests, while throwaway ones are built with a
 * chosen name, version and declaration count. Versions link the parts: declarations feed into a
 * descriptor's version, and the registry compares versions when two classes have the same name.
 * The registry tests work on the process-wide instance, so what they register has to be removed
 * again before the throwaway descriptors are destroyed.
 */
#include "objects/classes/ClassDescriptor.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"
#include "tests/objects/ObjectFixtures.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <cstring>

namespace {

// A descriptor built outside the registry with count own integer declarations.
struct CBuiltClass
{
    // The descriptor is given the address of this slot and stores its own address there, so the
    // slot must stay put while the descriptor lives.
    CClassDescriptor* m_pSlot = nullptr;
    CClassDescriptor* m_pDescriptor = nullptr;
    CBuiltClass(const char* name, float version, CClassDescriptor* base, uint32_t count)
    {
        // A static needs no capture, so the lambda stays convertible to a plain function pointer.
        // The next CBuiltClass overwrites the value, so the declarations have to be added while
        // this constructor runs.
        static uint32_t s_Count;
        s_Count = count;
        m_pDescriptor = new CClassDescriptor(&m_pSlot, name, version, base, sizeof(CObject), EClassKind::Abstract,
                                             nullptr, nullptr, [](CClassDescriptor& d) {
                                                 for (uint32_t i = 0; i < s_Count; ++i) {
                                                     CStr key;
                                                     key.Format("Value %u", i);
                                                     d.AddPropertyDecl(new CIntProperty(
                                                         key.GetText(), TMemberRef<int32_t>(), 0, 0, 0));
                                                 }
                                             });
    }
    ~CBuiltClass() { delete m_pDescriptor; }
};

TEST(ClassDescriptor, VersionMixesDeclarationCounts)
{
    EXPECT_EQ(CObject::GetStaticDescriptor()->GetVersion(), 7.0f);
    CBuiltClass a("CVersionA", 0.0f, nullptr, 3);
    EXPECT_EQ(a.m_pDescriptor->GetVersion(), 42.0f);
    CBuiltClass b("CVersionB", 1.0f, a.m_pDescriptor, 2);
    EXPECT_EQ(b.m_pDescriptor->GetVersion(), 141.0f);
    EXPECT_EQ(b.m_pSlot, b.m_pDescriptor);

    // Inherited declarations are clones, and come first.
    ASSERT_EQ(b.m_pDescriptor->GetCount(), 1u + 3u + 2u);
    // Index 0 is the one declaration a has besides its own three, 1 to 3 are a's Value 0 to Value
    // 2, and 4 and 5 are b's own Value 0 and Value 1. A repeated name is kept, not merged, and 6
    // is the first index out of range.
    EXPECT_EQ(b.m_pDescriptor->GetInheritedCount(), 4u);
    EXPECT_STREQ(b.m_pDescriptor->GetItemName(1), "Value 0");
    EXPECT_STREQ(b.m_pDescriptor->GetItemName(4), "Value 0");
    EXPECT_NE(b.m_pDescriptor->GetDecl(1), a.m_pDescriptor->GetDecl(1));
    EXPECT_EQ(b.m_pDescriptor->GetItemName(6), nullptr);
    EXPECT_EQ(b.m_pDescriptor->GetItemName(-1), nullptr);

    // A base that gains a declaration changes the version of its subclasses.
    CBuiltClass a2("CVersionA", 0.0f, nullptr, 4);
    CBuiltClass b2("CVersionB", 1.0f, a2.m_pDescriptor, 2);
    EXPECT_NE(b2.m_pDescriptor->GetVersion(), b.m_pDescriptor->GetVersion());
}

TEST(ClassDescriptor, DerivationAndKinds)
{
    const CClassDescriptor* action = CTestAction::GetStaticDescriptor();
    const CClassDescriptor* page = CTestActionSwitchPage::GetStaticDescriptor();
    EXPECT_TRUE(page->IsDerivedFrom(action));
    EXPECT_TRUE(page->IsDerivedFrom(page));
    EXPECT_TRUE(page->IsDerivedFrom(nullptr));
    EXPECT_TRUE(page->IsDerivedFrom(CObject::GetStaticDescriptor()));
    EXPECT_FALSE(action->IsDerivedFrom(page));
    EXPECT_FALSE(page->IsDerivedFrom(CTestOffset::GetStaticDescriptor()));
    EXPECT_EQ(page->GetBase(), action);
    EXPECT_EQ(CObject::GetStaticDescriptor()->GetBase(), nullptr);
    // Depth counts the steps up to CObject, which is at 0: CTestAction is at 1 and the page at 2.
    EXPECT_EQ(page->GetDepth(), 2u);

    EXPECT_TRUE(action->IsAbstract());
    // An abstract class answers a construction request with null, so callers have to test the
    // result.
    EXPECT_EQ(action->Construct(), nullptr);
    EXPECT_EQ(action->ConstructArray(2), nullptr);
    CObject* object = page->Construct();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassDescriptor(), page);
    EXPECT_EQ(object->GetObjectSize(), sizeof(CTestActionSwitchPage));
    delete object;

    bool listed = false;
    for (const CClassDescriptor* derived : action->GetDerived())
        listed |= derived == page;
    EXPECT_TRUE(listed);
}

// The position where the next search begins belongs to the descriptor, which all users of the
// class share. A lookup must therefore give the right answer from wherever an earlier one stopped.
// Case is ignored: caption finds Caption.
TEST(ClassDescriptor, FindDeclUsesSharedCursorAndOldNames)
{
    const CClassDescriptor* widget = CTestWidget::GetStaticDescriptor();
    // In declaration order every lookup hits the cursor.
    for (const char* key : {"Width", "Port Number", "Enabled", "Visible"})
        EXPECT_STREQ(widget->FindDecl(key)->GetName(), key);
    // Out of order: found by the scan, and the next lookup continues after it.
    EXPECT_STREQ(widget->FindDecl("caption")->GetName(), "Caption");
    EXPECT_STREQ(widget->FindDecl("Notes")->GetName(), "Notes");
    // The old name is accepted; the group is not part of the key.
    EXPECT_STREQ(widget->FindDecl("Remarks")->GetName(), "Notes");
    EXPECT_EQ(widget->FindDecl("Size/Width"), nullptr);
    EXPECT_STREQ(widget->FindDecl("Blend")->GetGroup().GetText(), "Render");
    EXPECT_EQ(widget->FindDecl("Missing"), nullptr);
    EXPECT_EQ(widget->FindDecl(""), nullptr);
}

// GetDisplayName drops the leading C of CForm but not of Cform, where no capital follows. The
// strip text is cut from the middle or the end, ignoring case: CTestWidgetAction with action gives
// TestWidget. CAction keeps its Action, as cutting it would leave nothing.
TEST(ClassDescriptor, DisplayNames)
{
    struct
    {
        const char* m_Class;
        const char* m_Strip;
        const char* m_Display;
    } cases[] = {
        {"CForm", nullptr, "Form"},
        {"Cform", nullptr, "Cform"},
        {"CFormActionSwitchPage", "Action", "FormSwitchPage"},
        {"CTestWidgetAction", "action", "TestWidget"},
        {"CAction", "Action", "Action"},
        {"CXY", "Z", "XY"},
    };
    for (const auto& c : cases) {
        CClassDescriptor* slot = nullptr;
        CClassDescriptor descriptor(&slot, c.m_Class, 0.0f, nullptr, sizeof(CObject), EClassKind::Abstract, nullptr,
                                    nullptr, nullptr);
        CStr display;
        descriptor.GetDisplayName(display, c.m_Strip);
        EXPECT_STREQ(display.GetText(), c.m_Display) << c.m_Class;
    }
}

// The split is at the first slash: A/B/C gives group A and name B/C, so a name may itself contain
// slashes. A slash at the start is dropped from the name.
TEST(PropertyDecl, GroupsAndNames)
{
    struct
    {
        const char* m_Declared;
        const char* m_Group;
        const char* m_Name;
    } cases[] = {
        {"Load/Cache", "Load", "Cache"},
        {"A/B/C", "A", "B/C"},
        {"Plain", "", "Plain"},
        {"/Lead", "", "Lead"},
    };
    for (const auto& c : cases) {
        CIntProperty decl(c.m_Declared, TMemberRef<int32_t>(), 0, 0, 0);
        EXPECT_STREQ(decl.GetGroup().GetText(), c.m_Group);
        EXPECT_STREQ(decl.GetName(), c.m_Name);
    }
}

TEST(ClassRegistry, FindsByNameWithOrWithoutTheLeadingC)
{
    CClassRegistry& registry = CClassRegistry::GetInstance();
    // Neither a valid index nor the -1 that a failed search writes, so the check below proves that
    // Find set it.
    int32_t index = -2;
    EXPECT_EQ(registry.Find("TestWidget", &index), CTestWidget::GetStaticDescriptor());
    EXPECT_GE(index, 0);
    EXPECT_STREQ(registry.GetItemName(index), "CTestWidget");
    EXPECT_EQ(registry.Find("ctestwidget"), CTestWidget::GetStaticDescriptor());
    // A name beginning with 'C' is not retried.
    EXPECT_EQ(registry.Find("CtestItemX"), nullptr);
    EXPECT_EQ(registry.Find("Cx", &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(registry.GetItemName(int32_t(registry.GetCount())), nullptr);
    EXPECT_EQ(registry.CreateByIndex(int32_t(registry.GetCount())), nullptr);
    EXPECT_EQ(registry.CreateByIndex(-1), nullptr);
    EXPECT_EQ(registry.CreateObjectOrNull("TestAction"), nullptr);
    EXPECT_EQ(registry.CreateObjectOrNull("Unknown"), nullptr);
}

TEST(ClassRegistry, EqualVersionIsRefusedGreaterReplaces)
{
    CClassRegistry& registry = CClassRegistry::GetInstance();
    // The three share a name and a version argument, so the declaration counts 1, 1 and 2 alone
    // decide how their versions compare.
    CBuiltClass first("CRegistryTwin", 0.0f, nullptr, 1);
    CBuiltClass same("CRegistryTwin", 0.0f, nullptr, 1);
    CBuiltClass newer("CRegistryTwin", 0.0f, nullptr, 2);
    ASSERT_TRUE(registry.Register(first.m_pDescriptor));
    EXPECT_FALSE(registry.Register(same.m_pDescriptor));
    EXPECT_EQ(registry.Find("CRegistryTwin"), first.m_pDescriptor);
    EXPECT_TRUE(registry.Register(newer.m_pDescriptor));
    int32_t index;
    EXPECT_EQ(registry.Find("RegistryTwin", &index), newer.m_pDescriptor);
    EXPECT_EQ(uint32_t(index), registry.GetCount() - 1);
    EXPECT_FALSE(registry.Register(first.m_pDescriptor));
    // One removal is enough to free the name, so the replacement did not leave first behind as a
    // second entry. It has to happen before the CBuiltClass objects delete their descriptors,
    // since the registry hands out those same pointers.
    registry.RemoveAt(index);
    EXPECT_EQ(registry.Find("CRegistryTwin"), nullptr);
}

TEST(ClassRegistry, LookupsFollowRegistrationsAndRemovals)
{
    CClassRegistry& registry = CClassRegistry::GetInstance();
    const std::string longName = "C" + std::string(300, 'L');
    // Held by pointer because each descriptor knows the address of its slot; a growing vector of
    // the objects themselves would move them to new addresses.
    std::vector<std::unique_ptr<CBuiltClass>> classes;
    for (const char* name : {"CLookupOne", "CLookupTwo", "CLookupThree", longName.c_str()}) {
        classes.push_back(std::make_unique<CBuiltClass>(name, 0.0f, nullptr, 0));
        ASSERT_TRUE(registry.Register(classes.back()->m_pDescriptor)) << name;
    }
    int32_t index = -1;
    ASSERT_EQ(registry.Find("lookuptwo", &index), classes[1]->m_pDescriptor);
    registry.RemoveAt(index);
    EXPECT_EQ(registry.Find("CLookupTwo"), nullptr);
    // Removing CLookupTwo must leave the others reachable. name + 1 skips the C, so CLookupOne is
    // also searched for as LookupOne.
    for (size_t i : {size_t(0), size_t(2), size_t(3)}) {
        const char* name = classes[i]->m_pDescriptor->GetName();
        EXPECT_EQ(registry.Find(name, &index), classes[i]->m_pDescriptor) << name;
        EXPECT_STREQ(registry.GetItemName(index), name);
        EXPECT_EQ(registry.Find(name + 1), classes[i]->m_pDescriptor) << name + 1;
    }
    for (size_t i : {size_t(0), size_t(2), size_t(3)}) {
        // A removal can shift other entries, so the index is looked up anew each time.
        registry.Find(classes[i]->m_pDescriptor->GetName(), &index);
        registry.RemoveAt(index);
    }
    EXPECT_EQ(registry.Find(longName.c_str() + 1), nullptr);
}

// GoogleTest runs suites whose names end in DeathTest ahead of the others. An unknown and an
// abstract class give the same report, so its text does not tell them apart.
TEST(ClassRegistryDeathTest, UnknownOrAbstractClassIsFatal)
{
    const char* text = "The executable or data file appears to have become corrupted. Please reinstall the product, "
                       "or contact the vendor for assistance.";
    ZM_EXPECT_FATAL_REPORT(CClassRegistry::GetInstance().CreateObject("CNoSuchClass"), "FATAL ERROR!", text);
    ZM_EXPECT_FATAL_REPORT(CClassRegistry::GetInstance().CreateObject("TestAction"), "FATAL ERROR!", text);
    ZM_EXPECT_FATAL_REPORT(CClassRegistry::GetInstance().CreateObject(""), "FATAL ERROR!", text);
}

} // namespace
