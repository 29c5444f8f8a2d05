/*
 * Feeds text to scalar property declarations and checks both the value stored and the text written
 * back from it. Most tests run a table of cases, either on a member of a fixture object, found by
 * its key through the class descriptor, or on a bare variable whose address goes straight to a
 * declaration built in the test. The rest cover copying, resetting, dynamic values and the choice
 * of the block form for strings.
 */
#include "objects/properties/IntProperty.h"

#include "objects/properties/ByteProperty.h"
#include "objects/properties/FloatProperty.h"
#include "objects/properties/IntPairProperty.h"
#include "objects/properties/StringProperty.h"
#include "tests/objects/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

// The key must be declared in the object's class, because the result is dereferenced right after
// the check.
const CPropertyDecl& DeclOf(const CObject& object, const char* key)
{
    const CPropertyDecl* decl = object.GetClassDescriptor()->FindDecl(key);
    EXPECT_NE(decl, nullptr) << key;
    return *decl;
}

std::string Text(const CObject& object, const char* key)
{
    CStr text;
    // Other tests pass the address of a bare value to the same call, so an object is handed over
    // explicitly as its CObject base.
    DeclOf(object, key).ValueToString(static_cast<const CObject*>(&object), text);
    return text.GetText();
}

bool Read(CObject& object, const char* key, const char* value)
{
    return DeclOf(object, key).ReadValue(static_cast<CObject*>(&object), CStr(value), nullptr);
}

struct CCase
{
    const char* m_Text;
    // 64 bits hold negative results as well as 4294967295u, so one table type serves signed and
    // unsigned members.
    int64_t m_Value;
    const char* m_Written;
};

TEST(IntProperty, ReadsClampToTheRange)
{
    // Digits count up to the first other character, the low 32 bits are kept, and only then is the
    // result clamped to 0..99999. "4294967296" is 2^32, whose low 32 bits are 0, so it gives 0 and
    // not the upper bound.
    const CCase cases[] = {
        {"100000", 99999, "99999"}, {"-5", 0, "0"},     {"abc", 0, "0"},         {" \t42", 42, "42"},
        {"12px", 12, "12"},         {"", 0, "0"},       {"4294967296", 0, "0"},  {"+7", 7, "7"},
        // Saturates in 64 bits; the low 32 bits are -1.
        {"99999999999999999999", 0, "0"},
    };
    CTestWidget widget;
    for (const CCase& c : cases) {
        // Text without a number still counts as read: "abc" and "" return true and store 0.
        EXPECT_TRUE(Read(widget, "Width", c.m_Text));
        EXPECT_EQ(widget.m_Width, c.m_Value) << c.m_Text;
        EXPECT_EQ(Text(widget, "Width"), c.m_Written);
    }
}

TEST(IntProperty, EqualBoundsMeanNoRange)
{
    // Without a clamp the low 32 bits show through: "-2147483649" plus 2^32 is 2147483647, which
    // is INT32_MAX.
    const CCase cases[] = {
        {"-7", -7, "-7"},
        {"4294967295", -1, "-1"},
        {"2147483648", INT32_MIN, "-2147483648"},
        {"-2147483649", INT32_MAX, "2147483647"},
    };
    CTestOffset offset;
    for (const CCase& c : cases) {
        Read(offset, "Offset X", c.m_Text);
        EXPECT_EQ(offset.m_X, c.m_Value) << c.m_Text;
        EXPECT_EQ(Text(offset, "Offset X"), c.m_Written);
    }
}

TEST(IntNamedValuesProperty, NamedValuesEscapeTheRange)
{
    // A named value is accepted although it lies above the upper bound of 65535. "-1" becomes
    // 4294967295, which has a name and is kept; "-2" becomes 4294967294, which has none and is
    // clamped to 65535. Names match in either case, and an unknown name reads as 0.
    const CCase cases[] = {
        {"Default Port", 4294967295u, "Default Port"},
        {"default port", 4294967295u, "Default Port"},
        {"70000", 65535, "65535"},
        {"80", 80, "80"},
        {"-1", 4294967295u, "Default Port"},
        {"4294967295", 4294967295u, "Default Port"},
        {"-2", 65535, "65535"},
        {"Other Port", 0, "0"},
    };
    CTestWidget widget;
    EXPECT_EQ(Text(widget, "Port Number"), "Default Port");
    for (const CCase& c : cases) {
        Read(widget, "Port Number", c.m_Text);
        EXPECT_EQ(widget.m_Port, c.m_Value) << c.m_Text;
        EXPECT_EQ(Text(widget, "Port Number"), c.m_Written);
    }
}

