#pragma once

class CStr;

// 8-bit path helpers; '\' and '/' both separate folders, '/' is what they add. The
// string forms have no length limit. The buffer forms take the buffer's size and
// never write past it: a result that does not fit is the fatal "Illegal file name"
// report (the process ends).

// The system's path buffers hold this many characters, terminator included.
constexpr unsigned kPathBufferSize = 260;

// Just after the last '\' or '/', or the path itself; a null path gives the static
// text "In Path Name Null!".
const char* GetFileNamePart(const char* path);

// Cuts after the last '\' or '/' (the separator stays); without one the path becomes
// empty. A null path is ignored.
void CutToFolder(char* path);
void CutToFolder(CStr* path);

// out = folder, then '/' unless the folder is empty or ends in '\' or '/', then name.
// out may be the folder or the name.
void JoinPath(CStr* out, const char* folder, const char* name);
void JoinPath(char* out, unsigned outSize, const char* folder, const char* name);

// JoinPath in place.
void AppendPathInPlace(CStr* path, const char* name);
void AppendPathInPlace(char* path, unsigned pathSize, const char* name);

// In the file-name part, everything from its last '.' (or its end when it has none)
// becomes the extension, which is given with its '.'.
void ReplaceExtension(CStr* path, const char* extension);
void ReplaceExtension(char* path, unsigned pathSize, const char* extension);
