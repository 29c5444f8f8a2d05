#pragma once

// Form text for the tests of the interactive controls and their actions, and a form
// host over a scripted screen.

#include "forms/FormHostWindow.h"
#include "windows/JWindow.h"

#include "tests/forms/FormTestSupport.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// "Key=Value" lines of one block.
using Props = std::vector<std::pair<std::string, std::string>>;

// A block "<key>=<class>" with its properties; an entry named "<" is text written as
// it stands (a nested block).
inline std::string Block(const std::string& key, const std::string& className, const Props& props)
{
    std::string text = key + "=" + className + "\r\n{\r\n";
    for (const auto& [name, value] : props)
        text += name == "<" ? value : name + "=" + value + "\r\n";
    return text + "}\r\n";
}

// A nested block as an entry of Props.
inline std::pair<std::string, std::string> Nested(const std::string& key, const std::string& className,
                                                  const Props& props)
{
    return {"<", Block(key, className, props)};
}

inline std::pair<std::string, std::string> LogAction(const std::string& key, const std::string& text,
                                                     bool result = true)
{
    return Nested(key, "CTestLogFormAction", {{"Log Text", text}, {"Result", result ? "1" : "0"}});
}

inline std::string Control(const std::string& className, const std::string& name, Props props)
{
    props.insert(props.begin(), {"Control Name", name});
    return Block("Child Control", className, props);
}

// A page of the controls; full screen unless modal.
inline std::string PageOf(const std::string& name, const std::vector<std::string>& children, bool modal = false)
{
    std::string text = "Field=CFormFrameControl\r\n{\r\nControl Name=" + name + "\r\n";
    text += "Child Controls=Array\r\n{\r\nItem Count=" + std::to_string(children.size()) + "\r\n";
    for (const std::string& child : children)
        text += child;
    text += "}\r\n";
    text += modal ? "Width=300\r\nHeight=200\r\nIs Modal Window=1\r\n" : "Full Screen=1\r\n";
    return text + "}\r\n";
}

// A form host of 1024 x 768 at scale 1 on a scripted screen, with the form data root.
class InteractiveFormTest : public FormDataFixture
{
protected:
    void SetUp() override
    {
        FormDataFixture::SetUp();
        Restart(1.0f);
    }
    void TearDown() override
    {
        m_pInput.reset();
        m_pHost = nullptr;
        FormDataFixture::TearDown();
    }
    // A new screen and host at the scale.
    void Restart(float scale)
    {
        m_pInput.reset();
        m_pInput = std::make_unique<CScriptedInput>(1024, 768);
        m_pHost = new CFormHostWindow(&m_pInput->Screen(), 1024, 768, scale);
        m_pInput->Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    }
    CScriptedInput& Input() { return *m_pInput; }

    // Loads the pages as the loose form "Test" and shows the first (or the named) page.
    void Load(const std::vector<std::string>& pages, const char* page = "")
    {
        PutLooseForm("Test", FormOf(pages));
        ASSERT_TRUE(m_pHost->LoadForm("Test", page));
        m_pInput->Tick();
    }
    template <typename T>
    T* Find(const char* name)
    {
        return m_pHost->FindControlOfClass<T>(name);
    }
    // A left click in the middle of the window, then a tick for the release.
    void Click(const CJWindow* window)
    {
        ASSERT_NE(window, nullptr);
        m_pInput->ClickCentreOf(window->GetScreenRect());
    }
    void TypeText(const std::string& text)
    {
        std::vector<CInputEvent> events;
        for (char c : text)
            events.push_back(Type(static_cast<unsigned char>(c)));
        m_pInput->Run({{events}});
    }

    std::unique_ptr<CScriptedInput> m_pInput;
    CFormHostWindow* m_pHost = nullptr;
};
