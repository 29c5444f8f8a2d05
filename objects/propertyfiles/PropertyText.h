#pragma once

#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CClassDescriptor;
class CObject;

// Property files: the text form of a persistent object.
//
//     CClassName
//     {
//     <TAB>Key=Value
//     <TAB>Object Key=CSubClassName
//     <TAB>{
//     <TAB><TAB>Key=Value
//     <TAB>}
//     }
//
// Lines end with CR LF (the reader accepts CR LF, LF or CR). Inside a block every
// line starts with one TAB per nesting level; the reader ignores leading TABs,
// blanks, CRs and LFs. A property line is a key, '=' and a value: blanks around the
// '=' belong to the key and the value, further '=' belong to the value. Empty lines,
// lines starting with ten dashes and lines without '=' are ignored. "Object ID" (as
// a block's first property) and "Referenced Object List Location" are accepted and
// change nothing. A string with line breaks is a "multi-line" block (StringProperty.h);
// a sub-object may stand flat among its parent's lines (ObjectPointerProperty.h).

// Reads the class line, creates an object of that class and reads its block. An
// unknown or abstract class ends the process with the "FATAL ERROR!" report (from an
// untrusted file the result is null). The object is stored in the out slot while it
// is read; after a failed read it is deleted, the slot is cleared and the result is
// null.
CObject* ReadObjectFromPropertyFile(CPropertyFile& file, CObject** outSlot = nullptr);

// Opens the named file and reads one object from it; with re-save, a file whose text
// differs from what the writer makes of the object is saved again (compared with the
// bytes just read, without opening the file again), where it may be written. A loose
// file read in place of an archive's entry of that name is never saved again. With a
// required class, an object of another class is deleted before any re-save and the
// result is null. A file whose read noted a problem (a text cut to its limit) is not
// saved again, neither here nor by a later SaveToFile of any object, until a read of it
// (here or by LoadFromFile) notes none.
CObject* LoadObjectFromFile(const char* name, uint32_t openFlags, bool resave, CObject** outSlot = nullptr,
                            EPropertySource source = EPropertySource::Own,
                            const CClassDescriptor* requiredClass = nullptr);

// Passes over a nested block that may follow a skipped line: with allowClassLine, a
// class-name line before the "{" too. Without a "{" the file position is kept.
void SkipNestedBlock(CPropertyFile& file, bool allowClassLine);

// Sets g_CurrentFileName for its lifetime: to base (or the current name when base is
// null) followed by ":" and the suffix, or to the name when no suffix is given.
// Scopes nest, and each gives back the name it found.
class CCurrentFileNameScope
{
public:
    CCurrentFileNameScope(const char* base, const CStr& suffix);
    explicit CCurrentFileNameScope(const char* name);
    ~CCurrentFileNameScope();
    CCurrentFileNameScope(const CCurrentFileNameScope&) = delete;
    CCurrentFileNameScope& operator=(const CCurrentFileNameScope&) = delete;

private:
    static constexpr unsigned kReplaced = ~0u;

    // The name found, when it was replaced; else the length it is cut back to.
    CStr m_Saved;
    unsigned m_KeptLength = kReplaced;
};
