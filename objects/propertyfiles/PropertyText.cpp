#include "objects/propertyfiles/PropertyText.h"

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "objects/classes/Object.h"
#include "objects/classes/PropertyDecl.h"
#include "objects/classes/ReferenceReceiver.h"
#include "objects/lists/ListInterface.h"
#include "objects/propertyfiles/ContentCheck.h"
#include "objects/propertyfiles/ObjectReferenceTable.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/os/FatalError.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace {

const char kSeparator[] = "----------";
const char kObjectId[] = "Object ID";

bool IsSeparatorLine(const char* text, unsigned length)
{
    return length >= sizeof kSeparator - 1 && std::memcmp(text, kSeparator, sizeof kSeparator - 1) == 0;
}

bool IsOpeningLine(const char* text, unsigned length) { return length == 1 && text[0] == '{'; }

// Copies the memory text of a saved object into a file; false when a write comes up
// short.
bool CopyText(CPropertyFile& text, CFileBuf& target)
{
    const int32_t size = text.GetSize();
    text.Seek(0);
    char buffer[65536];
    int32_t done = 0;
    while (done < size) {
        const int32_t chunk = size - done < int32_t(sizeof buffer) ? size - done : int32_t(sizeof buffer);
        if (text.Read(buffer, chunk) != chunk || target.Write(buffer, chunk) != chunk)
            return false;
        done += chunk;
    }
    return true;
}

// The text a save writes for the object, in a memory file.
bool WriteSavedText(const CObject& object, CPropertyFile& text)
{
    CMemoryFile* memory = new CMemoryFile();
    if (!memory || !text.Attach(memory, 0, true))
        return false;
    if (!object.IndentSavedFile())
        text.DisableIndentation();
    object.WritePropertyBlock(text, true);
    return true;
}

// A save of the name goes to the archive that holds the name (and is refused when that
// archive is read-only), so a loose file read in its place is not saved again: a
// writable archive's copy would take the loose file's text.
bool SavesWhereRead(const CPropertyFile& file, const char* name)
{
    return file.IsArchiveEntry() || !CFileSystem::AreArchivesMounted() || !CFileSystem::ArchiveFileExists(name, 0);
}

// An entry of an archive that takes no writes (the product's own) is never saved, so
// the text it would be saved with need not be made: a look at the archive is cheaper.
bool IsUnwritableEntry(const CPropertyFile& file, const char* name)
{
    return file.IsArchiveEntry() && !CFileSystem::CanWrite(name, 0);
}

// The files of this process whose last read noted a problem (a text cut to its limit):
// each holds more than the object read from it, so none of them is written again
// until a read of it notes none. Names are disk paths, compared ignoring case and the
// kind of separator.
class CFilesReadWithProblems
{
public:
    // Never destroyed: objects may still be saved by other static objects at exit.
    static CFilesReadWithProblems& GetInstance()
    {
        static CFilesReadWithProblems* files = new CFilesReadWithProblems;
        return *files;
    }

    // After a read of the file: whether it noted a problem.
    void Note(const char* name, uint32_t openFlags, bool problem)
    {
        const CStr path = DiskPathOf(name, openFlags);
        const int32_t index = IndexOf(path);
        if (problem && index < 0)
            m_Paths.Add(path);
        else if (!problem && index >= 0)
            m_Paths.RemoveAt(uint32_t(index));
    }
    bool Holds(const char* name, uint32_t openFlags) const { return IndexOf(DiskPathOf(name, openFlags)) >= 0; }

private:
    static CStr DiskPathOf(const char* name, uint32_t openFlags)
    {
        CStr path = CFileSystem::GetDiskPath(name, openFlags);
        path.ReplaceChar('\\', '/');
        return path;
    }
    int32_t IndexOf(const CStr& path) const
    {
        for (uint32_t i = 0; i < m_Paths.GetCount(); ++i)
            if (m_Paths[i].CompareNoCase(path) == 0)
                return int32_t(i);
        return -1;
    }

    CGrowArray<CStr> m_Paths;
};

// Writes the text unless the file already holds it (looked at when compare is set).
bool SaveText(CPropertyFile& text, const char* name, uint32_t openFlags, bool compare)
{
    if (compare) {
        CFileBuf existing;
        if (existing.Open(name, openFlags | FILE_READ) && text.SameContents(existing))
            return true;
    }
    // A file created for writing takes its target's place only when it is closed
    // complete, so an interrupted save leaves the old file as it was.
    CFileBuf target;
    if (!target.Open(name, openFlags | FILE_CREATE | FILE_WRITE))
        return false;
    if (!CopyText(text, target)) {
        target.Discard();
        return false;
    }
    return target.Close();
}

