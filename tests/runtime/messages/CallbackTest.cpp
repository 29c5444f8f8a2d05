/*
 * Exercises two kinds of callback, in places through their common base pointer: one wraps a free
 * function and an integer user value, the other an object, a method and an optional enabled test.
 * Click and call counters show whether an invocation really reached its target. Callbacks without
 * a target must answer a fixed value instead of calling.
 */
#include "runtime/messages/Callback.h"

#include <gtest/gtest.h>

namespace {

// The user value carries the address of an int, so a callback built with 0 here must not be
// invoked: the zero would be dereferenced.
int32_t CountCalls(intptr_t user)
{
    int* counter = reinterpret_cast<int*>(user);
    return ++*counter;
}

TEST(FunctionCallback, PassesTheUserValueAndReturnsTheResult)
{
    int counter = 40;
    CCallback* callback = new CFunctionCallback(CountCalls, reinterpret_cast<intptr_t>(&counter));
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->Invoke(), 41);
    EXPECT_EQ(callback->Invoke(), 42);
    EXPECT_EQ(counter, 42);
    EXPECT_TRUE(callback->IsEnabled());
    EXPECT_FALSE(callback->HasEnabledTest());
    delete callback;

    CFunctionCallback empty(nullptr, 0);
    EXPECT_EQ(empty.Invoke(), 0);
}

class CControl
{
public:
    int32_t OnClick() { return ++m_Clicks; }
    bool CanClick() { return m_Allowed; }

    int32_t m_Clicks = 0;
    bool m_Allowed = false;
};

TEST(MemberCallback, WithoutATestIsAlwaysEnabled)
{
    CControl control;
    CCallback* callback = new CMemberCallback<CControl>(&control, &CControl::OnClick);
    ASSERT_NE(callback, nullptr);
    EXPECT_TRUE(callback->IsEnabled());
    EXPECT_FALSE(callback->HasEnabledTest());
    EXPECT_EQ(callback->Invoke(), 1);
    EXPECT_EQ(callback->Invoke(), 2);
    EXPECT_EQ(control.m_Clicks, 2);
    delete callback;
}

TEST(MemberCallback, InvokeIfSetCallsTheMethodAndAnswersOneWithoutIt)
{
    CControl control;
    CMemberCallback<CControl> set(&control, &CControl::OnClick);
    EXPECT_EQ(set.InvokeIfSet(), 1);
    EXPECT_EQ(set.InvokeIfSet(), 2);
    EXPECT_EQ(control.m_Clicks, 2);

    // Without a method, InvokeIfSet answers 1 but Invoke answers 0. A first click also gives 1, so
    // the count still being 2 at the end is what proves that nothing was called.
    CMemberCallback<CControl> withoutMethod(&control, nullptr);
    EXPECT_EQ(withoutMethod.InvokeIfSet(), 1);
    EXPECT_EQ(withoutMethod.Invoke(), 0);
    CMemberCallback<CControl> withoutObject(nullptr, &CControl::OnClick);
    EXPECT_EQ(withoutObject.InvokeIfSet(), 1);
    EXPECT_EQ(control.m_Clicks, 2);
}

TEST(Callback, EveryClassAnswersTheFifthQueryWithZero)
{
    CControl control;
    CMemberCallback<CControl> member(&control, &CControl::OnClick, &CControl::CanClick);
    CFunctionCallback function(CountCalls, 0);
    // The casts give the braced list one element type; two different pointer types would not
    // deduce.
    for (CCallback* callback : {static_cast<CCallback*>(&member), static_cast<CCallback*>(&function)})
        EXPECT_EQ(callback->UnusedQuery(), 0);
}

TEST(MemberCallback, WithATestAsksIt)
{
    CControl control;
    CMemberCallback<CControl> callback(&control, &CControl::OnClick, &CControl::CanClick);
    EXPECT_TRUE(callback.HasEnabledTest());
    EXPECT_FALSE(callback.IsEnabled());
    control.m_Allowed = true;
    EXPECT_TRUE(callback.IsEnabled());
    EXPECT_EQ(callback.Invoke(), 1);
}

} // namespace
