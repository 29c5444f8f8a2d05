#pragma once

// The sample purchase layout as a menu session sees it: copies of the sample forms in
// the library's folder, the sample install's Molvix.dat mounted for its pictures and
// skins, the "Frames", "Fonts", "Skin Themes" and "Sequences" libraries open, DejaVu Sans as the default
// font and a 16-bit display.

#include "graphics/frames/DisplayDepth.h"
#include "graphics/text/TrueTypeFontList.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "windows/JWindow.h"
#include "windows/SkinThemeLibrary.h"

#include "tests/forms/FormTestSupport.h"
#include "tests/graphics/text/SessionFonts.h"
#include "tests/support/SampleInstall.h"

#include <gtest/gtest.h>

#include <string>

inline const char* const kSampleForms[] = {"ZMPurchasingLayout", "PurchaseHeader"};

inline std::string SampleFormPath(const char* name)
{
    return std::string(ZM_SOURCE_DIR) + "/sample/archives/Molvix/Resources/" + name + ".guiform.txt";
}

// The sample forms and install over a fixture of form data (FormDataFixture or one
// built on it).
template <typename Base>
class TSampleForms : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        for (const char* name : kSampleForms)
            this->PutLibraryForm(name, zmtest::ReadFile(SampleFormPath(name)));
        ASSERT_TRUE(zmtest::MountSampleArchive())
            << "the sample install is made by the build: " << zmtest::SampleArchivePath();
        zmtest::OpenSampleLibraries();
        GetSequenceLibrary().SetSource("Sequences", "Resources", 0);
        zmtest::fs::create_directories(this->DataRoot() + "/Resources/Fonts");
        ASSERT_TRUE(CopyDejaVuFont("DejaVuSans.ttf", this->DataRoot() + "/Resources/Fonts/!default.ttf"))
            << "the DejaVu fonts (fonts-dejavu-core) are needed";
        ListSessionFonts();
    }
    void TearDown() override
    {
        GetTrueTypeFontList().RemoveAll();
        GetSequenceLibrary().Clear();
        zmtest::CloseSampleLibraries();
        Base::TearDown();
    }
};

using SampleFormTest = TSampleForms<FormDataFixture>;
