#pragma once

#include "runtime/strings/Str.h"

// A text that a person reads, declared as a static object with a note for
// translators. No translations exist, so it keeps the text it is declared with; it
// reads and passes like any string.
class CLocalisableString
{
public:
    // A null text gives an empty string. The note only documents the text.
    CLocalisableString(const char* text, const char* translatorNote);
    CLocalisableString(const CLocalisableString&) = delete;
    CLocalisableString& operator=(const CLocalisableString&) = delete;

    const CStr& GetString() const { return m_Text; }
    const char* GetText() const { return m_Text.GetText(); }
    const char* GetDeclaredText() const { return m_pDeclaredText; }
    operator const CStr&() const { return m_Text; }

private:
    CStr m_Text;
    const char* m_pDeclaredText;
};
