/*
 * Converts update manifests between their signed text and CUpdateManifest, and checks the names,
 * numbers and digests in them. ParseUpdateManifest walks the text with CLineReader, cuts lines
 * with TakeField and stores through SetDataSet and AddFile, so parsed names meet the same checks
 * as names added by other code. FormatUpdateManifest goes the other way and checks names and sizes
 * again, because the manifest's fields are open to direct writes. Numbers and digests have one
 * accepted spelling each, as the signature covers the text byte for byte.
 */
#include "interface/UpdateManifest.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kHeaderLine[] = "ZelmorantMolvix manifest 1";
constexpr char kHexDigits[] = "0123456789abcdef";

// Folds only A to Z, whatever the locale: 'A' (65) becomes 97, which is 'a', and bytes above 127
// pass unchanged.
unsigned FoldAscii(unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32u : ch; }

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

bool ParseHex(const char* text, size_t length, uint8_t* bytes, size_t count)
{
    if (length != 2 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit is the high half: "a7" gives 10 << 4 | 7 = 167.
        bytes[i] = uint8_t(high << 4 | low);
    }
    return true;
}

// Decimal digits without a leading zero (0 itself excepted), value within the limit.
bool ParseDecimal(const char* text, size_t length, uint64_t limit, uint64_t& value)
{
    // Ten digits are enough for the 32-bit limits used here, and the largest, 9999999999, fits 64
    // bits, so the sum below cannot wrap before it is compared with the limit.
    if (length == 0 || length > 10 || (length > 1 && text[0] == '0'))
        return false;
    value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + uint64_t(text[i] - '0');
    }
    return value <= limit;
}

// Reads the manifest line by line; each line is taken without its LF.
class CLineReader
{
public:
    CLineReader(const char* text, size_t size) : m_pText(text), m_Size(size) {}

    bool AtEnd() const { return m_Position == m_Size; }
    bool Next(const char*& line, size_t& length)
    {
        const void* end = std::memchr(m_pText + m_Position, '\n', m_Size - m_Position);
        // A last line without its LF fails here while AtEnd is still false, which makes the parser
        // refuse such a text.
        if (!end)
            return false;
        line = m_pText + m_Position;
        length = size_t(static_cast<const char*>(end) - line);
        m_Position += length + 1;
        return true;
    }

private:
    const char* m_pText;
    size_t m_Size;
    size_t m_Position = 0;
};

// "KEY VALUE": the value after the key and one blank.
bool TakeField(const char* line, size_t length, const char* key, const char*& value, size_t& valueLength)
{
    const size_t keyLength = std::strlen(key);
    // The length test comes first: it guarantees that the byte after the key exists and that at
    // least one byte of value follows. "File " has length 5, and 5 <= 4 + 1 refuses it.
    if (length <= keyLength + 1 || std::memcmp(line, key, keyLength) != 0 || line[keyLength] != ' ')
        return false;
    value = line + keyLength + 1;
    valueLength = length - keyLength - 1;
    return true;
}

// A name without a NUL inside it (the checks of names stop at the first).
bool CopyName(const char* text, size_t length, char* out, size_t capacity)
{
    if (length == 0 || length >= capacity || std::memchr(text, 0, length))
        return false;
    std::memcpy(out, text, length);
    out[length] = 0;
    return true;
}

bool ParseFileLine(const char* value, size_t length, CUpdateManifest& manifest)
{
    const char* blank = static_cast<const char*>(std::memchr(value, ' ', length));
    if (!blank)
        return false;
    uint64_t size = 0;
    if (!ParseDecimal(value, size_t(blank - value), INT32_MAX, size))
        return false;
    const char* digest = blank + 1;
    const size_t rest = length - size_t(digest - value);
    uint8_t sha256[kSha256Bytes];
    // At least 66 bytes must remain: 64 digits, a blank and one byte of name. Testing this first
    // keeps digest[64] inside the line.
    if (rest < 2 * kSha256Bytes + 2 || digest[2 * kSha256Bytes] != ' ' || !ParseHex(digest, 2 * kSha256Bytes, sha256, kSha256Bytes))
        return false;
    char name[kMaxUpdateFileNameBytes + 1];
    return CopyName(digest + 2 * kSha256Bytes + 1, rest - 2 * kSha256Bytes - 1, name, sizeof name) &&
           manifest.AddFile(name, uint32_t(size), sha256);
}

} // namespace

// Walks both names in step. The terminator takes part in the comparison, so a prefix sorts first
// ("a" before "ab"), while "Ab" and "aB" are equal. Neither argument may be null.
int CompareUpdateNames(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned x = FoldAscii(uint8_t(*a));
        const unsigned y = FoldAscii(uint8_t(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

bool IsUpdateFileName(const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    // A null name counts as empty. That case is settled before name[length - 1] is read, which
    // would lie before the start of an empty name.
    if (length == 0 || length > kMaxUpdateFileNameBytes || name[0] == '.' || name[0] == ' ' || name[length - 1] == ' ')
        return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char ch = uint8_t(name[i]);
        if (ch < 0x20 || ch > 0x7E || ch == '/' || ch == '\\' || ch == ':')
            return false;
    }
    return true;
}

bool IsUpdateDataSetName(const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length > kMaxUpdateDataSetBytes)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char ch = name[i];
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')))
            return false;
    }
    return true;
}

const CUpdateManifestFile* CUpdateManifest::Find(const char* name) const
{
    for (uint32_t i = 0; i < m_FileCount; ++i)
        if (CompareUpdateNames(m_Files[i].m_Name, name) == 0)
            return &m_Files[i];
    return nullptr;
}

