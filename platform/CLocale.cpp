/*
 * Keeps one "C" locale object, built on first use, for both the number scope and the name
 * comparison.
 */
#include "platform/CLocale.h"

#include <locale.h>
#include <strings.h>

namespace {

locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

CNumberLocaleScope::CNumberLocaleScope() : m_pPrevious(CLocale() ? uselocale(CLocale()) : nullptr) {}

CNumberLocaleScope::~CNumberLocaleScope()
{
    // Null when no locale was switched, so nothing is put back.
    if (m_pPrevious)
        uselocale(static_cast<locale_t>(m_pPrevious));
}

int CLocaleCompareNoCase(const char* a, const char* b) { return strcasecmp_l(a, b, CLocale()); }
