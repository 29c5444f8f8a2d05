/*
 * Checks a colour property through every route a value can take: default, text, binary record,
 * copy, reset and array element. A small class declares one colour with alpha, one without alpha
 * that is stored through a setter, and an array of colours. Some tests look up a single
 * declaration by key and call it directly on an object; the others send the whole object through
 * text or a record and compare the packed values, flags and setter count afterwards.
 */
#include "graphics/frames/ColorPropertyDecl.h"

#include "blit/PixelPacking.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"
#include "objects/properties/RecordArrayProperty.h"
#include "tests/objects/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class CTestSwatch : public CObject
{
    ZM_DECLARE_CLASS(CTestSwatch);

public:
    // The constructor stores the declared defaults, so a fresh object already holds them; the
    // destructor makes the matching release call.
    CTestSwatch() { InitDeclaredProperties(); }
    ~CTestSwatch() override { ReleaseDeclaredProperties(); }

    // Counts the stores that come through the property code. Tests that write m_Select directly
    // leave the count alone, so a later count of 1 can only come from reading or copying.
    void SetSelect(const CColor& color)
    {
        ++m_SelectSetterCalls;
        m_Select = color;
    }

    CColor m_Background;
    CColor m_Select;
    int m_SelectSetterCalls = 0;
    CRecordArray<CColor> m_Stripes;
};

void CTestSwatch::DeclareProperties(CPropertyDeclarer<CTestSwatch>& d)
{
    // Four default numbers give the form with alpha: it writes and reads a fourth number, and 24
    // appears as the 0x18 in 0x18ffffff.
    d.Color("Background Color", &CTestSwatch::m_Background, {255, 255, 255, 24},               "Behind");
    // This form has no alpha in its text or bytes. Its default still carries 255, and whatever it
    // reads becomes opaque.
    d.Add(new CColorPropertyDecl("Select Color",     &CTestSwatch::m_Select,     101, 91,  85,  255),       "Rows")
        .Setter(&CTestSwatch::SetSelect);
    // The element declaration has an empty member reference because an element is no member of the
    // class. Its numbers are the value a new element starts with.
    d.RecordArray("Stripes", &CTestSwatch::m_Stripes, new CColorPropertyDecl("Stripe", TMemberRef<CColor>(), 1, 2, 3, 4), "Bands");
}

CClassDescriptor* CTestSwatch::GetStaticDescriptor() { return DescribeClass<CTestSwatch, CObject>("CTestSwatch", 0); }

static CClassRegistrar s_SwatchRegistrar(CTestSwatch::GetStaticDescriptor());

namespace {

const CColorPropertyDecl& DeclOf(const char* key)
{
    // The key must name a single colour property, because the result is returned as a reference to
    // the cast object.
    const auto* decl = dynamic_cast<const CColorPropertyDecl*>(CTestSwatch::GetStaticDescriptor()->FindDecl(key));
    EXPECT_NE(decl, nullptr) << key;
    return *decl;
}

std::string Text(const CTestSwatch& swatch, const char* key)
{
    CStr text;
    DeclOf(key).ValueToString(static_cast<const CObject*>(&swatch), text);
    return text.GetText();
}

void Read(CTestSwatch& swatch, const char* key, const char* value)
{
    // Every text must be reported as read, even "" and "x,1,2"; a number that cannot be taken
    // shows only in the resulting value.
    EXPECT_TRUE(DeclOf(key).ReadValue(static_cast<CObject*>(&swatch), CStr(value), nullptr));
}

TEST(ColorPropertyDecl, MembersStartAtTheirDefaultsUnmarked)
{
    const CTestSwatch swatch;
    EXPECT_EQ(swatch.m_Background.GetValue(), 0x18ffffffu);
    EXPECT_EQ(swatch.m_Background.m_Rgb565, 0xffff);
    // A default is stored without the mark that SetRgba leaves, so an untouched colour can be told
    // from one that was set.
    EXPECT_EQ(swatch.m_Background.m_Flags, 0u);
    EXPECT_EQ(swatch.m_Select.GetValue(), 0xff655b55u);
    // Construction writes the default straight into the member and does not run the setter.
    EXPECT_EQ(swatch.m_SelectSetterCalls, 0);
    EXPECT_EQ(Text(swatch, "Background Color"), "255,255,255,24");
    EXPECT_EQ(Text(swatch, "Select Color"), "101,91,85");
}

// One read: the member is first set to m_Before, so that components the text does not supply can
// be seen to survive.
struct CReadCase
{
    const char* m_Key;
    uint32_t m_Before; // 0xAARRGGBB
    const char* m_Text;
    uint32_t m_After;
};

TEST(ColorPropertyDecl, ReadsTheNumbersItsFormTakes)
{
    // In the low byte case 256 becomes 00, -1 ff, 513 (0x201) 01 and 300 (0x12c) 2c, which packs
    // to 0x2c00ff01. In the last case reading stops at the space after 5, so green 0 and blue 3
    // stay. Alpha is the exception to keeping: when its number is missing it becomes 255, whatever
    // it was before.
    const CReadCase cases[] = {
        {"Background Color", 0, "1,2,3,4", 0x04010203},
        // Without a fourth number alpha is 255.
        {"Background Color", 0, "1,2,3", 0xff010203},
        {"Background Color", 0, " 10, 20,\t30, 40", 0x280a141e},
        // Each number keeps its low byte, as the colour stores it.
        {"Background Color", 0, "256,-1,513,300", 0x2c00ff01},
        // A missing number keeps the member's component.
        {"Background Color", 0x006502ff, "7", 0xff0702ff},
        {"Background Color", 0x00655b55, "", 0xff655b55},
        {"Background Color", 0x00655b55, "x,1,2", 0xff655b55},
        // The form without alpha reads three numbers and is opaque.
        {"Select Color", 0, "1,2,3,4", 0xff010203},
        {"Select Color", 0x00000003, "9,8", 0xff090803},
        // The comma must follow the number.
        {"Select Color", 0x00000003, "5 ,6,7", 0xff050003},
    };
    for (const CReadCase& c : cases) {
        CTestSwatch swatch;
        CColor& member = c.m_Key[0] == 'B' ? swatch.m_Background : swatch.m_Select;
        // Set without the mark, so that the flag checked after the read can only have been put
        // there by the read.
        member.SetRgbaNoMark(int(c.m_Before >> 16) & 255, int(c.m_Before >> 8) & 255, int(c.m_Before) & 255,
                             int(c.m_Before >> 24));
        Read(swatch, c.m_Key, c.m_Text);
        EXPECT_EQ(member.GetValue(), c.m_After) << c.m_Key << " \"" << c.m_Text << "\"";
        EXPECT_EQ(member.m_Flags & CColor::kSetFromRgba, CColor::kSetFromRgba);
    }
}

TEST(ColorPropertyDecl, TextWithoutAlphaReadsBackOpaque)
{
    CTestSwatch written;
    // Alpha 10 is lost on the way: the text has three numbers, and the colour reads back with 255.
    written.m_Select.SetRgba(63, 154, 255, 10);
    const std::string text = WriteText(written);
    EXPECT_NE(text.find("Select Color=63,154,255"), std::string::npos) << text;
    EXPECT_NE(text.find("Background Color=255,255,255,24"), std::string::npos) << text;

    std::unique_ptr<CObject> object(ReadObjectText(text));
    auto* read = dynamic_cast<CTestSwatch*>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Select.GetValue(), 0xff3f9affu);
    EXPECT_EQ(read->m_Background.GetValue(), 0x18ffffffu);
    // Reading goes through the setter.
    EXPECT_EQ(read->m_SelectSetterCalls, 1);
}

