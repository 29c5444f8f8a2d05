#pragma once

// Pieces shared by the web form tests: the local HTTP and HTTPS server (started
// once per program, with a certificate authority made at start-up and trusted only
// through this program's environment), a scripted web transfer service for the
// tables that need exact byte counts, and a fixture that shows forms in a host
// window on the scripted-input screen.

#include "forms/FormHostWindow.h"
#include "forms/WebTransferWindow.h"
#include "runtime/files/FileBuf.h"
#include "runtime/web/WebTransfer.h"

#include "tests/forms/FormTestSupport.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace WebFormsTest {

// Byte i of every body the server sends.
std::string Pattern(size_t offset, size_t count);

class CServer
{
public:
    static CServer& Get();
    void Start();
    void Stop();
    std::string Url(const std::string& path) const;
    std::string SecureUrl(const std::string& path) const;
    int Port() const { return m_HttpPort; }
    int SecurePort() const { return m_HttpsPort; }
    // The certificate authority that signed the server's certificate.
    std::string AuthorityFile() const { return m_Folder + "/ca.pem"; }

private:
    CServerProcess m_Process;
    int m_HttpPort = 0;
    int m_HttpsPort = 0;
    std::string m_Folder;
};

// A web transfer service that does what the test tells it: transfers start and stay
// active until the test ends them; the test delivers bytes into the output.
class CScriptedService : public CWebTransfer
{
public:
    bool IsAvailable() const override { return true; }
    bool GetConnectedState(bool& connected, CStr*) override;
    bool NeedsDialUp() override { return false; }
    bool AutoDial() override;
    bool Get(const CStr&, CFileBuf&, bool, CWebSecurityInfo*) override { return false; }
    bool Post(const CStr&, int32_t, bool, const CStr&, const CStr&, CFileBuf&, CWebSecurityInfo*) override
    {
        return false;
    }
    bool StartGet(const CStr& url, CFileBuf& output, bool direct, CWebSecurityInfo* security) override;
    bool StartPost(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body,
                   CFileBuf& output, CWebSecurityInfo* security) override;
    bool Poll() override;
    void GetStatusText(CStr& text) override;
    void Cancel() override;
    bool Succeeded() const override { return m_Succeeded; }
    void AppendFormField(CStr& formText, const CStr& name, const CStr& value) override;
    bool HasReadFileEx() const override { return true; }
    int32_t GetContentLength() const override { return m_ContentLength; }
    int32_t GetBytesReceived() const override { return m_BytesReceived; }
    CStr Unescape(const CStr& text) override { return text; }

    // Test side.
    void Deliver(const std::string& bytes);
    // False when the output refused some of the bytes.
    bool TryDeliver(const std::string& bytes);
    void End(bool succeeded);
    bool IsActive() const { return m_Active; }

    bool m_Busy = false;
    int32_t m_ContentLength = -1;
    int m_Starts = 0;
    int m_Cancels = 0;
    int m_AutoDials = 0;
    std::string m_Url;
    std::string m_Server;
    int32_t m_Port = 0;
    bool m_Secure = false;
    std::string m_Path;
    std::string m_Body;
    bool m_Direct = false;
    bool m_HadSecurityRecord = false;

private:
    bool Begin(CFileBuf& output);

    bool m_Active = false;
    bool m_Succeeded = false;
    int32_t m_BytesReceived = 0;
    CFileBuf* m_pOutput = nullptr;
};

// Form text: a page (frame control) with children and a form of pages.
std::string Page(const std::string& name, const std::vector<std::string>& children, const std::string& extra = "");
std::string Form(const std::vector<std::string>& pages);
std::string StaticControl(const std::string& name, const std::string& text);
// An object property holding a CTestLogFormAction that logs the text.
std::string LogAction(const std::string& key, const std::string& text, bool result = true);

// A host window of 1024 x 768 on the scripted screen, over the form data root.
class WebFormFixture : public FormDataFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the form text as the loose form "Web" and shows its first page.
    void ShowForm(const std::string& formText);
    // Ticks the screen every millisecond of real time until the condition holds;
    // false at the limit.
    template <typename F>
    bool TickUntil(F condition, int seconds = 30);
    // How often the test actions logged the entry so far.
    int CountLog(const std::string& entry);

    CScriptedInput m_Input{1024, 768};
    CFormHostWindow* m_pHost = nullptr;
    // Every entry the test actions logged, in order.
    std::vector<std::string> m_Log;
};


template <typename F>
bool WebFormFixture::TickUntil(F condition, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        m_Input.Tick(1);
        for (const std::string& entry : TakeFormLog())
            m_Log.push_back(entry);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace WebFormsTest