TEST(IntNamedValuesProperty, NumbersComeBeforeNamesAndEqualBoundsCoverEverything)
{
    uint32_t value = 0;
    CIntNamedValuesProperty decl("Mode", TMemberRef<uint32_t>(), 0, 0, 0);
    decl.AddNamedValue(2, "Two");
    // The name "2" stands for 3 to set number against name: the text "2" stores 2, while a stored
    // 3 is written as "2".
    decl.AddNamedValue(3, "2");
    const CCase cases[] = {
        {"2", 2, "Two"},
        {"Two", 2, "Two"},
        {"-1", 4294967295u, "4294967295"},
        {"3", 3, "2"},
        {"4000000000", 4000000000u, "4000000000"},
    };
    for (const CCase& c : cases) {
        decl.ReadValue(&value, CStr(c.m_Text), nullptr);
        EXPECT_EQ(value, c.m_Value) << c.m_Text;
        CStr text;
        decl.ValueToString(&value, text);
        EXPECT_STREQ(text.GetText(), c.m_Written);
    }
    // A clone carries its own copy of the named values.
    CPropertyDecl* clone = decl.Clone();
    // The names are used again after this delete, which would fail if the clone shared them.
    delete clone;
    value = 2;
    CStr text;
    decl.ValueToString(&value, text);
    EXPECT_STREQ(text.GetText(), "Two");
}

TEST(ByteAndFlagProperties, ReadNonZeroNumbersAsOn)
{
    // The text is read as a number and only then tested against zero, so "yes" and "true" give 0
    // while "-1" and "2" give 1.
    const CCase cases[] = {
        {"2", 1, "1"}, {"1", 1, "1"}, {"0", 0, "0"}, {"yes", 0, "0"}, {"true", 0, "0"}, {"-1", 1, "1"}, {"", 0, "0"},
    };
    CTestWidget widget;
    for (const CCase& c : cases) {
        Read(widget, "Enabled", c.m_Text);
        EXPECT_EQ(widget.m_Enabled, c.m_Value) << c.m_Text;
        EXPECT_EQ(Text(widget, "Enabled"), c.m_Written);
        // Sets bits outside the flag's mask, which must survive both switching on and switching
        // off.
        widget.m_Flags = 0xF0;
        Read(widget, "Locked", c.m_Text);
        EXPECT_EQ(widget.m_Flags, 0xF0u | (c.m_Value ? uint32_t(kWidgetLocked) : 0u)) << c.m_Text;
        EXPECT_EQ(Text(widget, "Locked"), c.m_Written);
    }
}

TEST(ByteAndFlagProperties, FlagCopyChangesOnlyItsOwnBits)
{
    CTestWidget source;
    CTestWidget target;
    source.m_Flags = kWidgetLocked;
    // The target starts with bits the source lacks. Copying the whole field would lose them;
    // copying through the mask only adds kWidgetLocked.
    target.m_Flags = kWidgetVisible | 0x100;
    const CPropertyDecl& locked = DeclOf(target, "Locked");
    locked.CopyValue(static_cast<CObject*>(&target), static_cast<const CObject*>(&source), locked);
    EXPECT_EQ(target.m_Flags, kWidgetVisible | kWidgetLocked | 0x100u);
    EXPECT_EQ(locked.GetFlagMask(), kWidgetLocked);
    // A property that is not a flag reports an empty mask.
    EXPECT_EQ(DeclOf(target, "Width").GetFlagMask(), 0u);
}

TEST(FloatProperty, ReadsClampAndWriteSixDigits)
{
    // The range is 0.1 to 8, and text without a number reads as 0, which is then raised to 0.1.
    // Rounding happens only on writing: 1.23456789 is stored in full float precision but written
    // as "1.23457".
    struct
    {
        const char* m_Text;
        float m_Value;
        const char* m_Written;
    } cases[] = {
        {"100", 8.0f, "8"},    {"0.1", 0.1f, "0.1"},  {"0", 0.1f, "0.1"},   {"2.5", 2.5f, "2.5"},
        {"abc", 0.1f, "0.1"},  {"1.23456789", 1.23456789f, "1.23457"},   {"-3", 0.1f, "0.1"},
    };
    CTestWidget widget;
    for (const auto& c : cases) {
        Read(widget, "Scale", c.m_Text);
        EXPECT_EQ(widget.m_Scale, c.m_Value) << c.m_Text;
        EXPECT_EQ(Text(widget, "Scale"), c.m_Written);
    }
}

TEST(FloatProperty, WithoutRangeKeepsAnyValueWhateverTheLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // If the locale is not installed the call changes nothing; the checks below still run, and the
    // test is marked as skipped at the end.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    float value = 0;
    CFloatProperty decl("Image/Frames Per Second", TMemberRef<float>(), 15, 0, 0);
    // "7,5" must give 7 even where the comma is the decimal sign, and "0.1" must still be read and
    // written with a point.
    struct
    {
        const char* m_Text;
        const char* m_Written;
    } cases[] = {
        {"15", "15"}, {"0.1", "0.1"}, {"1e-3", "0.001"}, {"-250.5", "-250.5"}, {"1e30", "1e+30"}, {"7,5", "7"},
    };
    for (const auto& c : cases) {
        decl.ReadValue(&value, CStr(c.m_Text), nullptr);
        CStr text;
        decl.ValueToString(&value, text);
        EXPECT_STREQ(text.GetText(), c.m_Written) << c.m_Text;
    }
    decl.ReadValue(&value, CStr("nan"), nullptr);
    EXPECT_TRUE(std::isnan(value));
    // The locale belongs to the whole process, so it is restored before the skip, which returns
    // from the test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
}

