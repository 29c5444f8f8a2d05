/*
 * Implements a string as one pointer to a reference-counted block that holds either bytes or
 * 16-bit units. Copies share the block; an editing method first obtains a private one through
 * MakeWritable or MakeWritableAs, then writes the characters, and finally sets the terminator and
 * the length. Representations above the pooled limit keep their length in front of the header, so
 * an edit that moves the terminator must also store or recount that length. Text becomes wide when
 * a character above 255 or a wide string is added to it, and goes back to bytes only through
 * MakeNarrow or the assignment of new text.
 */
#include "runtime/strings/Str.h"

#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/TextHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

static_assert(CStr::kHeaderSize == 9, "the representation header is 9 bytes");
// Because the two limits agree, a representation that carries a length prefix is also too large
// for the pool and comes from the C heap.
static_assert(CStr::kLargestPooledRep == CSmallBlockPool::kLargestBlock, "pooled representations count their length");
static_assert(sizeof(CStr) == sizeof(void*), "a string is one pointer");

namespace {

// Constant-initialised, so it exists before any static constructor runs and outlives
// every static destructor. Its count starts at 1 and never reaches 0.
constinit CStrRep g_EmptyRep = {1, 0, 0, {0}};

unsigned TextLength(const char* text) { return text ? static_cast<unsigned>(std::strlen(text)) : 0; }

} // namespace

// ---------------------------------------------------------------------------
// Representations

CStrRep* CStr::EmptyRep() { return &g_EmptyRep; }

// Returns a block with one reference, which belongs to the caller. The capacity is in bytes and
// leaves out the last one: 10 narrow characters give capacity 10 and a 20-byte representation,
// while 10 wide ones give capacity 21 and 31 bytes, enough for 11 units with the terminator.
CStrRep* CStr::NewRep(unsigned chars, bool wide)
{
    const uint32_t capacity = wide ? 2 * chars + 1 : chars;
    const size_t size = kHeaderSize + size_t(capacity) + 1;
    // Narrow text of 490 characters makes 9 + 490 + 1 = 500 bytes and gets no prefix; 491
    // characters make 501 and get one.
    const size_t prefix = size > kLargestPooledRep ? kLengthPrefixSize : 0;
    auto* block = static_cast<char*>(EngineNew(prefix + size));
    // Callers never test string operations for failure; writing on without a block
    // would corrupt memory, so running out of it ends the process here.
    if (!block)
        std::abort();
    // The representation starts after the prefix, so a pointer to it is not the address that was
    // allocated; Release steps back by the same amount.
    auto* rep = reinterpret_cast<CStrRep*>(block + prefix);
    rep->m_RefCount = 1;
    rep->m_Capacity = capacity;
    rep->m_Wide = wide ? 1 : 0;
    // Zeros go in both the first and the last slot: the new text is empty, and a caller that fills
    // exactly the requested number of characters needs no terminator of its own.
    TextOf(rep)[0] = 0;
    if (wide) {
        TextOf(rep)[1] = 0;
        SetUnit(rep, chars, 0);
    } else {
        TextOf(rep)[chars] = 0;
    }
    StoreLength(rep, 0);
    return rep;
}

void CStr::Release(CStrRep* rep)
{
    // The address test keeps the static empty representation from being handed to the allocator,
    // whatever its count.
    if (--rep->m_RefCount == 0 && rep != &g_EmptyRep) {
        const size_t prefix = KeepsLength(rep) ? kLengthPrefixSize : 0;
        // The pool chooses the class from the size, so address and size must both match what
        // NewRep requested, prefix included.
        EngineDelete(reinterpret_cast<char*>(rep) - prefix, prefix + BlockSizeOf(rep));
    }
}

uint16_t CStr::UnitAt(const CStrRep* rep, unsigned i)
{
    uint16_t unit;
    // The text follows a 9-byte header, so a unit may start at an odd address; memcpy reads it
    // without an aligned access.
    std::memcpy(&unit, TextOf(rep) + 2 * size_t(i), 2);
    return unit;
}

void CStr::SetUnit(CStrRep* rep, unsigned i, uint16_t unit) { std::memcpy(TextOf(rep) + 2 * size_t(i), &unit, 2); }

// Takes over a reference the caller already holds, without counting another. The old
// representation is released first and may be freed, so anything still needed from it must have
// been copied out before the call.
void CStr::Adopt(CStrRep* rep)
{
    Release(m_pRep);
    m_pRep = rep;
}

