/*
 * Loads, saves, copies and resets string members, held either as a lone text or as a pair with a
 * translated form. Text() hides which of the two a declaration has, so the methods here store the
 * source text through it and then call UpdateTranslation. Text reads choose between a single line
 * and a block; these and binary reads pass the incoming length through KeptLength, which limits it
 * and marks the file after a cut. WriteValue asks NeedsBlock which of the two text forms to write.
 */
#include "objects/properties/StringProperty.h"

#include "objects/lists/ListInterface.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "platform/MessageBox.h"
#include "runtime/os/TranslationTable.h"
#include "runtime/strings/StrBuilder.h"
#include "runtime/strings/TextHelpers.h"

#include <algorithm>
#include <new>

namespace {

const char kBlockWord[] = "multi-line";

// The word that opens a multi-line block, in any case.
bool IsBlockWord(const CStr& text) { return FoldLower(text.GetAt(0)) == 'm' && text.CompareNoCase(kBlockWord) == 0; }

// True when the line, without leading and trailing TAB, blank, CR and LF, is "}".
bool IsClosingLine(const char* text, unsigned length)
{
    unsigned i = 0;
    while (i < length && IsWhitespaceChar(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == length || text[i] != '}')
        return false;
    // Only whitespace may follow the brace: "  } " closes the block, while "} x" is still a line
    // of text.
    for (++i; i < length; ++i)
        if (!IsWhitespaceChar(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

} // namespace

// Each constructor binds one of m_Member and m_Pair, and m_Translated records which. Every access
// must test that flag first, because the other reference is left unbound.
CStringProperty::CStringProperty(const char* name, TMemberRef<CStr> member, const char* defaultText, bool listed)
    : CPropertyDecl(name, nullptr, listed), m_Member(member), m_Translated(false), m_Default(defaultText)
{
}

CStringProperty::CStringProperty(const char* name, TMemberRef<CStringPair> member, const char* defaultText,
                                 bool listed)
    : CPropertyDecl(name, nullptr, listed), m_Pair(member), m_Translated(true), m_Default(defaultText)
{
}

CPropertyDecl* CStringProperty::Clone() const { return new CStringProperty(*this); }

uint32_t CStringProperty::GetValueSize() const { return m_Translated ? sizeof(CStringPair) : sizeof(CStr); }

CStr& CStringProperty::Text(void* target) const { return m_Translated ? m_Pair.Get(target).m_Text : m_Member.Get(target); }

const CStr& CStringProperty::GetText(const void* target) const
{
    return m_Translated ? m_Pair.Get(target).m_Text : m_Member.Get(target);
}

void CStringProperty::UpdateTranslation(void* target) const
{
    if (m_Translated) {
        CStringPair& pair = m_Pair.Get(target);
        // Translate works in place, so the source text is copied over first; m_Text itself stays
        // untranslated and is what gets saved and compared.
        pair.m_Translated = pair.m_Text;
        CTranslationTable::Translate(pair.m_Translated);
    }
}

void CStringProperty::InitValue(void* target) const
{
    const bool storage = m_Translated ? m_Pair.IsStorage() : m_Member.IsStorage();
    // Storage is raw memory, so the string must be constructed before the default is assigned to
    // it. A member of an object already exists and is only assigned.
    if (storage) {
        if (m_Translated)
            new (target) CStringPair();
        else
            new (target) CStr();
    }
    Text(target) = m_Default;
    UpdateTranslation(target);
}

void CStringProperty::ReleaseValue(void* target) const
{
    const bool storage = m_Translated ? m_Pair.IsStorage() : m_Member.IsStorage();
    // A member of an object is only emptied, since the object's own destructor still ends it.
    // Storage that InitValue constructed is destroyed here, as the same type it was built as.
    if (!storage) {
        Text(target).Empty();
        UpdateTranslation(target);
    } else if (m_Translated) {
        static_cast<CStringPair*>(target)->~CStringPair();
    } else {
        static_cast<CStr*>(target)->~CStr();
    }
}

void CStringProperty::ResetValue(void* target) const
{
    Text(target) = m_Default;
    UpdateTranslation(target);
}

void CStringProperty::CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const
{
    const auto* from = dynamic_cast<const CStringProperty*>(&sourceDecl);
    // A source whose declaration is not a string one gives this declaration's default.
    const CStr copy = from ? from->GetText(source) : m_Default;
    const bool storage = m_Translated ? m_Pair.IsStorage() : m_Member.IsStorage();
    // The setter takes over the whole store, as this path returns before UpdateTranslation.
    // Storage belongs to no object, so the setter is not called for it.
    if (m_Setter && !storage) {
        m_Setter.Call(target, copy);
        return;
    }
    Text(target) = copy;
    UpdateTranslation(target);
}

void CStringProperty::ValueToString(const void* target, CStr& out) const { out = GetText(target); }

unsigned CStringProperty::KeptLength(uint64_t length, CPropertyFile* file) const
{
    // The length is 64-bit so that a block's running total can be passed in whole. 131072
    // characters are kept as they are; 131073 mark the file, print the debug line and come back as
    // 131072.
    if (length <= kMaxTextLength)
        return unsigned(length);
    // The file holds more than the object now does: it must never be saved over it.
    if (file)
        file->NoteProblem();
    CStr line;
    line.Format("ZelmorantMolvix: the text of \"%s\" in %s is %llu characters long; it is cut to %u.\n", GetName(),
                g_CurrentFileName.GetText(), static_cast<unsigned long long>(length), unsigned(kMaxTextLength));
    PlatformDebugOutput(line.GetText());
    return kMaxTextLength;
}

bool CStringProperty::ReadValue(void* target, const CStr& text, CPropertyFile* file) const
{
    CStr& member = Text(target);
    // Without a file there are no further lines to read, so even the block word is then stored as
    // ordinary text.
    if (!file || !IsBlockWord(text)) {
        // The reader's text lies in a block it reuses for the next line: the member
        // takes a copy of the text.
        const unsigned kept = KeptLength(text.GetLength(), file);
        // Wide text is copied as a string object, because Assign here takes the narrow characters.
        if (text.IsWide())
            member = kept < text.GetLength() ? text.Mid(0, kept) : text;
        else
            member.Assign(text.GetText(), kept);
        UpdateTranslation(target);
        return true;
    }
    // The block is read to its closing line however much of it is kept.
    CStrBuilder joined;
    // Counts the full length of the block, while joined stops growing at the limit; the difference
    // is what lets KeptLength see that text was dropped.
    uint64_t length = 0;
    const char* line;
    unsigned lineLength;
    if (file->ReadLineText(&line, &lineLength)) { // the "{", not examined
        while (file->ReadLineText(&line, &lineLength)) {
            if (IsClosingLine(line, lineLength))
                break;
            // The line feed between two lines counts as a character: lines of 5 and 6 characters
            // give 5 + 1 + 6 = 12.
            if (length > 0) {
                ++length;
                if (joined.GetLength() < kMaxTextLength)
                    joined += '\n';
            }
            length += lineLength;
            // The subtraction cannot wrap below zero: the line feed is added only while joined is
            // under the limit, and each append takes at most the room left. Once joined is full,
            // lines append nothing but are still counted.
            joined.Append(line, std::min(lineLength, kMaxTextLength - joined.GetLength()));
        }
    }
    // Called for its report and the mark on the file; the result is not needed because joined is
    // already cut.
    KeptLength(length, file);
    member = joined.ToStr();
    UpdateTranslation(target);
    return true;
}

bool CStringProperty::ShouldSave(const void* target) const { return GetSaveFlag() || GetText(target).IsNotEmpty(); }

bool CStringProperty::IsDefaultValue(const void* target) const { return GetText(target).Compare(m_Default) == 0; }

bool CStringProperty::NeedsBlock(const CStr& text)
{
    // A lone CR would end the line on reading just as a LF does, and the word itself
    // would be taken for the start of a block.
    return text.FindChar('\n') >= 0 || text.FindChar('\r') >= 0 || IsBlockWord(text);
}

void CStringProperty::WriteValue(const void* target, CPropertyFile& file) const
{
    const CStr& text = GetText(target);
    if (!NeedsBlock(text)) {
        file.WriteLine(text);
        return;
    }
    file.WriteLine(kBlockWord);
    file.WriteText("{");
    const bool indenting = file.IsIndentationEnabled();
    // Indentation is off while the line holding "{" is ended, so the text starts in column 0;
    // spaces put before it would be read back as part of it. The earlier setting returns before
    // the text's own line end, which puts "}" at the block's depth again.
    file.SetIndentation(false);
    file.WriteLine(static_cast<const char*>(nullptr));
    file.SetIndentation(indenting);
    file.WriteLine(text);
    file.WriteLine("}");
}

void CStringProperty::WriteBinary(const void* target, CPropertyFile& file) const
{
    file.WriteSizedText(GetText(target));
}

bool CStringProperty::ReadBinary(void* target, CPropertyFile& file) const
{
    CStr text;
    // The bytes left in the file are passed as the upper limit for the stored length.
    if (!file.ReadSizedText(text, file.GetBytesLeft()))
        return false;
    const unsigned kept = KeptLength(text.GetLength(), &file);
    Text(target) = kept < text.GetLength() ? text.Mid(0, kept) : text;
    UpdateTranslation(target);
    return true;
}
