/*
 * Checks that catalogue records keep their values between property text and objects. ReadText
 * parses text into an object of an expected class and WriteText turns an object back into text,
 * both through a property file over a memory file, so nothing is written to disk. The class name
 * on the first line of the text picks the class to create, so reading depends on that class being
 * registered. The tests cover round trips, nested arrays, defaults, skipped keys, unsigned numbers
 * and duplicates.
 */
#include "interface/AssetVersionInfo.h"
#include "interface/MolvixApplicationInformation.h"
#include "interface/MolvixApplicationList.h"
#include "interface/MolvixManagerData.h"
#include "interface/NameValuePairList.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/OpenFlags.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The input must have bare line feeds: a line that already ends in a carriage return and line feed
// would get a second carriage return.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string WriteText(const CObject& object)
{
    CPropertyFile file;
    file.Attach(new CMemoryFile(), 0, true);
    object.WritePropertyBlock(file, true);
    std::string text(size_t(file.GetSize()), '\0');
    // Writing leaves the position at the end, so without this seek the read would not start at the
    // first byte.
    file.Seek(0);
    file.Read(text.data(), int32_t(text.size()));
    return text;
}

// Gives null both when nothing could be read and when the object is of another class, so callers
// assert on the result before using it.
template <typename T>
std::unique_ptr<T> ReadText(const std::string& text)
{
    CPropertyFile file;
    // The extra byte keeps the request above zero for an empty text. It is not counted in the size
    // given to the memory file, so it is not part of the content.
    void* block = std::malloc(text.size() + 1);
    std::memcpy(block, text.data(), text.size());
    file.Attach(new CMemoryFile(block, unsigned(text.size())), FILE_READ, true);
    CObject* object = ReadObjectFromPropertyFile(file);
    // The kind check has to come before the cast, because static_cast does not test the object's
    // real class. An object of another class is deleted below, as the returned pointer does not
    // own it.
    T* typed = object && object->IsKindOf(T::GetStaticDescriptor()) ? static_cast<T*>(object) : nullptr;
    if (!typed)
        delete object;
    return std::unique_ptr<T>(typed);
}

std::string SampleFile(const char* name) { return ZmReadFile(std::string(ZM_SOURCE_DIR) + "/sample/" + name); }

// The names include the array element classes, CMolvixApplicationSubset and CNameValuePair, as
// well as the classes that head a file. The base has to be CObject itself, not a class between.
TEST(CatalogueRecords, EveryClassIsRegisteredByNameAndConcrete)
{
    for (const char* name : {"CMolvixApplicationInformation", "CMolvixApplicationSubset", "CMolvixApplicationList",
                             "CMolvixManagerData", "CAssetVersionInfo", "CNameValuePair", "CNameValuePairList"}) {
        CClassDescriptor* descriptor = CClassRegistry::GetInstance().Find(name);
        ASSERT_NE(descriptor, nullptr) << name;
        EXPECT_STREQ(descriptor->GetName(), name);
        EXPECT_FALSE(descriptor->IsAbstract()) << name;
        EXPECT_EQ(descriptor->GetBase(), CObject::GetStaticDescriptor()) << name;
        std::unique_ptr<CObject> object(CClassRegistry::GetInstance().CreateObject(name));
        EXPECT_NE(object, nullptr) << name;
    }
}

// The sample files are in the writer's own form, so reading one and writing it again
// gives its text back: every key is declared, in declaration order.
class SampleRecords : public ::testing::TestWithParam<const char*>
{
};

// The samples hold different classes, so the object is kept as a CObject and its text decides what
// is created. The whole text is compared, which makes a lost key, a changed order or a different
// line end fail.
TEST_P(SampleRecords, WriteBackTheirOwnText)
{
    const std::string text = WithCrLf(SampleFile(GetParam()));
    // Stops before an empty text reaches malloc, where a request for zero bytes may return null.
    ASSERT_FALSE(text.empty()) << GetParam();
    CPropertyFile file;
    void* block = std::malloc(text.size());
    std::memcpy(block, text.data(), text.size());
    file.Attach(new CMemoryFile(block, unsigned(text.size())), FILE_READ, true);
    std::unique_ptr<CObject> object(ReadObjectFromPropertyFile(file));
    ASSERT_NE(object, nullptr) << GetParam();
    EXPECT_EQ(WriteText(*object), text);
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleRecords,
                         ::testing::Values("archives/Molvix/Resources/BubbleHarbour.gameinfo.txt",
                                           "archives/Molvix/Resources/CometCourier.gameinfo.txt",
                                           "archives/Molvix/Resources/MapleMahjong.gameinfo.txt",
                                           "archives/Molvix/Resources/MoonlitMarbles.gameinfo.txt",
                                           "archives/Molvix/Resources/Main.applicationlist.txt",
                                           "archives/Molvix/Resources/ZMManagerData.managerinfo.txt",
                                           "archives/Molvix/Resources/Molvix.version.txt",
                                           "archives/Molvix/Resources/Molvix.nameval.txt",
                                           "archives/Channel/Resources/Channel.nameval.txt",
                                           "loose/Molvix/Resources/StarfishSolitaire.gameinfo.txt"));