constexpr auto kWarning = CContentCheck::ESeverity::Warning;
constexpr auto kError = CContentCheck::ESeverity::Error;

// Where a block's "{" stands, for the check of its closing line.
struct CBlockOpening
{
    int32_t m_Start = -1;
    unsigned m_Indent = 0;
};

// The block's opening: "{", or the name of the object's class (or of a class it
// derives from) and then "{".
bool ReadBlockOpening(CPropertyFile& file, const CObject& object, CBlockOpening& opening)
{
    const char* text;
    unsigned length;
    if (!file.ReadTextLine(&text, &length)) {
        if (CContentCheck::GetActive() && file.TakeEndReport())
            ReportContentProblem(kError, file, file.GetTextLineStart(),
                                 CStr("the file ends after this line, where a block should begin (is it cut short?)"));
        return false;
    }
    if (!IsOpeningLine(text, length)) {
        const CClassDescriptor* named = CClassRegistry::GetInstance().Find(CStr(text, length));
        const int32_t classLine = file.GetTextLineStart();
        if (!named || !object.IsKindOf(named) || !file.ReadTextLine(&text, &length) || !IsOpeningLine(text, length)) {
            if (CContentCheck::GetActive()) {
                CStr message;
                message.Format("a block of %s should begin here, with \"{\" or its class name and \"{\"",
                               object.GetClassDescriptor()->GetName());
                ReportContentProblem(kError, file, classLine, message);
            }
            return false;
        }
    }
    opening.m_Start = file.GetTextLineStart();
    opening.m_Indent = file.GetTextLineIndent();
    return true;
}

// Passes over the lines of a block whose "{" was just read, up to its "}".
void SkipBlockBody(CPropertyFile& file)
{
    const char* text;
    unsigned length;
    for (uint32_t depth = 1; depth > 0 && file.ReadTextLine(&text, &length);) {
        if (*text == '{')
            ++depth;
        else if (*text == '}')
            --depth;
    }
}

// The properties a block has given so far, for the check's report of one given twice.
class CGivenProperties
{
public:
    // The line where the declaration was given before, or -1; the line is kept.
    int32_t Give(const CPropertyDecl* decl, int32_t lineStart)
    {
        for (uint32_t i = 0; i < m_Given.GetCount(); ++i)
            if (m_Given[i].m_pDecl == decl) {
                const int32_t before = m_Given[i].m_LineStart;
                m_Given[i].m_LineStart = lineStart;
                return before;
            }
        m_Given.Add({decl, lineStart});
        return -1;
    }

private:
    struct CGiven
    {
        const CPropertyDecl* m_pDecl;
        int32_t m_LineStart;
    };
    CGrowArray<CGiven> m_Given;
};

// The check's reports of a block's closing line: another indentation than its "{" means
// that a "}" is missing or one too many above it; text after the "}" fails the read.
void CheckClosingLine(CPropertyFile& file, const CBlockOpening& opening, unsigned length)
{
    const int32_t closing = file.GetTextLineStart();
    if (length != 1)
        ReportContentProblem(kError, file, closing, CStr("text after \"}\" on its line makes the block fail to read"));
    if (opening.m_Start >= 0 && file.GetTextLineIndent() != opening.m_Indent) {
        CStr message;
        message.Format("this \"}\" closes the block opened at line %u, but is indented otherwise: is a \"}\" "
                       "missing, or one too many, above it?",
                       LineNumberAt(file, opening.m_Start));
        ReportContentProblem(kWarning, file, closing, message);
    }
}

// A "{" where a property line belongs: a class's custom reader consumed a line that
// was not its own.
[[noreturn]] void ReportStrayOpening(const CClassDescriptor& descriptor)
{
    CStr message;
    message.Format("Found unexpected '{' while parsing class \"%s\" in file \"%s\".  ReadCustomProperties "
                   "was likely overridden without calling through to the base class for unhandled "
                   "properties.",
                   descriptor.GetName(), g_CurrentFileName.GetText());
    ReportFatalError("Fatal Error", message.GetText());
}

// The check's report of lines after the object's closing "}", which no reader sees.
void ReportTextAfterObject(CPropertyFile& file)
{
    const int32_t kept = file.Tell();
    const char* text;
    unsigned length;
    while (file.ReadTextLine(&text, &length))
        if (!IsSeparatorLine(text, length)) {
            ReportContentProblem(kWarning, file, file.GetTextLineStart(),
                                 CStr("text after the object's closing \"}\" is never read (one \"}\" too many "
                                      "above?)"));
            break;
        }
    file.Seek(kept);
}

