/*
 * Checks that objects survive the way from property text into memory and back, and that malformed
 * text is refused in the right way. The tests build their input with Lines or take it from a data
 * file, read it through ReadObjectText, ReadWidget or ReadBack, and then look at fields or compare
 * what WriteText produces. An input can be read as the library's own or as untrusted: some errors
 * that end the process in the first case only give a null object in the second. Objects that a
 * read returns belong to the test, which deletes them. Many expected values lean on the defaults
 * of the fixture classes, such as 7 for the value of a CTestItem, so that a skipped line can be
 * told from one that was read.
 */
#include "objects/propertyfiles/PropertyText.h"

#include "objects/classes/DynamicProperties.h"
#include "objects/propertyfiles/ObjectReferenceTable.h"
#include "objects/properties/StringProperty.h"
#include "tests/objects/ObjectFixtures.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR and LF bytes as they are on disk, which the exact comparison with the
// writer's output needs. A file that cannot be opened gives an empty string, not an error, so
// callers assert that the text is not empty.
std::string ReadDataFile(const char* name)
{
    std::ifstream in(fs::path(ZM_SOURCE_DIR) / "tests/objects/propertyfiles/data" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Dynamic properties hang on the descriptor of CObject, so this one declaration serves as the key
// for objects of the derived classes too.
const CPropertyDecl* Comment()
{
    return CObject::GetStaticDescriptor()->GetDynamicList()->FindDynamicDecl("Comment");
}

std::string CommentOf(const CObject& object)
{
    const void* storage = object.GetDynamicValue(Comment());
    return storage ? static_cast<const CStr*>(storage)->GetText() : "<none>";
}

// Checked downcast that accepts null and gives null for an object of another class. Ownership
// stays where it was: a caller that gets null here may still hold an object to delete.
template <typename T>
T* As(CObject* object)
{
    return object && object->IsKindOf(T::GetStaticDescriptor()) ? static_cast<T*>(object) : nullptr;
}

// The object of the golden file: nested and flat sub-objects, a multi-line string,
// both kinds of array and a dynamic Comment.
void CheckRepresentative(const CTestWidget& widget)
{
    EXPECT_EQ(CommentOf(widget), "Built for the round trip");
    EXPECT_EQ(widget.m_Width, 640);
    // The largest 32-bit unsigned value: reading it through a signed 32-bit number would clamp it
    // or fail.
    EXPECT_EQ(widget.m_Port, 4294967295u);
    EXPECT_EQ(widget.m_Enabled, 0);
    EXPECT_EQ(widget.m_Flags, kWidgetVisible | kWidgetLocked);
    // 2.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(widget.m_Scale, 2.5f);
    EXPECT_STREQ(widget.m_Caption.GetText(), "Main Menu");
    // The tab and the "=" belong to the text: inside a multi-line block neither indentation nor an
    // equals sign may be interpreted.
    EXPECT_STREQ(widget.m_Notes.GetText(), "First line\n\tIndented second line\nThird = line");
    EXPECT_EQ(widget.m_Blend, 1);
    const auto* multiple = As<CTestActionMultiple>(widget.m_pAction.Get());
    // A failed ASSERT leaves only this helper, not the calling test, which goes on to compare the
    // written text and delete the widget.
    ASSERT_NE(multiple, nullptr);
    EXPECT_STREQ(multiple->m_ActionName.GetText(), "Both");
    ASSERT_EQ(multiple->m_Actions.GetCount(), 2u);
    const auto* first = As<CTestActionSwitchPage>(multiple->m_Actions[0].Get());
    const auto* second = As<CTestActionSwitchPage>(multiple->m_Actions[1].Get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_Page, 3);
    EXPECT_EQ(second->m_Page, 4);
    EXPECT_EQ(CommentOf(*second), "Last page");
    ASSERT_NE(widget.m_pOffset.Get(), nullptr);
    EXPECT_EQ(widget.m_pOffset->m_X, 12);
    EXPECT_EQ(widget.m_pOffset->m_Y, -8);
    EXPECT_EQ(widget.m_Position, (CIntPair{30, 40}));
    ASSERT_EQ(widget.m_Ids.GetCount(), 3u);
    EXPECT_EQ(widget.m_Ids[2], 1003);
    ASSERT_EQ(widget.m_Items.GetCount(), 2u);
    EXPECT_STREQ(widget.m_Items[1].m_Label.GetText(), "Second");
    EXPECT_EQ(widget.m_Items[1].m_Value, 22);
}

// The caller owns the result. An object of another class is deleted here and reported as null,
// just like a failed read, so nothing leaks when the class is not the expected one.
CTestWidget* ReadWidget(const std::string& text, EPropertySource source = EPropertySource::Own)
{
    CObject* object = ReadObjectText(text, source);
    CTestWidget* widget = As<CTestWidget>(object);
    if (!widget)
        delete object;
    return widget;
}

TEST(PropertyText, GoldenFileRoundTrips)
{
    const std::string golden = ReadDataFile("Representative.txt");
    ASSERT_FALSE(golden.empty());
    CTestWidget* widget = ReadWidget(golden);
    ASSERT_NE(widget, nullptr);
    CheckRepresentative(*widget);
    // A whole-text comparison also covers what the field checks cannot see: the order of the keys,
    // the indentation and the line ends.
    EXPECT_EQ(WriteText(*widget), golden);
    delete widget;
}

TEST(PropertyText, FreeFormInputReadsIntoTheSameObject)
{
    // Flat sub-object, old names, keys out of order, ignored lines, LF and CR line
    // ends, "Object ID" and a reference list: the writer makes the golden text of it.
    const std::string loose = ReadDataFile("RepresentativeLoose.txt");
    ASSERT_FALSE(loose.empty());
    CTestWidget* widget = ReadWidget(loose);
    ASSERT_NE(widget, nullptr);
    CheckRepresentative(*widget);
    // Reading alone could hide a leftover of the loose form, so the object must also write the
    // very same text as the one read from the golden file.
    EXPECT_EQ(WriteText(*widget), ReadDataFile("Representative.txt"));
    delete widget;
}

TEST(PropertyText, WriterLayout)
{
    CTestActionSwitchPage page;
    page.m_Page = 2;
    EXPECT_EQ(WriteText(page), Lines({"CTestActionSwitchPage", "{", "\tAction Name=", "\tPage=2", "}"}));

    // An empty array still gets its block with a count of 0, and an empty text still gets its key
    // with nothing behind the equals sign.
    CTestActionMultiple empty;
    EXPECT_EQ(WriteText(empty), Lines({"CTestActionMultiple", "{", "\tAction Name=", "\tActions=Array", "\t{",
                                       "\t\tItem Count=0", "\t}", "}"}));

    // Two lines at nesting level one give five lines, the text in column 0.
    CTestItem item;
    item.m_Label = "one\ntwo";
    EXPECT_EQ(WriteText(item),
              Lines({"CTestItem", "{", "\tLabel=multi-line", "\t{", "one\ntwo", "\t}", "\tValue=7", "}"}));
}

struct CStringCase
{
    // Text given to the label before writing, and the text expected after reading. The two differ
    // where line ends are turned into a single LF or where the block form loses something.
    const char* m_Text;
    const char* m_ReadBack;
};

TEST(PropertyText, StringsSurviveAWriteAndARead)
{
    // The cases aim at places where text could be taken for syntax: blanks at the ends, further
    // equals signs, braces on lines of their own, and a text equal to the "multi-line" marker,
    // which must come back as text instead of opening a block.
    const CStringCase cases[] = {
        {"plain", "plain"},
        {"  leading and trailing  ", "  leading and trailing  "},
        {"a=b=c", "a=b=c"},
        {"two\nlines", "two\nlines"},
        {"ends with a break\n", "ends with a break\n"},
        // A lone CR stays inside the value: no line of it becomes a property.
        {"x\rValue=5", "x\nValue=5"},
        {"crlf\r\ninside", "crlf\ninside"},
        {"multi-line", "multi-line"},
        {"MULTI-LINE", "MULTI-LINE"},
        // What the block form cannot keep.
        {"\nfirst line empty", "first line empty"},
        {"{\n{", "{\n{"},
        {"", ""},
    };
    for (const CStringCase& c : cases) {
        CTestItem item;
        item.m_Label = c.m_Text;
        // The Value line is written after the label. Getting back 5 and not the default 7 shows
        // that the reader went on at the right line once the label was complete.
        item.m_Value = 5;
        CObject* read = ReadObjectText(WriteText(item));
        const auto* back = As<CTestItem>(read);
        ASSERT_NE(back, nullptr) << c.m_Text;
        EXPECT_STREQ(back->m_Label.GetText(), c.m_ReadBack) << c.m_Text;
        EXPECT_EQ(back->m_Value, 5) << c.m_Text;
        delete read;
    }
}

// Long inputs read in one pass: a multi-line value of 10,000 lines, and a property
// line behind 2,000,000 TABs.
TEST(PropertyText, LongValuesAndIndentsRead)
{
    std::string notes;
    // The last line gets no break. The text has 50,000 characters for the "line " prefixes, 38,890
    // digits and 9,999 breaks, 98,889 in all, which stays below the longest text kept, 131,072, so
    // nothing may be cut.
    for (int i = 0; i < 10000; ++i)
        notes += "line " + std::to_string(i) + (i + 1 < 10000 ? "\n" : "");
    CTestItem item;
    item.m_Label = notes.c_str();
    CObject* read = ReadObjectText(WriteText(item));
    const auto* back = As<CTestItem>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_Label.GetLength(), notes.size());
    EXPECT_STREQ(back->m_Label.GetText(), notes.c_str());
    // The buffer must fit the text exactly: growing it line by line could leave spare capacity
    // behind.
    EXPECT_EQ(back->m_Label.GetCapacity(), notes.size());
    delete read;

    // The second run of TABs stands on a line without a property, so a long blank line has to be
    // passed over as well before the closing brace is found.
    read = ReadObjectText("CTestItem\r\n{\r\n" + std::string(2000000, '\t') + "Value=12\r\n" +
                          std::string(2000000, '\t') + "\r\n}\r\n");
    back = As<CTestItem>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_Value, 12);
    delete read;
}

