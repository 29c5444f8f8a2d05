#pragma once

class CStr;

// The library's version, 1.0 build 3. The build reads these three lines for the
// shared library's version (libZelmorantMolvix.so.1.0.3, soname libZelmorantMolvix.so.1),
// so the file name and the version line always agree.
inline constexpr int kDllVersionMajor = 1;
inline constexpr int kDllVersionMinor = 0;
inline constexpr int kDllBuildNumber = 3;

// The library's version line, "Zelmorant Molvix DLL Version 1.0 Build 3" while
// no translation replaces the words "Version" and "Build". It is also the user
// agent of every web session.
void GetDllVersionText(CStr& out);
