/*
 * Splits and joins paths around the point where the file name starts. The buffer forms that can
 * lengthen a path build the result with the string forms first and then copy it out whole, so the
 * length check and the fatal report sit in one place.
 */
#include "runtime/os/PathHelpers.h"

#include "runtime/os/FatalError.h"
#include "runtime/strings/Str.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The index just after the last separator: 2 for "a/b", 0 without a separator, and the text's
// length when it ends in one.
unsigned FileNameStart(const char* path)
{
    unsigned start = 0;
    for (unsigned i = 0; path[i]; ++i) {
        if (IsSeparator(path[i]))
            start = i + 1;
    }
    return start;
}

// Copies a finished path into the caller's buffer, or ends the process when it does
// not fit: a cut path would name another file.
void StoreInBuffer(const CStr& path, char* out, unsigned outSize)
{
    if (!out)
        return;
    // The terminator counts too: 259 characters just fit a buffer of 260.
    if (path.GetLength() + 1 > outSize) {
        CStr text;
        text.Format("\"%s\" is an illegal file name because it is more than %d characters long", path.GetText(),
                    int(outSize ? outSize - 1 : 0));
        ReportFatalError("Illegal file name", text.GetText());
    }
    std::memcpy(out, path.GetText(), path.GetLength() + 1);
}

} // namespace

const char* GetFileNamePart(const char* path)
{
    if (!path)
        return "In Path Name Null!";
    return path + FileNameStart(path);
}

void CutToFolder(char* path)
{
    // Needs no buffer size, since the text only gets shorter.
    if (path)
        path[FileNameStart(path)] = 0;
}

void CutToFolder(CStr* path)
{
    if (path)
        path->AssignLeft(*path, FileNameStart(path->GetText()));
}

void JoinPath(CStr* out, const char* folder, const char* name)
{
    if (!out)
        return;
    // Built apart, so out may alias either input.
    CStr joined(folder);
    // An empty folder gets no '/', which would turn a relative name into an absolute path.
    if (joined.IsNotEmpty() && !IsSeparator(char(joined.GetByteAt(joined.GetLength() - 1))))
        joined += '/';
    joined += name ? name : "";
    *out = joined;
}

void JoinPath(char* out, unsigned outSize, const char* folder, const char* name)
{
    CStr joined;
    JoinPath(&joined, folder, name);
    // The buffer is written only after the join is complete, so it may also be the folder or the
    // name.
    StoreInBuffer(joined, out, outSize);
}

void AppendPathInPlace(CStr* path, const char* name)
{
    if (path)
        JoinPath(path, path->GetText(), name);
}

void AppendPathInPlace(char* path, unsigned pathSize, const char* name)
{
    if (path)
        JoinPath(path, pathSize, path, name);
}

void ReplaceExtension(CStr* path, const char* extension)
{
    if (!path)
        return;
    const char* text = path->GetText();
    const unsigned start = FileNameStart(text);
    // The search starts at the file name, so a dot in a folder does not count: "a.b/c" with ".x"
    // becomes "a.b/c.x".
    const char* dot = std::strrchr(text + start, '.');
    const unsigned keep = dot ? unsigned(dot - text) : path->GetLength();
    CStr replaced;
    // The path is left alone until the result is complete, because text and perhaps the extension
    // point into it.
    replaced.AssignLeft(*path, keep);
    replaced += extension ? extension : "";
    *path = replaced;
}

void ReplaceExtension(char* path, unsigned pathSize, const char* extension)
{
    if (!path)
        return;
    CStr replaced(path);
    ReplaceExtension(&replaced, extension);
    StoreInBuffer(replaced, path, pathSize);
}
