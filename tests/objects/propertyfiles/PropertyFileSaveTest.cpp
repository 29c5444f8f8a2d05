#include "objects/propertyfiles/PropertyText.h"

#include "objects/properties/StringProperty.h"

#include "tests/objects/ObjectFixtures.h"
#include "runtime/os/FileServices.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh folder below the test root; files are named by absolute paths, so no data
// root is involved.
class PropertyFileSave : public ::testing::Test
{
protected:
    std::string PathOf(const char* name) const { return m_Folder.File(name); }
    static std::string Contents(const std::string& path) { return ZmReadFile(path); }
    static void Store(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    CTestTempFolder m_Folder;
};

TEST_F(PropertyFileSave, SavingTwiceWritesOnce)
{
    const std::string path = PathOf("widget.txt");
    CTestWidget widget;
    widget.m_Width = 77;
    ASSERT_TRUE(widget.SaveToFile(path.c_str(), 0));
    EXPECT_EQ(Contents(path), WriteText(widget));

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path, old);
    ASSERT_TRUE(widget.SaveToFile(path.c_str(), 0));
    EXPECT_EQ(fs::last_write_time(path), old);

    widget.m_Width = 78;
    ASSERT_TRUE(widget.SaveToFile(path.c_str(), 0));
    EXPECT_NE(fs::last_write_time(path), old);
    EXPECT_EQ(Contents(path), WriteText(widget));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(PropertyFileSave, AFailedSaveLeavesTheOldFile)
{
    const std::string path = PathOf("kept.txt");
    Store(path, "old text");
    SetReadOnly(path.c_str(), true);
    CTestItem item;
    EXPECT_FALSE(item.SaveToFile(path.c_str(), 0));
    SetReadOnly(path.c_str(), false);
    EXPECT_EQ(Contents(path), "old text");

    EXPECT_FALSE(item.SaveToFile(PathOf("missing/folder/item.txt").c_str(), 0));
    EXPECT_FALSE(item.SaveToFile("", 0));
}

TEST_F(PropertyFileSave, LoadObjectFromFileReadsAndResaves)
{
    const std::string path = PathOf("item.txt");
    const std::string loose = Lines({"TestItem", "{", "Value=5", "Unknown=1", "}"});
    Store(path, loose);

    CObject* slot = nullptr;
    CObject* object = LoadObjectFromFile(path.c_str(), 0, false, &slot);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(slot, object);
    EXPECT_EQ(static_cast<CTestItem*>(object)->m_Value, 5);
    EXPECT_STREQ(g_CurrentFileName.GetText(), "Program.EXE");
    delete object;
    EXPECT_EQ(Contents(path), loose);

    object = LoadObjectFromFile(path.c_str(), 0, true);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Contents(path), WriteText(*object));
    delete object;

    EXPECT_EQ(LoadObjectFromFile(PathOf("absent.txt").c_str(), 0, true), nullptr);
}

TEST_F(PropertyFileSave, AFailedReadClearsTheSlotAndWritesNothing)
{
    const std::string path = PathOf("broken.txt");
    const std::string broken = Lines({"CTestItem", "{", "\tValue=5"});
    Store(path, broken);
    CObject* slot = reinterpret_cast<CObject*>(&slot);
    EXPECT_EQ(LoadObjectFromFile(path.c_str(), 0, true, &slot), nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Contents(path), broken);
}

