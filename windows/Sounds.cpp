/*
 * Wraps a sound's file name in a message and returns the dispatcher's answer.
 */
#include "windows/Sounds.h"

#include "runtime/messages/Message.h"
#include "runtime/messages/MessageDispatcher.h"

bool RequestSound(const char* fileName)
{
    CPlaySoundMessage sound{CStr(fileName)};
    return CMessageDispatcher::GetInstance().Broadcast(sound);
}