TEST(ColorPropertyDecl, BinaryFormsAreThreeOrFourBytes)
{
    CTestSwatch written;
    written.m_Background.SetRgba(1, 2, 3, 4);
    written.m_Select.SetRgba(5, 6, 7, 8);
    const std::string bytes = Record(written);
    // Background Color is stored as blue, green, red, alpha, and Select Color follows at once as
    // blue, green, red, without its alpha 8.
    EXPECT_NE(bytes.find(std::string("\x03\x02\x01\x04\x07\x06\x05", 7)), std::string::npos);

    CTestSwatch read;
    ASSERT_TRUE(ReadRecord(read, bytes));
    EXPECT_EQ(read.m_Background.GetValue(), 0x04010203u);
    EXPECT_EQ(read.m_Select.GetValue(), 0xff050607u);

    // Cut inside the colour: the read fails.
    const size_t at = bytes.find(std::string("\x03\x02\x01\x04", 4));
    CTestSwatch cut;
    // Keeps 03 02, two of the four bytes of Background Color.
    EXPECT_FALSE(ReadRecord(cut, bytes.substr(0, at + 2)));
}

TEST(ColorPropertyDecl, CopiesAndResetsWholeColours)
{
    CTestSwatch source;
    source.m_Background.SetRgba(9, 8, 7, 6);
    CTestSwatch target;
    target.CopyPropertiesFrom(source);
    EXPECT_EQ(target.m_Background.GetValue(), 0x06090807u);
    EXPECT_EQ(target.m_Background.m_Flags, source.m_Background.m_Flags);
    // The setter runs on copying even though Select Color has the same default value in both
    // objects.
    EXPECT_EQ(target.m_SelectSetterCalls, 1);
    target.ResetToDefaults();
    EXPECT_EQ(target.m_Background.GetValue(), 0x18ffffffu);
    EXPECT_EQ(target.m_Background.m_Flags, 0u);
}

TEST(ColorPropertyDecl, ArrayElementsStartAtTheElementDefault)
{
    CTestSwatch swatch;
    const auto* stripes =
        dynamic_cast<const CRecordArrayProperty*>(CTestSwatch::GetStaticDescriptor()->FindDecl("Stripes"));
    ASSERT_NE(stripes, nullptr);
    ASSERT_TRUE(stripes->Resize(static_cast<CObject*>(&swatch), 2, false));
    EXPECT_EQ(swatch.m_Stripes[0].GetValue(), 0x04010203u);
    EXPECT_EQ(swatch.m_Stripes[1].m_Rgb565, Rgb565Index(1, 2, 3));
    swatch.m_Stripes[1].SetRgba(10, 20, 30, 40);

    std::unique_ptr<CObject> object(ReadObjectText(WriteText(swatch)));
    auto* read = dynamic_cast<CTestSwatch*>(object.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_Stripes.GetCount(), 2u);
    // The element form has no alpha, so the default alpha 4 comes back as 255 after the trip
    // through text.
    EXPECT_EQ(read->m_Stripes[0].GetValue(), 0xff010203u);
    EXPECT_EQ(read->m_Stripes[1].GetValue(), 0xff0a141eu);
}

} // namespace
