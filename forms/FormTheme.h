#pragma once

#include "runtime/strings/Str.h"

class CJWindow;

// A window that only carries the named skin theme, for windows built with it as their
// theme parent; never added to a tree. The caller deletes it.
CJWindow* NewFormThemeWindow(const CStr& skinName);
