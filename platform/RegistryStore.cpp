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

#include "platform/FileReplacement.h"
#include "platform/LockFile.h"
#include "platform/RegularFile.h"
#include "platform/StoreText.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A hive is a few kilobytes; anything above this size is not ours to read or write.
constexpr uint32_t kMaxHiveBytes = 4u << 20;
constexpr char kHeaderLine[] = "ZelmorantMolvix registry 1";
constexpr char kOverrideWord[] = "override";
constexpr char kLockFileName[] = ".lock";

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

// Lines are held as bytes, not as engine strings: a line the reader does not
// understand may hold any byte, zero included, and goes back into the file exactly
// as it came.
struct CHiveLine
{
    ELineKind m_Kind = ELineKind::Other;
    // Other: the line's bytes as read (a CR before its LF included); Key: the key's
    // normalised path; Value: the value name.
    std::string m_Text;
    EValueType m_Type = EValueType::Dword;
    uint32_t m_Dword = 0;
    std::string m_String;
    bool m_Override = false;
};

using CHive = std::vector<CHiveLine>;

// Strict: only 0-9, a-f and A-F are digits.
int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path's keys joined by single '\' (empty keys dropped); false for a path with
// control characters, which no key line could hold.
bool NormaliseKeyPath(std::string_view path, std::string* out)
{
    out->clear();
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '\\')
            ++i;
        const size_t start = i;
        while (i < path.size() && path[i] != '\\') {
            if (IsControlByte(static_cast<unsigned char>(path[i])))
                return false;
            ++i;
        }
        if (i > start) {
            if (!out->empty())
                *out += '\\';
            out->append(path.substr(start, i - start));
        }
    }
    return true;
}

bool NormaliseKeyPath(const char* path, std::string* out)
{
    return NormaliseKeyPath(std::string_view(path ? path : ""), out);
}

const char* ValueNameOf(const char* name) { return name ? name : ""; }

// ---------------------------------------------------------------------------
// Reading

class CLineReader
{
public:
    explicit CLineReader(std::string_view text) : m_p(text.data()), m_pEnd(text.data() + text.size()) {}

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

