#pragma once

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFileBuf;
class CObject;

// The object identities a property file may carry. This system opens every file
// with references disabled: "Object ID" lines and a "Referenced Object List
// Location" line are accepted and change nothing.
//
// The reference list that the location line points to is a block at that file
// position: the line "Referenced Objects", the line "{", the count, one identity per
// line ("0x%08X"), and the line "}". Identities are unsigned numbers, decimal,
// hexadecimal after "0x" or octal after a leading 0.
class CObjectReferenceTable
{
public:
    // Lines of the list longer than this do not match its header.
    static constexpr uint32_t kMaxLineLength = 199;

    void Open(CFileBuf* file, uint32_t openFlags, bool referencesDisabled);
    void Close();
    bool IsOpen() const { return m_Open; }
    bool AreReferencesDisabled() const { return m_ReferencesDisabled; }

    void RecordIdentity(uint32_t identity, CObject* object);
    // The side trip to the reference list; the file position is restored.
    void ReadReferenceList(const CStr& valueText);
    const CGrowArray<uint32_t>& GetReferencedIdentities() const { return m_Referenced; }
    int32_t GetListPosition() const { return m_ListPosition; }

    // Unsigned decimal, "0x" hexadecimal or leading-0 octal; 0 for no number.
    static uint32_t ParseIdentity(const char* text);

private:
    struct CIdentity
    {
        uint32_t m_Identity;
        CObject* m_pObject;
    };

    bool m_Open = false;
    bool m_ReferencesDisabled = true;
    CFileBuf* m_pFile = nullptr;
    uint32_t m_OpenFlags = 0;
    int32_t m_ListPosition = -1;
    CGrowArray<CIdentity> m_Read;
    CGrowArray<uint32_t> m_Referenced;
};
