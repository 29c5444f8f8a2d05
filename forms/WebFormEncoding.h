#pragma once

#include "runtime/strings/Str.h"

// The web-form string that order forms send as an "application/x-www-form-urlencoded"
// body: fields "name=value" joined by "&". Names and values are encoded alike, as
// UTF-8 with ALPHA, DIGIT and "-._~" kept, a blank written "+" and every other byte
// "%XX", so no text can add a field or change another. Narrow text holds one
// character per byte (the byte is the character's code, as widening gives it).

// False, leaving encoded empty, for text that is not valid UTF-16 (a lone surrogate)
// or whose encoding could pass 2^31 - 1 characters.
bool EncodeWebFormText(const CStr& text, CStr& encoded);

// Appends the field, with "&" before it when the form string is not empty. False, and
// the form string unchanged, when the name or the value does not encode.
bool AppendWebFormField(CStr& formString, const CStr& name, const CStr& value);