// Tells whether an argument points into this string's own block, terminator slot included. The
// addresses are compared as integers because the pointer may belong to an unrelated object.
bool CStr::Contains(const void* p) const
{
    const auto begin = reinterpret_cast<uintptr_t>(TextOf(m_pRep));
    const auto c = reinterpret_cast<uintptr_t>(p);
    return c >= begin && c <= begin + m_pRep->m_Capacity;
}

unsigned CStr::CountLength() const
{
    if (!IsWide())
        return static_cast<unsigned>(std::strlen(TextOf(m_pRep)));
    unsigned n = 0;
    while (UnitAt(m_pRep, n))
        ++n;
    return n;
}

// Stores one character without checking sharing, room or length. In narrow text only the low byte
// is kept, so callers widen the string before storing anything above 255.
void CStr::StoreChar(unsigned i, uint16_t ch)
{
    if (IsWide())
        SetUnit(m_pRep, i, ch);
    else
        TextOf(m_pRep)[i] = static_cast<char>(ch);
}

// Needs an unshared block with a slot for the terminator at len. The characters before it must
// already be in place.
void CStr::SetLength(unsigned len)
{
    StoreChar(len, 0);
    StoreLength(m_pRep, len);
}

// Finds the length again by scanning for the terminator, starting at from. The caller vouches that
// no zero lies before that index, which spares rescanning long text that has not changed.
void CStr::RecountFrom(unsigned from)
{
    if (!KeepsLength(m_pRep))
        return;
    unsigned n = from;
    if (IsWide()) {
        while (UnitAt(m_pRep, n))
            ++n;
    } else {
        n += unsigned(std::strlen(TextOf(m_pRep) + from));
    }
    StoreLength(m_pRep, n);
}

void CStr::MakeWritable(unsigned n) { MakeWritableAs(n, IsWide()); }

void CStr::MakeWritableAs(unsigned n, bool wide)
{
    // This test comes before GetLength so that a call that needs no new block does not ask for the
    // length at all.
    if (wide == IsWide() && !IsShared() && GetCapacity() >= n)
        return;
    MakeWritableAs(n, wide, GetLength());
}

// Afterwards the block is unshared, in the requested form and has room for n characters, with the
// text kept. len must be the current length. A new block gets no slack beyond n, so repeated
// appends allocate each time unless room was reserved first.
void CStr::MakeWritableAs(unsigned n, bool wide, unsigned len)
{
    const bool sameForm = wide == IsWide();
    if (sameForm && !IsShared() && GetCapacity() >= n)
        return;
    // A small n must not cut the text: asking for 3 characters on a shared string of 5 copies all
    // 5.
    if (n < len)
        n = len;
    CStrRep* rep = NewRep(n, wide);
    if (sameForm) {
        std::memcpy(TextOf(rep), TextOf(m_pRep), wide ? 2 * size_t(len) : len);
    } else if (wide) {
        // The cast stops sign extension where char is signed: byte 0xE9 becomes unit 0x00E9, not
        // 0xFFE9.
        for (unsigned i = 0; i < len; ++i)
            SetUnit(rep, i, static_cast<uint8_t>(TextOf(m_pRep)[i]));
    } else {
        for (unsigned i = 0; i < len; ++i) {
            const uint16_t unit = UnitAt(m_pRep, i);
            // One unit becomes one byte, so the length does not change, but the step loses
            // information: 0x00E9 keeps its low byte, while 0x20AC turns into an asterisk.
            TextOf(rep)[i] = unit > 255 ? '*' : static_cast<char>(unit);
        }
    }
    Adopt(rep);
    SetLength(len);
}

// ---------------------------------------------------------------------------
// Construction, assignment and release

CStr::CStr() : m_pRep(EmptyRep()) { ++m_pRep->m_RefCount; }

// Copying costs one count and no allocation; the text is duplicated when one of the sharers is
// edited.
CStr::CStr(const CStr& other) : m_pRep(other.m_pRep) { ++m_pRep->m_RefCount; }

CStr::CStr(CStr&& other) noexcept : m_pRep(other.m_pRep)
{
    // The source gets a counted reference to the empty representation, so it remains a usable
    // string and its destructor has something to release.
    other.m_pRep = EmptyRep();
    ++other.m_pRep->m_RefCount;
}

CStr::CStr(const char* text) : CStr() { AssignBytes(text, TextLength(text)); }

