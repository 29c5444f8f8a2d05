#include "runtime/messages/Message.h"

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/TextHelpers.h"

namespace {

CGrowArray<CStr>& MessageTypeNames()
{
    static CGrowArray<CStr> names;
    return names;
}

} // namespace

int32_t CMessage::RegisterType(const char* className)
{
    CGrowArray<CStr>& names = MessageTypeNames();
    // The whole name, ignoring case: two classes must not share an id through a
    // file-name part.
    const uint32_t count = names.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        if (CompareTextNoCase(names[i].GetText(), className) == 0)
            return int32_t(i);
    // -1 when memory runs out.
    if (names.Add(CStr(className)) != count || names.GetCount() != count + 1)
        return -1;
    return int32_t(count);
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