// A text longer than the longest kept is cut, with one debug line naming the key, the
// file and the length read; a block is still read to its end, and what follows it too.
TEST(PropertyText, TextsBeyondTheLongestKeptAreCut)
{
    // The expected messages below spell this limit out as 131072, and the binary case as 131074,
    // so a change of the constant needs a change of those texts too.
    const uint32_t longest = CStringProperty::kMaxTextLength;
    const std::string full(longest, 'x');
    // Half the limit of "a", a line end, half the limit of "b", a line end. Used twice in the last
    // case it makes four lines of 65,536 characters.
    const std::string lines = std::string(longest / 2, 'a') + "\r\n" + std::string(longest / 2, 'b') + "\r\n";
    const struct
    {
        const char* m_Name;
        std::string m_Text;
        std::string m_Label;
        // Length the message must name, or 0 when no message is expected. For the longer block it
        // is 4 * 65,536 characters plus 3 inner breaks, each counted as one although the file has
        // CR LF: 262,147. Of these 65,536 "a", one break and 65,535 "b" are kept, which makes
        // 131,072.
        uint64_t m_Read;
    } cases[] = {
        {"a line of the longest text", "\tLabel=" + full + "\r\n", full, 0},
        {"a longer line", "\tLabel=" + full + "yz\r\n", full, longest + 2},
        {"a block of the longest text", "\tLabel=multi-line\r\n\t{\r\n" + full + "\r\n\t}\r\n", full, 0},
        {"a longer block", "\tLabel=multi-line\r\n\t{\r\n" + lines + lines + "\t}\r\n",
         std::string(longest / 2, 'a') + "\n" + std::string(longest / 2 - 1, 'b'), 2 * longest + 3},
    };
    // Supplies the file name that the messages quote. It lives until the end of the test, so the
    // binary record at the bottom is reported under the same name.
    const CCurrentFileNameScope name("Resources/Long.guiform.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // The expectation has to be in place before the read that produces the message.
        if (c.m_Read) {
            ZmExpectDebugOutput(("ZelmorantMolvix: the text of \"Label\" in Resources/Long.guiform.txt is " +
                                 std::to_string(c.m_Read) + " characters long; it is cut to 131072.\n")
                                    .c_str());
        }
        CObject* read = ReadObjectText("CTestItem\r\n{\r\n" + c.m_Text + "\tValue=12\r\n}\r\n");
        const auto* item = As<CTestItem>(read);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_Label.GetLength(), c.m_Label.size());
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing two texts of 131,072
        // characters.
        EXPECT_TRUE(item->m_Label == c.m_Label.c_str());
        // The Value line stands behind the long text, so 12 arrives only if the part that was cut
        // off was still consumed.
        EXPECT_EQ(item->m_Value, 12);
        ZmVerifyExpectations();
        delete read;
    }

    // Binary records hold their texts with their lengths.
    CTestItem written;
    // Two characters over the limit: 131,072 + 2 gives the 131074 of the message, and the "yz" at
    // the end is what gets lost.
    written.m_Label = (full + "yz").c_str();
    ZmExpectDebugOutput("ZelmorantMolvix: the text of \"Label\" in Resources/Long.guiform.txt is 131074 characters "
                        "long; it is cut to 131072.\n");
    CTestItem item;
    ASSERT_TRUE(ReadRecord(item, Record(written)));
    EXPECT_TRUE(item.m_Label == full.c_str());
}

