// Hive files. Each hive is one text file in the registry folder ("ClassesRoot.reg",
// "CurrentUser.reg", "LocalMachine.reg"), lines ending in LF (a CR before it is
// ignored):
//
//   ZelmorantMolvix registry 1
//   [SOFTWARE\ZelmorantMolvix]
//   "DebugMode"=dword:00000001
//   "AlwaysConnected"=dword:00000001 override
//   @="text of the key's default value"
//
// A key line gives the key's full path between '[' and the line's last ']'; the value
// lines below it, up to the next key line, belong to it. A value line starts with the
// name in double quotes, or '@' for the default value, then '=', then either "dword:"
// and one to eight hex digits, or a string in double quotes. Inside quotes \\, \",
// \n, \r, \t and \xHH stand for one byte each; other bytes stand for themselves. The
// word "override" after the data marks the override flag. The first line is written
// as shown and not required when reading. Lines the reader does not understand (and
// values outside any key) are kept as they are when the hive is rewritten.

#include "platform/RegistryStore.h"

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// A hive is a few kilobytes; anything near this size is not ours to rewrite.
constexpr uint32_t kMaxHiveBytes = 4u << 20;
constexpr char kHeaderLine[] = "ZelmorantMolvix registry 1";
constexpr char kOverrideWord[] = "override";

enum class ELineKind : uint8_t
{
    Other,
    Key,
    Value,
};

enum class EValueType : uint8_t
{
    Dword,
    String,
};

struct CHiveLine
{
    ELineKind m_Kind = ELineKind::Other;
    // Other: the line as read; Key: the key's normalised path; Value: the value name.
    CStr m_Text;
    EValueType m_Type = EValueType::Dword;
    uint32_t m_Dword = 0;
    CStr m_String;
    bool m_Override = false;
};

using CHive = CGrowArray<CHiveLine>;

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The path's keys joined by single '\' (empty keys dropped); false for a path with
// control characters, which no key line could hold.
bool NormaliseKeyPath(const char* path, CStr* out)
{
    out->Empty();
    if (!path)
        return true;
    const char* p = path;
    while (*p) {
        while (*p == '\\')
            ++p;
        const char* start = p;
        while (*p && *p != '\\') {
            if (IsControlByte(static_cast<unsigned char>(*p)))
                return false;
            ++p;
        }
        if (p > start) {
            if (out->IsNotEmpty())
                *out += '\\';
            out->Append(start, unsigned(p - start));
        }
    }
    return true;
}

const char* ValueNameOf(const char* name) { return name ? name : ""; }

// ---------------------------------------------------------------------------
// Reading

class CLineReader
{
public:
    CLineReader(const char* text, unsigned length) : m_p(text), m_pEnd(text + length) {}

