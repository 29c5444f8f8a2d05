/*
 * Checks text going to and from the clipboard, comparing what the clipboard class pastes with the
 * raw block stored below it. Text is stored with a closing zero, while reading has to cope with
 * blocks that lack one or carry bytes after it. Named formats share the same clipboard.
 */
#include "windows/Clipboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Clipboard : public ::testing::Test
{
protected:
    // The clipboard outlives a test, so it is emptied for the next one.
    void TearDown() override { PlatformEmptyClipboard(); }

    // Keeps the block's full size, so a closing zero stays visible.
    static std::string RawText()
    {
        CClipboardBlock block;
        if (!PlatformGetClipboardData(kClipboardTextFormat, block))
            return "<none>";
        return std::string(reinterpret_cast<const char*>(block.GetBytes()), block.GetSize());
    }
};

TEST_F(Clipboard, CopiedTextGoesOnTheClipboardTerminatedAndPastesBack)
{
    // A length of 5 cuts "hello world" to "hello", stored as 6 bytes.
    ASSERT_TRUE(CClipboard::GetInstance().CopyText("hello world", 5));
    EXPECT_EQ(RawText(), std::string("hello\0", 6)) << "the zero goes into the block with the text";
    EXPECT_STREQ(CClipboard::GetInstance().PasteText(), "hello");
    ASSERT_TRUE(CClipboard::GetInstance().CopyText("", 0));
    EXPECT_STREQ(CClipboard::GetInstance().PasteText(), "");
}

TEST_F(Clipboard, PastedTextStopsAtItsBlockAndAtItsFirstZero)
{
    struct CCase
    {
        std::string m_Block;
        const char* m_Pasted;
    };
    const CCase cases[] = {
        {"unterminated", "unterminated"},
        {std::string("12\0garbage after the text", 25), "12"},
        {std::string(100000, 'x'), nullptr},
    };
    for (const CCase& c : cases) {
        ASSERT_TRUE(PlatformSetClipboardData(kClipboardTextFormat, c.m_Block.data(), uint32_t(c.m_Block.size())));
        const char* pasted = CClipboard::GetInstance().PasteText();
        ASSERT_NE(pasted, nullptr);
        // A null expectation stands for the whole block.
        EXPECT_EQ(std::string(pasted), c.m_Pasted ? std::string(c.m_Pasted) : c.m_Block);
    }
}

TEST_F(Clipboard, NoTextPastesNothing)
{
    PlatformEmptyClipboard();
    EXPECT_EQ(CClipboard::GetInstance().PasteText(), nullptr);
    const uint32_t other = PlatformRegisterClipboardFormat("Picture");
    ASSERT_TRUE(PlatformSetClipboardData(other, "p", 1));
    EXPECT_EQ(CClipboard::GetInstance().PasteText(), nullptr) << "only the text format is text";
    // Registered as "Picture" and found as "picture": case does not matter in format names.
    EXPECT_EQ(GetClipboardText("picture").GetSize(), 1u);
}

TEST_F(Clipboard, SettingANamedFormatReplacesEverythingOnTheClipboard)
{
    ASSERT_TRUE(CClipboard::GetInstance().CopyText("abc", 3));
    ASSERT_TRUE(SetClipboardText("Picture", "p", 1));
    EXPECT_EQ(RawText(), "<none>");
    EXPECT_TRUE(GetClipboardText("TEXT").IsEmpty());
    // An empty format name is refused.
    EXPECT_FALSE(SetClipboardText("", "p", 1));
}

} // namespace
