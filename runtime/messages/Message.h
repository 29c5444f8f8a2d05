#pragma once

// runtime/messages/: CMessage and the message classes (here), CMessageDispatcher
// (MessageDispatcher.h) and callbacks (Callback.h).

#include "runtime/strings/Str.h"

#include <cstdint>

// A message broadcast to the listeners of the CMessageDispatcher. Each message class
// registers its class name while the library loads; the id it gets is only compared
// with other ids, never stored. Messages live on the sender's stack.
class CMessage
{
public:
    explicit CMessage(int32_t typeId) : m_TypeId(typeId) {}
    virtual ~CMessage() = default;

    // The id of a message class name: its index in the process-wide list of message
    // class names, added when it is not there yet. Names compare ignoring case.
    static int32_t RegisterType(const char* className);

    int32_t GetTypeId() const { return m_TypeId; }
    bool IsOfType(int32_t typeId) const { return m_TypeId == typeId; }

private:
    int32_t m_TypeId;
};

// A typed key that no window consumed.
class CCharacterTypedMessage : public CMessage
{
public:
    explicit CCharacterTypedMessage(uint32_t character) : CMessage(GetType()), m_Character(character) {}
    static int32_t GetType();

    uint32_t GetCharacter() const { return m_Character; }

private:
    uint32_t m_Character;
};

// A request to play the named sound file.
class CPlaySoundMessage : public CMessage
{
public:
    explicit CPlaySoundMessage(const CStr& soundFileName) : CMessage(GetType()), m_SoundFileName(soundFileName) {}
    static int32_t GetType();

    const CStr& GetSoundFileName() const { return m_SoundFileName; }

private:
    CStr m_SoundFileName;
};

// Sent by a sequence after its render offsets changed.
class CChangedAntiAliasingMessage : public CMessage
{
public:
    CChangedAntiAliasingMessage() : CMessage(GetType()) {}
    static int32_t GetType();
};