// A memory file that hands out no direct access, so its lines come through its own
// line reader.
class CLineByLineMemoryFile : public CMemoryFile
{
public:
    using CMemoryFile::CMemoryFile;
    bool HasDirectBuffer() const override { return false; }
    void* TakeDirect(int32_t) override { return nullptr; }
};

// What a text reads to, written back: "null" when the read fails.
std::string ReadBack(const std::string& text, bool inPlace, EPropertySource source = EPropertySource::Own)
{
    CPropertyFile file;
    // malloc(0) may return null, so an empty text still asks for one byte. The file's size is
    // passed separately and stays 0.
    void* block = std::malloc(text.size() ? text.size() : 1);
    std::memcpy(block, text.data(), text.size());
    // Both branches get the same bytes and differ only in whether the file offers direct access to
    // them. Neither the block nor the memory file is released in this function: the block goes to
    // the memory file, and that goes to the property file.
    CMemoryFile* memory = inPlace ? new CMemoryFile(block, int32_t(text.size()))
                                  : new CLineByLineMemoryFile(block, int32_t(text.size()));
    file.Attach(memory, FILE_READ, true);
    file.SetSource(source);
    CObject* object = ReadObjectFromPropertyFile(file);
    // Two reads are compared through their written form, so a failed read needs a text of its own:
    // "null" equals only another failed read, as written objects start with their class name and a
    // brace.
    const std::string written = object ? WriteText(*object) : "null";
    delete object;
    return written;
}

