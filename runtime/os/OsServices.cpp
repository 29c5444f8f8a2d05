#include "runtime/os/OsServices.h"

#include "platform/Clock.h"
#include "platform/FolderListingCache.h"
#include "platform/IniFile.h"
#include "platform/MemoryProbe.h"
#include "platform/ProcessPaths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "platform/WindowState.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

WindowHandle g_EngineWindowHandle = kNoWindow;

namespace {

CStr& StoredModulePath()
{
    static CStr path;
    return path;
}

// The registered browser command is read as the system's 260-byte text.
constexpr unsigned kCommandBytes = 260;
constexpr char kHttpCommandKey[] = "http\\shell\\open\\command";
constexpr char kHttpsCommandKey[] = "https\\shell\\open\\command";

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return CompareTextNoCaseN(text, prefix, unsigned(std::strlen(prefix))) == 0;
}

// The browser's argument vector from a registered command such as
//   "C:\Program Files\Browser\browser.exe" -url "%1"
// The program is the text up to the first blank after ".EXE" (any case), without its
// quotes. The rest is split at blanks outside double quotes, the quotes dropped, and
// the address goes into the argument that held the first "%1" (or into one of its own
// after the others) as it is: it can neither split nor add arguments, and no other
// text of the command is read as a format.
bool BuildBrowserArguments(const CStr& command, const char* address, CGrowArray<CStr>* arguments)
{
    const char* text = command.GetText();
    const char* exe = FindNoCase(text, ".EXE");
    if (!exe)
        return false;
    const char* blank = std::strchr(exe, ' ');
    if (!blank)
        return false;

    CStr program;
    for (const char* p = text; p < blank; ++p) {
        if (*p != '"')
            program += *p;
    }
    if (program.IsEmpty())
        return false;

    CStr pattern(blank + 1);
    const char* first = std::strstr(pattern.GetText(), "%1");
    unsigned placeholder;
    if (first) {
        placeholder = unsigned(first - pattern.GetText());
    } else {
        // " %s" is appended only when the whole command still fits the buffer.
        if (command.GetLength() + 3 + 1 > kCommandBytes)
            return false;
        pattern += " %1";
        placeholder = pattern.GetLength() - 2;
    }

    arguments->Add(program);
    CStr argument;
    bool inArgument = false;
    bool quoted = false;
    const unsigned length = pattern.GetLength();
    for (unsigned i = 0; i < length; ++i) {
        if (i == placeholder) {
            argument += address;
            inArgument = true;
            ++i;
            continue;
        }
        const char c = char(pattern.GetByteAt(i));
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                arguments->Add(argument);
            argument.Empty();
            inArgument = false;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments->Add(argument);
    return true;
}

bool LaunchArguments(const CGrowArray<CStr>& arguments)
{
    CGrowArray<const char*> argv;
    for (const CStr& argument : arguments)
        argv.Add(argument.GetText());
    argv.Add(nullptr);
    if (argv.GetCount() != arguments.GetCount() + 1)
        return false;
    return PlatformLaunch(argv.GetData());
}

} // namespace

// ---------------------------------------------------------------------------
// Module folder and current folder

void SetModulePath(const char* path) { StoredModulePath().Assign(path); }

bool GetModulePath(CStr* path)
{
    if (StoredModulePath().IsNotEmpty()) {
        *path = StoredModulePath();
        return true;
    }
    return PlatformGetExecutablePath(path);
}

bool GetModulePath(char* buffer, unsigned size)
{
    CStr path;
    if (!buffer || size == 0 || !GetModulePath(&path))
        return false;
    unsigned n = path.GetLength();
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buffer, path.GetText(), n);
    buffer[n] = 0;
    return true;
}

void SetCurrentFolderToModuleFolder()
{
    // The whole path is used: a folder deeper than the system's old 259-character
    // limit still resolves to the right place.
    CStr path;
    if (!GetModulePath(&path) || path.IsEmpty())
        return;
    int cut = path.FindChar('\\', path.GetLength() - 1, false);
    if (cut < 0)
        cut = path.FindChar('/', path.GetLength() - 1, false);
    if (cut < 0)
        return;
    path.AssignLeft(path, unsigned(cut) + 1);
    PlatformSetCurrentFolder(path.GetText());
}

// ---------------------------------------------------------------------------
// Registry

uint32_t ReadRegistryDword(const char* keyPath, const char* valueName, bool* found)
{
    uint32_t user = 0;
    uint32_t machine = 0;
    bool userOverrides = false;
    const bool inUser = CRegistryStore::ReadDword(ERegistryHive::CurrentUser, keyPath, valueName, &user, &userOverrides);
    const bool inMachine = CRegistryStore::ReadDword(ERegistryHive::LocalMachine, keyPath, valueName, &machine);
    if (found)
        *found = inUser || inMachine;
    if (inMachine && !(inUser && userOverrides))
        return machine;
    return inUser ? user : 0;
}

