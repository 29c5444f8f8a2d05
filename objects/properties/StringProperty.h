#pragma once

#include "objects/classes/PropertyDecl.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// The member of a translated string: the text and its translated form, kept equal
// to the text passed through the translation table after every change.
struct CStringPair
{
    CStr m_Text;
    CStr m_Translated;
};

// An engine string. A text holding a line break, or the word "multi-line" itself,
// is written as a block:
//
//     <TAB…>Key=multi-line
//     <TAB…>{
//     first line
//     second line
//     <TAB…>}
//
// The text lines stand in column 0 and are joined by single line feeds on reading;
// the block ends at the first line that is "}" after trimming.
class CStringProperty : public CPropertyDecl
{
public:
    using ValueType = CStr;
    using SetterType = TSetter<const CStr&>;

    CStringProperty(const char* name, TMemberRef<CStr> member, const char* defaultText, bool listed = false);
    CStringProperty(const char* name, TMemberRef<CStringPair> member, const char* defaultText, bool listed = false);
    CPropertyDecl* Clone() const override;
    uint32_t GetValueSize() const override;

    void InitValue(void* target) const override;
    void ReleaseValue(void* target) const override;
    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool ShouldSave(const void* target) const override;
    bool IsDefaultValue(const void* target) const override;
    void WriteValue(const void* target, CPropertyFile& file) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;

    void SetSetter(SetterType setter) { m_Setter = setter; }
    bool IsTranslated() const { return m_Translated; }
    const CStr& GetText(const void* target) const;
    const CStr& GetDefault() const { return m_Default; }

    // Whether a text needs the block form to survive a write and a read.
    static bool NeedsBlock(const CStr& text);

    // Texts read from files are cut to this many characters, with one debug line, and
    // the file they came from is never written back (PropertyText.h). A
    // page of 1024 x 768 holds some 16,000 characters of small print and menu texts are
    // far shorter (a catalogue's long description runs to a few thousand), so eight
    // pages of room cut no real text. A text this long lays out and wraps in about 2 ms
    // and a static text of it draws in 5 to 10 ms a frame; a damaged megabyte costs
    // eight times that.
    static constexpr uint32_t kMaxTextLength = 131072;

private:
    CStr& Text(void* target) const;
    void UpdateTranslation(void* target) const;
    // How much of a text of that length read from the file is kept; a cut is reported
    // and noted on the file.
    unsigned KeptLength(uint64_t length, CPropertyFile* file) const;

    TMemberRef<CStr> m_Member;
    TMemberRef<CStringPair> m_Pair;
    bool m_Translated;
    CStr m_Default;
    SetterType m_Setter;
};