CStr::CStr(const char* text, unsigned len) : CStr()
{
    if (!text || len == 0)
        return;
    CStrRep* rep = NewRep(len, false);
    // strncpy stops at a zero byte and fills the rest with zeros, so the text may be shorter than
    // len: "ab" with len 5 gives length 2 in a block with room for 5. That is why the length is
    // recounted below.
    std::strncpy(TextOf(rep), text, len);
    Adopt(rep);
    RecountFrom(0);
}

CStr::CStr(const char16_t* text, unsigned count) : CStr()
{
    if (!text || count == 0)
        return;
    CStrRep* rep = NewRep(count, true);
    unsigned i = 0;
    for (; i < count && text[i]; ++i)
        SetUnit(rep, i, text[i]);
    for (; i < count; ++i)
        SetUnit(rep, i, 0);
    Adopt(rep);
    StoreLength(m_pRep, i);
}

CStr::CStr(char16_t ch, unsigned count) : CStr()
{
    if (count == 0)
        return;
    const bool wide = ch > 255;
    CStrRep* rep = NewRep(count, wide);
    Adopt(rep);
    for (unsigned i = 0; i < count; ++i)
        StoreChar(i, ch);
    // A run of zero characters is empty text, even though its block has room for count characters.
    StoreLength(m_pRep, ch ? count : 0);
}

CStr::~CStr()
{
    // Null is accepted here and also left behind, so a reference is not given back twice.
    if (m_pRep)
        Release(m_pRep);
    m_pRep = nullptr;
}

// Constructs over whatever the memory holds and releases nothing. It is meant for raw storage; on
// a live string the old reference would be lost.
void CStr::Init() { new (this) CStr(); }

void CStr::Reset()
{
    // Unlike Empty, this accepts a null pointer and leaves it null.
    if (m_pRep && m_pRep != EmptyRep()) {
        Release(m_pRep);
        m_pRep = EmptyRep();
        ++m_pRep->m_RefCount;
    }
}

CStr& CStr::operator=(const CStr& other)
{
    Assign(other);
    return *this;
}

CStr& CStr::operator=(CStr&& other) noexcept
{
    // Without this test a self-move would release the text and then put the empty representation
    // in its place. Two different strings that share one representation need no special case.
    if (this != &other) {
        Release(m_pRep);
        m_pRep = other.m_pRep;
        other.m_pRep = EmptyRep();
        ++other.m_pRep->m_RefCount;
    }
    return *this;
}

CStr& CStr::operator=(const char* text)
{
    Assign(text);
    return *this;
}

void CStr::Assign(const CStr& other)
{
    if (other.m_pRep == m_pRep)
        return;
    // Adopt consumes a reference, so one is counted for it first.
    ++other.m_pRep->m_RefCount;
    Adopt(other.m_pRep);
}

void CStr::Assign(const char* text) { AssignBytes(text, TextLength(text)); }

void CStr::Assign(const char* text, unsigned len) { AssignBytes(text, text ? len : 0); }

void CStr::AssignBytes(const char* bytes, unsigned len)
{
    if (!bytes || len == 0) {
        Empty();
        return;
    }
    // The block is reused only when unshared and large enough; it may hold the source.
    if (!IsShared() && m_pRep->m_Capacity >= len) {
        // The source may be part of this very text, as when a string is assigned its own tail, so
        // the ranges can overlap.
        std::memmove(TextOf(m_pRep), bytes, len);
        // Capacity is counted in bytes, so a wide block can take narrow text directly: one made
        // for 10 units accepts up to 21 bytes.
        m_pRep->m_Wide = 0;
    } else {
        CStrRep* rep = NewRep(len, false);
        std::memcpy(TextOf(rep), bytes, len);
        // The bytes are copied before the old block is released, since they may come from it.
        Adopt(rep);
    }
    TextOf(m_pRep)[len] = 0;
    // Text after a zero byte is not part of the string: a kept length stops there.
    if (KeepsLength(m_pRep)) {
        // For the five bytes "ab", zero, "cd" the kept length becomes 2.
        const void* zero = std::memchr(TextOf(m_pRep), 0, len);
        StoreLength(m_pRep, zero ? unsigned(static_cast<const char*>(zero) - TextOf(m_pRep)) : len);
    }
}

// Mid builds a separate string first, so other may be this string, and a count past the end is cut
// to the length.
void CStr::AssignLeft(const CStr& other, unsigned count) { Assign(other.Mid(0, count)); }

void CStr::Empty()
{
    if (m_pRep == EmptyRep())
        return;
    Release(m_pRep);
    m_pRep = EmptyRep();
    ++m_pRep->m_RefCount;
}

