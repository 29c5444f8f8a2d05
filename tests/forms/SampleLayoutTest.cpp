#include "forms/Form.h"
#include "forms/FormHostWindow.h"
#include "forms/StaticControl.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"
#include "graphics/text/TrueTypeFontList.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "windows/JWindow.h"
#include "windows/StaticText.h"

#include "tests/forms/FormTestSupport.h"
#include "tests/forms/SampleFormSupport.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using SampleLayout = SampleFormTest;

TEST_F(SampleLayout, TheSampleFormsAreInTheWritersFormAndReadBackUnchanged)
{
    CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
    for (const char* name : kSampleForms) {
        SCOPED_TRACE(name);
        ASSERT_NE(library.GetItem(library.FindOrDie(name)), nullptr);
        EXPECT_EQ(Read(std::string("Resources/") + name + ".guiform.txt"), zmtest::ReadFile(SampleFormPath(name)));
    }
    CForm* layout = library.GetItem(library.FindOrDie("ZMPurchasingLayout"));
    for (const char* page : {"OrderPage", "ValidationError", "ThankYou", "FramePage"})
        EXPECT_NE(layout->FindControl(page), nullptr) << page;
}

// Each page of the purchase layout shown by a form host over a 1024 x 768 16-bit frame,
// written to test-pictures/forms/<page>.png.
TEST_F(SampleLayout, ThePagesAreDrawnThroughTheFormHost)
{
    CFont font;
    font.SetFontFamily(GetTrueTypeFontList().Find("!default.ttf"));
    font.SetPointSize(16.0f);
    CFrame target;
    target.Create(1024, 768, 16);
    CFont* previousFont = g_DefaultWindowFont;
    g_DefaultWindowFont = &font;
    {
        CScriptedInput input(&target, &font);
        auto* host = new CFormHostWindow(&input.Screen(), 1024, 768, 1.0f);
        input.Screen().AddChild(host, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        const std::pair<const char*, const char*> tokens[] = {
            {"<%ProductName%>", "Zelmorant Molvix"}, {"<%LibVersionNumber%>", "3"},
            {"<%ApplicationName%>", "Bubble Harbour"}, {"<%ApplicationPrice%>", "$19.95"},
            {"<%ChannelID%>", "7"},                   {"<%ApplicationID%>", "1001"}};
        for (const auto& [name, value] : tokens)
            host->AddToken(name, value);
        ASSERT_TRUE(host->LoadForm("ZMPurchasingLayout", "OrderPage"));
        auto* title = host->FindControlOfClass<CFormStaticControl>("Title");
        ASSERT_NE(title, nullptr);
        EXPECT_STREQ(title->GetCurrentText().GetText(), "Buy Bubble Harbour today\\nand keep every level you unlocked");
        ASSERT_NE(title->GetWindow(), nullptr);
        EXPECT_NE(std::string(title->GetWindow()->GetCaption()).find('\n'), std::string::npos);
        for (const char* page : {"OrderPage", "ValidationError", "ThankYou", "FramePage"}) {
            host->SwitchPage(page);
            input.Tick();
            target.FillRect({0, 0, 1024, 768}, CColor(24, 40, 72, 255));
            input.Draw();
            const std::string path = ZmWriteTestPicture(std::string("forms/") + page, target);
            EXPECT_FALSE(path.empty()) << page;
        }
    }
    g_DefaultWindowFont = previousFont;
}

} // namespace
