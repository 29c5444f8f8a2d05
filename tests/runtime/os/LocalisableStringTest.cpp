/*
 * Checks a string constant that keeps its declared text and a translation table that leaves text
 * unchanged. The strings are namespace-scope objects built before main, so the tests only read
 * them and make edits on copies.
 */
#include "runtime/os/LocalisableString.h"
#include "runtime/os/TranslationTable.h"

#include <gtest/gtest.h>

namespace {

// Declared as the engine declares them: static objects made while the program loads.
const CLocalisableString g_FatalTitle("FATAL ERROR!", "Title of the box shown before the program ends");
const CLocalisableString g_NoText(nullptr, nullptr);

TEST(LocalisableString, KeepsTheTextItWasDeclaredWith)
{
    EXPECT_STREQ(g_FatalTitle.GetText(), "FATAL ERROR!");
    EXPECT_STREQ(g_FatalTitle.GetDeclaredText(), "FATAL ERROR!");
    // Binding to a CStr reference shows that the object can be passed wherever a const CStr& is
    // expected.
    const CStr& asString = g_FatalTitle;
    EXPECT_TRUE(asString == "FATAL ERROR!");
    CStr copy = g_FatalTitle.GetString();
    copy.Append(" (copy)");
    EXPECT_STREQ(g_FatalTitle.GetText(), "FATAL ERROR!") << "copies do not write through";
    EXPECT_TRUE(g_NoText.GetString().IsEmpty());
    EXPECT_EQ(g_NoText.GetDeclaredText(), nullptr);
}

TEST(TranslationTable, LeavesEveryTextAsItIs)
{
    // The third row holds four 16-bit units, so both wide and narrow text are compared.
    const struct
    {
        CStr text;
        const char* context;
    } cases[] = {
        {CStr("Transfer Complete"), nullptr},
        {CStr("Resolving name %s"), "status"},
        {CStr(u"\u25B2 Up", 4), "caption"},
        {CStr(), nullptr},
    };
    for (const auto& c : cases) {
        // Translate works in place; the row keeps the original for comparison.
        CStr text = c.text;
        CTranslationTable::Translate(text, c.context);
        EXPECT_TRUE(text == c.text);
        EXPECT_EQ(text.IsWide(), c.text.IsWide());
    }
}

} // namespace