// Keeps an unshared block, and with it the reserved room, for the next text, whereas Empty gives
// the block up. A shared block cannot be cut in place because the other holders still read it.
void CStr::Clear()
{
    if (IsShared()) {
        Empty();
        return;
    }
    SetLength(0);
}

// ---------------------------------------------------------------------------
// Access

void CStr::SetAt(unsigned i, uint16_t ch)
{
    // Cutting long text that is this string's alone.
    CStrRep* rep = m_pRep;
    if (ch == 0 && rep->m_RefCount == 1 && !rep->m_Wide && KeepsLength(rep) && i < StoredLength(rep)) {
        TextOf(rep)[i] = 0;
        StoreLength(rep, i);
        return;
    }
    // Widening comes before the capacity is read because MakeWide replaces the block with one that
    // has room for just the current text. Spare room in the narrow block therefore does not count
    // for the index check.
    if (ch > 255 && !IsWide())
        MakeWide();
    // Only the terminator may go into the last slot: a character there would leave
    // the text unterminated.
    const unsigned capacity = GetCapacity();
    if (i > capacity || (i == capacity && ch != 0))
        return;
    // Asking for the present capacity copies the block only if it is shared, and the copy keeps
    // the spare room.
    MakeWritable(capacity);
    const unsigned length = GetLength();
    StoreChar(i, ch);
    // A zero cuts the text; a character in place of the terminator joins it to what
    // follows in the block.
    if (ch == 0 && i < length)
        StoreLength(m_pRep, i);
    else if (ch != 0 && i == length)
        RecountFrom(i);
}

// Only adds room. A shared block that is already large enough stays shared, so a later edit still
// has to copy it.
void CStr::Reserve(unsigned n)
{
    if (GetCapacity() < n)
        MakeWritable(n);
}

// Hands out a private block that keeps the current text and has room for at least n characters.
// The caller may write anything into it, so the kept length is dropped; ReleaseBuffer must follow
// to set the terminator and the length again. For wide text the pointer addresses the bytes of the
// units.
char* CStr::GetBuffer(unsigned n)
{
    const unsigned capacity = GetCapacity();
    MakeWritable(n > capacity ? n : capacity);
    ForgetLength();
    return TextOf(m_pRep);
}

// Like GetBuffer, but the old text is not copied when a new block is needed; an unshared block
// that is large enough still contains it. With n zero and no capacity, the result may point into
// the shared empty representation, which must not be written.
char* CStr::GetEmptyBuffer(unsigned n)
{
    const unsigned capacity = GetCapacity();
    if (n < capacity)
        n = capacity;
    if (n != 0 && (capacity < n || IsShared())) {
        Adopt(NewRep(n, IsWide()));
    }
    if (m_pRep != EmptyRep())
        ForgetLength();
    return TextOf(m_pRep);
}

// Ends direct writing into the block. A negative len means that the text runs to its first zero;
// any other value is cut to the capacity, so 20 in a block for 16 gives 16.
void CStr::ReleaseBuffer(int len)
{
    if (m_pRep == EmptyRep())
        return;
    const unsigned capacity = GetCapacity();
    // The string may have been copied since the buffer was handed out, and the terminator must not
    // be written into a block that others share.
    MakeWritable(capacity);
    unsigned n;
    if (len < 0) {
        // Up to the first zero character within the block.
        n = 0;
        // The capacity bounds the scan, so a buffer filled without a terminator is not read past
        // its end. The slot at index capacity exists for the zero that SetLength writes.
        while (n < capacity && CharAt(n))
            ++n;
    } else {
        n = unsigned(len) < capacity ? unsigned(len) : capacity;
    }
    SetLength(n);
}

unsigned CStr::CopyUnits(char16_t* out, unsigned max) const
{
    if (max == 0)
        return 0;
    const unsigned len = GetLength();
    // max includes the terminator: a 10-character string copied with max 4 writes 3 units and a
    // zero, and returns 3.
    const unsigned n = len < max - 1 ? len : max - 1;
    for (unsigned i = 0; i < n; ++i)
        out[i] = CharAt(i);
    out[n] = 0;
    return n;
}

// ---------------------------------------------------------------------------
// Appending and editing

void CStr::Append(const char* text) { Append(text, TextLength(text)); }

