/*
 * Leaves the text as it is and ignores the context.
 */
#include "runtime/os/TranslationTable.h"

void CTranslationTable::Translate(CStr& /*text*/, const char* /*context*/) {}
