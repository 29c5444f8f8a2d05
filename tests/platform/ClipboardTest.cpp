/*
 * Checks how clipboard format names become numbers and how blocks of bytes are kept under those
 * numbers. A number from registration serves as the key for storing a block and for reading it
 * back into a CClipboardBlock. Stored data outlives the call that set it, so tests that store
 * something use a fixture that empties the clipboard after them.
 */
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class PlatformClipboard : public ::testing::Test
{
protected:
    void TearDown() override { PlatformEmptyClipboard(); }
};

TEST(ClipboardFormats, TextInAnyCaseIsTheStandardFormatAndOtherNamesAreRegisteredOnceIgnoringCase)
{
    for (const char* name : {"Text", "TEXT", "text", "tExT"})
        EXPECT_EQ(PlatformRegisterClipboardFormat(name), kClipboardTextFormat) << name;
    const uint32_t rich = PlatformRegisterClipboardFormat("Rich Text Format");
    EXPECT_GE(rich, kFirstRegisteredClipboardFormat);
    EXPECT_EQ(PlatformRegisterClipboardFormat("rich text FORMAT"), rich);
    // "Texts" merely begins with the standard name, so a match by prefix would wrongly return the
    // text format here.
    const uint32_t other = PlatformRegisterClipboardFormat("Texts");
    EXPECT_GE(other, kFirstRegisteredClipboardFormat);
    EXPECT_NE(other, rich);
    // 0 stands for no format. Storing under 0 is refused too, so a failed registration cannot lead
    // to a stored block.
    EXPECT_EQ(PlatformRegisterClipboardFormat(""), 0u);
    EXPECT_EQ(PlatformRegisterClipboardFormat(nullptr), 0u);
}

TEST_F(PlatformClipboard, BlocksAreKeptByFormatExactlyAsGivenAndReadBackWithAZeroBehindThem)
{
    const uint32_t other = PlatformRegisterClipboardFormat("Other");
    ASSERT_TRUE(PlatformSetClipboardData(kClipboardTextFormat, "abc", 3));
    // The size 4 counts x, y, the zero and z, so a length taken from the first zero would keep
    // just two bytes.
    ASSERT_TRUE(PlatformSetClipboardData(other, "xy\0z", 4));
    CClipboardBlock block;
    ASSERT_TRUE(PlatformGetClipboardData(kClipboardTextFormat, block));
    EXPECT_EQ(block.GetSize(), 3u);
    EXPECT_STREQ(block.GetText(), "abc") << "an unterminated block still reads as text within its size";
    ASSERT_TRUE(PlatformGetClipboardData(other, block));
    EXPECT_EQ(block.GetSize(), 4u);
    EXPECT_EQ(std::memcmp(block.GetBytes(), "xy\0z", 4), 0);
    EXPECT_EQ(block.GetBytes()[4], 0);

    ASSERT_TRUE(PlatformSetClipboardData(kClipboardTextFormat, "q", 1));
    ASSERT_TRUE(PlatformGetClipboardData(kClipboardTextFormat, block));
    EXPECT_STREQ(block.GetText(), "q") << "a new block of a format replaces its old one";

    PlatformEmptyClipboard();
    EXPECT_FALSE(PlatformGetClipboardData(kClipboardTextFormat, block));
    // The block still held "q" from the read before, so a failed read has to clear it.
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_FALSE(PlatformSetClipboardData(0, "a", 1));
}

TEST_F(PlatformClipboard, AnEmptyBlockIsABlock)
{
    ASSERT_TRUE(PlatformSetClipboardData(kClipboardTextFormat, nullptr, 0));
    CClipboardBlock block;
    ASSERT_TRUE(PlatformGetClipboardData(kClipboardTextFormat, block));
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_STREQ(block.GetText(), "");
}

} // namespace
