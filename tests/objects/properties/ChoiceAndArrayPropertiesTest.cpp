/*
 * Exercises properties that store a choice from a name list as an index, and properties that hold
 * arrays. The tests mostly fetch a declaration from the object's class descriptor by its key and
 * let it read, write or resize the object's member. A choice goes in as an item name and comes out
 * as the name at the stored index, so both the member and the text are compared. CCheckedChoice
 * adds a check that can refuse an item the list does hold.
 */
#include "objects/properties/ChoiceProperty.h"

#include "objects/properties/ObjectArrayProperty.h"
#include "objects/properties/RecordArrayProperty.h"
#include "tests/objects/ObjectFixtures.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The key must be one that the object's class declares, because the declaration found is
// dereferenced at once.
const CPropertyDecl& DeclOf(const CObject& object, const char* key)
{
    return *object.GetClassDescriptor()->FindDecl(key);
}

std::string Text(const CObject& object, const char* key)
{
    CStr text;
    DeclOf(object, key).ValueToString(static_cast<const CObject*>(&object), text);
    return text.GetText();
}

TEST(ChoiceProperty, NamesSelectItemsIgnoringCaseAndFolders)
{
    // The written text is the list's own spelling, whatever was read: "Other/Additive" finds item
    // 2 by its file-name part and comes back as "Effects/Additive". A blank text selects item 0.
    struct
    {
        const char* m_Text;
        int32_t m_Index;
        const char* m_Written;
    } cases[] = {
        {"Transparent Mask", 1, "Transparent Mask"},
        {"transparent mask", 1, "Transparent Mask"},
        {"Effects/Additive", 2, "Effects/Additive"},
        {"Additive", 2, "Effects/Additive"},
        {"Other/Additive", 2, "Effects/Additive"},
        {"", 0, "Normal"},
        {" \t", 0, "Normal"},
    };
    CTestWidget widget;
    for (const auto& c : cases) {
        // One widget serves all the cases, so the setter calls are counted from here. The first
        // two cases both select item 1, which shows that the setter runs even when the index stays
        // the same.
        const int calls = widget.m_BlendSetterCalls;
        EXPECT_TRUE(DeclOf(widget, "Blend").ReadValue(static_cast<CObject*>(&widget), CStr(c.m_Text), nullptr));
        EXPECT_EQ(widget.m_Blend, c.m_Index) << c.m_Text;
        EXPECT_EQ(widget.m_BlendSetterCalls, calls + 1);
        EXPECT_EQ(Text(widget, "Blend"), c.m_Written);
    }
}

TEST(ChoiceProperty, AnIndexOutsideTheListWritesAsEmptyText)
{
    CTestWidget widget;
    for (int32_t index : {-1, 3, 1000}) {
        // Storing the index directly goes round the setter and the name lookup, which is how a
        // value outside the three items gets in.
        widget.m_Blend = index;
        EXPECT_EQ(Text(widget, "Blend"), "");
    }
    CNamedStringList empty;
    CListChoiceProperty decl("Font", TMemberRef<int32_t>(), &empty, nullptr);
    int32_t value = 0;
    // The text starts filled, so an empty result proves that ValueToString wrote to it.
    CStr text("x");
    decl.ValueToString(&value, text);
    EXPECT_STREQ(text.GetText(), "");
    // A blank text selects item 0 even in an empty list.
    EXPECT_TRUE(decl.ReadValue(&value, CStr(""), nullptr));
    EXPECT_EQ(value, 0);
}

TEST(ChoiceProperty, UntrustedTextFailsOnAnUnknownName)
{
    CTestWidget widget;
    CPropertyFile file;
    AttachText(file, "", EPropertySource::Untrusted);
    // Starting from 1 rather than 0 shows that the failed read leaves the index alone instead of
    // falling back to the first item.
    widget.m_Blend = 1;
    EXPECT_FALSE(DeclOf(widget, "Blend").ReadValue(static_cast<CObject*>(&widget), CStr("3"), &file));
    EXPECT_EQ(widget.m_Blend, 1);
    EXPECT_TRUE(DeclOf(widget, "Blend").ReadValue(static_cast<CObject*>(&widget), CStr("Normal"), &file));
    EXPECT_EQ(widget.m_Blend, 0);
}

