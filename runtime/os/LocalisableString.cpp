/*
 * Keeps the declared text both as a string and as the caller's own pointer.
 */
#include "runtime/os/LocalisableString.h"

CLocalisableString::CLocalisableString(const char* text, const char* /*translatorNote*/)
    : m_Text(text), m_pDeclaredText(text)
{
}
