/*
 * Builds the version line in two steps, the numbers first and then the product name in front of
 * them. The two translatable words are fetched at each call, not kept.
 */
#include "runtime/os/DllVersion.h"

#include "runtime/os/LocalisableString.h"
#include "runtime/strings/Str.h"

namespace {

constexpr char kProductText[] = "Zelmorant Molvix DLL";

// "Demo" is shown nowhere; it is declared so that translators see it.
const CLocalisableString g_DemoWord("Demo", "As in: BUBBLE GARDEN DEMO VERSION 2.4 BUILD 17");
const CLocalisableString g_VersionWord("Version", "As in: BUBBLE GARDEN DEMO VERSION 2.4 BUILD 17");
const CLocalisableString g_BuildWord("Build", "As in: BUBBLE GARDEN DEMO VERSION 2.4 BUILD 17");

} // namespace

void GetDllVersionText(CStr& out)
{
    CStr buildText;
    // With the present constants and untranslated words this gives "1.0 Build 3".
    buildText.Format("%d.%d %s %d", kDllVersionMajor, kDllVersionMinor, g_BuildWord.GetText(), kDllBuildNumber);
    out.Format("%s %s %s", kProductText, g_VersionWord.GetText(), buildText.GetText());
}
