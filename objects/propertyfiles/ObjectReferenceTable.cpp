/*
 * Collects the identity numbers a property file carries. Opening starts with empty lists; after
 * that, identities are paired with their objects as they are read, and a location line triggers a
 * trip to a list elsewhere in the file. One parser serves the identities, the location and the
 * list's entries. Disabled references stop the recording of identities but not the reading of the
 * list.
 */
#include "objects/propertyfiles/ObjectReferenceTable.h"

#include "runtime/files/FileBuf.h"
#include "runtime/strings/TextHelpers.h"

void CObjectReferenceTable::Open(CFileBuf* file, uint32_t openFlags, bool referencesDisabled)
{
    m_Open = true;
    m_pFile = file;
    m_OpenFlags = openFlags;
    m_ReferencesDisabled = referencesDisabled;
    m_ListPosition = -1;
    m_Read.FreeStorage();
    m_Referenced.FreeStorage();
}

void CObjectReferenceTable::Close() { m_Open = false; }

void CObjectReferenceTable::RecordIdentity(uint32_t identity, CObject* object)
{
    if (m_ReferencesDisabled)
        return;
    m_Read.Add(CIdentity{identity, object});
}

// Parsing stops at the first character that is no digit of the base: "0x1F" gives 31, "017" gives
// 15, and "019" gives 1 because 9 is not octal. Values past 32 bits wrap.
uint32_t CObjectReferenceTable::ParseIdentity(const char* text)
{
    const char* p = SkipWhitespace(text);
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint32_t value = 0;
    for (;; ++p) {
        const int digit = HexDigitValue(static_cast<unsigned char>(*p));
        if (digit < 0 || uint32_t(digit) >= base)
            break;
        value = value * base + uint32_t(digit);
    }
    return value;
}

void CObjectReferenceTable::ReadReferenceList(const CStr& valueText)
{
    if (m_ListPosition != -1 || !m_pFile)
        return;
    const uint32_t target = ParseIdentity(valueText.GetText());
    // Set even when the target proves unusable, so a second location line is ignored.
    m_ListPosition = m_pFile->Tell();
    // A position outside the file reads nothing.
    if (target < uint32_t(m_pFile->GetSize()) && m_pFile->Seek(int32_t(target))) {
        CStr line;
        if (m_pFile->ReadLine(line) && line.GetLength() <= kMaxLineLength &&
            CompareTextNoCase(SkipWhitespace(line.GetText()), "Referenced Objects") == 0) {
            m_pFile->ReadLine(line); // the "{"
            m_Referenced.FreeStorage();
            // The count line is read and not trusted: the identities that follow
            // are collected one by one.
            m_pFile->ReadLine(line);
            while (m_pFile->ReadLine(line)) {
                const char* start = SkipWhitespace(line.GetText());
                if (*start == '}')
                    break;
                // An overlong line still takes its place in the list, as 0.
                m_Referenced.Add(line.GetLength() <= kMaxLineLength ? ParseIdentity(start) : 0);
            }
        }
    }
    m_pFile->Seek(m_ListPosition);
}