    // A string in double quotes with its escapes resolved. A zero byte, raw or
    // escaped, is no part of a string.
    bool TakeQuoted(std::string* out)
    {
        if (!Take('"'))
            return false;
        out->clear();
        while (m_p != m_pEnd) {
            // The bytes up to the next one that means more than itself go at once.
            const char* run = m_p;
            while (m_p != m_pEnd && *m_p != '"' && *m_p != '\\' && *m_p != 0)
                ++m_p;
            out->append(run, size_t(m_p - run));
            if (m_p == m_pEnd)
                return false;
            const char c = *m_p++;
            if (c == '"')
                return true;
            if (c == 0)
                return false;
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
                const int high = HexDigit(static_cast<unsigned char>(m_p[0]));
                const int low = HexDigit(static_cast<unsigned char>(m_p[1]));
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
            const int d = HexDigit(static_cast<unsigned char>(*m_p));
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

bool ParseValueLine(std::string_view text, CHiveLine* line)
{
    CLineReader reader(text);
    if (reader.Take('@'))
        line->m_Text.clear();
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

bool ParseKeyLine(std::string_view text, CHiveLine* line)
{
    if (text.size() < 2 || text[0] != '[')
        return false;
    const size_t close = text.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return false;
    // Only blanks may follow the closing bracket.
    for (size_t i = close + 1; i < text.size(); ++i) {
        if (text[i] != ' ' && text[i] != '\t')
            return false;
    }
    if (!NormaliseKeyPath(text.substr(1, close - 1), &line->m_Text))
        return false;
    line->m_Kind = ELineKind::Key;
    return true;
}

// raw is the line without its LF; a CR before the LF is no part of what it says.
void ParseLine(std::string_view raw, bool insideKey, CHiveLine* line)
{
    const std::string_view text = WithoutCr(raw);
    if (ParseKeyLine(text, line))
        return;
    if (insideKey && !text.empty() && (text[0] == '"' || text[0] == '@') && ParseValueLine(text, line))
        return;
    line->m_Kind = ELineKind::Other;
    line->m_Text.assign(raw);
    line->m_String.clear();
}

void ParseHive(std::string_view text, CHive* hive)
{
    bool insideKey = false;
    bool first = true;
    ForEachLine(text, [&](std::string_view raw) {
        const bool header = first && WithoutCr(raw) == kHeaderLine;
        first = false;
        if (!header) {
            hive->emplace_back();
            ParseLine(raw, insideKey, &hive->back());
            insideKey = insideKey || hive->back().m_Kind == ELineKind::Key;
        }
        return true;
    });
}

EFileRead LoadHive(const CStr& path, CHive* hive)
{
    std::string text;
    const EFileRead read = ReadRegularFile(path.GetText(), kMaxHiveBytes, &text);
    if (read == EFileRead::Read)
        ParseHive(text, hive);
    return read;
}

// ---------------------------------------------------------------------------
// Lookup

EFileRead ReadHiveText(ERegistryHive which, std::string* text)
{
    CStr path;
    if (!CRegistryStore::GetHivePath(which, &path))
        return EFileRead::Failed;
    return ReadRegularFile(path.GetText(), kMaxHiveBytes, text);
}

// Reads look through the text without keeping its lines: only key lines and the
// value lines of the key's sections are parsed, as ParseHive parses them.
//
// The first value of the name in any section of the key; false when there is none.
bool ScanForValue(std::string_view text, std::string_view key, std::string_view name, CHiveLine* value)
{
    bool inKey = false;
    bool found = false;
    CHiveLine line;
    ForEachLine(text, [&](std::string_view raw) {
        const std::string_view t = WithoutCr(raw);
        if (t.empty())
            return true;
        if (t[0] == '[' && ParseKeyLine(t, &line)) {
            inKey = SameNoCase(line.m_Text, key);
            return true;
        }
        found = inKey && (t[0] == '"' || t[0] == '@') && ParseValueLine(t, &line) && SameNoCase(line.m_Text, name);
        return !found;
    });
    if (found)
        *value = std::move(line);
    return found;
}

// Whether the key or a key below it has a key line.
bool ScanForKey(std::string_view text, std::string_view key)
{
    bool found = false;
    CHiveLine line;
    ForEachLine(text, [&](std::string_view raw) {
        const std::string_view t = WithoutCr(raw);
        if (t.empty() || t[0] != '[' || !ParseKeyLine(t, &line))
            return true;
        const std::string_view path = line.m_Text;
        // The key itself, or a key below it: the path, then '\'.
        found = key.empty() || SameNoCase(path, key) ||
                (path.size() > key.size() && path[key.size()] == '\\' && SameNoCase(path.substr(0, key.size()), key));
        return !found;
    });
    return found;
}

bool IsKeyLine(const CHiveLine& line, std::string_view key)
{
    return line.m_Kind == ELineKind::Key && SameNoCase(line.m_Text, key);
}

// Index of the first value of that name in any section of the key; -1 when none.
ptrdiff_t FindValue(const CHive& hive, std::string_view key, std::string_view name)
{
    bool inKey = false;
    for (size_t i = 0; i < hive.size(); ++i) {
        const CHiveLine& line = hive[i];
        if (line.m_Kind == ELineKind::Key)
            inKey = IsKeyLine(line, key);
        else if (inKey && line.m_Kind == ELineKind::Value && SameNoCase(line.m_Text, name))
            return ptrdiff_t(i);
    }
    return -1;
}

// Index just past the first section of the key; -1 when the key has none.
ptrdiff_t FindSectionEnd(const CHive& hive, std::string_view key)
{
    for (size_t i = 0; i < hive.size(); ++i) {
        if (!IsKeyLine(hive[i], key))
            continue;
        size_t end = i + 1;
        while (end < hive.size() && hive[end].m_Kind != ELineKind::Key)
            ++end;
        // New values go after the section's last value, before trailing blank lines.
        while (end > i + 1 && hive[end - 1].m_Kind == ELineKind::Other &&
               (hive[end - 1].m_Text.empty() || hive[end - 1].m_Text == "\r"))
            --end;
        return ptrdiff_t(end);
    }
    return -1;
}

// The value line, copied out; false when the hive, key or value is missing.
bool ReadValue(ERegistryHive which, const char* keyPath, const char* valueName, CHiveLine* value)
{
    std::string key, text;
    return NormaliseKeyPath(keyPath, &key) && ReadHiveText(which, &text) == EFileRead::Read &&
           ScanForValue(text, key, ValueNameOf(valueName), value);
}

// ---------------------------------------------------------------------------
// Writing

// The bytes that a quoted string writes as an escape.
struct CEscapeTable
{
    bool m_Needed[256] = {};
    constexpr CEscapeTable()
    {
        for (unsigned c = 0; c < 256; ++c)
            m_Needed[c] = c == '\\' || c == '"' || IsControlByte(static_cast<unsigned char>(c));
    }
};
constexpr CEscapeTable kEscapes;

bool NeedsEscape(unsigned char c) { return kEscapes.m_Needed[c]; }

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        // The bytes that stand for themselves go at once.
        const size_t run = i;
        while (i < text.size() && !NeedsEscape(static_cast<unsigned char>(text[i])))
            ++i;
        out.append(text.substr(run, i - run));
        if (i == text.size())
            break;
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\x";
            out += g_HexDigits[c >> 4];
            out += g_HexDigits[c & 15];
        }
    }
    out += '"';
}

void SerialiseHive(const CHive& hive, std::string& out)
{
    size_t estimate = sizeof kHeaderLine;
    for (const CHiveLine& line : hive)
        estimate += line.m_Text.size() + line.m_String.size() + 32;
    out.clear();
    out.reserve(estimate);
    out += kHeaderLine;
    out += '\n';
    char number[16];
    for (const CHiveLine& line : hive) {
        switch (line.m_Kind) {
        case ELineKind::Other: out += line.m_Text; break;
        case ELineKind::Key:
            out += '[';
            out += line.m_Text;
            out += ']';
            break;
        case ELineKind::Value:
            if (line.m_Text.empty())
                out += '@';
            else
                AppendQuoted(out, line.m_Text);
            out += '=';
            if (line.m_Type == EValueType::Dword) {
                std::snprintf(number, sizeof number, "dword:%08X", unsigned(line.m_Dword));
                out += number;
            } else {
                AppendQuoted(out, line.m_String);
            }
            if (line.m_Override) {
                out += ' ';
                out += kOverrideWord;
            }
            break;
        }
        out += '\n';
    }
}

bool MakeFolders(const CStr& folder)
{
    CStr partial;
    const char* text = folder.GetText();
    const unsigned length = folder.GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        if (text[i] != '/' && text[i] != 0)
            continue;
        partial.Assign(text, i);
        if (mkdir(partial.GetText(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status = {};
    return stat(text, &status) == 0 && S_ISDIR(status.st_mode);
}

// Loads the hive, lets the edit change it (the edit reports whether it did) and
// writes it back. Fails without touching the file when it cannot be read whole, or
// when the new hive would be too large to be read again.
template <typename Edit>
bool EditHive(ERegistryHive which, Edit edit)
{
    CStr folder, path;
    if (!CRegistryStore::GetFolder(&folder) || !CRegistryStore::GetHivePath(which, &path) || !MakeFolders(folder))
        return false;
    CStr lockPath;
    lockPath.SetPath(folder.GetText(), kLockFileName);
    CLockFile lock(lockPath.GetText());
    if (!lock.IsHeld())
        return false;
    // Every write removes what writers killed since the last one left behind.
    RemoveLeftoverTemporaries(folder);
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
    if (LoadHive(path, &hive) == EFileRead::Failed)
        return false;
    bool changed = false;
    if (!edit(hive, &changed))
        return false;
    if (!changed)
        return true;
    std::string text;
    SerialiseHive(hive, text);
    if (text.size() > kMaxHiveBytes)
        return false;
    return ReplaceFileContents(path.GetText(), text.data(), text.size(), mode);
}

bool SetValue(ERegistryHive which, const char* keyPath, const char* valueName, CHiveLine&& value)
{
    std::string key;
    if (!NormaliseKeyPath(keyPath, &key))
        return false;
    const std::string_view name = ValueNameOf(valueName);
    return EditHive(which, [&](CHive& hive, bool* changed) {
        *changed = true;
        const ptrdiff_t index = FindValue(hive, key, name);
        if (index >= 0) {
            CHiveLine& line = hive[size_t(index)];
            line.m_Type = value.m_Type;
            line.m_Dword = value.m_Dword;
            line.m_String = std::move(value.m_String);
            line.m_Override = value.m_Override;
            return true;
        }
        value.m_Kind = ELineKind::Value;
        value.m_Text.assign(name);
        const ptrdiff_t end = FindSectionEnd(hive, key);
        if (end >= 0) {
            hive.insert(hive.begin() + end, std::move(value));
            return true;
        }
        CHiveLine keyLine;
        keyLine.m_Kind = ELineKind::Key;
        keyLine.m_Text = key;
        hive.push_back(std::move(keyLine));
        hive.push_back(std::move(value));
        return true;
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
    return WithoutThrowing([&] {
        std::string key, text;
        return NormaliseKeyPath(keyPath, &key) && ReadHiveText(which, &text) == EFileRead::Read &&
               ScanForKey(text, key);
    });
}

bool CRegistryStore::ReadDword(ERegistryHive hive, const char* keyPath, const char* valueName, uint32_t* value,
                               bool* isOverride)
{
    return WithoutThrowing([&] {
        CHiveLine line;
        if (!ReadValue(hive, keyPath, valueName, &line))
            return false;
        uint32_t result = line.m_Dword;
        if (line.m_Type == EValueType::String) {
            // The string's bytes with their terminator, as a 4-byte read takes them.
            const size_t length = line.m_String.size();
            if (length + 1 > 4)
                return false;
            result = 0;
            for (size_t i = 0; i < length; ++i)
                result |= uint32_t(static_cast<unsigned char>(line.m_String[i])) << (8 * i);
        }
        *value = result;
        if (isOverride)
            *isOverride = line.m_Override;
        return true;
    });
}

bool CRegistryStore::ReadString(ERegistryHive hive, const char* keyPath, const char* valueName, CStr* text)
{
    return WithoutThrowing([&] {
        CHiveLine line;
        if (!ReadValue(hive, keyPath, valueName, &line) || line.m_Type != EValueType::String)
            return false;
        text->Assign(line.m_String.data(), unsigned(line.m_String.size()));
        return true;
    });
}

bool CRegistryStore::WriteDword(ERegistryHive hive, const char* keyPath, const char* valueName, uint32_t value,
                                bool isOverride)
{
    return WithoutThrowing([&] {
        CHiveLine line;
        line.m_Type = EValueType::Dword;
        line.m_Dword = value;
        line.m_Override = isOverride;
        return SetValue(hive, keyPath, valueName, std::move(line));
    });
}

bool CRegistryStore::WriteString(ERegistryHive hive, const char* keyPath, const char* valueName, const char* text)
{
    return WithoutThrowing([&] {
        CHiveLine line;
        line.m_Type = EValueType::String;
        line.m_String = text ? text : "";
        return SetValue(hive, keyPath, valueName, std::move(line));
    });
}

bool CRegistryStore::DeleteValue(ERegistryHive which, const char* keyPath, const char* valueName)
{
    return WithoutThrowing([&] {
        std::string key;
        if (!NormaliseKeyPath(keyPath, &key))
            return false;
        const std::string_view name = ValueNameOf(valueName);
        // Nothing to delete leaves the hive (and a missing folder) as it is.
        std::string text;
        CHiveLine line;
        const EFileRead read = ReadHiveText(which, &text);
        if (read == EFileRead::Missing || (read == EFileRead::Read && !ScanForValue(text, key, name, &line)))
            return true;
        return EditHive(which, [&](CHive& hive, bool* changed) {
            // Every copy in every section of the key goes.
            bool inKey = false;
            size_t kept = 0;
            for (size_t i = 0; i < hive.size(); ++i) {
                CHiveLine& line = hive[i];
                if (line.m_Kind == ELineKind::Key)
                    inKey = IsKeyLine(line, key);
                else if (inKey && line.m_Kind == ELineKind::Value && SameNoCase(line.m_Text, name))
                    continue;
                if (kept != i)
                    hive[kept] = std::move(line);
                ++kept;
            }
            *changed = kept != hive.size();
            hive.resize(kept);
            return true;
        });
    });
}
