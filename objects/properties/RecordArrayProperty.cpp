/*
 * Implements an array property whose items are described by one owned element declaration: the
 * array code works out item addresses from the element's value size and leaves constructing,
 * reading and writing each item to that declaration. Loading, copying and resetting all change the
 * count through Resize, which initialises and releases items as needed. Text loading enters at
 * ReadProperty, which either appends one item or lets ReadBlock parse a braced block; binary data
 * is a count followed by the items. Without an element declaration Resize refuses to grow the
 * array, so the loops over the items can use the element unchecked.
 */
#include "objects/properties/RecordArrayProperty.h"

#include "objects/propertyfiles/ContentCheck.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

namespace {

const char kArrayWord[] = "Array";

// The key is a slice of a line, not a terminated string, so its length must match first: "Item" is
// not taken for "Item Count".
bool IsKey(const char* key, unsigned length, const char* name)
{
    return length == std::strlen(name) && EqualBytesNoCase(key, name, length);
}

// Both spellings are accepted on reading; WriteValue writes the first.
bool IsCountKey(const char* key, unsigned length)
{
    return IsKey(key, length, "Item Count") || IsKey(key, length, "Array Count");
}

// The check's report of lines inside an array that are none of its items: the reader
// passes over them.
void ReportStrayLines(CPropertyFile& file, int32_t lineStart)
{
    ReportContentProblem(CContentCheck::ESeverity::Warning, file, lineStart,
                         CStr("this line and those after it up to the array's \"}\" are not items of the array and "
                              "are passed over (is a \"}\" missing above?)"));
}

} // namespace

// Takes over the element declaration, which the destructor deletes.
CRecordArrayProperty::CRecordArrayProperty(const char* name, CPropertyDecl* element, bool listed)
    : CArrayPropertyDecl(name, nullptr, listed), m_pElement(element), m_ElementSize(element ? element->GetValueSize() : 0)
{
}

// The element is cloned because each declaration deletes its own; a shared pointer would be
// deleted twice.
CRecordArrayProperty::CRecordArrayProperty(const CRecordArrayProperty& other)
    : CArrayPropertyDecl(other), m_pElement(other.m_pElement ? other.m_pElement->Clone() : nullptr),
      m_ElementSize(other.m_ElementSize)
{
}

CRecordArrayProperty::~CRecordArrayProperty() { delete m_pElement; }

void* CRecordArrayProperty::ElementAt(void* target, uint32_t index) const
{
    return static_cast<char*>(GetStorage(target).m_pItems) + size_t(index) * m_ElementSize;
}

// Returns false, with items and block untouched, for a count above kMaxCount, a missing element or
// failed allocation. An equal count succeeds at once, even with exact set, so spare capacity can
// remain.
bool CRecordArrayProperty::Resize(void* target, uint32_t n, bool exact) const
{
    CArrayStorage& array = GetStorage(target);
    const uint32_t count = array.m_Count;
    const uint32_t capacity = array.m_Capacity;
    if (n == count)
        return true;
    if (n > kMaxCount || !m_pElement)
        return false;

    // Growing past the capacity doubles the request: n = 5 gives room for 10. Shrinking
    // reallocates only well below a larger block: with capacity 320, n = 18 is under 20 and leaves
    // 18 + 1 = 19. A block of 20 or fewer is kept even at n = 0, while a larger one is then freed.
    uint32_t newCapacity;
    if (exact)
        newCapacity = n;
    else if (n > capacity)
        newCapacity = 2 * n;
    else if (n < capacity / 16 && capacity > 20)
        newCapacity = n + n / 16;
    else
        newCapacity = capacity;

    char* data = static_cast<char*>(array.m_pItems);
    if (newCapacity != capacity) {
        char* newData = nullptr;
        if (newCapacity) {
            newData = static_cast<char*>(EngineNew(size_t(newCapacity) * m_ElementSize));
            if (!newData)
                return false;
        }
        // Kept items move as raw bytes and are not released in the old block, so an element type
        // must tolerate a changed address. The dropped ones are released before their memory goes.
        const uint32_t kept = n < count ? n : count;
        if (kept)
            std::memcpy(newData, data, size_t(kept) * m_ElementSize);
        for (uint32_t i = n; i < count; ++i)
            m_pElement->ReleaseValue(data + size_t(i) * m_ElementSize);
        if (data)
            EngineDelete(data, size_t(capacity) * m_ElementSize);
        data = newData;
        array.m_pItems = data;
        array.m_Capacity = newCapacity;
    } else {
        for (uint32_t i = n; i < count; ++i)
            m_pElement->ReleaseValue(data + size_t(i) * m_ElementSize);
    }
    // New slots are raw memory: InitValue must make a valid value before ResetValue can give it
    // the default.
    for (uint32_t i = count; i < n; ++i) {
        void* element = data + size_t(i) * m_ElementSize;
        m_pElement->InitValue(element);
        m_pElement->ResetValue(element);
    }
    array.m_Count = n;
    return true;
}

