/*
 * Drives the one shared keyboard state object through its public calls and checks what it answers.
 * Typed codes go in through PutCharacter and come out in order through TakeTypedCode, while
 * KeyDown and KeyUp work a separate record of held and pressed keys. The object is a singleton, so
 * the fixture clears it before and after each test; otherwise codes and keys would leak from one
 * test into the next.
 */
#include "windows/KeyboardState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class KeyboardState : public ::testing::Test
{
protected:
    void SetUp() override { m_Keys.ClearAll(); }
    void TearDown() override { m_Keys.ClearAll(); }

    // Drains the ring until it answers 0. Code 0 therefore means "empty" and cannot also be a
    // stored code.
    std::vector<uint8_t> TakeAll()
    {
        std::vector<uint8_t> codes;
        while (const uint8_t code = m_Keys.TakeTypedCode())
            codes.push_back(code);
        return codes;
    }

    CKeyboardState& m_Keys = CKeyboardState::GetInstance();
};

TEST_F(KeyboardState, TenCodesBetweenTwoTicksKeepTheLastNineInOrder)
{
    // Ten codes into nine places: the oldest, 1, is dropped and 2 to 10 remain.
    for (uint8_t code = 1; code <= 10; ++code)
        m_Keys.PutCharacter(code);
    EXPECT_EQ(m_Keys.GetTypedCount(), 9u);
    EXPECT_EQ(TakeAll(), (std::vector<uint8_t>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(m_Keys.TakeTypedCode(), 0) << "an empty ring answers 0";
}

TEST_F(KeyboardState, TheRingKeepsItsOrderAcrossManyWraps)
{
    std::vector<uint8_t> expected;
    // Seven rounds of four make 28 codes, so the positions pass the ring's end several times
    // without it ever overflowing.
    for (int round = 0; round < 7; ++round) {
        for (uint8_t i = 0; i < 4; ++i)
            m_Keys.PutCharacter(uint8_t(round * 4 + i + 1));
        const std::vector<uint8_t> taken = TakeAll();
        ASSERT_EQ(taken.size(), 4u);
        for (uint8_t i = 0; i < 4; ++i)
            EXPECT_EQ(taken[i], round * 4 + i + 1);
    }
    // Thirty codes without a take: only the last nine, 121 to 129, survive.
    for (uint8_t code = 100; code < 130; ++code)
        m_Keys.PutCharacter(code);
    EXPECT_EQ(TakeAll(), (std::vector<uint8_t>{121, 122, 123, 124, 125, 126, 127, 128, 129}));
}

TEST_F(KeyboardState, CodeZeroIsNotTyped)
{
    m_Keys.PutCharacter(65);
    m_Keys.PutCharacter(0);
    EXPECT_EQ(m_Keys.GetTypedCount(), 1u);
    EXPECT_EQ(TakeAll(), (std::vector<uint8_t>{65}));
}

TEST_F(KeyboardState, KeysAreDownUntilReleasedAndRememberThePress)
{
    m_Keys.KeyDown(kScanLeftShift);
    EXPECT_TRUE(m_Keys.IsKeyDown(kScanLeftShift));
    EXPECT_TRUE(m_Keys.IsShiftDown());
    m_Keys.KeyUp(kScanLeftShift);
    EXPECT_FALSE(m_Keys.IsKeyDown(kScanLeftShift));
    EXPECT_TRUE(m_Keys.IsPressedSinceClear(kScanLeftShift));
    // Releasing a key leaves its press remembered; ClearPressed is what forgets it.
    m_Keys.ClearPressed();
    EXPECT_FALSE(m_Keys.IsPressedSinceClear(kScanLeftShift));

    m_Keys.KeyDown(kScanRightAlt);
    EXPECT_TRUE(m_Keys.IsAltDown()) << "the extended right Alt counts";
    m_Keys.KeyDown(kScanRightCtrl);
    EXPECT_TRUE(m_Keys.IsCtrlDown());
    m_Keys.ClearDown();
    EXPECT_FALSE(m_Keys.IsAltDown());
    EXPECT_FALSE(m_Keys.IsCtrlDown());
}

TEST_F(KeyboardState, IndexZeroAlwaysAnswersDownAndIndicesBeyondTheTableAreIgnored)
{
    EXPECT_TRUE(m_Keys.IsKeyDown(0));
    m_Keys.ClearAll();
    EXPECT_TRUE(m_Keys.IsKeyDown(0)) << "word 0 is never cleared";
    // 511 is the last index the table takes, 512 the first it ignores.
    m_Keys.KeyDown(512);
    m_Keys.KeyDown(0xFFFFFFFFu);
    m_Keys.KeyUp(100000);
    EXPECT_FALSE(m_Keys.IsKeyDown(512));
    EXPECT_FALSE(m_Keys.IsPressedSinceClear(0xFFFFFFFFu));
    m_Keys.KeyDown(511);
    EXPECT_TRUE(m_Keys.IsKeyDown(511));
}

} // namespace