// Refuses the items in folders, as a texture check refuses frames.
class CNoFoldersCheck : public CChoiceValueCheck
{
public:
    bool Accepts(CListInterface& list, int32_t index) const override
    {
        // strchr cannot take null, so the index must belong to an item before this is called. A
        // '/' marks a folder here, while a '\' does not.
        return !std::strchr(list.GetItemName(index), '/');
    }
};

// A local static is built on first use, so the check exists even if it is asked for during static
// initialisation. Each call returns the same object, which the address comparisons below rely on.
CNoFoldersCheck& NoFolders()
{
    static CNoFoldersCheck s_Check;
    return s_Check;
}

class CCheckedChoice : public CObject
{
    ZM_DECLARE_CLASS(CCheckedChoice);

public:
    CCheckedChoice() { InitDeclaredProperties(); }
    ~CCheckedChoice() override { ReleaseDeclaredProperties(); }
    void SetBlend(int32_t index)
    {
        m_Blend = index;
        ++m_SetterCalls;
    }
    int32_t m_Blend;
    // Set to 0 before the constructor body runs, so a setter call made from there would be counted
    // as well.
    int m_SetterCalls = 0;
};

void CCheckedChoice::DeclareProperties(CPropertyDeclarer<CCheckedChoice>& d)
{
    d.Choice("Blend", &CCheckedChoice::m_Blend, nullptr, &BlendModes(), "Checked")
        .Setter(&CCheckedChoice::SetBlend)
        .ValueCheck(&NoFolders());
}
CClassDescriptor* CCheckedChoice::GetStaticDescriptor()
{
    return DescribeClass<CCheckedChoice, CObject>("CCheckedChoice", 0);
}
CClassRegistrar g_CheckedChoiceRegistrar(CCheckedChoice::GetStaticDescriptor());

TEST(ChoiceProperty, AValueCheckRefusesItemsReadFromFiles)
{
    struct Case { const char* value; int32_t index; };
    // "Additive" has no '/' itself but finds "Effects/Additive", so the check has to judge the
    // item found and not the text read. A refused item is replaced by item 0.
    const Case cases[] = {{"Transparent Mask", 1}, {"Effects/Additive", 0}, {"Additive", 0}, {"", 0}};
    for (const Case& c : cases) {
        CObject* read = ReadObjectText(Lines({"CCheckedChoice", "{", (std::string("\tBlend=") + c.value).c_str(), "}"}));
        auto* object = dynamic_cast<CCheckedChoice*>(read);
        ASSERT_NE(object, nullptr) << c.value;
        EXPECT_EQ(object->m_Blend, c.index) << c.value;
        // The setter runs once per load, also when the item was refused and 0 is stored in its
        // place.
        EXPECT_EQ(object->m_SetterCalls, 1) << c.value;

        // A binary record of the name is checked the same way.
        CCheckedChoice named;
        // Setting the member directly puts the refused item into the record. The target starts at
        // 1, so the final 0 must come from the read.
        named.m_Blend = 2;
        CCheckedChoice back;
        back.m_Blend = 1;
        ASSERT_TRUE(ReadRecord(back, Record(named)));
        EXPECT_EQ(back.m_Blend, 0);
        delete read;
    }
    const auto* decl = dynamic_cast<const CChoiceProperty*>(CCheckedChoice::GetStaticDescriptor()->FindDecl("Blend"));
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->GetValueCheck(), &NoFolders());
    CCheckedChoice object;
    // Item 1 passes, item 2 is in a folder, and 3 is outside the list, where the answer must be
    // false without a name to look at.
    EXPECT_TRUE(decl->Accepts(static_cast<CObject*>(&object), 1));
    EXPECT_FALSE(decl->Accepts(static_cast<CObject*>(&object), 2));
    EXPECT_FALSE(decl->Accepts(static_cast<CObject*>(&object), 3));
    // Clones of the declaration (the classes derived from the owner) keep the check.
    const std::unique_ptr<CPropertyDecl> clone(decl->Clone());
    EXPECT_EQ(dynamic_cast<const CChoiceProperty*>(clone.get())->GetValueCheck(), &NoFolders());
    // A value set by the program is not checked.
    object.m_Blend = 2;
    EXPECT_EQ(Text(object, "Blend"), "Effects/Additive");
}