// Lines read where they lie in memory read as the memory file's own line reader
// gives them: line ends of every kind, zero bytes, blank and separator lines.
TEST(PropertyText, LinesReadInPlaceMatchTheLineReader)
{
    // As a std::string the zero byte is a counted character, so what is appended after it stays
    // part of the text.
    const std::string zero(1, '\0');
    const std::vector<std::string> texts = {
        "CTestWidget\r\n{\r\n\tWidth=5\r\n}\r\n",
        "CTestWidget\n{\n\tWidth=5\n\tCaption=a\0b\n}",
        "CTestWidget\r{\rCaption=x\rNotes=multi-line\r{\rone\r\ntwo\n\r}\r}\r",
        "CTestWidget\n\n{\n \t \n\t\t\r\n----------=x\nWidth=7 \nIds=Array\n{\nItem Count=2\nId=4\nId=5\n}\n}\n",
        "CTestWidget\n{\nWidth=1" + zero + "2\n\t" + zero + "Width=9\n}" + zero + "\n",
        "CTestWidget\n{\nAction=CTestActionSwitchPage\n{\nPage=3\r\n\n\r}\n}\n",
        "CTestWidget\n{\nWidth=3\n} \n",
        "CTestWidget\n{\nNotes=multi-line\n{\nno end",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(ReadBack(text, true), ReadBack(text, false)) << text;

    // Seeded random texts from the pieces of the format, as text from outside so that
    // a stray "{" fails the read.
    const char* pieces[] = {"\r", "\n", "\r\n", "\n\r", "\t", " ", "{", "}", "=", "Width", "Caption", "Notes",
                            "multi-line", "Ids", "Array", "Item Count", "Id", "3", "x", "----------"};
    // The sequence of mt19937 for a given seed is fixed by the C++ standard, so the same 400 texts
    // come up in each run and a failing one can be reproduced.
    std::mt19937 random(11);
    for (int i = 0; i < 400; ++i) {
        std::string text = "CTestWidget\r\n{\r\n";
        const int count = int(random() % 40);
        // Up to 39 pieces follow the opening brace. About one in 50 is a zero byte, the others
        // come from the table with equal weight.
        for (int k = 0; k < count; ++k)
            text += random() % 50 == 0 ? zero : pieces[random() % (sizeof pieces / sizeof *pieces)];
        // About half of the texts get a proper end. The others are left open unless their random
        // pieces happen to close the object, so failed reads are compared as well.
        if (random() % 2)
            text += "\r\n}\r\n";
        const EPropertySource outside = EPropertySource::Untrusted;
        ASSERT_EQ(ReadBack(text, true, outside), ReadBack(text, false, outside)) << text;
    }
}

struct CReadCase
{
    const char* m_Name;
    std::string m_Text;
    // Whether an object is expected. False stands for a null result, not for the end of the
    // process.
    bool m_Reads;
};

// Inputs of the library's own files that the reader takes or refuses without ending
// the process; each also read as untrusted text, with the same result.
TEST(PropertyText, BadInputsFailTheReadOrAreSkipped)
{
    // In the CTestItem cases that read, the value 3 must win. The 9 stands where it has to be
    // skipped or overwritten: behind a separator, under the key "Value " with a blank before the
    // equals sign, in the block of an unknown key, or on an earlier line with the same key. Among
    // the counts, 4294967295 has the same 32 bits as -1.
    const CReadCase cases[] = {
        {"missing opening brace", Lines({"CTestItem", "\tValue=3", "}"}), false},
        {"closing brace with junk", Lines({"CTestItem", "{", "\tValue=3", "} x"}), false},
        {"closing brace with a blank", Lines({"CTestItem", "{", "\tValue=3", "} "}), false},
        {"no closing brace", Lines({"CTestItem", "{", "\tValue=3"}), false},
        {"unrelated class line", Lines({"CTestItem", "CTestOffset", "{", "}"}), false},
        {"subclass line", Lines({"CTestItem", "CTestActionSwitchPage", "{", "}"}), false},
        {"own class line", Lines({"CTestItem", "TestItem", "{", "\tValue=3", "}"}), true},
        {"base class line", Lines({"CTestItem", "CObject", "{", "\tValue=3", "}"}), true},
        {"blank lines and separators", Lines({"CTestItem", "", "{", "  ", "----------Value=9", "\tValue=3", "}"}), true},
        {"unknown keys", Lines({"CTestItem", "{", "\tValue =9", "\tNo Such=1", "\tValue=3", "}"}), true},
        {"line without equals", Lines({"CTestItem", "{", "\tjust words", "\tValue=3", "}"}), true},
        {"unknown key with a block", Lines({"CTestItem", "{", "\tGone=x", "\tCTestOffset", "\t{", "\t\t{", "\t\tValue=9",
                                            "\t\t}", "\tValue=9", "\t}", "\tValue=3", "}"}),
         true},
        {"repeated key", Lines({"CTestItem", "{", "\tValue=9", "\tValue=3", "}"}), true},
        {"negative item count", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tItem Count=-1", "\t}", "}"}), false},
        {"huge item count", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tItem Count=99999999", "\t}", "}"}), false},
        {"count above the limit", Lines({"CTestWidget", "{", "\tItems=Array", "\t{", "\t\tArray Count=65537", "\t}", "}"}), false},
        {"negative array count", Lines({"CTestWidget", "{", "\tItems=Array", "\t{", "\t\tArray Count=4294967295", "\t}", "}"}), false},
    };
    for (const CReadCase& c : cases) {
        for (EPropertySource source : {EPropertySource::Own, EPropertySource::Untrusted}) {
            CObject* object = ReadObjectText(c.m_Text, source);
            EXPECT_EQ(object != nullptr, c.m_Reads) << c.m_Name;
            // Null both for a failed read and for a widget, so the value is checked only where a
            // CTestItem was read.
            if (const auto* item = As<CTestItem>(object)) {
                EXPECT_EQ(item->m_Value, 3) << c.m_Name;
            }
            delete object;
        }
    }
}