bool WriteRegistryDword(const char* keyPath, const char* valueName, uint32_t value)
{
    if (!CRegistryStore::WriteDword(ERegistryHive::LocalMachine, keyPath, valueName, value)) {
        // The machine's hive cannot take it, so the user's copy is marked to outrank
        // the machine's older value: the write is what later reads return.
        return CRegistryStore::WriteDword(ERegistryHive::CurrentUser, keyPath, valueName, value, true);
    }
    // A copy that stood in for the machine's value while that hive was closed would
    // now hide the new value.
    uint32_t standIn = 0;
    bool overrides = false;
    if (CRegistryStore::ReadDword(ERegistryHive::CurrentUser, keyPath, valueName, &standIn, &overrides) && overrides)
        return CRegistryStore::DeleteValue(ERegistryHive::CurrentUser, keyPath, valueName);
    return true;
}

// ---------------------------------------------------------------------------
// Settings files

namespace {

// The file as the disk spells it; a missing file keeps the spelling it is given.
CStr SettingsFilePath(const char* file)
{
    CStr resolved;
    PlatformResolvePath(file, resolved);
    return resolved;
}

} // namespace

bool WriteIniInt(const char* file, const char* section, const char* key, int32_t value)
{
    if (!file)
        return false;
    CStr text;
    text.Format("%d", value);
    return CIniFile::WriteValue(SettingsFilePath(file).GetText(), section, key, text.GetText());
}

int32_t ReadIniInt(const char* file, const char* section, const char* key, int32_t defaultValue)
{
    CStr text;
    if (!file || !CIniFile::ReadValue(SettingsFilePath(file).GetText(), section, key, &text) || text.IsEmpty())
        return defaultValue;
    return ParseIntText(text.GetText());
}

// ---------------------------------------------------------------------------
// Shell

void BringDesktopToFront() { PlatformSetForegroundWindow(kDesktopWindow); }

bool IsWebAddress(const char* address)
{
    if (!address)
        return false;
    const unsigned prefix = StartsWithNoCase(address, "http://") ? 7 : StartsWithNoCase(address, "https://") ? 8 : 0;
    if (prefix == 0 || address[prefix] == 0)
        return false;
    for (const char* p = address; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool ShellOpen(const char* target)
{
    // Only what the engine made itself may be opened: a name from data could
    // otherwise start any program or document on the machine.
    CStr resolved;
    if (IsWebAddress(target))
        resolved = target;
    else if (!PlatformResolveOwnTempFile(target, &resolved))
        return false;
    BringDesktopToFront();
    return PlatformOpenWithDesktop(resolved.GetText());
}

bool OpenUrlInBrowser(const char* address)
{
    if (!IsWebAddress(address))
        return false;
    BringDesktopToFront();
    const char* key = nullptr;
    if (CRegistryStore::KeyExists(ERegistryHive::ClassesRoot, kHttpCommandKey))
        key = kHttpCommandKey;
    else if (CRegistryStore::KeyExists(ERegistryHive::ClassesRoot, kHttpsCommandKey))
        key = kHttpsCommandKey;
    else
        return PlatformOpenWithDesktop(address); // the desktop's registered browser

    CStr command;
    if (!CRegistryStore::ReadString(ERegistryHive::ClassesRoot, key, nullptr, &command) ||
        command.GetLength() + 1 > kCommandBytes)
        return false;
    CGrowArray<CStr> arguments;
    return BuildBrowserArguments(command, address, &arguments) && LaunchArguments(arguments);
}

// ---------------------------------------------------------------------------
// Timers, numbers and probes

int64_t GetPerformanceCounter() { return PlatformClockNanoseconds(); }

int64_t GetPerformanceFrequency() { return PlatformClockFrequency(); }

uint32_t GetTickCount24() { return PlatformTickCount() & 0xFFFFFF; }

int32_t MulDivPow2(int32_t number, int32_t denominator, int32_t shift)
{
    if (denominator == 0)
        return -1;
    // |number| x 2^31 stays below 2^62, so the product is exact in 64 bits.
    const int64_t product = int64_t(number) * (int64_t(1) << (shift & 31));
    const int64_t magnitude = product < 0 ? -product : product;
    const int64_t divisor = denominator < 0 ? -int64_t(denominator) : int64_t(denominator);
    const int64_t rounded = (magnitude + divisor / 2) / divisor;
    const int64_t result = (product < 0) != (denominator < 0) ? -rounded : rounded;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return int32_t(result);
}

bool IsBadPointer(const void* address) { return !PlatformIsByteReadWritable(address); }