// The check's report of a class line that names no class an object can be made of.
void ReportUnmadeClass(CPropertyFile& file, const CStr& className)
{
    const CClassDescriptor* found = CClassRegistry::GetInstance().Find(className.GetText());
    CStr message;
    if (className.IsEmpty())
        message = "the file is empty: it should begin with its class name";
    else if (found)
        message.Format("no object can be made of the abstract class \"%s\"", className.GetText());
    else
        message.Format("unknown class \"%s\"", className.GetText());
    // The class line is the one just read.
    const uint32_t line = LineNumberAt(file, file.Tell());
    if (CContentCheck* check = CContentCheck::GetActive())
        check->Report(kError, file.GetName().GetText(), line > 1 && file.Tell() > 0 ? line - 1 : line,
                      message.GetText(), nullptr);
}

// The check's report of a line whose value a flat sub-object did not take.
void ReportUntakenLine(CPropertyFile& file, int32_t textLine, const CPropertyDecl& decl)
{
    CStr message;
    message.Format("\"%s\" takes nothing from this line (an array's value is \"Array\" and a block): the line "
                   "is passed over",
                   decl.GetName());
    ReportContentProblem(kWarning, file, textLine, message);
}

} // namespace

CCurrentFileNameScope::CCurrentFileNameScope(const char* base, const CStr& suffix)
{
    if (base) {
        m_Saved = g_CurrentFileName;
        g_CurrentFileName = base;
    } else {
        // Every nested object adds its key: the name grows in a block of its own, one
        // large enough to keep its length, and is cut back at the end, with no copy
        // per object.
        m_KeptLength = g_CurrentFileName.GetLength();
        const unsigned need = m_KeptLength + 1 + suffix.GetLength();
        const unsigned capacity = g_CurrentFileName.GetCapacity();
        if (capacity < need)
            g_CurrentFileName.Reserve(std::max({need, 2 * capacity, 512u}));
    }
    g_CurrentFileName += ':';
    g_CurrentFileName += suffix;
}

CCurrentFileNameScope::CCurrentFileNameScope(const char* name) : m_Saved(g_CurrentFileName)
{
    g_CurrentFileName = name;
}

CCurrentFileNameScope::~CCurrentFileNameScope()
{
    if (m_KeptLength == kReplaced)
        g_CurrentFileName = m_Saved;
    else if (m_KeptLength < g_CurrentFileName.GetLength())
        g_CurrentFileName.SetAt(m_KeptLength, 0);
}

void SkipNestedBlock(CPropertyFile& file, bool allowClassLine)
{
    const int32_t start = file.Tell();
    CStr line;
    bool found;
    if (allowClassLine) {
        found = file.ReadNonBlankLine(line);
        if (found) {
            const char* text = SkipWhitespace(line.GetText());
            if (*text == 'C' && !std::strchr(text, '='))
                found = file.ReadNonBlankLine(line);
        }
    } else {
        found = file.ReadLine(line);
    }
    if (!found || *SkipWhitespace(line.GetText()) != '{') {
        file.Seek(start);
        return;
    }
    uint32_t depth = 1;
    while (depth > 0 && file.ReadLine(line)) {
        const char first = *SkipWhitespace(line.GetText());
        if (first == '{')
            ++depth;
        else if (first == '}')
            --depth;
    }
}

// ---------------------------------------------------------------------------
// Writing

void CObject::WritePropertyBlock(CPropertyFile& file, bool withBraces) const
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    if (withBraces) {
        file.WriteLine(descriptor->GetName());
        file.WriteLine("{");
        file.Indent();
    }
    for (uint32_t i = 0; i < descriptor->GetCount(); ++i) {
        const CPropertyDecl* decl = descriptor->GetDecl(i);
        if (decl->GetName()[0] == 0 || !decl->ShouldSave(static_cast<const CObject*>(this)))
            continue;
        decl->WriteName(static_cast<const CObject*>(this), file);
        decl->WriteValue(static_cast<const CObject*>(this), file);
    }
    WriteCustomProperties(file);
    if (withBraces) {
        file.Unindent();
        file.WriteLine("}");
    }
}

bool CObject::SaveToFile(const char* name, uint32_t openFlags) const
{
    if (!name || !name[0] || !CFileSystem::CanWrite(name, openFlags) ||
        CFilesReadWithProblems::GetInstance().Holds(name, openFlags))
        return false;
    CPropertyFile text;
    return WriteSavedText(*this, text) && SaveText(text, name, openFlags, true);
}