TEST(FloatProperty, DynamicValuesFallBackToTheDefault)
{
    static CFloatProperty s_PointSize("OriginalPointSize", TMemberRef<float>(), 12, 0, 200);
    CTestOffset offset;
    // Nothing has been set on this object yet, so the declaration's default of 12 is returned.
    EXPECT_EQ(s_PointSize.GetDynamicValue(&offset), 12.0f);
    s_PointSize.SetDynamicValue(&offset, 30.5f);
    EXPECT_EQ(s_PointSize.GetDynamicValue(&offset), 30.5f);
    offset.DeleteDynamicValues();
}

TEST(StringProperty, SingleLinesAndCopiesThroughTheSetter)
{
    struct CCaption : CObject
    {
        CStr m_Text;
        int m_Calls = 0;
        // Counts its calls, so the test can tell a direct write to m_Text from one through the
        // setter.
        void Set(const CStr& text)
        {
            ++m_Calls;
            m_Text = text;
        }
    };
    CStringProperty decl("Caption", TMemberRef<CStr>(&CCaption::m_Text), "Hello");
    decl.SetSetter(CStringProperty::SetterType(&CCaption::Set));
    CCaption a;
    CCaption b;
    decl.InitValue(static_cast<CObject*>(&a));
    EXPECT_STREQ(a.m_Text.GetText(), "Hello");
    decl.ReadValue(static_cast<CObject*>(&a), CStr("  leading blanks = kept"), nullptr);
    EXPECT_STREQ(a.m_Text.GetText(), "  leading blanks = kept");
    // InitValue and ReadValue have both written the member by now without the setter; CopyValue
    // below is what calls it.
    EXPECT_EQ(a.m_Calls, 0);
    decl.CopyValue(static_cast<CObject*>(&b), static_cast<const CObject*>(&a), decl);
    EXPECT_EQ(b.m_Calls, 1);
    EXPECT_STREQ(b.m_Text.GetText(), "  leading blanks = kept");
    EXPECT_FALSE(decl.IsDefaultValue(static_cast<const CObject*>(&b)));
    decl.ResetValue(static_cast<CObject*>(&b));
    EXPECT_TRUE(decl.IsDefaultValue(static_cast<const CObject*>(&b)));
}

TEST(StringProperty, TranslatedFormFollowsTheText)
{
    CStringPair pair;
    CStringProperty decl("Label", TMemberRef<CStringPair>(), "Start");
    // InitValue has to work on a pair that has just been released.
    decl.ReleaseValue(&pair);
    decl.InitValue(&pair);
    EXPECT_STREQ(pair.m_Translated.GetText(), "Start");
    decl.ReadValue(&pair, CStr("Stop"), nullptr);
    EXPECT_STREQ(pair.m_Text.GetText(), "Stop");
    EXPECT_STREQ(pair.m_Translated.GetText(), "Stop");
}

TEST(StringProperty, BlockFormIsNeededForLineBreaksAndTheWordItself)
{
    // A lone "\r" counts as a line break too. "Multi-Line" is the word that opens a block, so as a
    // plain value it would be mistaken for one.
    EXPECT_FALSE(CStringProperty::NeedsBlock(CStr("one line")));
    EXPECT_FALSE(CStringProperty::NeedsBlock(CStr("")));
    EXPECT_TRUE(CStringProperty::NeedsBlock(CStr("a\nb")));
    EXPECT_TRUE(CStringProperty::NeedsBlock(CStr("x\rWidth=5")));
    EXPECT_TRUE(CStringProperty::NeedsBlock(CStr("Multi-Line")));
}

TEST(IntPairProperty, ReadsTwoNumbersJoinedByAComma)
{
    // A number that cannot be read leaves its half of the pair alone. The comma must directly
    // follow the first number, so "10 ,20" sets only the first half and gives {10, 2}, while a
    // blank after the comma is skipped.
    struct
    {
        const char* m_Text;
        CIntPair m_Value;
    } cases[] = {
        {"10,20", {10, 20}}, {"10, 20", {10, 20}}, {" -3,-4", {-3, -4}}, {"10 ,20", {10, 2}},
        {"5", {5, 2}},       {"abc", {1, 2}},       {",7", {1, 2}},       {"8,x", {8, 2}},
    };
    // Non-zero halves make an untouched value distinguishable from one set to zero.
    const CIntPair before{1, 2};
    for (const auto& c : cases) {
        CIntPair pair = before;
        CIntPairProperty::ParsePair(c.m_Text, pair);
        EXPECT_EQ(pair, c.m_Value) << c.m_Text;
    }
    CTestWidget widget;
    Read(widget, "Position", "10, 20");
    EXPECT_EQ(Text(widget, "Position"), "10,20");
}

} // namespace