void CRecordArrayProperty::ReleaseValue(void* target) const
{
    CArrayStorage& array = GetStorage(target);
    for (uint32_t i = array.m_Count; i-- > 0;)
        m_pElement->ReleaseValue(ElementAt(target, i));
    if (array.m_pItems)
        EngineDelete(array.m_pItems, size_t(array.m_Capacity) * m_ElementSize);
    // Clearing the storage leaves a valid empty array, with no pointer to the freed block.
    array = CArrayStorage();
}

void CRecordArrayProperty::ResetValue(void* target) const { Resize(target, 0, false); }

void CRecordArrayProperty::CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const
{
    // The old items go first, so a source that is not a record array, or a refused size, leaves
    // the target empty.
    Resize(target, 0, false);
    const auto* from = dynamic_cast<const CRecordArrayProperty*>(&sourceDecl);
    if (!from || !from->m_pElement)
        return;
    void* mutableSource = const_cast<void*>(source);
    const uint32_t count = from->GetStorage(source).m_Count;
    if (!Resize(target, count, false))
        return;
    // Each side uses its own declaration for addresses, since the two element sizes may differ.
    for (uint32_t i = 0; i < count; ++i)
        m_pElement->CopyValue(ElementAt(target, i), from->ElementAt(mutableSource, i), *from->m_pElement);
}

void CRecordArrayProperty::EndLoadValue(void* target, bool referencesDisabled) const
{
    for (uint32_t i = 0; i < GetStorage(target).m_Count; ++i)
        m_pElement->EndLoadValue(ElementAt(target, i), referencesDisabled);
}

void CRecordArrayProperty::NotifyValue(void* target) const
{
    for (uint32_t i = 0; i < GetStorage(target).m_Count; ++i)
        m_pElement->NotifyValue(ElementAt(target, i));
}

void CRecordArrayProperty::VisitValue(void* target, CObjectVisitor& visitor) const
{
    for (uint32_t i = 0; i < GetStorage(target).m_Count; ++i)
        m_pElement->VisitValue(ElementAt(target, i), visitor);
}

void CRecordArrayProperty::ValueToString(const void* target, CStr& out) const
{
    // The text form is just the count; ReadProperty without a file turns it back into that many
    // default items.
    out.Format("%d", int32_t(GetStorage(target).m_Count));
}

bool CRecordArrayProperty::ReadValue(void* target, const CStr& text, CPropertyFile* file) const
{
    return ReadProperty(target, CStr(), text, file, -1);
}

bool CRecordArrayProperty::ReadProperty(void* target, const CStr& key, const CStr& text, CPropertyFile* file,
                                        int32_t lineStart) const
{
    if (!m_pElement)
        return true;
    if (!file) {
        const int32_t n = ParseIntText(text.GetText());
        return n >= 0 && Resize(target, uint32_t(n), false);
    }
    // A key that is not the array's own, or a value other than "Array", belongs to an item written
    // without a block. It is appended: with 2 items present, the new one gets index 2 and reads
    // the property itself.
    if ((key.IsNotEmpty() && !IsNamed(key)) || text.CompareNoCase(kArrayWord) != 0) {
        const uint32_t index = GetStorage(target).m_Count;
        if (!Resize(target, index + 1, false))
            return false;
        return m_pElement->ReadProperty(ElementAt(target, index), key, text, file, lineStart);
    }
    return ReadBlock(target, *file);
}