// Inputs that end the process when they come from the library's own files fail the
// read when they come from outside.
TEST(PropertyText, UntrustedTextFailsWhereOwnFilesAreFatal)
{
    // The cases cover a stray brace, an unknown enum name, and unknown, unrelated or abstract
    // classes, for a property, for an array element and for the object itself. Class names are
    // matched with their blanks: "CTestItem " is not CTestItem.
    const std::string cases[] = {
        Lines({"CTestItem", "{", "\t{", "}"}),
        Lines({"CTestWidget", "{", "\tBlend=No Such Mode", "}"}),
        Lines({"CTestWidget", "{", "\tAction=CNoSuchAction", "\t{", "\t}", "}"}),
        Lines({"CTestWidget", "{", "\tAction=CTestOffset", "\t{", "\t}", "}"}),
        Lines({"CTestWidget", "{", "\tAction=CTestAction", "\t{", "\t}", "}"}),
        Lines({"CTestWidget", "{", "\tAction=CTestActionMultiple", "\t{", "\t\tActions=Array", "\t\t{",
               "\t\t\tAction=TestOffset", "\t\t\t{", "\t\t\t}", "\t\t}", "\t}", "}"}),
        Lines({"CNoSuchClass", "{", "}"}),
        Lines({"CTestAction", "{", "}"}),
        Lines({"CTestItem ", "{", "}"}),
        // An empty object value leaves its block to the owner's reader: a stray "{".
        Lines({"CTestWidget", "{", "\tAction=", "\t{", "\t\tPage=5", "\t}", "}"}),
        "",
    };
    for (const std::string& text : cases) {
        CObject* object = ReadObjectText(text, EPropertySource::Untrusted);
        EXPECT_EQ(object, nullptr) << text;
        delete object;
    }
}

TEST(PropertyTextDeathTest, FatalReportsOfOwnFiles)
{
    const char* corrupt = "The executable or data file appears to have become corrupted. Please reinstall the product, "
                          "or contact the vendor for assistance.";
    ZM_EXPECT_FATAL_REPORT(ReadObjectText(""), "FATAL ERROR!", corrupt);
    ZM_EXPECT_FATAL_REPORT(ReadObjectText(Lines({"CTestItem ", "{", "}"})), "FATAL ERROR!", corrupt);
    ZM_EXPECT_FATAL_REPORT(ReadObjectText(Lines({" CTestItem", "{", "}"})), "FATAL ERROR!", corrupt);
    ZM_EXPECT_FATAL_REPORT(ReadObjectText(Lines({"CTestAction", "{", "}"})), "FATAL ERROR!", corrupt);
    // The Value property takes no block, so the "{" after it reaches the reader of the object
    // itself, which knows of no property it could belong to.
    ZM_EXPECT_FATAL_REPORT(ReadObjectText(Lines({"CTestItem", "{", "\tValue=1", "\t{", "}"})), "Fatal Error",
                    "Found unexpected '{' while parsing class \"CTestItem\" in file \"Program.EXE\".  "
                    "ReadCustomProperties was likely overridden without calling through to the base class for "
                    "unhandled properties.");
}

TEST(PropertyTextDeathTest, WrongClassesForAnObjectProperty)
{
    // The Offset object is read to its end before the failing Action line. The reports expected
    // below name plain "Program.EXE", so the path of a nested object has to be gone once that
    // object is finished.
    auto read = [](const char* className) {
        ReadObjectText(Lines({"CTestWidget", "{", "\tOffset=CTestOffset", "\t{", "\t\tAction Name=x", "\t}",
                              (std::string("\tAction=") + className).c_str(), "\t{", "\t}", "}"}));
    };
    ZM_EXPECT_FATAL_REPORT(read("CNoSuchAction"), "Invalid class type",
                    "Tried to use an unknown class \"CNoSuchAction\" for a \"Action\" (CTestAction). Last file opened "
                    "= \"Program.EXE\"");
    // A class name is found without its leading "C" and in any letter case, but the report uses
    // the name of the class that was found: "testoffset" becomes CTestOffset.
    ZM_EXPECT_FATAL_REPORT(read("testoffset"), "Invalid class type",
                    "Tried to use a CTestOffset for a Action when a CTestAction is expected. Last file opened = "
                    "\"Program.EXE\"");
    ZM_EXPECT_FATAL_REPORT(read("CTestAction"), "Invalid class type",
                    "Tried to use the abstract class \"CTestAction\" for a \"Action\" (CTestAction). Last file "
                    "opened = \"Program.EXE\"");
    // Inside a nested object the report names the property path.
    ZM_EXPECT_FATAL_REPORT(ReadObjectText(Lines({"CTestWidget", "{", "\tAction=CTestActionMultiple", "\t{",
                                          "\t\tActions=Array", "\t\t{", "\t\t\tAction=CNope", "\t\t\t{", "\t\t\t}",
                                          "\t\t}", "\t}", "}"})),
                    "Invalid class type",
                    "Tried to use an unknown class \"CNope\" for a \"Action\" (CTestAction). Last file opened = "
                    "\"Program.EXE:Action\"");
}