// Counts are asserted before an element is indexed, so a short list stops the test instead of
// being read past its end. The sample goes to the reader with its line ends as stored, without
// WithCrLf.
TEST(CatalogueRecords, TheApplicationListReadsItsSubsetsAndIdLists)
{
    const auto list = ReadText<CMolvixApplicationList>(SampleFile("archives/Molvix/Resources/Main.applicationlist.txt"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_List.GetCount(), 5u);
    EXPECT_STREQ(list->m_List[0]->m_SubsetDisplayName.GetText(), "All Games");
    ASSERT_EQ(list->m_List[0]->m_ApplicationIDList.GetCount(), 12u);
    ASSERT_EQ(list->m_List[1]->m_ApplicationIDList.GetCount(), 5u);
    EXPECT_EQ(list->m_List[1]->m_ApplicationIDList[1], 1003u);
    EXPECT_EQ(list->m_FeaturedApplicationID, 1002u);
    ASSERT_EQ(list->m_TopApplicationIDList.GetCount(), 10u);
    EXPECT_EQ(list->m_TopApplicationIDList[0], 1002u);
    ASSERT_EQ(list->m_OtherApplicationIDList.GetCount(), 5u);
    EXPECT_EQ(list->m_OtherApplicationIDList[1], 1007u);
}

// An array's key with a value that is not "Array" gives one element read flat from the
// line; an element that takes nothing from it leaves the line passed over, not read
// again until the array is full (which failed the read after 65,536 subsets).
TEST(CatalogueRecords, AnArrayLineWithoutItsBlockIsReadOnce)
{
    const auto list = ReadText<CMolvixApplicationList>("CMolvixApplicationList\r\n{\r\n"
                                                       "\tApplication Subset List=Match Three\r\n"
                                                       "\tFeatured ApplicationID=1002\r\n}\r\n");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_List.GetCount(), 1u);
    EXPECT_EQ(list->m_List[0]->m_ApplicationIDList.GetCount(), 0u);
    EXPECT_EQ(list->m_FeaturedApplicationID, 1002u);
}

TEST(CatalogueRecords, AbsentKeysKeepTheirDefaultsAndUnknownKeysAreSkipped)
{
    const auto list = ReadText<CMolvixApplicationList>("CMolvixApplicationList\r\n{\r\n}\r\n");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_FeaturedApplicationID, 0u);
    EXPECT_EQ(list->m_TopApplicationIDList.GetCount(), 0u);

    // The unknown keys stand between known ones, and one of them opens a block of its own. The
    // sales number is reached only if the skip passes the inner closing brace without taking it as
    // the end of the record.
    const auto manager = ReadText<CMolvixManagerData>("CMolvixManagerData\r\n{\r\n"
                                                      "\tURL Root=https://example.com/\r\n"
                                                      "\tCustomer Care Hours=9-17\r\n"
                                                      "\tNested Extra=CSomething\r\n\t{\r\n\t\tA=1\r\n\t}\r\n"
                                                      "\tPhone Sales Number=555\r\n}\r\n");
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->m_UrlRoot.GetText(), "https://example.com/");
    EXPECT_STREQ(manager->m_PhoneSalesNumber.GetText(), "555");
    EXPECT_STREQ(manager->m_UrlPurchaseAddition.GetText(), "");
}

// 4294967295 is the largest 32-bit unsigned value and would appear as -1 in a signed field. The
// search in the written text checks the same on the way out, whatever other keys the record
// writes.
TEST(CatalogueRecords, IdsAreUnsigned)
{
    const auto info = ReadText<CMolvixApplicationInformation>(
        "CMolvixApplicationInformation\r\n{\r\n\tApplicationID=4294967295\r\n}\r\n");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_ApplicationID, 4294967295u);
    EXPECT_NE(WriteText(*info).find("\tApplicationID=4294967295\r\n"), std::string::npos);
    const auto version = ReadText<CAssetVersionInfo>("CAssetVersionInfo\r\n{\r\n\tVersion Number=7\r\n}\r\n");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->m_VersionNumber, 7u);
    EXPECT_STREQ(version->m_InfoString.GetText(), "");
}

// Names that differ only in case stay two separate pairs, and a key with nothing after the equals
// sign gives an empty string without dropping the pair.
TEST(NameValuePairs, KeepFileOrderAndDuplicates)
{
    const auto list = ReadText<CNameValuePairList>("CNameValuePairList\r\n{\r\n\tName Value Pair List=Array\r\n\t{\r\n"
                                                   "\t\tName Value Pair=CNameValuePair\r\n\t\t{\r\n"
                                                   "\t\t\tName=Volume\r\n\t\t\tValue=3\r\n\t\t}\r\n"
                                                   "\t\tName Value Pair=CNameValuePair\r\n\t\t{\r\n"
                                                   "\t\t\tName=volume\r\n\t\t\tValue=\r\n\t\t}\r\n"
                                                   "\t}\r\n}\r\n");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_List.GetCount(), 2u);
    EXPECT_STREQ(list->m_List[0]->m_Value.GetText(), "3");
    EXPECT_STREQ(list->m_List[1]->m_Name.GetText(), "volume");
    EXPECT_STREQ(list->m_List[1]->m_Value.GetText(), "");
}

} // namespace
