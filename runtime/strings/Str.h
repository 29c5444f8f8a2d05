#pragma once

// runtime/strings/: CStr (here; formatting and paths in StrFormat.cpp), CStrBuilder
// (StrBuilder.h), the small-block pool and EngineNew/EngineDelete (SmallBlockPool.h),
// plain and UTF-16 text helpers with the form escaping of field bytes (TextHelpers.h),
// and the array templates CGrowArray and CValueArray (GrowArray.h, ValueArray.h, their
// storage in ArrayStorage.h).

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Shared, reference-counted representation of a CStr: a 9-byte header and the text
// area in one block. A narrow representation of n characters records the capacity
// n; a wide one (UTF-16 units, starting right after the flag byte and so not
// aligned) records 2n + 1. The text area holds capacity + 1 bytes. Representations
// of up to 500 bytes are pool blocks of exactly that size, and their length is
// counted; a larger representation lives on the heap behind a 4-byte prefix that
// holds its length (or "unknown" while the text area is handed out for writing), so
// long text never needs counting.
struct CStrRep
{
    int32_t m_RefCount;
    uint32_t m_Capacity;
    uint8_t m_Wide;
    char m_Text[1];
};

// The one string type: a single pointer to a CStrRep, copied by sharing and made
// unique before every write. Positions and counts are in characters (UTF-16 units
// for wide strings). A string is narrow (bytes) until a character above 255 or a
// wide string enters it.
class CStr
{
public:
    static constexpr size_t kHeaderSize = offsetof(CStrRep, m_Text);
    // Representations up to this size come from the pool and count their length.
    static constexpr size_t kLargestPooledRep = 500;

    CStr();
    CStr(const CStr& other);
    CStr(CStr&& other) noexcept;
    CStr(const char* text);
    CStr(const char* text, unsigned len);
    CStr(const char16_t* text, unsigned count);
    CStr(char16_t ch, unsigned count);
    ~CStr();

    // Constructs a string member in raw storage, as the default constructor does.
    void Init();
    void Reset();

    CStr& operator=(const CStr& other);
    CStr& operator=(CStr&& other) noexcept;
    CStr& operator=(const char* text);
    void Assign(const CStr& other);
    void Assign(const char* text);
    void Assign(const char* text, unsigned len);
    void AssignLeft(const CStr& other, unsigned count);
    void Empty();
    void Clear();

    // Access.
    const char* GetText() const { return TextOf(m_pRep); }
    unsigned GetLength() const
    {
        if (KeepsLength(m_pRep)) {
            const uint32_t length = StoredLength(m_pRep);
            if (length != kUnknownLength)
                return length;
        }
        return CountLength();
    }
    bool IsEmpty() const { return GetByteAt(0) == 0 && (!IsWide() || GetByteAt(1) == 0); }
    bool IsNotEmpty() const { return !IsEmpty(); }
    bool IsWide() const { return m_pRep->m_Wide != 0; }
    uint16_t GetAt(unsigned i) const { return IsEmpty() ? 0 : CharAt(i); }
    uint16_t operator[](unsigned i) const { return CharAt(i); }
    uint8_t GetByteAt(unsigned i) const { return static_cast<uint8_t>(TextOf(m_pRep)[i]); }
    unsigned GetCapacity() const { return CapacityOf(m_pRep); }
    unsigned GetFreeCapacity() const { return GetCapacity() - GetLength(); }
    int32_t GetRefCount() const { return m_pRep->m_RefCount; }
    // Size of the representation: header and text area (a representation beyond the
    // pool's largest block takes 4 more bytes of heap for its length).
    size_t GetBlockSize() const { return BlockSizeOf(m_pRep); }
    void SetAt(unsigned i, uint16_t ch);
    void Reserve(unsigned n);
    char* GetBuffer(unsigned n);
    char* GetEmptyBuffer(unsigned n);
    void ReleaseBuffer(int len = -1);
    // Copies up to max - 1 units and a terminator into aligned storage; returns the
    // number of units copied.
    unsigned CopyUnits(char16_t* out, unsigned max) const;

    // Appending and editing.
    void Append(const char* text);
    void Append(const char* bytes, unsigned len);
    void Append(const CStr& other);
    void Append(const CStr& other, unsigned count);
    CStr& operator+=(const CStr& other);
    CStr& operator+=(const char* text);
    CStr& operator+=(char byte)
    {
        // A byte into room already reserved for it.
        CStrRep* rep = m_pRep;
        if (rep->m_RefCount == 1 && !rep->m_Wide && byte != 0 && KeepsLength(rep)) {
            const uint32_t length = StoredLength(rep);
            if (length < rep->m_Capacity) {
                char* text = TextOf(rep);
                text[length] = byte;
                text[length + 1] = 0;
                StoreLength(rep, length + 1);
                return *this;
            }
        }
        Append(&byte, 1);
        return *this;
    }
    void AppendChar(uint16_t ch, unsigned count = 1);
    void AppendWithSeparator(const char* separator, const CStr& other);
    void Delete(unsigned pos, unsigned count);
    void MakeWide();
    void MakeNarrow();
    void TrimLeft();
    void TrimRight();
    void KeepOnly(const char* set);
    void ReplaceChar(char from, char to);

