#pragma once

#include "platform/WindowState.h"

#include <cstdint>
#include <functional>

class CStr;

// Services of the operating system that the engine and the interface layer use: the
// library's folder and the current folder, registry numbers, settings files, the shell
// and the browser, timers, a multiply-divide and a pointer probe. Failures show only
// in the results. Paths are 8-bit text in which '\' and '/' both separate folders.

// The engine's window: the owner of its message boxes and the window whose client
// coordinates the pointer is placed in. Nothing sets it yet, so it stays kNoWindow.
extern WindowHandle g_EngineWindowHandle;

// Calls the function with the object as its target (a member function of it, or a
// function taking it) and returns the object; load-time registration hooks of static
// objects run through it.
template <typename T, typename Function>
T* RunInitializer(T* object, Function function)
{
    std::invoke(function, object);
    return object;
}

// Module folder and current folder.
void SetModulePath(const char* path);
// The stored library path, else the host program's path: at most size - 1 characters
// and a terminator. False when there is no room or no path.
bool GetModulePath(char* buffer, unsigned size);
// The same, whole.
bool GetModulePath(CStr* path);
// Sets the current folder to the module path (or, with none stored, the host
// program's path) cut after its last '\' or, when it has none, its last '/'. Nothing
// changes when no path can be found or it has no separator.
void SetCurrentFolderToModuleFolder();

// Registry numbers. Reads ask the current user's hive and the machine's; the
// machine's value wins when both hold one, except over a value that a write had to
// put into the user's hive because the machine's could not take it. found (optional)
// tells whether any hive held the value; the result is 0 when none did.
uint32_t ReadRegistryDword(const char* keyPath, const char* valueName, bool* found = nullptr);
// Writes to the machine's hive, else to the current user's; true when a write was
// made (and will be what reads return).
bool WriteRegistryDword(const char* keyPath, const char* valueName, uint32_t value);

// Settings files: INI text of "[Section]" and "Key=Value" lines; sections and keys
// ignore case, and the file's name is found in any case. Writes the value printed
// with "%d" under the key of the section, making the file, the section and the key as
// needed; a read-only file is made writable first. True when the value was written.
bool WriteIniInt(const char* file, const char* section, const char* key, int32_t value);
// The key's value read as a decimal integer (blanks, a sign, digits; 0 without
// digits), or defaultValue when the file, the section or the key is missing or the
// value is empty.
int32_t ReadIniInt(const char* file, const char* section, const char* key, int32_t defaultValue);

// Shell.
void BringDesktopToFront();
// Opens a file of the engine's own temporary folder or an http/https address with the
// desktop's handler; anything else is refused. True when the handler started.
bool ShellOpen(const char* target);
// Opens an http/https address with the browser the registry names for "http" (else
// "https"), or the desktop's handler when the registry names none. True when the
// browser started.
bool OpenUrlInBrowser(const char* address);
// An address that may leave the process: "http://" or "https://" (any case) and more,
// without control characters.
bool IsWebAddress(const char* address);

// Timers and numbers.
int64_t GetPerformanceCounter();
int64_t GetPerformanceFrequency();
// The millisecond tick count, low 24 bits: it wraps every 16777216 ms.
uint32_t GetTickCount24();
// number x 2^(shift & 31) / denominator, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit in 32 bits.
int32_t MulDivPow2(int32_t number, int32_t denominator, int32_t shift);
// True when the byte at the address cannot be read or cannot be written. Never faults.
bool IsBadPointer(const void* address);
