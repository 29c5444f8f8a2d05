#pragma once

#include "runtime/strings/GrowArray.h"

class CMessage;

// Anything that wants the broadcast messages.
class CMessageListener
{
public:
    virtual ~CMessageListener() = default;
    // True when the listener handled the message.
    virtual bool HandleMessage(CMessage& message) = 0;
};

// The process-wide broadcaster of messages. The engine itself registers no listener,
// so every broadcast of its own answers false.
class CMessageDispatcher
{
public:
    static CMessageDispatcher& GetInstance();

    CMessageDispatcher(const CMessageDispatcher&) = delete;
    CMessageDispatcher& operator=(const CMessageDispatcher&) = delete;

    // Every listener is asked, in the order they were added; true when any of them
    // handled the message.
    bool Broadcast(CMessage& message);

    // A listener is added once; false when there is no memory for it.
    bool AddListener(CMessageListener* listener);
    // A listener must be removed before it is destroyed.
    void RemoveListener(CMessageListener* listener);
    uint32_t GetListenerCount() const { return m_Listeners.GetCount(); }

private:
    CMessageDispatcher() = default;

    CGrowArray<CMessageListener*> m_Listeners;
};
