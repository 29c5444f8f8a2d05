/*
 * Reads lines and little-endian binary values from a file handle and keeps the state that nested
 * block readers share. A line is taken straight from memory when the whole rest of the file can be
 * had there, and otherwise goes through a line buffer; both ways leave the position at the start
 * of the next line. Opening or attaching resets the reading state once the underlying handle is
 * ready. Failures and noted problems then last until the next successful opening.
 */
#include "objects/propertyfiles/PropertyFile.h"

#include "objects/propertyfiles/ObjectReferenceTable.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

CPropertyFile::CPropertyFile() : m_pReferences(new CObjectReferenceTable()) {}

CPropertyFile::~CPropertyFile()
{
    // Must come before the delete, since closing still uses the reference table.
    Close();
    delete m_pReferences;
}

// The source set by SetSource and the count of borrowed line strings are not reset here, so they
// carry over to the next file.
void CPropertyFile::Begin(uint32_t openFlags, bool plain)
{
    m_Plain = plain;
    m_ReferencesFinished = false;
    m_Nesting = 0;
    m_ReadFailed = false;
    m_PropertyLineStart = -1;
    m_EndReported = false;
    m_ProblemNoted = false;
    if (m_pReferences)
        m_pReferences->Open(this, openFlags, plain);
}

bool CPropertyFile::Open(const char* name, uint32_t openFlags, bool plain)
{
    if (!CFileBuf::Open(name, openFlags))
        return false;
    Begin(openFlags, plain);
    return true;
}

bool CPropertyFile::Attach(CStream* stream, uint32_t openFlags, bool plain)
{
    if (!CFileBuf::Attach(stream, openFlags))
        return false;
    Begin(openFlags, plain);
    return true;
}

void CPropertyFile::FinishReferences()
{
    // A plain file owes no reference list.
    m_ReferencesFinished = true;
}

bool CPropertyFile::Close()
{
    FinishReferences();
    if (m_pReferences)
        m_pReferences->Close();
    return CFileBuf::Close();
}

const char* CPropertyFile::FindDirectText(int32_t* position, const char** end)
{
    // Asked again for every line: the file may have been attached anew or grown.
    *position = Tell();
    const int32_t size = GetSize();
    if (*position < 0 || *position > size)
        return nullptr;
    const auto* data = static_cast<const char*>(TakeDirect(size - *position));
    if (!data)
        return nullptr;
    *end = data + (size - *position);
    return data;
}

const char* CPropertyFile::DirectLine(const char* line, const char* end, const char** text, unsigned* length)
{
    // The line ends of a memory file: CR LF, CR or LF.
    const char* stop = FindLineEndOrZero(line, end);
    // A zero byte ends the text but not the line: for "ab", a zero byte, "cd" and CR LF, the
    // length is 2 while the next line begins at offset 7.
    const char* next = stop < end && *stop == 0 ? FindLineEnd(stop, end) : stop;
    // CR is tested before LF so that CR LF counts as one line end; LF followed by CR ends two
    // lines.
    if (next < end && *next == '\r')
        ++next;
    if (next < end && *next == '\n')
        ++next;
    *text = line;
    *length = unsigned(stop - line);
    return next;
}

void CPropertyFile::NoteZeroCut(const char* text, unsigned length, const char* end)
{
    // The rest of a line after a zero byte is not read: the file holds more than that.
    if (text + length < end && text[length] == 0)
        NoteProblem();
}

bool CPropertyFile::ReadLineText(const char** text, unsigned* length)
{
    // A file in memory is read where it lies.
    int32_t position;
    const char* end;
    if (const char* data = FindDirectText(&position, &end)) {
        if (data == end) {
            // Taking the direct bytes may have moved the position, so it is set explicitly even
            // when nothing is left.
            Seek(position);
            return false;
        }
        Seek(position + int32_t(DirectLine(data, end, text, length) - data));
        NoteZeroCut(*text, *length, end);
        return true;
    }
    // Lines are read as 8-bit text.
    if (!ReadLine(m_Line))
        return false;
    *text = m_Line.GetText();
    *length = m_Line.GetLength();
    return true;
}

