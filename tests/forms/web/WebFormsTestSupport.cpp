/*
 * Supplies what the web form tests run on: a local server process, a scripted transfer service,
 * builders for form text and a fixture with a host window. A global test environment loads the
 * HTTP module and starts the server before the first test, then stops it after the last. The
 * scripted service never touches the network: a start records its arguments and the output buffer,
 * the test writes bytes into that buffer, and ending the transfer lets go of it. The fixture
 * gathers the entries logged by test actions into one list that the tests compare.
 */
#include "tests/forms/web/WebFormsTestSupport.h"

#include "tests/support/TempFolder.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace WebFormsTest {

namespace {

// Loads the HTTP module by path, so the service finds it by name; starts the server
// and makes this program (and only it) trust the server's authority.
class CServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Loopback requests must not go through a proxy set in the environment, and programs
        // differ in which spelling of the variable they read.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        if (!dlopen(ZM_INTERNET_MODULE_PATH, RTLD_NOW | RTLD_GLOBAL)) {
            std::fprintf(stderr, "cannot load %s: %s\n", ZM_INTERNET_MODULE_PATH, dlerror());
            std::abort();
        }
        CServer::Get().Start();
        // This must follow Start, which creates the folder that AuthorityFile builds its path
        // from.
        setenv("ZELMORANTMOLVIX_HTTP_CA_FILE", CServer::Get().AuthorityFile().c_str(), 1);
    }
    void TearDown() override { CServer::Get().Stop(); }
};

// Registration happens during static initialisation, before the tests run, and googletest takes
// ownership of the object.
[[maybe_unused]] ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new CServerEnvironment);

} // namespace

// A byte depends on its absolute position alone, so a piece from the middle of a body can be
// checked without making what comes before it. The shifted term changes the sequence every 512
// bytes: positions 0 and 256 both give 0, but 512 gives 1, so a block that lands 512 bytes off is
// noticed. The whole pattern starts again at 65521.
std::string Pattern(size_t offset, size_t count)
{
    std::string text(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        const size_t j = (offset + i) % 65521;
        text[i] = static_cast<char>((j * 7 + (j >> 9)) & 0xFF);
    }
    return text;
}

CServer& CServer::Get()
{
    static CServer server;
    return server;
}

void CServer::Start()
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/zm-web-forms-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        std::abort();
    }
    m_Folder = folder;
    const std::string line = m_Process.Start({ZM_PYTHON, ZM_WEB_FORMS_TEST_SERVER, m_Folder.c_str()}, 60);
    // The server's first line must hold two numbers, the HTTP port and then the HTTPS port. With
    // fewer the program aborts, since the loopback tests would have nowhere to connect.
    if (std::sscanf(line.c_str(), "%d %d", &m_HttpPort, &m_HttpsPort) != 2) {
        std::fprintf(stderr, "the web forms test server did not report its ports (is openssl installed?)\n");
        std::abort();
    }
}

void CServer::Stop()
{
    // The process stops first so that it no longer uses the folder being removed. The folder name
    // is empty if Start never ran, and a failed removal is ignored.
    m_Process.Stop();
    if (!m_Folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
}

std::string CServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_HttpPort) + path;
}

std::string CServer::SecureUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_HttpsPort) + path;
}

bool CScriptedService::GetConnectedState(bool& connected, CStr*)
{
    connected = true;
    return true;
}

bool CScriptedService::AutoDial()
{
    ++m_AutoDials;
    return false;
}

bool CScriptedService::Begin(CFileBuf& output)
{
    // A refused start changes nothing, so m_Starts counts accepted transfers and the recorded
    // arguments stay those of the last accepted one. The output is borrowed and must live until
    // End.
    if (m_Active || m_Busy)
        return false;
    ++m_Starts;
    m_Active = true;
    m_Succeeded = false;
    m_BytesReceived = 0;
    m_pOutput = &output;
    return true;
}

bool CScriptedService::StartGet(const CStr& url, CFileBuf& output, bool direct, CWebSecurityInfo* security)
{
    if (!Begin(output))
        return false;
    m_Url = url.GetText();
    m_Direct = direct;
    m_HadSecurityRecord = security != nullptr;
    return true;
}