TEST(PropertyText, ObjectPropertiesKeepResetOrDropTheirObject)
{
    // The class name in lower case must still create a CTestActionSwitchPage.
    CTestWidget* widget = ReadWidget(Lines({"CTestWidget", "{", "\tAction=ctestactionswitchpage", "\t{", "\t\tPage=5",
                                            "\t}", "}"}));
    ASSERT_NE(widget, nullptr);
    CTestAction* first = widget->m_pAction.Get();
    ASSERT_NE(As<CTestActionSwitchPage>(first), nullptr);
    EXPECT_EQ(static_cast<CTestActionSwitchPage*>(first)->m_Page, 5);

    // The same class again: the object is kept, reset and read again.
    CPropertyFile file;
    // Only the block is attached, without its "Action=" line, because ReadProperty receives key
    // and value as arguments and takes just the block from the file.
    AttachText(file, Lines({"\t{", "\t\tAction Name=again", "\t}"}));
    const CPropertyDecl* action = widget->GetClassDescriptor()->FindDecl("Action");
    EXPECT_TRUE(action->ReadProperty(static_cast<CObject*>(widget), CStr("Action"), CStr("CTestActionSwitchPage"),
                                     &file, 0));
    EXPECT_EQ(widget->m_pAction.Get(), first);
    // The block has no Page line, so 1 is the default: the 5 from the first read is gone although
    // the object is the same one.
    EXPECT_EQ(static_cast<CTestActionSwitchPage*>(first)->m_Page, 1);
    EXPECT_STREQ(first->m_ActionName.GetText(), "again");

    // An empty value drops it; the following block is left to the owner's reader,
    // which skips it as part of an unknown property.
    EXPECT_TRUE(action->ReadValue(static_cast<CObject*>(widget), CStr(""), nullptr));
    EXPECT_EQ(widget->m_pAction.Get(), nullptr);
    // Both searches give the same position only if the line end directly follows the equals sign.
    // With a class name written there, the longer search would not match at that place.
    EXPECT_EQ(WriteText(*widget).find("\tAction=\r\n"), WriteText(*widget).find("\tAction="));
    delete widget;
}

TEST(PropertyText, FlatObjectsEndWhereTheirPropertiesEnd)
{
    // A flat object starts only at its first key and lasts while its own keys follow. After
    // "Offset X=4" the key "Width" ends it, so a later "Offset Y=5" is ignored and Y stays 0. A
    // second "Offset X=6" starts afresh and loses the earlier Y=5, which gives 6 and 0. A width of
    // 100 is the default, for texts without a Width line.
    struct
    {
        const char* m_Name;
        std::string m_Text;
        int32_t m_X;
        int32_t m_Y;
        int32_t m_Width;
    } cases[] = {
        {"ends at the closing brace", Lines({"CTestWidget", "{", "\tOffset X=4", "\tOffset Y=5", "}"}), 4, 5, 100},
        {"ends at a parent key", Lines({"CTestWidget", "{", "\tOffset X=4", "\tWidth=7", "\tOffset Y=5", "}"}), 4, 0, 7},
        {"ends when the first key comes again",
         Lines({"CTestWidget", "{", "\tOffset X=4", "\tOffset Y=5", "\tOffset X=6", "}"}), 6, 0, 100},
        {"abstract base is passed over",
         Lines({"CTestWidget", "{", "\tAction Name=x", "\tOffset X=4", "\tAction Name=y", "\tWidth=7", "}"}), 4, 0, 7},
    };
    for (const auto& c : cases) {
        CTestWidget* widget = ReadWidget(c.m_Text);
        ASSERT_NE(widget, nullptr) << c.m_Name;
        // The first property of an abstract base cannot start a flat object.
        EXPECT_EQ(widget->m_pAction.Get(), nullptr) << c.m_Name;
        ASSERT_NE(widget->m_pOffset.Get(), nullptr) << c.m_Name;
        EXPECT_EQ(widget->m_pOffset->m_X, c.m_X) << c.m_Name;
        EXPECT_EQ(widget->m_pOffset->m_Y, c.m_Y) << c.m_Name;
        EXPECT_EQ(widget->m_Width, c.m_Width) << c.m_Name;
        delete widget;
    }
}

