#include "runtime/messages/MessageDispatcher.h"

#include "runtime/messages/Message.h"

CMessageDispatcher& CMessageDispatcher::GetInstance()
{
    static CMessageDispatcher dispatcher;
    return dispatcher;
}

bool CMessageDispatcher::Broadcast(CMessage& message)
{
    bool handled = false;
    // A listener may remove itself or others while it handles the message: when the
    // slot no longer holds it, the slot already holds the next one.
    for (uint32_t i = 0; i < m_Listeners.GetCount();) {
        CMessageListener* listener = m_Listeners[i];
        handled = listener->HandleMessage(message) || handled;
        if (i < m_Listeners.GetCount() && m_Listeners[i] == listener)
            ++i;
    }
    return handled;
}

bool CMessageDispatcher::AddListener(CMessageListener* listener)
{
    if (!listener)
        return false;
    for (CMessageListener* known : m_Listeners)
        if (known == listener)
            return true;
    const uint32_t count = m_Listeners.GetCount();
    m_Listeners.Add(listener);
    return m_Listeners.GetCount() == count + 1;
}

void CMessageDispatcher::RemoveListener(CMessageListener* listener)
{
    for (uint32_t i = 0; i < m_Listeners.GetCount(); ++i) {
        if (m_Listeners[i] == listener) {
            m_Listeners.RemoveAt(i);
            return;
        }
    }
}