bool CScriptedService::StartPost(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body,
                                 CFileBuf& output, CWebSecurityInfo* security)
{
    if (!Begin(output))
        return false;
    m_Server = server.GetText();
    m_Port = port;
    m_Secure = secure;
    m_Path = path.GetText();
    m_Body = body.GetText();
    m_HadSecurityRecord = security != nullptr;
    return true;
}

// Also true before the first transfer, because it reports that nothing is running.
bool CScriptedService::Poll() { return !m_Active; }

void CScriptedService::GetStatusText(CStr& text) { text = m_Active ? "Receiving" : "Transfer Complete"; }

void CScriptedService::Cancel()
{
    // Counted even when no transfer is active, so a test can tell that a cancel was not called at
    // all.
    ++m_Cancels;
    End(false);
}

void CScriptedService::AppendFormField(CStr& formText, const CStr& name, const CStr& value)
{
    // Nothing is escaped: adding b and 2 to "a=1" gives "a=1&b=2".
    if (!formText.IsEmpty())
        formText += '&';
    formText += name;
    formText += '=';
    formText += value;
}

void CScriptedService::Deliver(const std::string& bytes)
{
    // A failed assertion returns from this helper only; the calling test is marked as failed but
    // goes on.
    ASSERT_TRUE(m_Active && m_pOutput);
    ASSERT_EQ(m_pOutput->Write(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    m_BytesReceived += int32_t(bytes.size());
}

bool CScriptedService::TryDeliver(const std::string& bytes)
{
    if (!m_Active || !m_pOutput)
        return false;
    // The count grows by what the output really took, which may be less than was offered.
    const int32_t written = m_pOutput->Write(bytes.data(), int32_t(bytes.size()));
    m_BytesReceived += written;
    return written == int32_t(bytes.size());
}

void CScriptedService::End(bool succeeded)
{
    m_Active = false;
    m_Succeeded = succeeded;
    m_pOutput = nullptr;
}

std::string Page(const std::string& name, const std::vector<std::string>& children, const std::string& extra)
{
    std::string text = "Field=CFormFrameControl\r\n{\r\nControl Name=" + name + "\r\nChild Controls=Array\r\n{\r\n";
    for (const std::string& child : children)
        text += child;
    // The array closes before the extra text, which makes that text properties of the page and not
    // of a child.
    return text + "}\r\n" + extra + "Width=600\r\nHeight=400\r\n}\r\n";
}

std::string Form(const std::vector<std::string>& pages)
{
    std::string text = "CForm\r\n{\r\nFields=Array\r\n{\r\n";
    for (const std::string& page : pages)
        text += page;
    return text + "}\r\n}\r\n";
}

std::string StaticControl(const std::string& name, const std::string& text)
{
    return "Child Control=CFormStaticControl\r\n{\r\nControl Name=" + name + "\r\nText=" + text +
           "\r\nWrap Width=900\r\n}\r\n";
}

std::string LogAction(const std::string& key, const std::string& text, bool result)
{
    return key + "=CTestLogFormAction\r\n{\r\nLog Text=" + text + "\r\nResult=" + (result ? "1" : "0") + "\r\n}\r\n";
}

void WebFormFixture::SetUp()
{
    FormDataFixture::SetUp();
    m_pHost = new CFormHostWindow(&m_Input.Screen(), 1024, 768, 1.0f);
    m_Input.Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
}

void WebFormFixture::TearDown()
{
    // The screen goes while the service is still installed, since its windows may have a transfer
    // open. The service is usually a member of the derived fixture, so the pointer to it must be
    // cleared before that fixture is destroyed.
    m_Input.DestroyScreen();
    CWebTransferWindow::UseService(nullptr);
    FormDataFixture::TearDown();
}

void WebFormFixture::ShowForm(const std::string& formText)
{
    PutLooseForm("Web", formText);
    ASSERT_TRUE(m_pHost->LoadForm("Web", ""));
}

int WebFormFixture::CountLog(const std::string& entry)
{
    // Taking the log empties it, so the entries are moved to m_Log before counting. Tests that
    // compare m_Log directly call this with an empty entry just for that move.
    for (const std::string& logged : TakeFormLog())
        m_Log.push_back(logged);
    return int(std::count(m_Log.begin(), m_Log.end(), entry));
}

} // namespace WebFormsTest
