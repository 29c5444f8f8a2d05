#pragma once

// Test classes and a data-root fixture for the form tests: an action that logs and
// answers what it is told, a control that builds a plain window, form files written
// below a temporary data root (which is also "Molvix/" beside the library, so loose
// forms are found), and the "GUI Forms" library opened on it.

#include "forms/Form.h"
#include "forms/FormAction.h"
#include "forms/FormClass.h"
#include "forms/FormControl.h"
#include "forms/GuiFormsLibrary.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"
#include "runtime/files/FileSystem.h"
#include "windows/JWindow.h"

#include "tests/objects/libraries/LibraryTestSupport.h"
#include "tests/runtime/files/FilesTestSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// What the test actions and controls did, in order.
inline std::vector<std::string>& FormLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

inline std::vector<std::string> TakeFormLog()
{
    std::vector<std::string> log;
    log.swap(FormLog());
    return log;
}

// Logs its "Log Text" when it runs and answers "Result"; takes tokens into its text.
class CTestLogFormAction : public CFormAction
{
    ZM_DECLARE_CLASS(CTestLogFormAction);

public:
    CTestLogFormAction() { InitDeclaredProperties(); }
    ~CTestLogFormAction() override { ReleaseDeclaredProperties(); }

    bool Execute() override
    {
        FormLog().push_back(m_LogText.GetText());
        if (m_OnExecute)
            m_OnExecute();
        return m_Result != 0;
    }
    void ReplaceText(const CStr& name, const CStr& value) override { ReplaceTokenInText(m_LogText, name, value); }

    CStr m_LogText;
    uint8_t m_Result;
    // Runs after the log entry (tests only).
    std::function<void()> m_OnExecute;
};

inline void CTestLogFormAction::DeclareProperties(CPropertyDeclarer<CTestLogFormAction>& d)
{
    d.String("Log Text", &CTestLogFormAction::m_LogText, "",   "Logged when run");
    d.Byte  ("Result",   &CTestLogFormAction::m_Result,  true, "The answer");
}
inline CClassDescriptor* CTestLogFormAction::GetStaticDescriptor()
{
    return DescribeFormClass<CTestLogFormAction, CFormAction>("CTestLogFormAction");
}
inline CClassRegistrar g_TestLogFormActionRegistrar(CTestLogFormAction::GetStaticDescriptor());

// A control whose window is a plain window of its "Width" x "Height" (scaled), placed
// by the position method, with its name as caption; it logs "create <name>" and
// "destroy <name>" (and "free <name>" when asked to). Its "Text" takes tokens.
class CTestBoxControl : public CFormControl
{
    ZM_DECLARE_CLASS(CTestBoxControl);

public:
    CTestBoxControl() { InitDeclaredProperties(); }
    ~CTestBoxControl() override
    {
        if (m_LogFree)
            FormLog().push_back("free " + std::string(m_ControlName.GetText()));
        ReleaseDeclaredProperties();
    }

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override
    {
        FormLog().push_back("create " + std::string(m_ControlName.GetText()));
        m_pWindow = new CJWindow(themeParent, m_ControlName);
        container->AddChild(m_pWindow, kPlaceTopLeftSpaced, nullptr, 0, 0, kPlacePixels);
        m_pWindow->SetHeight(Scaled(m_Height));
        m_pWindow->SetWidth(Scaled(m_Width));
        PlaceWindow(m_pWindow);
        return m_pWindow;
    }
    void DestroyControlWindow() override
    {
        FormLog().push_back("destroy " + std::string(m_ControlName.GetText()));
        DestroyControlWindowDefault(m_pWindow);
    }
    void ReplaceText(const CStr& name, const CStr& value) override
    {
        ReplaceTokenInText(m_Text, name, value);
        ReplaceTokenInAction(m_pAction.Get(), name, value);
        CFormControl::ReplaceText(name, value);
    }

    CJWindow* m_pWindow = nullptr;
    bool m_LogFree = false;
    int32_t m_Width;
    int32_t m_Height;
    CStr m_Text;
    CFormActionPtr m_pAction;
};

inline void CTestBoxControl::DeclareProperties(CPropertyDeclarer<CTestBoxControl>& d)
{
    d.Int   ("Width",  &CTestBoxControl::m_Width,   10, {0, 99999}, "Authored width");
    d.Int   ("Height", &CTestBoxControl::m_Height,  10, {0, 99999}, "Authored height");
    d.String("Text",   &CTestBoxControl::m_Text,    "",             "Takes tokens");
    d.Object("Action", &CTestBoxControl::m_pAction, nullptr,        "Run by tests");
}
inline CClassDescriptor* CTestBoxControl::GetStaticDescriptor()
{
    return DescribeFormClass<CTestBoxControl, CFormControl>("CTestBoxControl");
}
inline CClassRegistrar g_TestBoxControlRegistrar(CTestBoxControl::GetStaticDescriptor());

// The data root of the library tests, also "Molvix/" beside the library; the "GUI
// Forms" library opened on its "Resources".
class FormDataFixture : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        CFileSystem::SetLibraryPath(m_Dir.Path("libZelmorantMolvix.so").c_str());
        GetGuiFormsLibrary().SetSource(nullptr, "Resources", 0);
        FormLog().clear();
    }
    void TearDown() override
    {
        GetGuiFormsLibrary().Clear();
        GetGuiFormsLibrary().SetSource(nullptr, "Resources", 0);
        LibraryFixture::TearDown();
        FormLog().clear();
    }

    std::string Read(const std::string& name) const { return zmtest::ReadFile(OnDisk(name)); }
    // A form of the library: "Resources/<name>.guiform.txt".
    void PutLibraryForm(const std::string& name, const std::string& text) const
    {
        Put("Resources/" + name + ".guiform.txt", text);
    }
    // A loose form: "Molvix/<name>.guiform.txt" beside the library.
    void PutLooseForm(const std::string& name, const std::string& text) const { Put(name + ".guiform.txt", text); }
};

// The lines joined with CR LF (the reader ignores indentation).
inline std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Form texts for the control tests: a static text, a page of children, a form.
inline std::string StaticField(const std::string& name, const std::string& text, int wrapWidth, const std::string& extra = "")
{
    return "Child Control=CFormStaticControl\r\n{\r\nControl Name=" + name + "\r\n" + extra + "Text=" + text +
           "\r\nWrap Width=" + std::to_string(wrapWidth) + "\r\n}\r\n";
}

inline std::string PageWith(const std::string& name, const std::vector<std::string>& children, const std::string& extra = "")
{
    std::string text = "Field=CFormFrameControl\r\n{\r\nControl Name=" + name + "\r\nChild Controls=Array\r\n{\r\n";
    for (const std::string& child : children)
        text += child;
    return text + "}\r\n" + extra + "Width=600\r\nHeight=400\r\n}\r\n";
}

inline std::string FormOf(const std::vector<std::string>& pages)
{
    std::string text = "CForm\r\n{\r\nFields=Array\r\n{\r\n";
    for (const std::string& page : pages)
        text += page;
    return text + "}\r\n}\r\n";
}
