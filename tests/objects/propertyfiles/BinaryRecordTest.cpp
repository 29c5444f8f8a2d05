/*
 * Checks binary records, which start with a float tag and the float version of the class, followed
 * by the property values. Good records come from Record on real objects, damaged ones from patched
 * bytes or from CRecordWriter, which lays the fields out by hand. They are read back through
 * ReadRecord for whole objects or ReadBinary for a single property, and the tests check which
 * input is refused and what the target holds afterwards.
 */
#include "objects/propertyfiles/BinaryRecord.h"

#include "tests/objects/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Builds records by hand.
class CRecordWriter
{
public:
    CRecordWriter() { m_File.Attach(new CMemoryFile(), FILE_WRITE, true); }
    // The version comes from the given descriptor, so it must be that of the class the record is
    // read into.
    CRecordWriter& Header(const CClassDescriptor* descriptor, float tag = kBinaryRecordTag)
    {
        m_File.WriteFloat(tag);
        m_File.WriteFloat(descriptor->GetVersion());
        return *this;
    }
    CRecordWriter& U32(uint32_t value)
    {
        m_File.WriteUInt32(value);
        return *this;
    }
    CRecordWriter& Text(const char* text)
    {
        m_File.WriteSizedText(text);
        return *this;
    }
    CRecordWriter& Bytes(const std::string& bytes)
    {
        m_File.Write(bytes.data(), int(bytes.size()));
        return *this;
    }
    // Rewinds before reading, since writing left the position at the end. The bytes are returned
    // by value and outlive a temporary writer.
    std::string Get()
    {
        std::string bytes(size_t(m_File.GetSize()), '\0');
        m_File.Seek(0);
        m_File.Read(bytes.data(), int(bytes.size()));
        return bytes;
    }

private:
    CPropertyFile m_File;
};

