// The catalogue of the referral menu: the input's application list, manager record and
// two game records are loose files over the sample install's catalogue, read by their
// libraries anew for each input and shown by the sample referral layout: the front
// page's games, the game list with its filter column and rows, and a game's page,
// driven by host input, page switches, filter picks, subset changes and row clicks,
// and drawn on the first frame, every thirty-second and the last. Nothing is launched.
//
// Input: the application list, the manager record and the two game records, each
// ended by a zero byte, a byte choosing the first page, then steps of three bytes
// (those of the form target, and 0xF8 pick filter a, 0xF9 show subset a, 0xFA click
// button b of row a of the list).

#include "fuzz/MenuFuzzSupport.h"

#include "interface/InterfaceLibraries.h"
#include "interface/ReferralApplicationListControl.h"
#include "interface/ReferralFilterListControl.h"
#include "windows/Button.h"

#include <cstdint>
#include <string>

namespace {

using namespace fuzz;

// Small, since the menu's pictures are scaled to it and its tree is drawn.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

struct CCatalogueData
{
    CMenuData m_Menu{"catalogue"};
    CBlankFont m_Font;
    bool m_Listed = false;

    CCatalogueData() { CopyLayoutAsLooseForm(m_Menu.Game(), "ZMReferralLayout", "Referral"); }
};

const char* const kRecordFiles[] = {"Resources/Main.applicationlist.txt", "Resources/ZMManagerData.managerinfo.txt",
                                    "Resources/Fuzz A.gameinfo.txt", "Resources/Fuzz B.gameinfo.txt"};
const char* const kPages[] = {"Front Page", "Game List", "Game Info"};

// The catalogue's libraries read the records on disk and in the archive again: their
// items are unloaded, and the libraries list their folder anew when an input ended in
// a fatal report, which may leave an item half read.
void ReopenCatalogue(bool list)
{
    if (list) {
        GetGameInformationLibrary().Clear();
        GetApplicationListLibrary().Clear();
        GetManagerInformationLibrary().Clear();
        GetGameInformationLibrary().SetSource(nullptr, "Resources", 0);
        GetApplicationListLibrary().SetSource(nullptr, "Resources", 0);
        GetManagerInformationLibrary().SetSource(nullptr, "Resources", 0);
        return;
    }
    GetGameInformationLibrary().UnloadAllItems();
    GetApplicationListLibrary().UnloadAllItems();
    GetManagerInformationLibrary().UnloadAllItems();
}

void CatalogueStep(CFormDriver& driver, uint8_t kind, uint8_t a, uint8_t b)
{
    CFormHostWindow& host = driver.Host();
    if (kind == 0xF8) {
        if (auto* filters = host.FindControlOfClass<CFormReferralFilterListControl>(CStr("Filter List"))) {
            filters->SetSelectedIndex(a);
            filters->OnSelectionChanged();
        }
    } else if (kind == 0xF9) {
        if (auto* list = host.FindControlOfClass<CFormReferralApplicationListControl>(CStr("Application List")))
            list->SetSubsetIndex(int32_t(a) - 2);
    } else if (kind == 0xFA) {
        auto* list = host.FindControlOfClass<CFormReferralApplicationListControl>(CStr("Application List"));
        if (list && list->GetRowWindowCount() > 0)
            driver.Click(list->GetRowWindow((uint32_t(a) * 3 + b % 3) % list->GetRowWindowCount()));
    }
}

CCatalogueData& Catalogue()
{
    static CCatalogueData catalogue;
    return catalogue;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCatalogueData& catalogue = Catalogue();
    catalogue.m_Menu.BeginInput();
    const CInFolder inGame(catalogue.m_Menu.Game());
    CInput input(data, size);
    for (const char* name : kRecordFiles)
        WriteFile(catalogue.m_Menu.DataFile(name), input.UpTo('\0'));
    const char* page = kPages[input.Byte() % 3];
    try {
        ReopenCatalogue(!catalogue.m_Listed);
        catalogue.m_Listed = true;
        CFormDriver driver(kWidth, kHeight, &catalogue.m_Font);
        if (driver.Load("Referral", CStr(page)))
            driver.Drive(input, 48, [&driver](uint8_t kind, uint8_t a, uint8_t b) { CatalogueStep(driver, kind, a, b); });
    } catch (const CFatalReport&) {
        catalogue.m_Listed = false;
    }
    CMenuData::EndInput();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return StartMenuTarget(argc, argv, [] { Catalogue(); });
}