TEST(PropertyText, DynamicCommentLines)
{
    // Where a text has no Value line, 7 is expected as the default. With "Dynamic Properties=0" no
    // block follows, so the reader must take the next line as an ordinary property.
    struct
    {
        const char* m_Name;
        std::string m_Text;
        const char* m_Comment;
        int32_t m_Value;
    } cases[] = {
        {"one comment", Lines({"CTestItem", "{", "\tComment=hello", "\tValue=3", "}"}), "hello", 3},
        {"second wins", Lines({"CTestItem", "{", "\tComment=a", "\tComment=b", "}"}), "b", 7},
        {"empty stores nothing", Lines({"CTestItem", "{", "\tComment=", "\tValue=3", "}"}), "<none>", 3},
        {"zero stores nothing", Lines({"CTestItem", "{", "\tComment=0", "\tValue=3", "}"}), "<none>", 3},
        {"block form", Lines({"CTestItem", "{", "\tDynamic Properties=1", "\t{", "\t\tComment=inside", "\t}",
                              "\tValue=3", "}"}),
         "inside", 3},
        {"block count 0", Lines({"CTestItem", "{", "\tDynamic Properties=0", "\tValue=3", "}"}), "<none>", 3},
        {"multi-line comment", Lines({"CTestItem", "{", "\tComment=multi-line", "\t{", "a", "b", "\t}", "\tValue=3", "}"}),
         "a\nb", 3},
    };
    for (const auto& c : cases) {
        CObject* object = ReadObjectText(c.m_Text);
        const auto* item = As<CTestItem>(object);
        ASSERT_NE(item, nullptr) << c.m_Name;
        EXPECT_EQ(CommentOf(*item), c.m_Comment) << c.m_Name;
        EXPECT_EQ(item->m_Value, c.m_Value) << c.m_Name;
        delete object;
    }

    CTestItem item;
    // An object without dynamic values writes no trace of them, not even a count of 0, unlike an
    // empty array.
    EXPECT_EQ(WriteText(item).find("Dynamic Properties"), std::string::npos);
    *static_cast<CStr*>(item.GetOrAddDynamicValue(Comment())) = "note";
    // The dynamic block comes ahead of the declared properties, and its number counts the entries
    // inside.
    EXPECT_EQ(WriteText(item), Lines({"CTestItem", "{", "\tDynamic Properties=1", "\t{", "\t\tComment=note", "\t}",
                                      "\tLabel=item", "\tValue=7", "}"}));
}

TEST(PropertyText, ArrayBlocks)
{
    // The count sizes the array in advance but does not bound it: 5 with two elements leaves three
    // zeros, 1 with two elements still keeps both. A count that comes late, after 4, 5 and 6, cuts
    // the array to its first element while the position of the next one stays at 3, so 7 lands
    // there and the gap is filled: 4, 0, 0, 7. An empty line ends a block too, and the "Id=5"
    // after it is read as an inline element.
    struct
    {
        const char* m_Name;
        std::string m_Text;
        std::vector<int32_t> m_Ids;
        uint32_t m_Items;
    } cases[] = {
        {"count and elements", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tItem Count=2", "\t\tId=4",
                                      "\t\tId=5", "\t}", "}"}),
         {4, 5}, 0},
        {"no count line", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tId=4", "\t\tId=5", "\t\tId=6", "\t}", "}"}),
         {4, 5, 6}, 0},
        {"count above the elements", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tItem Count=5", "\t\tId=4",
                                            "\t\tId=5", "\t}", "}"}),
         {4, 5, 0, 0, 0}, 0},
        {"more elements than the count", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tItem Count=1",
                                                "\t\tId=4", "\t\tId=5", "\t}", "}"}),
         {4, 5}, 0},
        {"late count line", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tId=4", "\t\tId=5", "\t\tId=6",
                                   "\t\tItem Count=1", "\t\tId=7", "\t}", "}"}),
         {4, 0, 0, 7}, 0},
        {"array count key", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tArray Count=1", "\t\tId=9", "\t}", "}"}),
         {9}, 0},
        {"inline elements", Lines({"CTestWidget", "{", "\tId=4", "\tWidth=3", "\tId=5", "}"}), {4, 5}, 0},
        {"empty line ends the block", Lines({"CTestWidget", "{", "\tIds=Array", "\t{", "\t\tId=4", "", "\tId=5", "}"}),
         {4, 5}, 0},
        {"object items", Lines({"CTestWidget", "{", "\tItems=Array", "\t{", "\t\tItem Count=2",
                                "\t\tArray Item=CTestItem", "\t\t{", "\t\t\tValue=1", "\t\t}", "\t}", "}"}),
         {}, 2},
        {"more items than the count", Lines({"CTestWidget", "{", "\tItems=Array", "\t{", "\t\tArray Count=1",
                                             "\t\tArray Item=CTestItem", "\t\t{", "\t\t}", "\t\tArray Item=CTestItem",
                                             "\t\t{", "\t\t\tValue=2", "\t\t}", "\t}", "}"}),
         {}, 2},
        {"items without count", Lines({"CTestWidget", "{", "\tItems=Array", "\t{", "\t\tArray Item=CTestItem",
                                       "\t\t{", "\t\t}", "\t}", "}"}),
         {}, 1},
    };
    for (const auto& c : cases) {
        CTestWidget* widget = ReadWidget(c.m_Text);
        ASSERT_NE(widget, nullptr) << c.m_Name;
        // Copied into a vector so that one comparison covers both length and contents.
        std::vector<int32_t> ids(widget->m_Ids.begin(), widget->m_Ids.end());
        EXPECT_EQ(ids, c.m_Ids) << c.m_Name;
        EXPECT_EQ(widget->m_Items.GetCount(), c.m_Items) << c.m_Name;
        delete widget;
    }
}

