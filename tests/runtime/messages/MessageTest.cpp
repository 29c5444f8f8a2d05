/*
 * Checks how message types get their ids and how the dispatcher passes a message to its listeners.
 * Ids are looked up by class name, and each message object carries the id of its class. The
 * dispatcher is one shared instance that outlives every test, so the fixture registers its own
 * listeners and must take them out again. Listeners write their number into a common vector, which
 * makes the order of calls visible.
 */
#include "runtime/messages/Message.h"

#include "runtime/messages/MessageDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace {

TEST(MessageTypes, OneIdPerClassName)
{
    const int32_t sound = CMessage::RegisterType("CPlaySoundMessage");
    EXPECT_EQ(CMessage::RegisterType("CPlaySoundMessage"), sound);
    // Letter case does not matter: the lower-case spelling finds the existing id instead of making
    // a new one.
    EXPECT_EQ(CMessage::RegisterType("cplaysoundmessage"), sound);
    EXPECT_EQ(CPlaySoundMessage::GetType(), sound);
    EXPECT_NE(CMessage::RegisterType("CSomeOtherMessage"), sound);
    // Whole names: a shared last part is no shared id.
    EXPECT_NE(CMessage::RegisterType("Tools/CPlaySoundMessage"), sound);
}

TEST(MessageTypes, TheEngineTypesRegisterWhileLoading)
{
    const int32_t ids[] = {
        CMessage::RegisterType("CCharacterTypedMessage"),      CMessage::RegisterType("CPlaySoundMessage"),
        CMessage::RegisterType("CChangedAntiAliasingMessage"), CMessage::RegisterType("CDoIdleProcessingMessage"),
        CMessage::RegisterType("CItemAddedToVirtualArrayMessage"),
    };
    // Registered last, this name must get a higher id than the five above, so ids have to be
    // handed out in rising order.
    const int32_t added = CMessage::RegisterType("CMessageNobodyRegisteredBefore");
    std::set<int32_t> distinct;
    for (int32_t id : ids) {
        EXPECT_GE(id, 0);
        EXPECT_LT(id, added);
        distinct.insert(id);
    }
    EXPECT_EQ(distinct.size(), 5u);
}

TEST(MessageTypes, MessagesCarryTheirTypeAndFields)
{
    const CCharacterTypedMessage typed('v');
    EXPECT_TRUE(typed.IsOfType(CCharacterTypedMessage::GetType()));
    EXPECT_EQ(typed.GetCharacter(), uint32_t('v'));
    const CPlaySoundMessage sound(CStr("UI/Button Action.wav"));
    EXPECT_EQ(sound.GetTypeId(), CPlaySoundMessage::GetType());
    EXPECT_EQ(sound.GetSoundFileName(), "UI/Button Action.wav");
    const CChangedAntiAliasingMessage changed;
    EXPECT_FALSE(changed.IsOfType(CPlaySoundMessage::GetType()));
}

// Notes its number first, then runs the optional hook, then answers. The hook therefore changes
// the listener list while the broadcast is still under way.
class CRecordingListener : public CMessageListener
{
public:
    CRecordingListener(bool answer, std::vector<int>* calls, int name) : m_Answer(answer), m_pCalls(calls), m_Name(name) {}

    bool HandleMessage(CMessage&) override
    {
        m_pCalls->push_back(m_Name);
        if (m_OnCall)
            m_OnCall();
        return m_Answer;
    }

    bool m_Answer;
    std::vector<int>* m_pCalls;
    int m_Name;
    std::function<void()> m_OnCall;
};

class Dispatcher : public ::testing::Test
{
protected:
    // The listeners are members of the fixture and die with it, so none may stay registered. Some
    // tests add no listener or remove one themselves, so removing an absent listener has to be
    // harmless.
    void TearDown() override
    {
        for (CRecordingListener* listener : {&m_First, &m_Second, &m_Third})
            m_Dispatcher.RemoveListener(listener);
        ASSERT_EQ(m_Dispatcher.GetListenerCount(), 0u);
    }

    CMessageDispatcher& m_Dispatcher = CMessageDispatcher::GetInstance();
    std::vector<int> m_Calls;
    CRecordingListener m_First{false, &m_Calls, 1};
    CRecordingListener m_Second{true, &m_Calls, 2};
    CRecordingListener m_Third{false, &m_Calls, 3};
    CPlaySoundMessage m_Message{CStr("Player Error.wav")};
};

TEST_F(Dispatcher, NoListenersHandleNothing)
{
    EXPECT_EQ(&CMessageDispatcher::GetInstance(), &m_Dispatcher);
    EXPECT_FALSE(m_Dispatcher.Broadcast(m_Message));
}

// The second listener's true does not stop the walk, since the third is still called. With it
// removed only false answers remain, and so the broadcast answers false.
TEST_F(Dispatcher, EveryListenerIsAskedAndAnyAnswerCounts)
{
    ASSERT_TRUE(m_Dispatcher.AddListener(&m_First));
    ASSERT_TRUE(m_Dispatcher.AddListener(&m_Second));
    ASSERT_TRUE(m_Dispatcher.AddListener(&m_Third));
    EXPECT_TRUE(m_Dispatcher.AddListener(&m_First)); // already there
    EXPECT_EQ(m_Dispatcher.GetListenerCount(), 3u);
    EXPECT_TRUE(m_Dispatcher.Broadcast(m_Message));
    EXPECT_EQ(m_Calls, (std::vector<int>{1, 2, 3}));

    m_Dispatcher.RemoveListener(&m_Second);
    m_Calls.clear();
    EXPECT_FALSE(m_Dispatcher.Broadcast(m_Message));
    EXPECT_EQ(m_Calls, (std::vector<int>{1, 3}));
}

TEST_F(Dispatcher, ListenersMayLeaveDuringABroadcast)
{
    m_Dispatcher.AddListener(&m_First);
    m_Dispatcher.AddListener(&m_Second);
    m_Dispatcher.AddListener(&m_Third);
    m_Second.m_OnCall = [this] { m_Dispatcher.RemoveListener(&m_Second); };
    EXPECT_TRUE(m_Dispatcher.Broadcast(m_Message));
    EXPECT_EQ(m_Calls, (std::vector<int>{1, 2, 3}));

    // The second listener left in the first round and now joins at the end, giving the order 1, 3,
    // 2. The third removes the first, which lies before it in the list; a plain index walk would
    // then step over the second.
    m_Calls.clear();
    m_Third.m_OnCall = [this] { m_Dispatcher.RemoveListener(&m_First); };
    m_Dispatcher.AddListener(&m_Second);
    m_Second.m_OnCall = nullptr;
    EXPECT_TRUE(m_Dispatcher.Broadcast(m_Message));
    EXPECT_EQ(m_Calls, (std::vector<int>{1, 3, 2}));
}

} // namespace
