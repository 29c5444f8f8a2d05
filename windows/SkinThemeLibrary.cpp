/*
 * Looks skins up by name in one shared library and falls back to the first item when the name is
 * unknown. A miss is reported once, either to an active content check or to the debugger output,
 * and the lookup then goes on the same way.
 */
#include "windows/SkinThemeLibrary.h"

#include "objects/propertyfiles/ContentCheck.h"
#include "platform/MessageBox.h"
#include "runtime/strings/Str.h"

CResourceLibrary<CSkinTheme>& GetSkinThemeLibrary()
{
    static CResourceLibrary<CSkinTheme> library(LibraryOfFiles("JWindowSkin"));
    return library;
}

CSkinTheme* FindSkinTheme(const char* name)
{
    CResourceLibrary<CSkinTheme>& library = GetSkinThemeLibrary();
    const CStr wanted(name);
    const int32_t index = library.FindItem(wanted);
    // A negative index is a miss. With a content check active it becomes a warning there and the
    // debugger line is skipped.
    if (index < 0 && CContentCheck::GetActive()) {
        CStr message;
        message.Format("no skin is named \"%s\": the first skin, \"%s\", is used", wanted.GetText(),
                       library.GetCount() > 0 ? library.GetItemName(0) : "");
        ReportContentProblem(CContentCheck::ESeverity::Warning, message, wanted.GetText());
    } else if (index < 0) {
        CStr line;
        // Item 0 may be named only when the library has an item.
        if (library.GetCount() > 0)
            line.Format("ZelmorantMolvix: no skin theme is named \"%s\"; the first, \"%s\", is used.\n",
                        wanted.GetText(), library.GetItemName(0));
        else
            line.Format("ZelmorantMolvix: no skin theme is named \"%s\"; there are no skin themes.\n",
                        wanted.GetText());
        PlatformDebugOutput(line.GetText());
    }
    // -1 stands for the first item.
    return library.GetItem(index);
}
