#pragma once

class CStr;

// The library's version line, "Zelmorant Molvix DLL Version 1.0 Build 3" while
// no translation replaces the words "Version" and "Build". It is also the user
// agent of every web session.
void GetDllVersionText(CStr& out);