// The list's "not found" report for a name missing from the test list.
std::string NotFoundText(const char* name, const char* referrer)
{
    // The buffer must hold the whole report, since snprintf cuts what does not fit. The arguments
    // follow the order of the %s marks, and the three listed items must match BlendModes. Odd
    // spellings belong to the expected text, so changing them here alone would make the comparison
    // fail.
    char text[4096];
    std::snprintf(text, sizeof text,
                  "The game is looking for some data or a file but can not find it.  The item we are looking for is "
                  "\"%s\"\r\n\r\nThat list does contain the following items but \"%s\" is missing:\r\n 0) Normal\r\n 1) "
                  "Transparent Mask\r\n 2) Effects/Additive\r\n\r\nThe item was referenced by \"%s\"\r\n\r\nThis could "
                  "mean:\r\n\r\n   A) You recently got a new file, some art or a new proram EXE, possible \"%s\", and the "
                  "new file requires some other new file, \"%s\", to make them work.  You should be able to get these "
                  "other files by doing a get.  It is also possable that someone else did not check these files in "
                  "yet.  If doing a get doesn't fix the problem them find out who changed \"%s\" and ask them to add "
                  "the new \"%s\" files.\r\n\r\n or\r\n\r\n   B) You (or someone else) deleted \"%s\" but it is being "
                  "used by \"%s\".  You need to un-delete \"%s\" or manually edit the text for \"%s\" to make it no "
                  "longer reference \"%s\"",
                  name, name, referrer, referrer, name, referrer, name, name, referrer, name, referrer, name);
    return text;
}

TEST(ChoicePropertyDeathTest, UnknownNamesAreFatalAndNameTheProperty)
{
    // A number is looked up as a name, not taken as an index.
    const std::string number = NotFoundText("3", "Program.EXE:Blend");
    ZM_EXPECT_FATAL_REPORT(ReadObjectText(Lines({"CTestWidget", "{", "\tBlend=3", "}"})), "Fatal Not Found Error",
                           number.c_str());
    // A built-in default the list does not hold names the program as the referrer.
    const std::string builtIn = NotFoundText("Missing", "the program's built-in default value:Mode");
    // Building the declaration does not look up "Missing"; ResetValue does, and that call is the
    // fatal one. The report names the property by the last part of its key, "Mode" for
    // "Render/Mode".
    static CListChoiceProperty s_Mode("Render/Mode", TMemberRef<int32_t>(), &BlendModes(), "Missing");
    int32_t index = 0;
    ZM_EXPECT_FATAL_REPORT(s_Mode.ResetValue(&index), "Fatal Not Found Error", builtIn.c_str());
}

