#pragma once

// objects/propertyfiles/: CPropertyFile (here), the text reader and writer
// (PropertyText.h: LoadObjectFromFile, untrusted mode), binary records (BinaryRecord.h)
// and the object reference table (ObjectReferenceTable.h).

#include "runtime/files/FileBuf.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CObjectReferenceTable;
class CStream;

// Where the text of a property file comes from. The library's own files end the
// process on the fatal data errors of the format; text from outside (a server's
// reply) fails the read instead.
enum class EPropertySource : uint8_t
{
    Own,
    Untrusted,
};

// The file handle of the property-file reader and writer and of binary records: a
// CFileBuf with an object reference table. Every file of this system is plain
// (references disabled).
//
// Binary values are little-endian: 32-bit integers and IEEE single floats in 4
// bytes, bytes as one byte, and a text as its 32-bit length followed by its bytes
// without terminator.
class CPropertyFile : public CFileBuf
{
public:
    // Nested objects deeper than this fail the read; authored files stay far below.
    static constexpr uint32_t kMaxNesting = 64;

    CPropertyFile();
    ~CPropertyFile() override;

    bool Open(const char* name, uint32_t openFlags, bool plain = true);
    bool Attach(CStream* stream, uint32_t openFlags, bool plain = true);
    bool Close() override;
    bool ReferencesEnabled() const { return !m_Plain; }
    void FinishReferences();
    CObjectReferenceTable& GetReferenceTable() { return *m_pReferences; }

    // The next line (CR LF, CR or LF ends it) as text and length, up to its first zero
    // byte: in place when the file is in memory, else read into a buffer of the file.
    // Valid until the next line is read. False at the end of the file.
    bool ReadLineText(const char** text, unsigned* length);
    // The next line that is not blank (TAB, blank, CR and LF only), from its first
    // other character.
    bool ReadTextLine(const char** text, unsigned* length);
    // Where the last line that ReadTextLine gave starts, and how many TABs and blanks
    // stand before its text.
    int32_t GetTextLineStart() const { return m_TextLineStart; }
    unsigned GetTextLineIndent() const { return m_TextLineIndent; }
    // Where the property line being read starts (kept by the block reader for the
    // declarations it hands the line to); -1 outside a block.
    int32_t GetPropertyLineStart() const { return m_PropertyLineStart; }
    void SetPropertyLineStart(int32_t position) { m_PropertyLineStart = position; }
    // The end of the file inside a block is told of once per file.
    bool TakeEndReport()
    {
        const bool first = !m_EndReported;
        m_EndReported = true;
        return first;
    }

    void SetSource(EPropertySource source) { m_Source = source; }
    bool IsUntrusted() const { return m_Source == EPropertySource::Untrusted; }

    // Nesting of objects being read; false when the limit is reached, which fails
    // the whole read.
    bool EnterNested();
    void LeaveNested();

    // The key and value strings of one block being read, kept for the next block
    // when it ends, so that reading objects allocates no strings for their lines;
    // null when the blocks open at once outnumber the kept pairs.
    struct CLineStrings
    {
        CStr m_Key;
        CStr m_Value;
    };
    CLineStrings* BorrowLineStrings();
    void ReturnLineStrings(CLineStrings* strings);
    // A failure no reader of this file may pass over; cleared by Open and Attach.
    void FailRead() { m_ReadFailed = true; }
    bool HasReadFailed() const { return m_ReadFailed; }
    // A read that kept less than the file holds (a text cut to its limit, a line cut at
    // a zero byte) or reported a problem with it: what was read must never be written
    // back over the file.
    // Cleared by Open and Attach.
    void NoteProblem() { m_ProblemNoted = true; }
    bool HasNotedProblem() const { return m_ProblemNoted; }

    // Binary values.
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteFloat(float value);
    void WriteUInt8(uint8_t value);
    void WriteSizedText(const char* text, uint32_t length);
    void WriteSizedText(const char* text);
    // Wide text is written in its narrow notation.
    void WriteSizedText(const CStr& text);
    bool ReadUInt32(uint32_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadUInt8(uint8_t& value);
    // A sized text of at most maxLength bytes that lies wholly in the file; false
    // (and nothing consumed past the length) otherwise.
    bool ReadSizedText(CStr& text, uint32_t maxLength);
    // Bytes between the position and the end; 0 past the end.
    uint32_t GetBytesLeft();

private:
    // Fresh reading state once the handle is open.
    void Begin(uint32_t openFlags, bool plain);
    // The bytes from the position to the end when the file lies in memory (the
    // position then stands at the end, for the caller to move), else null.
    const char* FindDirectText(int32_t* position, const char** end);
    // The line at line in memory as text and length; returns where the next begins.
    static const char* DirectLine(const char* line, const char* end, const char** text, unsigned* length);
    // Notes a problem when the line in memory ended at a zero byte before its end.
    void NoteZeroCut(const char* text, unsigned length, const char* end);
    CObjectReferenceTable* m_pReferences;
    bool m_Plain = true;
    bool m_ReferencesFinished = false;
    EPropertySource m_Source = EPropertySource::Own;
    uint32_t m_Nesting = 0;
    bool m_ReadFailed = false;
    bool m_ProblemNoted = false;
    CStr m_Line;
    int32_t m_TextLineStart = 0;
    unsigned m_TextLineIndent = 0;
    int32_t m_PropertyLineStart = -1;
    bool m_EndReported = false;
    // Pairs for the blocks open at once, as deep as authored files nest; deeper
    // blocks keep their own.
    CLineStrings m_LineStrings[8];
    uint32_t m_LineStringsInUse = 0;
};

// Borrows a file's key and value strings for one block, or holds its own.
class CBorrowedLineStrings
{
public:
    explicit CBorrowedLineStrings(CPropertyFile& file) : m_File(file), m_pBorrowed(file.BorrowLineStrings()) {}
    ~CBorrowedLineStrings()
    {
        if (m_pBorrowed)
            m_File.ReturnLineStrings(m_pBorrowed);
    }
    CBorrowedLineStrings(const CBorrowedLineStrings&) = delete;
    CBorrowedLineStrings& operator=(const CBorrowedLineStrings&) = delete;

    CStr& Key() { return m_pBorrowed ? m_pBorrowed->m_Key : m_Own.m_Key; }
    CStr& Value() { return m_pBorrowed ? m_pBorrowed->m_Value : m_Own.m_Value; }

private:
    CPropertyFile& m_File;
    CPropertyFile::CLineStrings* m_pBorrowed;
    CPropertyFile::CLineStrings m_Own;
};

// Keeps the nesting count for one nested read.
class CNestedRead
{
public:
    explicit CNestedRead(CPropertyFile* file) : m_pFile(file), m_Entered(!file || file->EnterNested()) {}
    ~CNestedRead()
    {
        if (m_pFile && m_Entered)
            m_pFile->LeaveNested();
    }
    CNestedRead(const CNestedRead&) = delete;
    CNestedRead& operator=(const CNestedRead&) = delete;
    bool IsAllowed() const { return m_Entered; }

private:
    CPropertyFile* m_pFile;
    bool m_Entered;
};