    bool AtEnd() const { return m_p == m_pEnd; }
    bool Take(char c)
    {
        if (m_p == m_pEnd || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool TakeWord(const char* word)
    {
        const size_t n = std::strlen(word);
        if (size_t(m_pEnd - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }
    void SkipBlanks()
    {
        while (m_p != m_pEnd && (*m_p == ' ' || *m_p == '\t'))
            ++m_p;
    }

    // A string in double quotes with its escapes resolved.
    bool TakeQuoted(CStr* out)
    {
        if (!Take('"'))
            return false;
        out->Empty();
        while (m_p != m_pEnd) {
            const char c = *m_p++;
            if (c == '"')
                return true;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (m_p == m_pEnd)
                return false;
            const char e = *m_p++;
            switch (e) {
            case '\\': *out += '\\'; break;
            case '"': *out += '"'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'x': {
                if (m_pEnd - m_p < 2)
                    return false;
                const int high = HexDigitValue(static_cast<unsigned char>(m_p[0]));
                const int low = HexDigitValue(static_cast<unsigned char>(m_p[1]));
                // A zero byte would end the string early.
                if (high < 0 || low < 0 || (high | low) == 0)
                    return false;
                *out += char(high * 16 + low);
                m_p += 2;
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    bool TakeHexNumber(uint32_t* value)
    {
        uint32_t v = 0;
        int digits = 0;
        while (m_p != m_pEnd && digits < 9) {
            const int d = HexDigitValue(static_cast<unsigned char>(*m_p));
            if (d < 0)
                break;
            v = v * 16 + uint32_t(d);
            ++digits;
            ++m_p;
        }
        *value = v;
        return digits >= 1 && digits <= 8;
    }

private:
    const char* m_p;
    const char* m_pEnd;
};

bool ParseValueLine(const char* text, unsigned length, CHiveLine* line)
{
    CLineReader reader(text, length);
    if (reader.Take('@'))
        line->m_Text.Empty();
    else if (!reader.TakeQuoted(&line->m_Text))
        return false;
    if (!reader.Take('='))
        return false;
    if (reader.TakeWord("dword:")) {
        line->m_Type = EValueType::Dword;
        if (!reader.TakeHexNumber(&line->m_Dword))
            return false;
    } else {
        line->m_Type = EValueType::String;
        if (!reader.TakeQuoted(&line->m_String))
            return false;
    }
    reader.SkipBlanks();
    line->m_Override = reader.TakeWord(kOverrideWord);
    reader.SkipBlanks();
    if (!reader.AtEnd())
        return false;
    line->m_Kind = ELineKind::Value;
    return true;
}

void ParseLine(const char* text, unsigned length, bool insideKey, CHiveLine* line)
{
    line->m_Kind = ELineKind::Other;
    if (length >= 2 && text[0] == '[') {
        const char* close = text + length;
        while (close > text + 1 && close[-1] != ']')
            --close;
        if (close > text + 1) {
            const CStr path(text + 1, unsigned(close - 1 - (text + 1)));
            // Only blanks may follow the closing bracket.
            bool rest = true;
            for (const char* p = close; p < text + length; ++p)
                rest = rest && (*p == ' ' || *p == '\t');
            if (rest && NormaliseKeyPath(path.GetText(), &line->m_Text)) {
                line->m_Kind = ELineKind::Key;
                return;
            }
        }
    }
    if (insideKey && length > 0 && (text[0] == '"' || text[0] == '@') && ParseValueLine(text, length, line))
        return;
    line->m_Kind = ELineKind::Other;
    line->m_Text.Assign(text, length);
}

bool AddLine(CHive& hive, const CHiveLine& line)
{
    const uint32_t count = hive.GetCount();
    hive.Add(line);
    return hive.GetCount() == count + 1;
}

bool ParseHive(const char* text, unsigned length, CHive* hive)
{
    bool insideKey = false;
    bool first = true;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        unsigned n = unsigned(lineEnd - p);
        if (n > 0 && p[n - 1] == '\r')
            --n;
        const bool header = first && n == sizeof kHeaderLine - 1 && std::memcmp(p, kHeaderLine, n) == 0;
        first = false;
        if (!header) {
            CHiveLine line;
            ParseLine(p, n, insideKey, &line);
            insideKey = insideKey || line.m_Kind == ELineKind::Key;
            if (!AddLine(*hive, line))
                return false;
        }
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    return true;
}

enum class ELoadResult
{
    Loaded,
    Missing,
    Failed,
};

ELoadResult LoadHive(const CStr& path, CHive* hive)
{
    const int fd = open(path.GetText(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ELoadResult::Missing : ELoadResult::Failed;
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > off_t(kMaxHiveBytes)) {
        close(fd);
        return ELoadResult::Failed;
    }
    const unsigned size = unsigned(status.st_size);
    CStr text;
    char* buffer = text.GetEmptyBuffer(size);
    unsigned got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += unsigned(n);
    }
    close(fd);
    if (got != size)
        return ELoadResult::Failed;
    return ParseHive(buffer, size, hive) ? ELoadResult::Loaded : ELoadResult::Failed;
}

// ---------------------------------------------------------------------------
// Lookup

bool IsKeyLine(const CHiveLine& line, const CStr& key)
{
    return line.m_Kind == ELineKind::Key && line.m_Text.CompareNoCase(key) == 0;
}

// Index of the first value of that name in any section of the key; -1 when none.
int FindValue(const CHive& hive, const CStr& key, const char* name)
{
    bool inKey = false;
    for (uint32_t i = 0; i < hive.GetCount(); ++i) {
        const CHiveLine& line = hive[i];
        if (line.m_Kind == ELineKind::Key)
            inKey = IsKeyLine(line, key);
        else if (inKey && line.m_Kind == ELineKind::Value && line.m_Text.CompareNoCase(name) == 0)
            return int(i);
    }
    return -1;
}

// Index just past the first section of the key; -1 when the key has none.
int FindSectionEnd(const CHive& hive, const CStr& key)
{
    for (uint32_t i = 0; i < hive.GetCount(); ++i) {
        if (!IsKeyLine(hive[i], key))
            continue;
        uint32_t end = i + 1;
        while (end < hive.GetCount() && hive[end].m_Kind != ELineKind::Key)
            ++end;
        // New values go after the section's last value, before trailing blank lines.
        while (end > i + 1 && hive[end - 1].m_Kind == ELineKind::Other && hive[end - 1].m_Text.IsEmpty())
            --end;
        return int(end);
    }
    return -1;
}

bool ReadHive(ERegistryHive which, CHive* hive)
{
    CStr path;
    if (!CRegistryStore::GetHivePath(which, &path))
        return false;
    return LoadHive(path, hive) == ELoadResult::Loaded;
}

// The value line, copied out; false when the hive, key or value is missing.
bool ReadValue(ERegistryHive which, const char* keyPath, const char* valueName, CHiveLine* value)
{
    CStr key;
    CHive hive;
    if (!NormaliseKeyPath(keyPath, &key) || !ReadHive(which, &hive))
        return false;
    const int index = FindValue(hive, key, ValueNameOf(valueName));
    if (index < 0)
        return false;
    *value = hive[uint32_t(index)];
    return true;
}

// ---------------------------------------------------------------------------
// Writing

void AppendQuoted(CStr& out, const CStr& text)
{
    out += '"';
    for (unsigned i = 0; i < text.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.GetByteAt(i));
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (IsControlByte(c))
                out.AppendFormat("\\x%02X", c);
            else
                out += char(c);
        }
    }
    out += '"';
}

void SerialiseHive(const CHive& hive, CStr& out)
{
    out = kHeaderLine;
    out += '\n';
    for (const CHiveLine& line : hive) {
        switch (line.m_Kind) {
        case ELineKind::Other: out += line.m_Text; break;
        case ELineKind::Key:
            out += '[';
            out += line.m_Text;
            out += ']';
            break;
        case ELineKind::Value:
            if (line.m_Text.IsEmpty())
                out += '@';
            else
                AppendQuoted(out, line.m_Text);
            out += '=';
            if (line.m_Type == EValueType::Dword)
                out.AppendFormat("dword:%08X", unsigned(line.m_Dword));
            else
                AppendQuoted(out, line.m_String);
            if (line.m_Override) {
                out += ' ';
                out += kOverrideWord;
            }
            break;
        }
        out += '\n';
    }
}

bool InsertLine(CHive& hive, uint32_t index, const CHiveLine& line)
{
    if (!AddLine(hive, line))
        return false;
    for (uint32_t i = hive.GetCount() - 1; i > index; --i)
        std::swap(hive[i], hive[i - 1]);
    return true;
}

bool MakeFolders(const CStr& folder)
{
    CStr partial;
    const char* text = folder.GetText();
    for (unsigned i = 1; i <= folder.GetLength(); ++i) {
        if (text[i] != '/' && text[i] != 0)
            continue;
        partial.Assign(text, i);
        if (mkdir(partial.GetText(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status = {};
    return stat(text, &status) == 0 && S_ISDIR(status.st_mode);
}

bool WriteAll(int fd, const char* data, unsigned size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= unsigned(n);
    }
    return true;
}

// Writes the text beside the hive and renames it over the hive, so a reader sees the
// old file or the new one and a crash leaves the old one.
bool ReplaceHiveFile(const CStr& path, const CStr& text, mode_t mode)
{
    CStr temporary(path);
    temporary += ".XXXXXX";
    char* name = temporary.GetBuffer(temporary.GetLength());
    const int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text.GetText(), text.GetLength()) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(name, path.GetText()) != 0) {
        unlink(name);
        return false;
    }
    return true;
}

// Holds an exclusive lock on the folder's lock file, so two processes changing hives
// at once do not lose each other's changes.
class CFolderLock
{
public:
    explicit CFolderLock(const CStr& folder)
    {
        CStr path(folder);
        path += "/.lock";
        m_Fd = open(path.GetText(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_Fd >= 0 && flock(m_Fd, LOCK_EX) != 0) {
            close(m_Fd);
            m_Fd = -1;
        }
    }
    ~CFolderLock()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    bool IsHeld() const { return m_Fd >= 0; }

private:
    int m_Fd = -1;
};

// Loads the hive, lets the edit change it (the edit reports whether it did) and
// writes it back. Fails without touching the file when it cannot be read whole.
template <typename Edit>
bool EditHive(ERegistryHive which, Edit edit)
{
    CStr folder, path;
    if (!CRegistryStore::GetFolder(&folder) || !CRegistryStore::GetHivePath(which, &path) || !MakeFolders(folder))
        return false;
    CFolderLock lock(folder);
    if (!lock.IsHeld())
        return false;
    mode_t mode = 0600;
    struct stat status = {};
    if (stat(path.GetText(), &status) == 0) {
        if ((status.st_mode & S_IWUSR) == 0)
            return false;
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }
    CHive hive;
    if (LoadHive(path, &hive) == ELoadResult::Failed)
        return false;
    bool changed = false;
    if (!edit(hive, &changed))
        return false;
    if (!changed)
        return true;
    CStr text;
    SerialiseHive(hive, text);
    return ReplaceHiveFile(path, text, mode);
}

bool SetValue(ERegistryHive which, const char* keyPath, const char* valueName, const CHiveLine& value)
{
    CStr key;
    if (!NormaliseKeyPath(keyPath, &key))
        return false;
    return EditHive(which, [&](CHive& hive, bool* changed) {
        *changed = true;
        const int index = FindValue(hive, key, ValueNameOf(valueName));
        if (index >= 0) {
            CHiveLine& line = hive[uint32_t(index)];
            line.m_Type = value.m_Type;
            line.m_Dword = value.m_Dword;
            line.m_String = value.m_String;
            line.m_Override = value.m_Override;
            return true;
        }
        CHiveLine line(value);
        line.m_Kind = ELineKind::Value;
        line.m_Text = ValueNameOf(valueName);
        const int end = FindSectionEnd(hive, key);
        if (end >= 0)
            return InsertLine(hive, uint32_t(end), line);
        CHiveLine keyLine;
        keyLine.m_Kind = ELineKind::Key;
        keyLine.m_Text = key;
        return AddLine(hive, keyLine) && AddLine(hive, line);
    });
}

const char* HiveFileName(ERegistryHive hive)
{
    switch (hive) {
    case ERegistryHive::ClassesRoot: return "ClassesRoot.reg";
    case ERegistryHive::CurrentUser: return "CurrentUser.reg";
    case ERegistryHive::LocalMachine: return "LocalMachine.reg";
    }
    return "Unknown.reg";
}

} // namespace

namespace {

// The process's folder when the library loaded: a relative registry folder is taken
// from there, since the library switches the current folder during host calls.
CStr LoadTimeFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? CStr(buffer) : CStr();
}
const CStr g_LoadTimeFolder = LoadTimeFolder();

} // namespace

bool CRegistryStore::GetFolder(CStr* folder)
{
    const char* named = std::getenv("ZELMORANTMOLVIX_REGISTRY_DIR");
    if (named && *named) {
        if (named[0] != '/' && g_LoadTimeFolder.IsNotEmpty())
            folder->SetPath(g_LoadTimeFolder.GetText(), named);
        else
            folder->Assign(named);
        return true;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home)
        return false;
    folder->SetPath(home, ".config/ZelmorantMolvix/registry");
    return true;
}

bool CRegistryStore::GetHivePath(ERegistryHive hive, CStr* path)
{
    CStr folder;
    if (!GetFolder(&folder))
        return false;
    path->SetPath(folder.GetText(), HiveFileName(hive));
    return true;
}

bool CRegistryStore::KeyExists(ERegistryHive which, const char* keyPath)
{
    CStr key;
    CHive hive;
    if (!NormaliseKeyPath(keyPath, &key) || !ReadHive(which, &hive))
        return false;
    for (const CHiveLine& line : hive) {
        if (line.m_Kind != ELineKind::Key)
            continue;
        if (key.IsEmpty() || line.m_Text.CompareNoCase(key) == 0)
            return true;
        // A key below it: the path, then '\'.
        if (line.m_Text.GetLength() > key.GetLength() && line.m_Text.GetAt(key.GetLength()) == '\\' &&
            line.m_Text.CompareNoCase(key, key.GetLength()) == 0)
            return true;
    }
    return false;
}

bool CRegistryStore::ReadDword(ERegistryHive hive, const char* keyPath, const char* valueName, uint32_t* value,
                               bool* isOverride)
{
    CHiveLine line;
    if (!ReadValue(hive, keyPath, valueName, &line))
        return false;
    uint32_t result = line.m_Dword;
    if (line.m_Type == EValueType::String) {
        // The string's bytes with their terminator, as a 4-byte read takes them.
        const unsigned length = line.m_String.GetLength();
        if (length + 1 > 4)
            return false;
        result = 0;
        for (unsigned i = 0; i < length; ++i)
            result |= uint32_t(line.m_String.GetByteAt(i)) << (8 * i);
    }
    *value = result;
    if (isOverride)
        *isOverride = line.m_Override;
    return true;
}

bool CRegistryStore::ReadString(ERegistryHive hive, const char* keyPath, const char* valueName, CStr* text)
{
    CHiveLine line;
    if (!ReadValue(hive, keyPath, valueName, &line) || line.m_Type != EValueType::String)
        return false;
    *text = line.m_String;
    return true;
}

bool CRegistryStore::WriteDword(ERegistryHive hive, const char* keyPath, const char* valueName, uint32_t value,
                                bool isOverride)
{
    CHiveLine line;
    line.m_Type = EValueType::Dword;
    line.m_Dword = value;
    line.m_Override = isOverride;
    return SetValue(hive, keyPath, valueName, line);
}

bool CRegistryStore::WriteString(ERegistryHive hive, const char* keyPath, const char* valueName, const char* text)
{
    CHiveLine line;
    line.m_Type = EValueType::String;
    line.m_String = text;
    return SetValue(hive, keyPath, valueName, line);
}

bool CRegistryStore::DeleteValue(ERegistryHive which, const char* keyPath, const char* valueName)
{
    CStr key;
    if (!NormaliseKeyPath(keyPath, &key))
        return false;
    CHive current;
    CStr path;
    // Nothing to delete leaves the hive (and a missing folder) as it is.
    if (GetHivePath(which, &path)) {
        const ELoadResult loaded = LoadHive(path, &current);
        if (loaded == ELoadResult::Missing ||
            (loaded == ELoadResult::Loaded && FindValue(current, key, ValueNameOf(valueName)) < 0))
            return true;
    }
    return EditHive(which, [&](CHive& hive, bool* changed) {
        for (int index; (index = FindValue(hive, key, ValueNameOf(valueName))) >= 0;) {
            hive.RemoveAt(uint32_t(index));
            *changed = true;
        }
        return true;
    });
}