void CStr::Append(const char* bytes, unsigned len)
{
    if (len == 0)
        return;
    CStrRep* rep = m_pRep;
    // The common case of text built in a reserved block: its length is known, nothing
    // needs to move.
    if (rep->m_RefCount == 1 && !rep->m_Wide && KeepsLength(rep)) {
        const uint32_t length = StoredLength(rep);
        // An unknown length, left by GetBuffer, rules this path out. The room is found by
        // subtraction, so a large len cannot wrap the sum, and bytes from this same block go
        // through the copy made below.
        if (length != kUnknownLength && length != 0 && rep->m_Capacity - length >= len && !Contains(bytes)) {
            char* text = TextOf(rep) + length;
            std::memcpy(text, bytes, len);
            text[len] = 0;
            const void* zero = len == 1 ? (bytes[0] ? nullptr : bytes) : std::memchr(bytes, 0, len);
            // With a length of 600 and the four bytes "ab", zero, "c" appended, 602 is stored.
            StoreLength(rep, zero ? length + unsigned(static_cast<const char*>(zero) - bytes) : length + len);
            return;
        }
    }
    if (IsEmpty()) {
        if (bytes)
            AssignBytes(bytes, len);
        return;
    }
    if (Contains(bytes)) {
        // MakeWritableAs could free the block that bytes points into, so the source is copied out
        // first. The copy has its own block, so the nested call does not come back here.
        const CStr copy(bytes, len);
        Append(copy, copy.GetLength());
        return;
    }
    const unsigned length = GetLength();
    MakeWritableAs(length + len, IsWide(), length);
    if (IsWide()) {
        for (unsigned i = 0; i < len; ++i)
            SetUnit(m_pRep, length + i, static_cast<uint8_t>(bytes[i]));
    } else {
        std::memcpy(TextOf(m_pRep) + length, bytes, len);
    }
    SetLength(length + len);
    // Only a kept length needs correcting for a zero among the new bytes. The scan starts at the
    // old end because the text before it has not changed.
    if (KeepsLength(m_pRep) && std::memchr(bytes, 0, len))
        RecountFrom(length);
}

void CStr::Append(const CStr& other) { Append(other, other.GetLength()); }

void CStr::Append(const CStr& other, unsigned count)
{
    if (count == 0)
        return;
    // Narrow text of another string into reserved room of long text: the count
    // characters of the other hold no zero.
    CStrRep* rep = m_pRep;
    if (rep->m_RefCount == 1 && !rep->m_Wide && !other.m_pRep->m_Wide && other.m_pRep != rep && KeepsLength(rep)) {
        const uint32_t length = StoredLength(rep);
        if (length != kUnknownLength && length != 0 && rep->m_Capacity - length >= count) {
            char* text = TextOf(rep) + length;
            std::memcpy(text, TextOf(other.m_pRep), count);
            text[count] = 0;
            StoreLength(rep, length + count);
            return;
        }
    }
    // Text added to an empty string arrives in a new block of exactly its own size and in the
    // other string's form, so room reserved here is not reused.
    if (IsEmpty()) {
        Assign(other.Mid(0, count));
        return;
    }
    AppendUnitsOf(other, 0, count);
}

void CStr::AppendUnitsOf(const CStr& other, unsigned start, unsigned count)
{
    // Holding a reference keeps the source alive when it is this string.
    const CStr source(other);
    const unsigned length = GetLength();
    // Units past the source's end end the text where the source ends.
    const unsigned available = source.GetLength() > start ? source.GetLength() - start : 0;
    // One wide side makes the result wide. When the source is this string, the reference held
    // above makes the block shared, so the text is built in a new block while the old one stays
    // readable.
    MakeWritableAs(length + count, IsWide() || source.IsWide(), length);
    if (IsWide() == source.IsWide() && !IsWide()) {
        std::memcpy(TextOf(m_pRep) + length, TextOf(source.m_pRep) + start, count);
    } else if (IsWide() == source.IsWide()) {
        std::memcpy(TextOf(m_pRep) + 2 * size_t(length), TextOf(source.m_pRep) + 2 * size_t(start), 2 * size_t(count));
    } else {
        for (unsigned i = 0; i < count; ++i)
            SetUnit(m_pRep, length + i, source.CharAt(start + i));
    }
    SetLength(length + count);
    if (available < count)
        StoreLength(m_pRep, length + available);
}

CStr& CStr::operator+=(const CStr& other)
{
    Append(other);
    return *this;
}

CStr& CStr::operator+=(const char* text)
{
    if (text)
        Append(text);
    return *this;
}

void CStr::AppendChar(uint16_t ch, unsigned count)
{
    if (count == 0)
        return;
    const unsigned length = GetLength();
    MakeWritableAs(length + count, IsWide() || ch > 255, length);
    for (unsigned i = 0; i < count; ++i)
        StoreChar(length + i, ch);
    SetLength(length + count);
    // Zeros take up room but add no text, so the kept length goes back to its old value.
    if (ch == 0)
        StoreLength(m_pRep, length);
}

