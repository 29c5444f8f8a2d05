// Settings files. Lines end in LF; a CR before it is no part of what the line says.
//
//   ; a comment
//   [Window Placement]
//   Width=640
//   Position X = -12
//
// A section line starts, after blanks, with '[' and names the section up to the first
// ']' (blanks around the name dropped; the rest of the line is ignored). A key line
// below a section holds '=': the key is the text before the first '=', the value the
// text after it, both without the blanks around them. Lines starting with ';' are
// comments; those and every other line (key lines before any section too) mean
// nothing and are kept. A write changes only the line of its key, or adds the key
// after the last line of its section, or the section at the end; new lines end in
// CR LF when the file's first line does.

#include "platform/IniFile.h"

#include "platform/DiskNames.h"
#include "platform/FileReplacement.h"
#include "platform/RegularFile.h"
#include "platform/StoreText.h"
#include "runtime/strings/Str.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// A settings file is a few hundred bytes; anything above this is not one.
constexpr uint32_t kMaxSettingsBytes = 1u << 20;
// Attempts to lock a file that other writers keep replacing.
constexpr int kLockAttempts = 100;

enum class ELineKind : uint8_t
{
    Other,
    Section,
    Key,
};

// A line keeps its bytes; the parts it names are ranges of them.
struct CIniLine
{
    std::string m_Raw;
    ELineKind m_Kind = ELineKind::Other;
    // Section: its name; Key: the key.
    size_t m_NameStart = 0;
    size_t m_NameLength = 0;
    // Key: the value.
    size_t m_ValueStart = 0;
    size_t m_ValueLength = 0;

    std::string_view Name() const { return std::string_view(m_Raw).substr(m_NameStart, m_NameLength); }
    std::string_view Value() const { return std::string_view(m_Raw).substr(m_ValueStart, m_ValueLength); }
};

using CIniLines = std::vector<CIniLine>;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The range [start, end) of the text without blanks at either end.
void TrimRange(std::string_view text, size_t* start, size_t* end)
{
    while (*start < *end && IsBlank(text[*start]))
        ++*start;
    while (*end > *start && IsBlank(text[*end - 1]))
        --*end;
}

std::string_view Trimmed(std::string_view text)
{
    size_t start = 0, end = text.size();
    TrimRange(text, &start, &end);
    return text.substr(start, end - start);
}

void ParseLine(bool insideSection, CIniLine* line)
{
    const std::string_view text = WithoutCr(line->m_Raw);
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    line->m_Kind = ELineKind::Other;
    if (first < text.size() && text[first] == '[') {
        const size_t close = text.find(']', first + 1);
        if (close == std::string_view::npos)
            return;
        size_t start = first + 1, end = close;
        TrimRange(text, &start, &end);
        line->m_Kind = ELineKind::Section;
        line->m_NameStart = start;
        line->m_NameLength = end - start;
        return;
    }
    if (!insideSection || first == text.size() || text[first] == ';')
        return;
    const size_t equals = text.find('=', first);
    if (equals == std::string_view::npos)
        return;
    size_t keyStart = first, keyEnd = equals;
    TrimRange(text, &keyStart, &keyEnd);
    size_t valueStart = equals + 1, valueEnd = text.size();
    TrimRange(text, &valueStart, &valueEnd);
    line->m_Kind = ELineKind::Key;
    line->m_NameStart = keyStart;
    line->m_NameLength = keyEnd - keyStart;
    line->m_ValueStart = valueStart;
    line->m_ValueLength = valueEnd - valueStart;
}

void ParseLines(std::string_view text, CIniLines* lines)
{
    bool insideSection = false;
    ForEachLine(text, [&](std::string_view raw) {
        lines->emplace_back();
        CIniLine& line = lines->back();
        line.m_Raw.assign(raw);
        ParseLine(insideSection, &line);
        insideSection = insideSection || line.m_Kind == ELineKind::Section;
        return true;
    });
}

// The first section of the name: the index of its line and the index just past its
// last line; false when there is none.
bool FindSection(const CIniLines& lines, std::string_view section, size_t* start, size_t* end)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].m_Kind != ELineKind::Section || !SameNoCase(lines[i].Name(), section))
            continue;
        *start = i;
        *end = i + 1;
        while (*end < lines.size() && lines[*end].m_Kind != ELineKind::Section)
            ++*end;
        return true;
    }
    return false;
}

// The key's line in the section [start, end); -1 when none.
ptrdiff_t FindKey(const CIniLines& lines, size_t start, size_t end, std::string_view key)
{
    for (size_t i = start + 1; i < end; ++i) {
        if (lines[i].m_Kind == ELineKind::Key && SameNoCase(lines[i].Name(), key))
            return ptrdiff_t(i);
    }
    return -1;
}

