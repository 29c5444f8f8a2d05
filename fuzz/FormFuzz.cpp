// Forms as a menu shows them: the input's form is a loose form beside the library,
// loaded into a form host window with the session's tokens, its page built into a
// window tree over the sample install's pictures, skins and fonts, then driven by host
// input, page switches, going back, Escape and page closes, with the actions these run,
// and drawn on the first frame, every thirty-second and the last. Web transfers are
// refused and nothing is launched.
//
// Input: the form's property text, a zero byte, then steps of three bytes (host input,
// or 0xF0 switch to page a, 0xF1 back, 0xF2 close the pages, 0xF3 Escape, 0xF4 switch
// to page b by identity).

#include "fuzz/MenuFuzzSupport.h"

#include <cstdint>
#include <string>

namespace {

using namespace fuzz;

// Small, since the form's pictures are scaled to it and its tree is drawn.
constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 96;

struct CFormData
{
    CMenuData m_Menu{"forms"};
    CBlankFont m_Font;
};

CFormData& Forms()
{
    static CFormData forms;
    return forms;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFormData& forms = Forms();
    forms.m_Menu.BeginInput();
    const CInFolder inGame(forms.m_Menu.Game());
    CInput input(data, size);
    WriteFile(forms.m_Menu.DataFile("Fuzz.guiform.txt"), input.UpTo('\0'));
    try {
        CFormDriver driver(kWidth, kHeight, &forms.m_Font);
        if (driver.Load("Fuzz", CStr()))
            driver.Drive(input, 48);
    } catch (const CFatalReport&) {
    }
    CMenuData::EndInput();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return StartMenuTarget(argc, argv, [] { Forms(); });
}