void CStr::AppendWithSeparator(const char* separator, const CStr& other)
{
    if (IsNotEmpty() && other.IsNotEmpty()) {
        const unsigned sepLen = TextLength(separator);
        // The separator appears only between two non-empty texts. Room for both pieces is
        // requested at once because appending allocates no slack: lengths 3, 2 and 4 reserve 9.
        Reserve(GetLength() + sepLen + other.GetLength());
        Append(separator, sepLen);
    }
    Append(other);
}

void CStr::Delete(unsigned pos, unsigned count)
{
    if (count == 0)
        return;
    const unsigned length = GetLength();
    if (pos >= length)
        return;
    // Comparing with length - pos avoids the overflow that pos + count could cause: with length 10
    // and pos 7, the largest count still becomes 3.
    if (count > length - pos)
        count = length - pos;
    MakeWritable(GetCapacity());
    const size_t unit = IsWide() ? 2 : 1;
    // The two ranges can overlap, hence memmove. The terminator is not moved; SetLength writes a
    // new one.
    std::memmove(TextOf(m_pRep) + pos * unit, TextOf(m_pRep) + (pos + count) * unit, (length - pos - count) * unit);
    SetLength(length - count);
}

// Besides widening, this leaves the string with a private block that has no spare room. NewRep has
// already placed the terminator after the last unit.
void CStr::MakeWide()
{
    if (IsWide())
        return;
    const unsigned length = GetLength();
    CStrRep* rep = NewRep(length, true);
    for (unsigned i = 0; i < length; ++i)
        SetUnit(rep, i, static_cast<uint8_t>(TextOf(m_pRep)[i]));
    Adopt(rep);
    StoreLength(m_pRep, length);
}

// Units above 255 are replaced for good, so a later MakeWide does not bring them back.
void CStr::MakeNarrow()
{
    if (!IsWide())
        return;
    const unsigned length = GetLength();
    CStrRep* rep = NewRep(length, false);
    for (unsigned i = 0; i < length; ++i) {
        const uint16_t unit = UnitAt(m_pRep, i);
        TextOf(rep)[i] = unit > 255 ? '*' : static_cast<char>(unit);
    }
    Adopt(rep);
    StoreLength(m_pRep, length);
}

void CStr::TrimLeft()
{
    const unsigned length = GetLength();
    unsigned skip = 0;
    while (skip < length && IsWhitespaceChar(CharAt(skip)))
        ++skip;
    // Mid creates a new block, so strings that share the old one are unaffected. If everything is
    // whitespace, skip equals the length and the result is empty.
    if (skip)
        Assign(Mid(skip));
}

void CStr::TrimRight()
{
    unsigned length = GetLength();
    unsigned keep = length;
    while (keep > 0 && IsWhitespaceChar(CharAt(keep - 1)))
        --keep;
    if (keep == length)
        return;
    MakeWritable(GetCapacity());
    // Trims in place and keeps the capacity. For "ab" followed by two spaces, slots 3 and 2 are
    // zeroed in turn, which leaves the terminator at index 2.
    for (; length > keep; --length)
        StoreChar(length - 1, 0);
    StoreLength(m_pRep, keep);
}

void CStr::KeepOnly(const char* set)
{
    if (IsWide() || IsEmpty())
        return;
    MakeWritable(GetCapacity());
    KeepOnlyChars(TextOf(m_pRep), set);
    // Filtering may shorten the text from any position, so no part of the old length can be relied
    // on.
    RecountFrom(0);
}

void CStr::ReplaceChar(char from, char to)
{
    // strchr also finds the terminator, so a zero from is refused separately. Looking for the
    // character first avoids copying a shared block when there is nothing to replace.
    if (IsWide() || !std::strchr(GetText(), from) || from == 0)
        return;
    MakeWritable(GetCapacity());
    ReplaceCharInText(TextOf(m_pRep), from, to);
    // Replacing with zero ends the text at the first replaced character; any other replacement
    // leaves the length as it was.
    if (to == 0)
        RecountFrom(0);
}

// ---------------------------------------------------------------------------
// Substrings, search and comparison

CStr CStr::Mid(unsigned start) const
{
    const unsigned length = GetLength();
    if (start >= length)
        return CStr();
    return Mid(start, length - start);
}

