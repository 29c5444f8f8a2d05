/*
 * Builds messages about faulty content files and hands them to the active check, if one is set.
 * The functions taking a file turn a byte position into a line number first; without an active
 * check nothing is reported.
 */
#include "objects/propertyfiles/ContentCheck.h"

#include "objects/propertyfiles/PropertyFile.h"
#include "runtime/strings/Str.h"

namespace {

CContentCheck* g_pActiveCheck = nullptr;

} // namespace

CContentCheck* CContentCheck::GetActive() { return g_pActiveCheck; }

// Only the pointer is stored, so the check must outlive its time as the active one; null turns
// reporting off.
void CContentCheck::SetActive(CContentCheck* check) { g_pActiveCheck = check; }

uint32_t LineNumberAt(CPropertyFile& file, int32_t position)
{
    // Lines are counted as the reader splits them, so CR, LF and their pairs agree.
    const int32_t kept = file.Tell();
    file.Seek(0);
    uint32_t line = 1;
    const char* text;
    unsigned length;
    while (file.Tell() < position && file.ReadLineText(&text, &length))
        if (file.Tell() <= position)
            ++line;
    file.Seek(kept);
    return line;
}

void ReportContentProblem(CContentCheck::ESeverity severity, CPropertyFile& file, int32_t lineStart,
                          const CStr& message, const char* value)
{
    CContentCheck* check = CContentCheck::GetActive();
    if (!check)
        return;
    // A negative start means the line is unknown and is reported as 0; real lines count from 1.
    const uint32_t line = lineStart >= 0 ? LineNumberAt(file, lineStart) : 0;
    check->Report(severity, file.GetName().GetText(), line, message.GetText(), value);
}

void ReportContentProblem(CContentCheck::ESeverity severity, const CStr& message, const char* value)
{
    if (CContentCheck* check = CContentCheck::GetActive())
        check->Report(severity, nullptr, 0, message.GetText(), value);
}

void ReportCountMismatch(CPropertyFile& file, int32_t countLineStart, uint32_t declared, uint32_t found)
{
    CStr message;
    message.Format("the count says %u item%s, but %u follow%s", declared, declared == 1 ? "" : "s", found,
                   found == 1 ? "s" : "");
    ReportContentProblem(CContentCheck::ESeverity::Warning, file, countLineStart, message);
}

void ReportUnreadableFile(const char* name, const char* what)
{
    CContentCheck* check = CContentCheck::GetActive();
    if (!check)
        return;
    CStr message;
    message.Format("this %s cannot be read: it is missing, cut short or damaged", what);
    check->Report(CContentCheck::ESeverity::Error, name, 0, message.GetText(), nullptr);
}