// ---------------------------------------------------------------------------
// Reading

bool CObject::ReadPropertyBlock(CPropertyFile& file, bool flat)
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    CBlockOpening opening;
    if (!flat && !ReadBlockOpening(file, *this, opening))
        return false;
    const char* text;
    unsigned length;
    CContentCheck* check = CContentCheck::GetActive();
    CGivenProperties given;

    uint32_t propertyLines = 0;
    const CPropertyDecl* firstFlatDecl = nullptr;
    // The key's and the value's blocks serve every line (a declaration that keeps the
    // value shares it, and the next line then gets a block of its own), and the next
    // block after this one.
    CBorrowedLineStrings strings(file);
    CStr& name = strings.Key();
    CStr& value = strings.Value();
    for (;;) {
        const int32_t lineStart = file.Tell();
        // The line's text lasts until the next line is read, also by a nested read.
        if (!file.ReadTextLine(&text, &length)) {
            if (check && !flat && file.TakeEndReport()) {
                CStr message;
                message.Format("this block of %s is never closed: the file ends first (is it cut short, or a "
                               "\"}\" missing?)",
                               descriptor->GetName());
                ReportContentProblem(kError, file, opening.m_Start, message);
            }
            return false;
        }
        if (IsSeparatorLine(text, length))
            continue;
        if (*text == '}') {
            if (flat) {
                file.Seek(lineStart);
                return true;
            }
            if (check)
                CheckClosingLine(file, opening, length);
            // A closing line with more after its '}' ends the block all the same.
            return length == 1;
        }
        if (*text == '{') {
            if (file.IsUntrusted())
                return false;
            if (check) {
                CStr message;
                message.Format("unexpected \"{\" in a block of %s: the line before it opens no block",
                               descriptor->GetName());
                ReportContentProblem(kError, file, file.GetTextLineStart(), message);
                SkipBlockBody(file);
                continue;
            }
            ReportStrayOpening(*descriptor);
        }
        const auto* equals = static_cast<const char*>(std::memchr(text, '=', length));
        if (!equals)
            continue;
        name.Assign(text, unsigned(equals - text));
        value.Assign(equals + 1, unsigned(text + length - equals - 1));
        const bool firstProperty = propertyLines++ == 0;

        const unsigned nameLength = unsigned(equals - text);
        if (firstProperty && nameLength == sizeof kObjectId - 1 && EqualBytesNoCase(text, kObjectId, nameLength)) {
            file.GetReferenceTable().RecordIdentity(CObjectReferenceTable::ParseIdentity(value.GetText()), this);
            continue;
        }

        CPropertyDecl* decl = descriptor->FindDecl(text, nameLength);
        // Only a value given by the declaration's own name can be given twice: an
        // array's items and a flat object's lines all answer to one declaration.
        const bool single = decl && decl->IsSingleValue();
        if (!decl)
            decl = descriptor->FindDeclByMatch(name);
        if (flat && decl) {
            if (!firstFlatDecl) {
                firstFlatDecl = decl;
            } else if (decl == firstFlatDecl) {
                file.Seek(lineStart);
                return true;
            }
        }
        if (decl) {
            if (check && single) {
                const int32_t before = given.Give(decl, file.GetTextLineStart());
                if (before >= 0) {
                    CStr message;
                    message.Format("\"%s\" is given again (line %u gave it first): the last one counts",
                                   decl->GetName(), LineNumberAt(file, before));
                    ReportContentProblem(kWarning, file, file.GetTextLineStart(), message);
                }
            }
            const int32_t textLine = file.GetTextLineStart();
            file.SetPropertyLineStart(textLine);
            const int32_t lineEnd = file.Tell();
            if (!decl->ReadProperty(static_cast<CObject*>(this), name, value, &file, lineStart) ||
                file.HasReadFailed())
                return false;
            // A sub-object read flat from this line that took none of it (an array's
            // element under the array's own name) leaves the line here: it is passed
            // over, not read again for ever.
            if (file.Tell() == lineStart) {
                file.Seek(lineEnd);
                if (check)
                    ReportUntakenLine(file, textLine, *decl);
            }
            continue;
        }

        CStr key(name);
        const int colons = name.Find("::");
        if (colons >= 0) {
            key = name.Mid(unsigned(colons) + 2);
            if (CPropertyDecl* scoped = descriptor->FindDecl(key)) {
                if (!scoped->ReadValue(static_cast<CObject*>(this), value, &file))
                    return false;
            }
        }
        if (key.CompareNoCase("Referenced Object List Location") == 0) {
            file.GetReferenceTable().ReadReferenceList(value);
            continue;
        }
        if (flat) {
            file.Seek(lineStart);
            return true;
        }
        file.SetPropertyLineStart(file.GetTextLineStart());
        if (!ReadCustomProperties(key, value, file))
            return false;
    }
}

