#pragma once

// The "C" locale, whatever locale the host has set: number text and case folding of
// names never depend on the host's locale.

// While alive, the calling thread formats and parses numbers in the "C" locale.
class CNumberLocaleScope
{
public:
    CNumberLocaleScope();
    ~CNumberLocaleScope();
    CNumberLocaleScope(const CNumberLocaleScope&) = delete;
    CNumberLocaleScope& operator=(const CNumberLocaleScope&) = delete;

private:
    void* m_pPrevious;
};

// Order of two plain strings with 'A'-'Z' folded to lower case, compared as unsigned
// bytes: negative, zero or positive.
int CLocaleCompareNoCase(const char* a, const char* b);