TEST(PropertyText, NestingBeyondTheLimitFails)
{
    std::string text = "CTestActionMultiple\r\n{\r\n";
    // Eight levels above the limit leave some room, so the test does not depend on whether the
    // outermost object counts as a level.
    const int depth = int(CPropertyFile::kMaxNesting) + 8;
    for (int i = 0; i < depth; ++i)
        text += "Action Name=x\r\nAction=CTestActionMultiple\r\n{\r\n";
    // One brace more than the loop above opened, for the outermost object. The text is thus
    // balanced, and only its depth can make the read fail.
    for (int i = 0; i <= depth; ++i)
        text += "}\r\n";
    for (EPropertySource source : {EPropertySource::Own, EPropertySource::Untrusted}) {
        CObject* object = ReadObjectText(text, source);
        EXPECT_EQ(object, nullptr);
        delete object;
    }
}

TEST(PropertyText, ReferenceLinesChangeNothing)
{
    const std::string plain = Lines({"CTestWidget", "{", "\tWidth=3", "\tAction=CTestActionSwitchPage", "\t{",
                                     "\t\tPage=2", "\t}", "}"});
    const std::string list = Lines({"Referenced Objects", "{", "2", "0x00000001", "0x00000002", "}"});
    struct
    {
        const char* m_Name;
        std::string m_Text;
    } cases[] = {
        {"identities", Lines({"CTestWidget", "{", "\tObject ID=0x00000001", "\tWidth=3",
                              "\tAction=CTestActionSwitchPage", "\t{", "\t\tObject ID=2", "\t\tPage=2", "\t}", "}"})},
        {"list past the end", Lines({"CTestWidget", "{", "\tReferenced Object List Location=99999", "\tWidth=3",
                                     "\tAction=CTestActionSwitchPage", "\t{", "\t\tPage=2", "\t}", "}"})},
        {"list at the end", ""},
    };
    // The list's position is part of the text it is measured from. A placeholder of five
    // characters lets the offset be filled in later without moving anything behind it.
    std::string withList = Lines({"CTestWidget", "{", "\tReferenced Object List Location=#####", "\tWidth=3",
                                  "\tAction=CTestActionSwitchPage", "\t{", "\t\tPage=2", "\t}", "}"});
    const size_t hash = withList.find("#####");
    std::string offset = std::to_string(withList.size());
    // Padded on the left to the width of the placeholder: 120 becomes two blanks and the three
    // digits. The text must stay below 100,000 characters, since a longer number would make 5 -
    // size wrap around.
    offset.insert(0, 5 - offset.size(), ' ');
    withList.replace(hash, 5, offset);
    // Appended last, so the list starts exactly at the size measured before.
    withList += list;
    // The index ties this line to the third entry of the table, which was left empty because its
    // text had to be built first.
    cases[2].m_Text = withList;

    for (const auto& c : cases) {
        CTestWidget* widget = ReadWidget(c.m_Text);
        ASSERT_NE(widget, nullptr) << c.m_Name;
        EXPECT_EQ(widget->m_Width, 3) << c.m_Name;
        const auto* page = As<CTestActionSwitchPage>(widget->m_pAction.Get());
        ASSERT_NE(page, nullptr) << c.m_Name;
        EXPECT_EQ(page->m_Page, 2) << c.m_Name;
        // Identities and list positions are read but not kept for writing: a written object has
        // neither.
        const std::string written = WriteText(*widget);
        EXPECT_EQ(written.find("Object ID"), std::string::npos);
        EXPECT_EQ(written.find("Referenced"), std::string::npos);
        delete widget;
    }

    // ReadWidget gives no access to the file it reads from, so the text is read again through a
    // property file held here, whose table can be looked at afterwards.
    CPropertyFile file;
    AttachText(file, withList);
    CObject* object = ReadObjectFromPropertyFile(file);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(file.GetReferenceTable().GetReferencedIdentities().GetCount(), 2u);
    EXPECT_EQ(file.GetReferenceTable().GetReferencedIdentities()[1], 2u);
    delete object;
}

// A prefix chooses the base: 0x2A is 2 * 16 + 10, and 052 with its leading zero is octal, 5 * 8 +
// 2, so both are 42. Text without a number gives 0, the same result as "0", and the value alone
// does not tell them apart.
TEST(ObjectReferenceTable, IdentitiesInThreeBases)
{
    const struct
    {
        const char* m_Text;
        uint32_t m_Value;
    } cases[] = {{"42", 42}, {"0x0000002A", 42}, {"0X2a", 42}, {"052", 42}, {"0", 0}, {"junk", 0}, {" 7", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(CObjectReferenceTable::ParseIdentity(c.m_Text), c.m_Value) << c.m_Text;
}

} // namespace
