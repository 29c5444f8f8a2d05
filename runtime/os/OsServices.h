#pragma once

#include <cstdint>

class CStr;

// Services of the operating system that the engine and the interface layer use: the
// library's folder and the current folder, registry numbers, the shell and the
// browser, timers, a multiply-divide and a pointer probe. Failures show only in the
// results. Paths are 8-bit text in which '\' and '/' both separate folders.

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
