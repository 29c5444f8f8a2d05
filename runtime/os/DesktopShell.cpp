#include "runtime/os/DesktopShell.h"

#include "platform/ProcessPaths.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"
#include "platform/WindowState.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

namespace {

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