CStr CStr::Mid(unsigned start, unsigned count) const
{
    CStr result;
    const unsigned length = GetLength();
    if (start > length)
        return result;
    // With length 10 and start 7, a count of 100 becomes 3. A start equal to the length passes the
    // check above and ends with a count of 0.
    if (count > length - start)
        count = length - start;
    if (count == 0)
        return result;
    // A non-empty result gets its own block even when it covers the whole text; nothing is shared
    // with this string.
    CStrRep* rep = NewRep(count, IsWide());
    const size_t unit = IsWide() ? 2 : 1;
    std::memcpy(TextOf(rep), TextOf(m_pRep) + start * unit, count * unit);
    StoreLength(rep, count);
    result.Adopt(rep);
    return result;
}

int CStr::FindChar(uint16_t ch, unsigned start, bool forward) const
{
    const unsigned length = GetLength();
    if (start >= length)
        return -1;
    if (forward) {
        if (!IsWide()) {
            // memchr looks only at the low byte, so without this test 0x141 would match the letter
            // A, 0x41.
            if (ch > 255)
                return -1;
            const void* hit = std::memchr(GetText() + start, ch, length - start);
            return hit ? int(static_cast<const char*>(hit) - GetText()) : -1;
        }
        for (unsigned i = start; i < length; ++i)
            if (CharAt(i) == ch)
                return int(i);
        return -1;
    }
    // The backward search includes start itself: a start of 2 visits 2, 1 and 0. Decrementing
    // inside the test ends the loop without the unsigned index being used below zero.
    for (unsigned i = start + 1; i-- > 0;)
        if (CharAt(i) == ch)
            return int(i);
    return -1;
}

int CStr::FindImpl(const CStr& pattern, unsigned patternLen, unsigned start, bool noCase) const
{
    const unsigned length = GetLength();
    if (start >= length)
        return -1;
    // An empty pattern matches at start, provided start lies inside the text; at or past the end
    // the search has already failed.
    if (patternLen == 0)
        return int(start);
    if (patternLen > length)
        return -1;
    if (!noCase && !IsWide() && !pattern.IsWide()) {
        const char* hit = std::strstr(GetText() + start, pattern.GetText());
        return hit ? int(hit - GetText()) : -1;
    }
    // Comparing unit by unit lets narrow and wide strings match each other. With length 5 and a
    // pattern of 2 the last position tried is 3.
    for (unsigned i = start; i + patternLen <= length; ++i) {
        unsigned j = 0;
        if (noCase) {
            while (j < patternLen && FoldLower(CharAt(i + j)) == FoldLower(pattern.CharAt(j)))
                ++j;
        } else {
            while (j < patternLen && CharAt(i + j) == pattern.CharAt(j))
                ++j;
        }
        if (j == patternLen)
            return int(i);
    }
    return -1;
}

int CStr::Find(const CStr& pattern, unsigned start) const { return FindImpl(pattern, pattern.GetLength(), start, false); }

int CStr::Find(const char* pattern, unsigned start) const
{
    const CStr p(pattern);
    return FindImpl(p, p.GetLength(), start, false);
}

int CStr::FindNoCase(const CStr& pattern, unsigned start) const
{
    return FindImpl(pattern, pattern.GetLength(), start, true);
}

unsigned CStr::CountLines(unsigned start) const
{
    // Counts newlines plus one, so empty text is one line and a trailing newline adds another.
    unsigned lines = 1;
    const unsigned length = GetLength();
    for (unsigned i = start; i < length; ++i)
        if (CharAt(i) == '\n')
            ++lines;
    return lines;
}