bool CObject::ReadCustomProperties(const CStr& name, const CStr& value, CPropertyFile& file)
{
    bool known = false;
    if (const CDynamicPropertyList* list = GetClassDescriptor()->GetDynamicList()) {
        const CPropertyDecl* decl = list->FindDynamicDecl(name);
        if (decl && value.IsNotEmpty() && value.Compare("0") != 0) {
            void* storage = GetOrAddDynamicValue(decl);
            return !storage || decl->ReadValue(storage, value, &file);
        }
        known = decl != nullptr;
    }
    if (!known && CContentCheck::GetActive()) {
        CStr message;
        message.Format("unknown property \"%s\": %s has none of that name, so the line is passed over", name.GetText(),
                       GetClassDescriptor()->GetName());
        ReportContentProblem(kWarning, file, file.GetPropertyLineStart(), message);
    }
    SkipNestedBlock(file, true);
    return true;
}

bool CObject::ReadFromPropertyFile(CPropertyFile& file)
{
    BeginLoad();
    ResetToDefaults();
    const bool read = ReadPropertyBlock(file, false);
    if (read)
        EndLoad(&CReferenceReceiver::GetDefault());
    return read;
}

bool CObject::LoadFromFile(const char* name, uint32_t openFlags)
{
    CPropertyFile file;
    if (!file.Open(name, openFlags | FILE_READ, true)) {
        ResetToDefaults();
        return false;
    }
    CCurrentFileNameScope current(name);
    const bool read = ReadFromPropertyFile(file);
    CFilesReadWithProblems::GetInstance().Note(name, openFlags, file.HasNotedProblem());
    return read;
}

CObject* ReadObjectFromPropertyFile(CPropertyFile& file, CObject** outSlot)
{
    CStr className;
    file.ReadNonBlankLine(className);
    const CClassRegistry& registry = CClassRegistry::GetInstance();
    const bool checked = CContentCheck::GetActive() != nullptr;
    CObject* object = file.IsUntrusted() || checked ? registry.CreateObjectOrNull(className.GetText())
                                                    : registry.CreateObject(className.GetText());
    if (!object && checked)
        ReportUnmadeClass(file, className);
    if (outSlot)
        *outSlot = object;
    if (!object)
        return nullptr;
    if (!object->ReadFromPropertyFile(file)) {
        delete object;
        object = nullptr;
        if (outSlot)
            *outSlot = nullptr;
    }
    return object;
}

CObject* LoadObjectFromFile(const char* name, uint32_t openFlags, bool resave, CObject** outSlot,
                            EPropertySource source, const CClassDescriptor* requiredClass)
{
    CPropertyFile file;
    if (!file.Open(name, openFlags | FILE_LOAD_TO_MEMORY | FILE_READ, true))
        return nullptr;
    file.SetSource(source);
    CCurrentFileNameScope current(name);
    CObject* object = ReadObjectFromPropertyFile(file, outSlot);
    CContentCheck* check = CContentCheck::GetActive();
    if (check && object)
        ReportTextAfterObject(file);
    if (object && requiredClass && !object->IsKindOf(requiredClass)) {
        if (check) {
            CStr message;
            message.Format("the file holds a %s where a %s is expected", object->GetClassDescriptor()->GetName(),
                           requiredClass->GetName());
            ReportContentProblem(kError, file, -1, message);
        }
        delete object;
        object = nullptr;
        if (outSlot)
            *outSlot = nullptr;
    }
    // A read that cut a text or reported a problem leaves the file as it is, now and
    // later.
    CFilesReadWithProblems::GetInstance().Note(name, openFlags, file.HasNotedProblem());
    if (file.HasNotedProblem())
        resave = false;
    // The text just read is the file's, unless it was stored compressed: it is
    // compared with the writer's text without opening the file again. A check reads a
    // game's files and writes none of them.
    CPropertyFile text;
    if (object && resave && !check && !IsUnwritableEntry(file, name) && WriteSavedText(*object, text)) {
        const bool compressed = (openFlags & FILE_COMPRESSED) != 0;
        if ((compressed || !text.SameContents(file)) && SavesWhereRead(file, name) && CFileSystem::CanWrite(name, 0))
            SaveText(text, name, 0, compressed);
    }
    file.Close();
    return object;
}
