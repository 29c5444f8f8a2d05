#include "runtime/messages/Message.h"

#include "objects/lists/NamedStringList.h"

namespace {

CNamedStringList& MessageTypeNames()
{
    static CNamedStringList names;
    return names;
}

} // namespace

int32_t CMessage::RegisterType(const char* className)
{
    CNamedStringList& names = MessageTypeNames();
    // The whole name: two classes must not share an id through a file-name part.
    const uint32_t count = names.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        if (CompareItemNames(names.GetItemName(int32_t(i)), className) == 0)
            return int32_t(i);
    return names.AddItem(className);
}

int32_t CCharacterTypedMessage::GetType()
{
    static const int32_t type = RegisterType("CCharacterTypedMessage");
    return type;
}

int32_t CPlaySoundMessage::GetType()
{
    static const int32_t type = RegisterType("CPlaySoundMessage");
    return type;
}

int32_t CChangedAntiAliasingMessage::GetType()
{
    static const int32_t type = RegisterType("CChangedAntiAliasingMessage");
    return type;
}

namespace {

// Message types register while the library loads, in this order.
struct CMessageTypeRegistrar
{
    CMessageTypeRegistrar()
    {
        CCharacterTypedMessage::GetType();
        CPlaySoundMessage::GetType();
        CChangedAntiAliasingMessage::GetType();
        CMessage::RegisterType("CDoIdleProcessingMessage");
        CMessage::RegisterType("CItemAddedToVirtualArrayMessage");
    }
} g_MessageTypeRegistrar;

} // namespace