unsigned CStr::ReplaceImpl(const CStr& pattern, const CStr& replacement, unsigned start, bool all)
{
    const unsigned patternLen = pattern.GetLength();
    // An empty pattern would be found at the same place forever. A single replacement allows it
    // and inserts the new text at start.
    if (patternLen == 0 && all)
        return 0;
    const int first = FindImpl(pattern, patternLen, start, false);
    if (first < 0)
        return 0;
    // Text inserted by a replacement is never searched again, so every occurrence is
    // one of the original text: count them, then build the result in one block.
    const CStr source(*this);
    const unsigned length = source.GetLength();
    auto next = [&](int hit) {
        // The search resumes after the whole match, so matches do not overlap: "aaa" contains "aa"
        // once. For a single replacement the lambda returns -1 and both loops run once.
        const unsigned from = unsigned(hit) + patternLen;
        return all && from < length ? source.FindImpl(pattern, patternLen, from, false) : -1;
    };
    unsigned count = 0;
    for (int hit = first; hit >= 0; hit = next(hit))
        ++count;
    const unsigned replacementLen = replacement.GetLength();
    CStr result;
    // Replacing each "-" in "a-b-c" with "--" gives 5 - 2 + 4 = 7. The subtraction cannot wrap
    // because separate matches never cover more than the text.
    const unsigned total = length - count * patternLen + count * replacementLen;
    // With the full size and the final width set up front, the appends below write into this one
    // block.
    if (total)
        result.MakeWritableAs(total, source.IsWide() || replacement.IsWide());
    unsigned done = 0;
    for (int hit = first; hit >= 0; hit = next(hit)) {
        if (unsigned(hit) > done)
            result.AppendUnitsOf(source, done, unsigned(hit) - done);
        if (replacementLen)
            result.AppendUnitsOf(replacement, 0, replacementLen);
        // done marks how much of the source has been copied or replaced; the rest after the last
        // match follows the loop.
        done = unsigned(hit) + patternLen;
    }
    if (length > done)
        result.AppendUnitsOf(source, done, length - done);
    // This string changes only here, so a pattern or replacement that is this string stays intact
    // throughout the loops.
    Assign(result);
    return count;
}

// The result says whether the pattern was found, not whether the text now differs.
bool CStr::ReplaceFirst(const char* pattern, const char* replacement, unsigned start)
{
    return ReplaceImpl(CStr(pattern), CStr(replacement), start, false) != 0;
}

bool CStr::ReplaceFirst(const char* pattern, const CStr& replacement, unsigned start)
{
    return ReplaceImpl(CStr(pattern), replacement, start, false) != 0;
}

bool CStr::ReplaceFirst(const CStr& pattern, const CStr& replacement, unsigned start)
{
    return ReplaceImpl(pattern, replacement, start, false) != 0;
}

unsigned CStr::ReplaceAll(const char* pattern, const CStr& replacement, unsigned start)
{
    return ReplaceImpl(CStr(pattern), replacement, start, true);
}

unsigned CStr::ReplaceAll(const CStr& pattern, const CStr& replacement, unsigned start)
{
    return ReplaceImpl(pattern, replacement, start, true);
}

int CStr::Compare(const CStr& other) const
{
    if (!IsWide() && !other.IsWide()) {
        // strcmp compares bytes as unsigned values, which gives the same order as the unit
        // comparison below.
        const int r = std::strcmp(GetText(), other.GetText());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    for (unsigned i = 0;; ++i) {
        const int a = CharAt(i);
        const int b = other.CharAt(i);
        // Returns the difference of the first unequal units, so only the sign is comparable with
        // the narrow result. The shorter text's terminator counts as a unit and stops the loop:
        // wide "a" against "ab" gives 0 - 98.
        if (a != b || a == 0)
            return a - b;
    }
}

int CStr::Compare(const char* other) const
{
    if (!other)
        other = "";
    if (!IsWide()) {
        const int r = std::strcmp(GetText(), other);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    for (unsigned i = 0;; ++i) {
        const int a = CharAt(i);
        // Without the cast, bytes above 127 could turn negative and fail to equal the units 128 to
        // 255.
        const int b = static_cast<uint8_t>(other[i]);
        if (a != b || a == 0)
            return a - b;
    }
}

int CStr::CompareNoCase(const CStr& other) const
{
    if (!IsWide() && !other.IsWide())
        return CompareTextNoCase(GetText(), other.GetText());
    for (unsigned i = 0;; ++i) {
        const int a = int(FoldUpper(CharAt(i)));
        const int b = int(FoldUpper(other.CharAt(i)));
        if (a != b || a == 0)
            return a - b;
    }
}

int CStr::CompareNoCase(const char* other) const
{
    if (!other)
        other = "";
    if (!IsWide())
        return CompareTextNoCase(GetText(), other);
    for (unsigned i = 0;; ++i) {
        const int a = int(FoldUpper(CharAt(i)));
        const int b = int(FoldUpper(static_cast<uint8_t>(other[i])));
        if (a != b || a == 0)
            return a - b;
    }
}

int CStr::CompareNoCase(const CStr& other, unsigned count) const
{
    // Looks at no more than count characters and stops early where both texts end. "abc" and "abd"
    // are equal for a count of 2, and a count of 0 makes all strings equal.
    for (unsigned i = 0; i < count; ++i) {
        const int a = int(FoldUpper(CharAt(i)));
        const int b = int(FoldUpper(other.CharAt(i)));
        if (a != b || a == 0)
            return a - b;
    }
    return 0;
}
