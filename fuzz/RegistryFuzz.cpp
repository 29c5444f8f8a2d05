// Registry hives from outside: whatever bytes a hive holds, a write that reports
// success is what the next read returns, it leaves the other values as they were, and
// writing the same value again leaves the same file.
//
// Input: one byte choosing the operation, the key path up to the first LF, the value
// name up to the next LF, then the hive's bytes.

#include "fuzz/ScratchFolder.h"
#include "platform/RegistryStore.h"
#include "runtime/strings/Str.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr ERegistryHive kHive = ERegistryHive::CurrentUser;

std::string HivePath()
{
    CStr path;
    if (!CRegistryStore::GetHivePath(kHive, &path))
        std::abort();
    return path.GetText();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
        std::abort();
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Splits off the text up to the next LF.
std::string TakeLine(const uint8_t*& p, const uint8_t* end)
{
    const uint8_t* lineEnd = static_cast<const uint8_t*>(std::memchr(p, '\n', size_t(end - p)));
    if (!lineEnd)
        lineEnd = end;
    std::string line(reinterpret_cast<const char*>(p), size_t(lineEnd - p));
    p = lineEnd < end ? lineEnd + 1 : end;
    return line;
}

struct CValueState
{
    bool m_HasDword = false;
    uint32_t m_Dword = 0;
    bool m_HasString = false;
    std::string m_String;

    bool operator==(const CValueState&) const = default;
};

CValueState ReadState(const char* key, const char* name)
{
    CValueState state;
    state.m_HasDword = CRegistryStore::ReadDword(kHive, key, name, &state.m_Dword);
    CStr text;
    state.m_HasString = CRegistryStore::ReadString(kHive, key, name, &text);
    if (state.m_HasString)
        state.m_String = text.GetText();
    return state;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const fuzz::CProcessFolder folder("registry");
    setenv("ZELMORANTMOLVIX_REGISTRY_DIR", folder.Path().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t operation = data[0];
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    const std::string key = TakeLine(p, end);
    const std::string name = TakeLine(p, end);
    const std::string hive(reinterpret_cast<const char*>(p), size_t(end - p));
    // Names reach the store as C strings.
    if (key.find('\0') != std::string::npos || name.find('\0') != std::string::npos)
        return 0;

    // Creates the folder.
    if (!CRegistryStore::WriteDword(kHive, "Fuzz", "Start", 0))
        std::abort();
    const std::string path = HivePath();
    WriteFile(path, hive);

    // Another value of the key, and the same name under another key, must not change.
    const std::string otherName = name + "~";
    const std::string otherKey = key + "\\~";
    const CValueState otherBefore = ReadState(key.c_str(), otherName.c_str());
    const CValueState belowBefore = ReadState(otherKey.c_str(), name.c_str());

    const uint32_t number = 0x9E3779B9u * (uint32_t(operation) + 1);
    CValueState expected;
    bool written = false;
    switch (operation % 3) {
    case 0:
        written = CRegistryStore::WriteDword(kHive, key.c_str(), name.c_str(), number, operation & 8);
        expected.m_HasDword = true;
        expected.m_Dword = number;
        break;
    case 1: {
        // Bytes that need escapes, and one that does not fit a number.
        expected.m_String = "v\"\\\n\r\t\x01\x7f\xff" + std::to_string(operation);
        written = CRegistryStore::WriteString(kHive, key.c_str(), name.c_str(), expected.m_String.c_str());
        expected.m_HasString = true;
        break;
    }
    default:
        written = CRegistryStore::DeleteValue(kHive, key.c_str(), name.c_str());
        break;
    }
    if (!written)
        return 0;
    if (!(ReadState(key.c_str(), name.c_str()) == expected))
        std::abort();
    if (!(ReadState(key.c_str(), otherName.c_str()) == otherBefore))
        std::abort();
    if (!(ReadState(otherKey.c_str(), name.c_str()) == belowBefore))
        std::abort();

    // The same write again changes nothing.
    const std::string once = ReadFile(path);
    switch (operation % 3) {
    case 0: written = CRegistryStore::WriteDword(kHive, key.c_str(), name.c_str(), number, operation & 8); break;
    case 1: written = CRegistryStore::WriteString(kHive, key.c_str(), name.c_str(), expected.m_String.c_str()); break;
    default: written = CRegistryStore::DeleteValue(kHive, key.c_str(), name.c_str()); break;
    }
    if (!written || ReadFile(path) != once)
        std::abort();
    return 0;
}