bool CPropertyFile::ReadTextLine(const char** text, unsigned* length)
{
    int32_t position;
    const char* end;
    // With the position at 100 and the text CR LF, two blanks, "Name=1", CR LF, the first line is
    // passed over. The second gives a line start of 102, an indent of 2, a length of 6 and a new
    // position of 112.
    if (const char* data = FindDirectText(&position, &end)) {
        // Blank lines are passed over in one go.
        for (const char* p = data; p < end;) {
            const char* lineStart = p;
            while (p < end && (*p == '\t' || *p == ' '))
                ++p;
            const char* next = DirectLine(lineStart, end, text, length);
            // Comes before the blank test because a line whose first other character is a zero
            // byte is skipped as blank, yet what follows the zero is still lost and must be noted.
            NoteZeroCut(*text, *length, end);
            if (p < end && *p != '\r' && *p != '\n' && *p != 0) {
                *length -= unsigned(p - lineStart);
                *text = p;
                m_TextLineStart = position + int32_t(lineStart - data);
                m_TextLineIndent = unsigned(p - lineStart);
                Seek(position + int32_t(next - data));
                return true;
            }
            p = next;
        }
        Seek(position + int32_t(end - data));
        return false;
    }
    const char* line;
    unsigned n;
    // The start is taken before each read, as reading moves the position past the line.
    for (int32_t start = Tell(); ReadLineText(&line, &n); start = Tell()) {
        unsigned skip = 0;
        while (skip < n && IsWhitespaceChar(static_cast<unsigned char>(line[skip])))
            ++skip;
        if (skip < n) {
            *text = line + skip;
            *length = n - skip;
            m_TextLineStart = start;
            m_TextLineIndent = skip;
            return true;
        }
    }
    return false;
}

// The pairs work as a stack: a ninth block open at once gets null and must use strings of its own.
CPropertyFile::CLineStrings* CPropertyFile::BorrowLineStrings()
{
    constexpr uint32_t kPairs = sizeof m_LineStrings / sizeof *m_LineStrings;
    return m_LineStringsInUse < kPairs ? &m_LineStrings[m_LineStringsInUse++] : nullptr;
}

void CPropertyFile::ReturnLineStrings(CLineStrings* strings)
{
    // Blocks end in the order opposite to their start.
    if (m_LineStringsInUse && strings == &m_LineStrings[m_LineStringsInUse - 1])
        --m_LineStringsInUse;
}

// The 65th level is refused and not counted, so LeaveNested may be called only after a successful
// entry.
bool CPropertyFile::EnterNested()
{
    if (m_Nesting >= kMaxNesting) {
        FailRead();
        return false;
    }
    ++m_Nesting;
    return true;
}

void CPropertyFile::LeaveNested()
{
    if (m_Nesting)
        --m_Nesting;
}

void CPropertyFile::WriteUInt32(uint32_t value)
{
    uint8_t bytes[4];
    PutLittle32(bytes, value);
    Write(bytes, 4);
}

void CPropertyFile::WriteFloat(float value)
{
    uint32_t bits;
    // Copies the bit pattern without converting the number: 1.0f becomes 0x3F800000 and is stored
    // as 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    WriteUInt32(bits);
}

void CPropertyFile::WriteUInt8(uint8_t value) { Write(&value, 1); }

void CPropertyFile::WriteSizedText(const char* text, uint32_t length)
{
    WriteUInt32(length);
    if (length)
        Write(text, int(length));
}

// The narrow copy is a temporary that lives until the call ends, long enough for the write. The
// length is measured up to the first zero byte.
void CPropertyFile::WriteSizedText(const CStr& text)
{
    if (text.IsWide())
        WriteSizedText(text.ToNarrowText().GetText());
    else
        WriteSizedText(text.GetText());
}

void CPropertyFile::WriteSizedText(const char* text)
{
    // Null text is written like empty text, as a length of 0 with no bytes after it.
    WriteSizedText(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

bool CPropertyFile::ReadUInt32(uint32_t& value)
{
    uint8_t bytes[4];
    if (Read(bytes, 4) != 4)
        return false;
    value = GetLittle32(bytes);
    return true;
}

bool CPropertyFile::ReadInt32(int32_t& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool CPropertyFile::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool CPropertyFile::ReadUInt8(uint8_t& value) { return Read(&value, 1) == 1; }

bool CPropertyFile::ReadSizedText(CStr& text, uint32_t maxLength)
{
    uint32_t length;
    // The length is checked against the limit and the remaining bytes before a buffer is made, so
    // a damaged length cannot cause a huge allocation. A refused length leaves the caller's text
    // unchanged; a short read further down leaves it empty.
    if (!ReadUInt32(length) || length > maxLength || length > GetBytesLeft())
        return false;
    text.Empty();
    if (length == 0)
        return true;
    char* buffer = text.GetEmptyBuffer(length);
    if (Read(buffer, int(length)) != int(length)) {
        text.ReleaseBuffer(0);
        return false;
    }
    text.ReleaseBuffer(int(length));
    return true;
}

uint32_t CPropertyFile::GetBytesLeft()
{
    const int32_t position = Tell();
    const int32_t size = GetSize();
    // Comparing before subtracting keeps a position past the end from wrapping to a huge count,
    // which would defeat the length check in ReadSizedText.
    return position >= 0 && size > position ? uint32_t(size - position) : 0;
}