// Each step starts from the capacity the one before it left. A count that does not fit gets twice
// its size, so 3 items in a capacity of 2 give 6, while 5 then still fit. A smaller count trims
// the capacity to match, as from 100 to 5, but going down to 0 leaves 1.
TEST(RecordArrayProperty, CapacityFollowsTheGrowthRule)
{
    CTestWidget widget;
    const auto& ids = static_cast<const CRecordArrayProperty&>(DeclOf(widget, "Ids"));
    // Declarations take an untyped pointer, so the object must first be turned into a CObject
    // pointer; the address of a derived object may differ from that of its base.
    void* target = static_cast<CObject*>(&widget);
    struct
    {
        uint32_t m_Count;
        uint32_t m_Capacity;
    } steps[] = {{1, 2}, {2, 2}, {3, 6}, {5, 6}, {100, 200}, {100, 200}, {5, 5}, {20, 40}, {1, 1}, {0, 1}};
    for (const auto& s : steps) {
        ASSERT_TRUE(ids.Resize(target, s.m_Count, false));
        EXPECT_EQ(widget.m_Ids.GetCount(), s.m_Count);
        EXPECT_EQ(widget.m_Ids.GetCapacity(), s.m_Capacity) << s.m_Count;
    }
    ASSERT_TRUE(ids.Resize(target, 3, false));
    for (int32_t id : widget.m_Ids)
        EXPECT_EQ(id, 0);
    // With true as the last argument the capacity is exact. Here 7 items do not fit the 6 left by
    // the previous call, and the usual rule would have given 14.
    ASSERT_TRUE(ids.Resize(target, 7, true));
    EXPECT_EQ(widget.m_Ids.GetCapacity(), 7u);
    // A count above the limit is refused and the array keeps its 7 items. As text, the property
    // gives just that count.
    EXPECT_FALSE(ids.Resize(target, CRecordArrayProperty::kMaxCount + 1, false));
    EXPECT_EQ(widget.m_Ids.GetCount(), 7u);
    EXPECT_EQ(Text(widget, "Ids"), "7");
}

TEST(RecordArrayProperty, OwnedObjectsAreCopiedAndReleased)
{
    CTestActionMultiple source;
    for (int32_t page : {3, 4}) {
        auto* action = new CTestActionSwitchPage();
        action->m_Page = page;
        source.m_Actions.Add(CObjectPtr<CTestAction>(action));
    }
    CTestActionMultiple copy;
    copy.CopyPropertiesFrom(source);
    ASSERT_EQ(copy.m_Actions.GetCount(), 2u);
    // The copy must hold objects of its own: with shared ones, changing or releasing an action in
    // one array would affect the other.
    EXPECT_NE(copy.m_Actions[0].Get(), source.m_Actions[0].Get());
    // The unchecked cast relies on the copied action having the same class as its source.
    EXPECT_EQ(static_cast<CTestActionSwitchPage*>(copy.m_Actions[1].Get())->m_Page, 4);
    copy.ResetToDefaults();
    EXPECT_EQ(copy.m_Actions.GetCount(), 0u);
}

// Growth doubles the requested count as in the record array, so 2 gives 4 and 5 gives 10, but
// shrinking to 1 keeps the capacity of 10.
TEST(ObjectArrayProperty, ResizeKeepsCapacityAndResetsNewItems)
{
    CTestWidget widget;
    const auto& items = static_cast<const CObjectArrayProperty&>(DeclOf(widget, "Items"));
    void* target = static_cast<CObject*>(&widget);
    ASSERT_TRUE(items.Resize(target, 2));
    EXPECT_EQ(widget.m_Items.GetCapacity(), 4u);
    widget.m_Items[1].m_Value = 9;
    ASSERT_TRUE(items.Resize(target, 5));
    EXPECT_EQ(widget.m_Items.GetCapacity(), 10u);
    EXPECT_EQ(widget.m_Items[1].m_Value, 9);
    // A new item starts with its default of 7 rather than zero, while item 1 keeps its 9 through
    // the growth.
    EXPECT_EQ(widget.m_Items[4].m_Value, 7);
    ASSERT_TRUE(items.Resize(target, 1));
    EXPECT_EQ(widget.m_Items.GetCapacity(), 10u);
    EXPECT_EQ(widget.m_Items.GetCount(), 1u);
    EXPECT_FALSE(items.Resize(target, CObjectArrayProperty::kMaxCount + 1));

    CTestWidget copy;
    copy.CopyPropertiesFrom(widget);
    ASSERT_EQ(copy.m_Items.GetCount(), 1u);
    EXPECT_STREQ(copy.m_Items[0].m_Label.GetText(), "item");
}

} // namespace
