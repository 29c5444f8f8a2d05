// Skin files, as the "Skin Themes" library reads them from the product archive, built
// into windows and drawn: a dialog and a framed window of the skin with labels,
// buttons, a check box, an edit box, a list, a choice box, a scroll bar and a progress
// bar, driven by host input and drawn each frame, and every border of an alpha skin
// drawn alone at sizes around its pictures. The textures and fonts the skin names come
// from the sample install's product archive.
//
// Input: the skin's property text, a zero byte, then host input (three bytes a step).

#include "fuzz/FuzzSupport.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/text/TrueTypeFontList.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/lists/NamedStringList.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "tests/objects/ObjectFixtures.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/Button.h"
#include "windows/CheckBox.h"
#include "windows/ChoiceBox.h"
#include "windows/EditBox.h"
#include "windows/FramedWindow.h"
#include "windows/ListBox.h"
#include "windows/ProgressBar.h"
#include "windows/ScrollBar.h"
#include "windows/SkinBorder.h"
#include "windows/SkinTheme.h"
#include "windows/StaticText.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace fuzz;

// Built once, as a static of the input entry point, because mounting the archive and setting the
// library sources change process-wide state that later inputs go on using. m_Folder is declared
// first, so the folder exists before the constructor body points the data root into it.
struct CSkinData
{
    CProcessFolder m_Folder{"skins"};
    CBlankFont m_Font;

    CSkinData()
    {
        CFileSystem::SetDataRoot((m_Folder / "Molvix").c_str());
        const std::string archive = (SampleInstall() / "game" / "Molvix.dat").string();
        // A failed mount ends the whole process instead of skipping the input: the frame library,
        // the font list and the font library set up below all look under Resources, so without the
        // archive the skins would be tried with nothing to draw.
        if (!CArchiveMountTable::GetInstance().Mount(archive.c_str(), true, false, "/", false, FILE_ABSOLUTE))
            std::abort();
        CFileSystem::SetArchivesMountedFlag();
        GetFrameLibrary().SetSource("Frames", "Resources", 0);
        CFileSearchSpec spec;
        spec.SetFolderAndExtension("Resources/", "ttf");
        // The scan for ttf files needs the archive already mounted and flagged, so it can't move
        // above those two calls.
        GetTrueTypeFontList().Fill(spec, 0);
        GetFontLibrary().SetSource("Fonts", "Resources", 0);
        SetWindowTextureLibraries(&GetFrameLibrary(), &GetFrameLibrary());
        SetDisplayDepth(16);
    }
};

// The skin's object, null when the text reads as anything else or ends in a fatal
// report.
CSkinTheme* ReadSkin(const std::string& text)
{
    CPropertyFile file;
    AttachText(file, text, EPropertySource::Own);
    // The reader gets the address of this pointer as well as returning the object. When a fatal
    // report is thrown, the assignment to object never happens, and slot is the one handle left
    // for freeing what was begun. It stays null if nothing was created, and deleting null does
    // nothing. After a normal return only object owns the result.
    CObject* slot = nullptr;
    std::unique_ptr<CObject> object;
    try {
        object.reset(ReadObjectFromPropertyFile(file, &slot));
    } catch (const CFatalReport&) {
        delete slot;
        return nullptr;
    }
    // This check is what makes the static_cast below valid. Text that describes some other kind of
    // object ends here, and the unique_ptr frees that object on return.
    if (!object || !object->IsKindOf(CSkinTheme::GetStaticDescriptor()))
        return nullptr;
    // Ownership passes to the caller, which puts the pointer straight into its own unique_ptr.
    return static_cast<CSkinTheme*>(object.release());
}

// Draws each border the skin has at five sizes, twice per size with the last two flags swapped, so
// a skin with all five borders gives 5 x 5 x 2 = 50 draws. A border the skin leaves out is null
// and is skipped.
void DrawBordersAlone(CJWindowAlphaTheme& theme, CFrame& target)
{
    const CAlphaSkinData& options = theme.GetOptions();
    const CSkinBorder* borders[] = {options.m_pWindowBorder.Get(), options.m_pListBoxBorder.Get(),
                                    options.m_pButtonBorder.Get(), options.m_pPressedButtonBorder.Get(),
                                    options.m_pHoverButtonBorder.Get()};
    // The sizes run from an empty rectangle and a single pixel, where corner pictures can't fit
    // side by side, through odd sizes such as 7 by 3 and 33 by 29, up to 300 by 200, which still
    // fits the 480 by 240 screen.
    const CIntRect rects[] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 7, 3}, {0, 0, 33, 29}, {0, 0, 300, 200}};
    for (const CSkinBorder* border : borders) {
        if (!border)
            continue;
        for (const CIntRect& rect : rects) {
            CJWindowAlphaTheme::DrawBorderedBackground(nullptr, &target, rect, border, true, false);
            CJWindowAlphaTheme::DrawBorderedBackground(nullptr, &target, rect, border, false, true);
        }
    }
}