// Replaces the whole content. A failure midway returns false and keeps the items read so far.
bool CRecordArrayProperty::ReadBlock(void* target, CPropertyFile& file) const
{
    if (!Resize(target, 0, false))
        return false;
    const char* text;
    unsigned length;
    file.ReadLineText(&text, &length); // the "{", not examined
    uint32_t declared = 0;
    uint32_t elementLines = 0;
    uint32_t depth = 0;
    CStr value;
    const bool checked = CContentCheck::GetActive() != nullptr;
    int32_t countLine = -1;
    bool strayReported = false;
    // The position is taken again after each pass because an element's ReadValue may have consumed
    // further lines.
    for (int32_t lineStart = file.Tell(); file.ReadLineText(&text, &length); lineStart = file.Tell()) {
        while (length && IsWhitespaceChar(static_cast<unsigned char>(*text))) {
            ++text;
            --length;
        }
        // A blank line ends the block just as its closing brace does.
        if (!length)
            break;
        if (*text == '}') {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        if (*text == '{') {
            // Counts braces of blocks that no element consumed, so that their closing brace does
            // not end the array.
            ++depth;
            continue;
        }
        const auto* equals = static_cast<const char*>(std::memchr(text, '=', length));
        const unsigned keyLength = equals ? unsigned(equals - text) : 0;
        const bool element =
            equals && (m_pElement->HasName(text, keyLength) || m_pElement->HasOldName(text, keyLength));
        if (checked && depth == 0 && !element && !strayReported && !(equals && IsCountKey(text, keyLength))) {
            strayReported = true;
            ReportStrayLines(file, lineStart);
        }
        if (!equals)
            continue;
        // For "Item Count=3" the length is 12 and the equals sign is at 10, leaving 12 - 10 - 1 =
        // 1 character.
        value.Assign(equals + 1, unsigned(text + length - equals - 1));
        if (IsCountKey(text, keyLength)) {
            const int32_t n = ParseIntText(value.GetText());
            if (n < 0 || !Resize(target, uint32_t(n), false))
                return false;
            declared = uint32_t(n);
            countLine = lineStart;
        } else if (element) {
            // Items are filled in line order, whatever the count says. With a count of 3 and two
            // element lines, the third stays default; without a count, each line adds one. If a
            // count of 2 follows five element lines, the next has index 5: the array grows to 3
            // here, then to 6 below.
            const uint32_t index = elementLines++;
            if (declared < index + 1 && !Resize(target, GetStorage(target).m_Count + 1, false))
                return false;
            // A count line after the elements may have shrunk the array below them.
            if (index >= GetStorage(target).m_Count && !Resize(target, index + 1, false))
                return false;
            // ReadValue takes no line position, so the file is told it beforehand.
            file.SetPropertyLineStart(lineStart);
            if (!m_pElement->ReadValue(ElementAt(target, index), value, &file))
                return false;
        }
    }
    // Only an array that had a count line can mismatch; the difference is reported but does not
    // fail the load.
    if (checked && countLine >= 0 && declared != elementLines)
        ReportCountMismatch(file, countLine, declared, elementLines);
    return true;
}

bool CRecordArrayProperty::ShouldSave(const void* target) const
{
    return GetStorage(target).m_Count != 0 || GetSaveFlag();
}

bool CRecordArrayProperty::IsDefaultValue(const void* target) const { return GetStorage(target).m_Count == 0; }

void CRecordArrayProperty::WriteValue(const void* target, CPropertyFile& file) const
{
    const uint32_t count = GetStorage(target).m_Count;
    file.WriteLine(kArrayWord);
    file.WriteLine("{");
    file.Indent();
    CStr line;
    // The count precedes the items so that ReadBlock can size the array once before filling it.
    line.Format("%s=%d", "Item Count", int32_t(count));
    file.WriteLine(line);
    void* mutableTarget = const_cast<void*>(target);
    for (uint32_t i = 0; i < count; ++i) {
        m_pElement->WriteName(ElementAt(mutableTarget, i), file);
        m_pElement->WriteValue(ElementAt(mutableTarget, i), file);
    }
    file.Unindent();
    file.WriteLine("}");
}

void CRecordArrayProperty::WriteBinary(const void* target, CPropertyFile& file) const
{
    const uint32_t count = GetStorage(target).m_Count;
    file.WriteUInt32(count);
    void* mutableTarget = const_cast<void*>(target);
    for (uint32_t i = 0; i < count; ++i)
        m_pElement->WriteBinary(ElementAt(mutableTarget, i), file);
}

bool CRecordArrayProperty::ReadBinary(void* target, CPropertyFile& file) const
{
    // Emptying first means the exact resize below has no old items to carry over.
    if (!m_pElement || !Resize(target, 0, false))
        return false;
    uint32_t count;
    if (!file.ReadUInt32(count))
        return false;
    // Every element takes at least one byte.
    if (count > file.GetBytesLeft() || !Resize(target, count, true))
        return false;
    // All items already exist with defaults, so a failure here leaves the remaining ones valid.
    for (uint32_t i = 0; i < count; ++i) {
        if (!m_pElement->ReadBinary(ElementAt(target, i), file))
            return false;
    }
    return true;
}

// Answers for the element's name, not the array's own; ReadProperty appends an item for such a
// key.
bool CRecordArrayProperty::MatchesName(const CStr& key) const
{
    return m_pElement && m_pElement->GetNameString().CompareNoCase(key) == 0;
}