// A file with a text longer than the longest kept, not in the writer's form either
// (an unknown key, no indentation): the read cuts the text and says so, and nothing
// that read ever writes the file again, neither the re-save nor a later save of any
// object to that name.
TEST_F(PropertyFileSave, AFileWhoseReadCutATextIsNeverWrittenAgain)
{
    const std::string longText(CStringProperty::kMaxTextLength + 10, 'x');
    const std::string block = std::string(CStringProperty::kMaxTextLength, 'y') + "\r\nmore";
    const struct
    {
        const char* m_Name;
        std::string m_Label; // the value written after "Label="
        uint64_t m_Read;     // the length the debug line names
        bool m_WithResave;   // LoadObjectFromFile with re-save, else LoadFromFile
    } cases[] = {
        {"a long line, re-saved", longText, longText.size(), true},
        {"a long block, re-saved", "multi-line\r\n{\r\n" + block + "\r\n}", block.size() - 1, true},
        {"a long line, loaded into an object", longText, longText.size(), false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        const std::string path = PathOf(("long" + std::to_string(index++) + ".txt").c_str());
        const std::string text = "CTestItem\r\n{\r\nUnknown=1\r\nValue=3\r\nLabel=" + c.m_Label + "\r\n}\r\n";
        Store(path, text);
        ZmExpectDebugOutput(("ZelmorantMolvix: the text of \"Label\" in " + path + " is " + std::to_string(c.m_Read) +
                             " characters long; it is cut to 131072.\n")
                                .c_str());
        if (c.m_WithResave) {
            CObject* object = LoadObjectFromFile(path.c_str(), 0, true);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(static_cast<CTestItem*>(object)->m_Value, 3);
            delete object;
        } else {
            CTestItem item;
            EXPECT_TRUE(item.LoadFromFile(path.c_str(), 0));
            EXPECT_EQ(item.m_Label.GetLength(), CStringProperty::kMaxTextLength);
        }
        ZmVerifyExpectations();
        EXPECT_EQ(Contents(path), text);

        // The name spelled another way is the same file.
        CTestItem other;
        EXPECT_FALSE(other.SaveToFile(path.c_str(), 0));
        std::string shouted = path;
        shouted.replace(shouted.size() - 4, 4, ".TXT");
        EXPECT_FALSE(other.SaveToFile(shouted.c_str(), 0));
        EXPECT_EQ(Contents(path), text);

        // Once the studio shortens the text, the file is the library's to rewrite again.
        Store(path, "CTestItem\r\n{\r\nUnknown=1\r\nLabel=short\r\n}\r\n");
        CObject* shortened = LoadObjectFromFile(path.c_str(), 0, true);
        ASSERT_NE(shortened, nullptr);
        EXPECT_EQ(Contents(path), WriteText(*shortened));
        delete shortened;
    }

    // A line read up to a zero byte in it holds more than was read.
    const std::string zero = PathOf("zero.txt");
    const std::string zeroText = std::string("CTestItem\r\n{\r\nUnknown=1\r\nLabel=kept\0lost\r\n}\r\n", 45);
    Store(zero, zeroText);
    CObject* cut = LoadObjectFromFile(zero.c_str(), 0, true);
    ASSERT_NE(cut, nullptr);
    EXPECT_STREQ(static_cast<CTestItem*>(cut)->m_Label.GetText(), "kept");
    delete cut;
    EXPECT_EQ(Contents(zero), zeroText);

    // A file whose texts all fit is still re-saved in the writer's form.
    const std::string fits = PathOf("fits.txt");
    Store(fits, "CTestItem\r\n{\r\nUnknown=1\r\nLabel=" + std::string(CStringProperty::kMaxTextLength, 'z') + "\r\n}\r\n");
    CObject* object = LoadObjectFromFile(fits.c_str(), 0, true);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Contents(fits), WriteText(*object));
    delete object;
}

TEST_F(PropertyFileSave, LoadFromFileFillsAnExistingObject)
{
    const std::string path = PathOf("page.txt");
    Store(path, Lines({"CTestAction", "{", "\tPage=6", "}"}));
    CTestActionSwitchPage page;
    EXPECT_TRUE(page.LoadFromFile(path.c_str(), 0));
    EXPECT_EQ(page.m_Page, 6);

    Store(path, Lines({"{", "\tAction Name=n", "}"}));
    EXPECT_TRUE(page.LoadFromFile(path.c_str(), 0));
    EXPECT_EQ(page.m_Page, 1);
    EXPECT_STREQ(page.m_ActionName.GetText(), "n");

    // Properties read before a failure stay.
    Store(path, Lines({"{", "\tPage=8", "} junk"}));
    EXPECT_FALSE(page.LoadFromFile(path.c_str(), 0));
    EXPECT_EQ(page.m_Page, 8);

    page.m_Page = 9;
    EXPECT_FALSE(page.LoadFromFile(PathOf("absent.txt").c_str(), 0));
    EXPECT_EQ(page.m_Page, 1);
}

TEST_F(PropertyFileSave, UntrustedFilesNeverEndTheProcess)
{
    const std::string path = PathOf("reply.txt");
    for (const std::string& text : {std::string(), Lines({"CTestItem", "{", "{", "}"}),
                                    Lines({"CTestWidget", "{", "\tBlend=?", "}"})}) {
        Store(path, text);
        EXPECT_EQ(LoadObjectFromFile(path.c_str(), 0, false, nullptr, EPropertySource::Untrusted), nullptr);
    }
}

TEST_F(PropertyFileSave, FatalReportsNameTheFile)
{
    const std::string path = PathOf("stray.txt");
    Store(path, Lines({"CTestItem", "{", "\t{", "}"}));
    const std::string text = "Found unexpected '{' while parsing class \"CTestItem\" in file \"" + path +
                             "\".  ReadCustomProperties was likely overridden without calling through to the base "
                             "class for unhandled properties.";
    // The child of the death test has a folder of its own, so it checks the exact
    // text against its own path.
    EXPECT_EXIT(
        {
            ZmExpectMessageBox("Fatal Error", text.c_str());
            LoadObjectFromFile(path.c_str(), 0, false);
        },
        ::testing::ExitedWithCode(255), "Found unexpected");
    Store(path, "");
    ZM_EXPECT_FATAL_REPORT(LoadObjectFromFile(path.c_str(), 0, false), "FATAL ERROR!",
                    "The executable or data file appears to have become corrupted. Please reinstall the product, or "
                    "contact the vendor for assistance.");
}

} // namespace