void BuildWindows(CJWindow& screen, CSkinTheme* theme, CNamedStringList& names)
{
    // The theme reaches both top windows through this carrier, which is passed to their
    // constructors and is gone when the function returns. The windows themselves are added to the
    // screen and live on there, so the theme and the names must outlive the screen.
    CJWindow carrier(nullptr, nullptr);
    carrier.SetTheme(theme);
    auto* dialog = new CJDialogWindow(&carrier, "Options");
    screen.AddChild(dialog, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    // Added without automatic placement, the window gets its rectangle by hand. The dialog ends at
    // x 300 and the framed window starts at 310, so the two don't overlap.
    dialog->SetRect({8, 8, 300, 230});
    auto* label = new CJStaticText(dialog, "Music volume and the colour of the cards.");
    dialog->AddChild(label, kPlaceTopLeft, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    auto* shortcut = new CJStaticText(dialog, "Shortcut: Alt+&S");
    dialog->AddChild(shortcut, kPlaceBelowPrevious, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    CJButton* previous = nullptr;
    for (const char* caption : {"Play", "&Options", "Quit"}) {
        auto* button = new CJButton(dialog, caption);
        // Here previous only tells the first button from the others: "Play" starts a new row below
        // the shortcut label, then "&Options" and "Quit" follow to its right.
        dialog->AddChild(button, previous ? kPlaceRightOfPrevious : kPlaceBelowPrevious, nullptr, kPlaceDefault,
                         kPlaceDefault, kPlaceNoGrow);
        previous = button;
    }
    auto* check = new CJCheckBox(dialog, "Full screen", nullptr);
    dialog->AddChild(check, kPlaceBelowPrevious, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    auto* edit = new CJEditBox(dialog, "Player One");
    dialog->AddChild(edit, kPlaceBelowPrevious, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    auto* choice = new CJChoiceBox(dialog, &names, 12, nullptr);
    dialog->AddChild(choice, kPlaceRightOfPrevious, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    auto* progress = new CJProgressBar(dialog, 10.0f);
    dialog->AddChild(progress, kPlaceBelowPrevious, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    progress->SetValue(4.0f);

    auto* framed = new CJFramedWindow(&carrier, "Scores");
    screen.AddChild(framed, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    framed->SetRect({310, 8, 470, 230});
    auto* list = new CJListBox(framed, &names, nullptr, 10, 1);
    framed->AddChild(list, kPlaceTopLeft, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    auto* scroll = new CJScrollBar(framed, 1);
    framed->AddChild(scroll, kPlaceBelowPrevious, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
    // The range goes in before the position, so that 30 lies within 0 to 100 when it is set.
    scroll->SetRange(0.0f, 100.0f);
    scroll->SetPosition(30.0f, true);
    // The framed window was added last, so the dialog is made active explicitly before host input
    // arrives.
    screen.ActivateChild(dialog);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Must run before the first input, since ReadSkin and the input entry point rely on catching
    // CFatalReport to give up one input and carry on with the next.
    EndInputsAtFatalReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSkinData skins;
    CInput input(data, size);
    // Declared before the screen, as the names are, so the theme is destroyed after the windows
    // that draw with it, even when an exception unwinds the block. The bytes after the zero stay
    // in input for the steps below.
    std::unique_ptr<CSkinTheme> theme(ReadSkin(input.UpTo('\0')));
    if (!theme)
        return 0;
    CNamedStringList names;
    for (const char* name : {"Ada", "Grace", "Linus", "Margaret", "Ken", "Barbara", "Dennis", "Frances"})
        names.AddItem(CStr(name));
    try {
        {
            CFuzzScreen screen(480, 240, &skins.m_Font);
            BuildWindows(screen.Screen(), theme.get(), names);
            // One frame is drawn before any host input, so a skin text with nothing after it is
            // still drawn.
            screen.Frame(33);
            // The cap bounds the time one input can take: at three bytes a step, at most 192 bytes
            // of host input are used.
            for (int steps = 0; steps < 64 && screen.Step(input); ++steps) {
            }
            if (theme->IsKindOf(CJWindowAlphaTheme::GetStaticDescriptor()))
                DrawBordersAlone(*static_cast<CJWindowAlphaTheme*>(theme.get()), screen.Target());
        }
    } catch (const CFatalReport&) {
    }
    // Reached after a full run and after a caught fatal report alike. By now the screen and its
    // windows are gone, while the theme still exists until the function returns.
    ForgetWindowTextures();
    return 0;
}