bool HasControlByte(std::string_view text)
{
    for (const char c : text) {
        if (IsControlByte(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

bool IsWritableSection(std::string_view section)
{
    return !section.empty() && section.find(']') == std::string_view::npos && !HasControlByte(section);
}

bool IsWritableKey(std::string_view key)
{
    return !key.empty() && key.find('=') == std::string_view::npos && key[0] != '[' && key[0] != ';' &&
           !HasControlByte(key);
}

// Sets the key's value in the lines; each new line ends in cr (empty or "\r") before
// its LF.
void SetValue(CIniLines& lines, std::string_view section, std::string_view key, std::string_view value,
              std::string_view cr)
{
    size_t start = 0, end = 0;
    if (!FindSection(lines, section, &start, &end)) {
        lines.emplace_back();
        lines.back().m_Raw.append("[").append(section).append("]").append(cr);
        start = lines.size() - 1;
        end = lines.size();
    }
    const ptrdiff_t found = FindKey(lines, start, end, key);
    if (found >= 0) {
        // The line keeps everything up to its value, and its CR.
        CIniLine& line = lines[size_t(found)];
        const bool hasCr = !line.m_Raw.empty() && line.m_Raw.back() == '\r';
        line.m_Raw.resize(line.m_ValueStart);
        line.m_Raw.append(value);
        if (hasCr)
            line.m_Raw += '\r';
        return;
    }
    // After the section's last line that is not blank.
    size_t at = end;
    while (at > start + 1 && Trimmed(lines[at - 1].m_Raw).find_first_not_of('\r') == std::string_view::npos)
        --at;
    CIniLine line;
    line.m_Raw.append(key).append("=").append(value).append(cr);
    lines.insert(lines.begin() + ptrdiff_t(at), std::move(line));
}

void JoinLines(const CIniLines& lines, std::string* text)
{
    size_t size = 0;
    for (const CIniLine& line : lines)
        size += line.m_Raw.size() + 1;
    text->clear();
    text->reserve(size);
    for (const CIniLine& line : lines) {
        *text += line.m_Raw;
        *text += '\n';
    }
}

// An exclusive lock on the settings file itself, made empty when missing. A writer
// that replaced the file while this one waited leaves the lock on a file that is no
// longer at the path, so the lock is taken again on the new one.
int OpenLocked(const char* path)
{
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = OpenRegularFile(path, O_RDONLY | O_CREAT, 0666);
        if (fd < 0)
            return -1;
        const bool locked = LockDescriptor(fd, true);
        struct stat held = {};
        struct stat named = {};
        if (locked && fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
        close(fd);
        if (!locked)
            return -1;
    }
    return -1;
}

} // namespace

bool CIniFile::ReadValue(const char* path, const char* section, const char* key, CStr* value)
{
    if (!path || !section || !key)
        return false;
    return WithoutThrowing([&] {
        std::string text;
        if (ReadRegularFile(path, kMaxSettingsBytes, &text) != EFileRead::Read)
            return false;
        CIniLines lines;
        ParseLines(text, &lines);
        size_t start = 0, end = 0;
        if (!FindSection(lines, Trimmed(section), &start, &end))
            return false;
        const ptrdiff_t index = FindKey(lines, start, end, Trimmed(key));
        if (index < 0)
            return false;
        const std::string_view found = lines[size_t(index)].Value();
        value->Assign(found.data(), unsigned(found.size()));
        return true;
    });
}

bool CIniFile::WriteValue(const char* path, const char* section, const char* key, const char* value)
{
    if (!path || !section || !key || !value)
        return false;
    const std::string_view sectionName = Trimmed(section);
    const std::string_view keyName = Trimmed(key);
    const std::string_view valueText = Trimmed(value);
    if (!IsWritableSection(sectionName) || !IsWritableKey(keyName) || HasControlByte(valueText))
        return false;
    const int fd = OpenLocked(path);
    if (fd < 0)
        return false;
    const bool written = WithoutThrowing([&] {
        RemoveLeftoverTemporaries(DiskFolderOf(CStr(path)));
        struct stat status = {};
        std::string text;
        if (fstat(fd, &status) != 0 || !ReadOpenFile(fd, kMaxSettingsBytes, &text))
            return false;
        CIniLines lines;
        ParseLines(text, &lines);
        const bool crLf = !lines.empty() && !lines[0].m_Raw.empty() && lines[0].m_Raw.back() == '\r';
        SetValue(lines, sectionName, keyName, valueText, crLf ? "\r" : "");
        JoinLines(lines, &text);
        if (text.size() > kMaxSettingsBytes)
            return false;
        // Written read-only or not, the new file is writable.
        return ReplaceFileContents(path, text.data(), text.size(), (status.st_mode & 07777) | S_IWUSR);
    });
    close(fd);
    return written;
}
