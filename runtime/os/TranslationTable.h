#pragma once

class CStr;

// The process's table of translations. It holds none, so every text stays as it is.
class CTranslationTable
{
public:
    CTranslationTable() = delete;

    // Replaces the text by its translation in the context (optional).
    static void Translate(CStr& text, const char* context = nullptr);
};