// The caller owns the object. The cast is unchecked, so the data file has to describe a
// CTestWidget.
CTestWidget* Representative()
{
    std::ifstream in(std::string(ZM_SOURCE_DIR) + "/tests/objects/propertyfiles/data/Representative.txt",
                     std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return static_cast<CTestWidget*>(ReadObjectText(text));
}

TEST(BinaryRecord, RoundTripOfTheRepresentativeObject)
{
    CTestWidget* widget = Representative();
    ASSERT_NE(widget, nullptr);
    const std::string bytes = Record(*widget);
    // The explicit length is needed because the literal begins with zero bytes and would otherwise
    // end at once.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\xD8\x41", 4));
    CTestWidget copy;
    ASSERT_TRUE(ReadRecord(copy, bytes));
    // Comparing the text forms covers the written properties in one go, without naming them.
    EXPECT_EQ(WriteText(copy), WriteText(*widget));
    EXPECT_EQ(copy.m_Ids.GetCapacity(), copy.m_Ids.GetCount());
    delete widget;
}

TEST(BinaryRecord, RefusedTagsAndVersions)
{
    CTestItem item;
    const std::string good = Record(item);
    ASSERT_TRUE(ReadRecord(item, good));
    // The tag is compared exactly: 27.000002f is the next float above 27 and is still refused.
    for (float tag : {24.0f, 26.0f, 3.0f, 27.000002f}) {
        std::string bytes = good;
        std::memcpy(bytes.data(), &tag, 4);
        EXPECT_FALSE(ReadRecord(item, bytes)) << tag;
    }
    // A class or base that gained or lost a declaration has another version.
    const float version = CTestItem::GetStaticDescriptor()->GetVersion();
    for (float other : {version + 7.0f, version - 7.0f, std::nextafter(version, 0.0f)}) {
        std::string bytes = good;
        // The version follows the four bytes of the tag. It must match exactly too, as the
        // nextafter case is a single float step away.
        std::memcpy(bytes.data() + 4, &other, 4);
        EXPECT_FALSE(ReadRecord(item, bytes)) << other;
    }
}

TEST(BinaryRecord, EveryTruncationFails)
{
    CTestWidget* widget = Representative();
    ASSERT_NE(widget, nullptr);
    const std::string bytes = Record(*widget);
    // Starts with the empty record and stops one byte short of the full one. A fresh target each
    // time keeps an earlier partial read from influencing the next.
    for (size_t length = 0; length < bytes.size(); ++length) {
        CTestWidget target;
        EXPECT_FALSE(ReadRecord(target, bytes.substr(0, length))) << length;
    }
    delete widget;
}

TEST(BinaryRecord, ObjectPropertiesRefuseClassesTheMemberCannotHold)
{
    const CClassDescriptor* multiple = CTestActionMultiple::GetStaticDescriptor();
    const std::string offset = Record(CTestOffset());
    const std::string page = Record(CTestActionSwitchPage());
    // After the header come the number of dynamic properties with a name and a value for each, one
    // text, the number of actions, and for each action its class name and a complete record. An
    // empty class name stands for a null element and has no record after it. In "name longer than
    // the bytes left" the 1000 takes the place of the name's length. In "count that wraps",
    // 0xFFFFFFFF plus one would be 0 in 32 bits.
    struct
    {
        const char* m_Name;
        std::string m_Record;
        bool m_Reads;
    } cases[] = {
        {"derived class", CRecordWriter().Header(multiple).U32(0).Text("").U32(1).Text("CTestActionSwitchPage").Bytes(page).Get(), true},
        {"without the C", CRecordWriter().Header(multiple).U32(0).Text("").U32(1).Text("TestActionSwitchPage").Bytes(page).Get(), true},
        {"null element", CRecordWriter().Header(multiple).U32(0).Text("").U32(1).Text("").Get(), true},
        {"unrelated class", CRecordWriter().Header(multiple).U32(0).Text("").U32(1).Text("CTestOffset").Bytes(offset).Get(), false},
        {"abstract class", CRecordWriter().Header(multiple).U32(0).Text("").U32(1).Text("CTestAction").Bytes(page).Get(), false},
        {"unknown class", CRecordWriter().Header(multiple).U32(0).Text("").U32(1).Text("CNoSuchAction").Bytes(page).Get(), false},
        {"record of another class", CRecordWriter().Header(multiple).U32(0).Text("").U32(1).Text("CTestActionSwitchPage").Bytes(offset).Get(), false},
        {"name longer than the bytes left", CRecordWriter().Header(multiple).U32(0).Text("").U32(1).U32(1000).Get(), false},
        {"count larger than the bytes left", CRecordWriter().Header(multiple).U32(0).Text("").U32(0x7FFFFFFF).Get(), false},
        {"count that wraps", CRecordWriter().Header(multiple).U32(0).Text("").U32(0xFFFFFFFF).Text("").Get(), false},
        {"unknown dynamic property", CRecordWriter().Header(multiple).U32(1).Text("Colour").Text("x").Text("").U32(0).Get(), false},
        {"dynamic count too large", CRecordWriter().Header(multiple).U32(0x40000000).Get(), false},
        {"dynamic comment", CRecordWriter().Header(multiple).U32(1).Text("comment").Text("x").Text("").U32(0).Get(), true},
    };
    for (const auto& c : cases) {
        CTestActionMultiple target;
        EXPECT_EQ(ReadRecord(target, c.m_Record), c.m_Reads) << c.m_Name;
        // Checked after refused records as well: whatever a partial read left in the array must be
        // null or a kind of CTestAction.
        for (const auto& action : target.m_Actions) {
            if (action) {
                EXPECT_TRUE(action->IsKindOf(CTestAction::GetStaticDescriptor())) << c.m_Name;
            }
        }
    }
}

TEST(BinaryRecord, ObjectArrayCountsAreBounded)
{
    CTestWidget widget;
    const CPropertyDecl* items = widget.GetClassDescriptor()->FindDecl("Items");
    // No element follows the count, so even 3 has to fail.
    for (uint32_t count : {0xFFFFFFFFu, 65537u, 3u}) {
        CPropertyFile file;
        std::string bytes = CRecordWriter().U32(count).Get();
        AttachText(file, bytes);
        EXPECT_FALSE(items->ReadBinary(static_cast<CObject*>(&widget), file)) << count;
    }
    CPropertyFile file;
    // Unlike the actions above, these elements carry no class name; each is just a record with its
    // own header.
    AttachText(file, CRecordWriter().U32(2).Bytes(Record(CTestItem())).Bytes(Record(CTestItem())).Get());
    EXPECT_TRUE(items->ReadBinary(static_cast<CObject*>(&widget), file));
    EXPECT_EQ(widget.m_Items.GetCount(), 2u);
}

TEST(BinaryRecord, ChoiceNamesTheListDoesNotHoldReadAsNoItem)
{
    CTestWidget widget;
    const CPropertyDecl* blend = widget.GetClassDescriptor()->FindDecl("Blend");
    CPropertyFile file;
    // The three reads below share this file, each starting where the previous one stopped. The
    // last finds a length of 300 with no text behind it.
    AttachText(file, CRecordWriter().Text("Gone").Text("effects/additive").U32(300).Get());
    EXPECT_TRUE(blend->ReadBinary(static_cast<CObject*>(&widget), file));
    // An unknown name is no failure: the read succeeds, stores -1 and still consumes the name, so
    // the next read starts in the right place.
    EXPECT_EQ(widget.m_Blend, -1);
    CStr text;
    blend->ValueToString(static_cast<CObject*>(&widget), text);
    EXPECT_STREQ(text.GetText(), "");
    EXPECT_TRUE(blend->ReadBinary(static_cast<CObject*>(&widget), file));
    EXPECT_EQ(widget.m_Blend, 2);
    // A name longer than any item name fails.
    EXPECT_FALSE(blend->ReadBinary(static_cast<CObject*>(&widget), file));
}

} // namespace