bool CUpdateManifest::AddFile(const char* name, uint32_t size, const uint8_t sha256[kSha256Bytes])
{
    // Everything is tested before the count grows, so a refused file leaves the manifest as it
    // was. The name check also makes the strcpy below fit: 255 bytes and the terminator fill
    // m_Name exactly.
    if (!IsUpdateFileName(name) || size > uint32_t(INT32_MAX) || m_FileCount >= kMaxUpdateManifestFiles || Find(name))
        return false;
    CUpdateManifestFile& file = m_Files[m_FileCount++];
    std::strcpy(file.m_Name, name);
    file.m_Size = size;
    std::memcpy(file.m_Sha256, sha256, kSha256Bytes);
    return true;
}

bool CUpdateManifest::SetDataSet(const char* name)
{
    if (!IsUpdateDataSetName(name))
        return false;
    std::strcpy(m_DataSet, name);
    return true;
}

bool ParseUpdateManifest(const void* text, size_t size, CUpdateManifest& manifest)
{
    // Cleared first, so nothing of an earlier parse survives. A failure further down can leave the
    // manifest partly filled; use it only when the result is true.
    manifest = CUpdateManifest();
    if (!text || size == 0 || size > kMaxUpdateManifestBytes)
        return false;
    CLineReader lines(static_cast<const char*>(text), size);
    const char* line = nullptr;
    size_t length = 0;
    if (!lines.Next(line, length) || length != sizeof kHeaderLine - 1 || std::memcmp(line, kHeaderLine, length) != 0)
        return false;
    const char* value = nullptr;
    size_t valueLength = 0;
    char dataSet[kMaxUpdateDataSetBytes + 1];
    if (!lines.Next(line, length) || !TakeField(line, length, "DataSet", value, valueLength) ||
        !CopyName(value, valueLength, dataSet, sizeof dataSet) || !manifest.SetDataSet(dataSet))
        return false;
    if (!lines.Next(line, length) || !TakeField(line, length, "Version", value, valueLength))
        return false;
    const bool negative = valueLength > 0 && value[0] == '-';
    uint64_t magnitude = 0;
    // The sign is skipped by adding the bool, and the negative side reaches one further:
    // "-2147483648" passes, while "2147483648" does not. "-0" is refused, as "0" already spells
    // that value.
    if (!ParseDecimal(value + negative, valueLength - negative, negative ? uint64_t(INT32_MAX) + 1 : INT32_MAX, magnitude) ||
        (negative && magnitude == 0))
        return false;
    // Negated in 64 bits, because 2147483648 has no positive 32-bit form.
    manifest.m_Version = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    while (!lines.AtEnd()) {
        if (!lines.Next(line, length) || !TakeField(line, length, "File", value, valueLength) ||
            !ParseFileLine(value, valueLength, manifest))
            return false;
    }
    return manifest.m_FileCount > 0;
}

size_t FormatUpdateManifest(const CUpdateManifest& manifest, char* text, size_t capacity)
{
    if (!IsUpdateDataSetName(manifest.m_DataSet) || manifest.m_FileCount == 0 ||
        manifest.m_FileCount > kMaxUpdateManifestFiles || capacity == 0)
        return 0;
    size_t length = 0;
    auto append = [&](const char* piece) {
        const size_t n = std::strlen(piece);
        // With >= one byte is left for the terminator; a piece that does not fit is not written in
        // part.
        if (length + n >= capacity || length + n > kMaxUpdateManifestBytes)
            return false;
        std::memcpy(text + length, piece, n);
        length += n;
        text[length] = 0;
        return true;
    };
    char line[kMaxUpdateFileNameBytes + 2 * kSha256Bytes + 40];
    std::snprintf(line, sizeof line, "%s\nDataSet %s\nVersion %d\n", kHeaderLine, manifest.m_DataSet, manifest.m_Version);
    if (!append(line))
        return 0;
    for (uint32_t i = 0; i < manifest.m_FileCount; ++i) {
        const CUpdateManifestFile& file = manifest.m_Files[i];
        if (!IsUpdateFileName(file.m_Name) || file.m_Size > uint32_t(INT32_MAX))
            return 0;
        char digest[2 * kSha256Bytes + 2];
        FormatUpdateHexText(file.m_Sha256, kSha256Bytes, digest);
        // FormatUpdateHexText ends the digits with an LF and a terminator; the LF is overwritten
        // so that the digest can stand inside a line.
        digest[2 * kSha256Bytes] = 0;
        std::snprintf(line, sizeof line, "File %u %s %s\n", file.m_Size, digest, file.m_Name);
        if (!append(line))
            return 0;
    }
    return length;
}

bool ParseUpdateHexText(const void* text, size_t size, uint8_t* bytes, size_t count)
{
    const char* chars = static_cast<const char*>(text);
    if (!chars)
        return false;
    // For a 32-byte key the text has 64 digits, or 65 bytes with the LF. Only this one LF is
    // dropped; ParseHex refuses other extra bytes by the length.
    if (size == 2 * count + 1 && chars[size - 1] == '\n')
        --size;
    return ParseHex(chars, size, bytes, count);
}

void FormatUpdateHexText(const uint8_t* bytes, size_t count, char* text)
{
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = kHexDigits[bytes[i] >> 4];
        text[2 * i + 1] = kHexDigits[bytes[i] & 15];
    }
    text[2 * count] = '\n';
    text[2 * count + 1] = 0;
}

bool MatchesUpdateFile(const CUpdateManifestFile& file, uint64_t size, const uint8_t sha256[kSha256Bytes])
{
    // The size is compared in 64 bits: 4294967301 does not pass for a file of 5 bytes, as it would
    // when cut to 32.
    return size == file.m_Size && std::memcmp(file.m_Sha256, sha256, kSha256Bytes) == 0;
}
