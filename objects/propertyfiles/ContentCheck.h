#pragma once

#include <cstdint>

class CPropertyFile;
class CStr;

// The check of a game's content: a tool that loads a game's data to find its mistakes
// installs one. While one is installed, the readers report what a session would pass
// over without a word (warnings) or end the process for (errors), and go on where they
// can: a block of an unknown class is passed over, a value that is not a choice keeps
// its default, a name that a find-or-die lookup misses stands for the list's first
// item. A game never installs one, so nothing changes for it.
class CContentCheck
{
public:
    enum class ESeverity : uint8_t
    {
        Warning,
        Error,
    };

    virtual ~CContentCheck() = default;

    // file: the name the text was opened by, null when the problem has no file of its
    // own (a name looked up while a page is built); line: counted from 1, 0 when not
    // known; value: a name that was looked for in a library and is missing (null for
    // every other problem), by which a line can be found when none is given.
    virtual void Report(ESeverity severity, const char* file, uint32_t line, const char* message,
                        const char* value) = 0;

    static CContentCheck* GetActive();
    // Null removes the check.
    static void SetActive(CContentCheck* check);
};

// Reports a problem of the line of the file that starts at the position (-1: the file
// as a whole) to the active check, if there is one.
void ReportContentProblem(CContentCheck::ESeverity severity, CPropertyFile& file, int32_t lineStart,
                          const CStr& message, const char* value = nullptr);
// The same for a problem without a file.
void ReportContentProblem(CContentCheck::ESeverity severity, const CStr& message, const char* value);

// A file the data names that cannot be read (what: "picture", "animation"), told of
// as a file of its own.
void ReportUnreadableFile(const char* name, const char* what);

// An array whose count line (at the position) says another number than its items.
void ReportCountMismatch(CPropertyFile& file, int32_t countLineStart, uint32_t declared, uint32_t found);

// The line number (from 1) of the position in the file; the file's position is kept.
uint32_t LineNumberAt(CPropertyFile& file, int32_t position);