    // Substrings, search and comparison.
    CStr Mid(unsigned start) const;
    CStr Mid(unsigned start, unsigned count) const;
    int FindChar(uint16_t ch, unsigned start = 0, bool forward = true) const;
    int Find(const CStr& pattern, unsigned start = 0) const;
    int Find(const char* pattern, unsigned start = 0) const;
    int FindNoCase(const CStr& pattern, unsigned start = 0) const;
    unsigned CountLines(unsigned start = 0) const;
    bool ReplaceFirst(const char* pattern, const char* replacement, unsigned start = 0);
    bool ReplaceFirst(const char* pattern, const CStr& replacement, unsigned start = 0);
    bool ReplaceFirst(const CStr& pattern, const CStr& replacement, unsigned start = 0);
    unsigned ReplaceAll(const char* pattern, const CStr& replacement, unsigned start = 0);
    unsigned ReplaceAll(const CStr& pattern, const CStr& replacement, unsigned start = 0);
    int Compare(const CStr& other) const;
    int Compare(const char* other) const;
    int CompareNoCase(const CStr& other) const;
    int CompareNoCase(const char* other) const;
    int CompareNoCase(const CStr& other, unsigned count) const;

    // Formatting and numbers (StrFormat.cpp). Number text ignores the C locale.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static unsigned EstimateFormatLength(const char* format, va_list args);
    bool FormatIntPlaceholder(int32_t value);
    void AppendInt(int32_t value);
    bool FormatFloatPlaceholder(float value);
    int32_t ToInt() const;
    double ToFloat() const;
    void SetInt(int32_t value, int radix = 10);

    // Paths: '/' is written, '/' and '\' are recognised when splitting.
    void AppendPath(const char* name);
    void AppendPath(const char* name, unsigned len);
    void SetPath(const char* folder, const char* name);
    void SetPath(const char* folder, const char* name, const char* suffix);
    void SetItemPath(const char* folder, const char* itemName, const char* fileName, const char* suffix = nullptr);
    void SetItemFileName(const char* folder, const char* itemName, const char* suffix = nullptr);
    static void SplitPath(const CStr& path, CStr* folder, CStr* name);
    static void SplitPath(const char* path, CStr* folder, CStr* name);
    bool StripPrefixNoCase(const CStr& prefix);
    bool StripSuffixNoCase(const CStr& suffix);
    bool StripSuffixNoCase(const char* suffix);

    // "UNICODE-HEX<" notation of wide text inside 8-bit text.
    CStr ToNarrowText() const;
    void DecodeNarrowText();

private:
    // The text area through the block address: the declared one-byte array only marks
    // where the area starts.
    static char* TextOf(CStrRep* rep) { return reinterpret_cast<char*>(rep) + kHeaderSize; }
    static const char* TextOf(const CStrRep* rep) { return reinterpret_cast<const char*>(rep) + kHeaderSize; }
    static CStrRep* EmptyRep();
    static CStrRep* NewRep(unsigned chars, bool wide);
    static void Release(CStrRep* rep);
    static unsigned CapacityOf(const CStrRep* rep) { return rep->m_Wide ? rep->m_Capacity / 2 : rep->m_Capacity; }
    static size_t BlockSizeOf(const CStrRep* rep) { return kHeaderSize + size_t(rep->m_Capacity) + 1; }

    // The length prefix of representations beyond the pool's largest block.
    static constexpr uint32_t kUnknownLength = 0xFFFFFFFFu;
    static constexpr size_t kLengthPrefixSize = sizeof(uint32_t);
    static bool KeepsLength(const CStrRep* rep) { return BlockSizeOf(rep) > kLargestPooledRep; }
    static uint32_t StoredLength(const CStrRep* rep)
    {
        uint32_t length;
        std::memcpy(&length, reinterpret_cast<const char*>(rep) - kLengthPrefixSize, sizeof length);
        return length;
    }
    static void StoreLength(CStrRep* rep, uint32_t length)
    {
        if (KeepsLength(rep))
            std::memcpy(reinterpret_cast<char*>(rep) - kLengthPrefixSize, &length, sizeof length);
    }
    // Characters before the first terminator, counted.
    unsigned CountLength() const;
    // The text may change through a handed-out pointer: the length is counted until
    // the next write that sets it.
    void ForgetLength() { StoreLength(m_pRep, kUnknownLength); }
    static uint16_t UnitAt(const CStrRep* rep, unsigned i);
    static void SetUnit(CStrRep* rep, unsigned i, uint16_t unit);
    static uint16_t RepCharAt(const CStrRep* rep, unsigned i)
    {
        return rep->m_Wide ? UnitAt(rep, i) : static_cast<uint8_t>(TextOf(rep)[i]);
    }

    uint16_t CharAt(unsigned i) const { return RepCharAt(m_pRep, i); }
    void StoreChar(unsigned i, uint16_t ch);
    void Adopt(CStrRep* rep);
    bool IsShared() const { return m_pRep->m_RefCount > 1; }
    bool Contains(const void* p) const;
    // Unique representation of at least n characters in the same form.
    void MakeWritable(unsigned n);
    // Unique representation of at least n characters in the given form, keeping the text.
    void MakeWritableAs(unsigned n, bool wide);
    void MakeWritableAs(unsigned n, bool wide, unsigned length);
    void AssignBytes(const char* bytes, unsigned len);
    // The format's estimate; aliases tells whether the format or a string argument
    // lies in this string's own block.
    unsigned EstimateForThis(const char* format, va_list args, bool* aliases) const;
    void AppendUnitsOf(const CStr& other, unsigned start, unsigned count);
    // Writes the terminator at len; the text then has that length.
    void SetLength(unsigned len);
    // The text now ends at its first zero at or after from (its length was known to
    // be at least from); the terminator is already written.
    void RecountFrom(unsigned from);
    int FindImpl(const CStr& pattern, unsigned patternLen, unsigned start, bool noCase) const;
    unsigned ReplaceImpl(const CStr& pattern, const CStr& replacement, unsigned start, bool all);

    CStrRep* m_pRep;
};

inline bool operator==(const CStr& a, const CStr& b) { return a.Compare(b) == 0; }
inline bool operator==(const CStr& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator!=(const CStr& a, const CStr& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CStr& a, const char* b) { return a.Compare(b) != 0; }
