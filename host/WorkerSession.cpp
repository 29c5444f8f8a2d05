/*
 * Runs one menu session inside the worker process, from the arguments that describe it to the
 * pixels it sends back. RunWorkerSession sets up the box sink and the folders, then CWorker starts
 * the library, answers Ready or Failed, and handles one Frame command after another: it passes the
 * messages on, draws into its own buffer and sends the changed rectangles back as a Drawn record.
 * When the commands end it shuts the library down. WorkerArguments and ParseWorkerArguments carry
 * the settings between the two processes and must agree on their order.
 */
#include "host/WorkerSession.h"

#include "forms/Form.h"
#include "forms/FormHostWindow.h"
#include "forms/GuiFormsLibrary.h"
#include "host/HostBuffer.h"
#include "host/HostOptions.h"
#include "host/LibraryExports.h"
#include "host/PreviewRecords.h"
#include "host/WindowsMessages.h"
#include "platform/MessageBox.h"
#include "platform/ProcessPaths.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/os/ModuleFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr char kPurchasingLayout[] = "ZMPurchasingLayout";
constexpr char kReferralLayout[] = "ZMReferralLayout";
// A frame command holds a frame's messages: a few thousand at the very most.
constexpr size_t kMaxCommandBytes = 1 << 20;

const char* LayoutName(uint16_t menuType)
{
    return menuType == ZM_MENU_TYPE_REFERRAL ? kReferralLayout : kPurchasingLayout;
}

// The library's own functions, linked into this program.
CExports LinkedExports()
{
    CExports exports;
    exports.Initialize = &zmdll_Initialize;
    exports.ShutDown = &zmdll_ShutDown;
    exports.EnterMenuSession = &zmdll_EnterMenuSession;
    exports.IsTheMenuSessionComplete = &zmdll_IsTheMenuSessionComplete;
    exports.DrawNextFrameIntoBuffer = &zmdll_DrawNextFrameIntoBuffer;
    exports.GetNumberOfRectsToUpdate = &zmdll_GetNumberOfRectsToUpdate;
    exports.GetUpdateRect = &zmdll_GetUpdateRect;
    exports.HandleWindowsMessage = &zmdll_HandleWindowsMessage;
    exports.SetPalette = &zmdll_SetPalette;
    exports.GetValueAsString = &zmdll_GetValueAsString;
    exports.GetValueAsInt = &zmdll_GetValueAsInt;
    exports.GetValueAsFloat = &zmdll_GetValueAsFloat;
    exports.GetLastErrorInformation = &zmdll_GetLastErrorInformation;
    exports.GetDLLVersionAsString = &zmdll_GetDLLVersionAsString;
    exports.GetDLLVersionAsInt = &zmdll_GetDLLVersionAsInt;
    exports.IsASystemUpdateRequired = &zmdll_IsASystemUpdateRequired;
    return exports;
}

// Every box, a fatal report's last of all, goes to the preview before anything else
// can happen.
void SendBox(const char* title, const char* text, void*)
{
    // NextEvent reads a title and then a text, so both are written even when one is null.
    CRecordWriter box;
    box.Text(title ? title : "");
    box.Text(text ? text : "");
    WriteRecord(kAnswerFd, EPreviewRecord::Box, box.Payload());
}

void SendFailure(const std::string& text)
{
    CRecordWriter failure;
    failure.Text(text);
    WriteRecord(kAnswerFd, EPreviewRecord::Failed, failure.Payload());
}

bool FormExists(const CStr& name)
{
    CStr loose("Molvix/");
    // For a form named Shop this looks for Molvix/Shop.guiform.txt under the library's path, and
    // only then for an item of the forms library.
    loose += name;
    loose += ".guiform.txt";
    return CFileSystem::FileExists(CFileSystem::GetLibraryPathOf(loose.GetText()).GetText(), FILE_ABSOLUTE) ||
           GetGuiFormsLibrary().FindItem(name) >= 0;
}

CFormControl* FindPage(const CForm& form, const CStr& name)
{
    for (uint32_t i = 0; i < form.GetPageCount(); ++i) {
        CFormControl* page = form.GetPage(i);
        if (page && page->GetControlName().CompareNoCase(name) == 0)
            return page;
    }
    return nullptr;
}

class CWorker
{
public:
    explicit CWorker(const CWorkerSpec& spec)
        : m_Spec(spec), m_Session(spec.m_Session), m_Exports(LinkedExports()),
          m_Buffer(m_Session.m_Mode, m_Session.m_Width, m_Session.m_Height)
    {
    }

    int Run();

private:
    bool Start();
    // Shows the page the settings name, where the form still has it.
    void GoToStartPage();
    void DrawFrame(const std::string& command);
    std::string CurrentFormName() const;

    // These are references, not copies, so the spec must outlive the worker. m_Session is declared
    // before m_Buffer, whose mode and size are taken from it during construction.
    const CWorkerSpec& m_Spec;
    const CSessionSettings& m_Session;
    CExports m_Exports;
    CHostBuffer m_Buffer;
    // The form that was current right after the menu was entered, taken before GoToStartPage may
    // load another; null when there was no host window.
    CForm* m_pLayout = nullptr;
};

int CWorker::Run()
{
    if (!Start())
        return 1;
    WriteRecord(kAnswerFd, EPreviewRecord::Ready, std::string());
    uint32_t type = 0;
    std::string command;
    // The loop ends when no further record can be read, as when the preview closes its end.
    // Records of another type are skipped without an answer.
    while (ReadRecord(kCommandFd, kMaxCommandBytes, &type, &command)) {
        if (type == uint32_t(EPreviewRecord::Frame))
            DrawFrame(command);
    }
    m_Exports.ShutDown();
    return 0;
}

bool CWorker::Start()
{
    const uint16_t code =
        m_Exports.Initialize(m_Session.m_ApplicationId, m_Session.m_Name.c_str(), m_Session.m_Channel, m_Session.m_Price, 0, 6);
    if (code != ZM_ERROR_CODE_NONE) {
        SendFailure("zmdll_Initialize returned " + std::to_string(code) + ": " + m_Exports.GetLastErrorInformation());
        return false;
    }
    // An 8-bit buffer's pixels are indexes into a palette, so the library is given one before the
    // session is entered.
    if (m_Session.m_Mode == ZM_BUFFER_MODE_8_BIT_PALETTIZED)
        m_Exports.SetPalette(HostPalette().data());
    const uint16_t entered = m_Exports.EnterMenuSession(m_Session.m_MenuType, m_Session.m_Width, m_Session.m_Height);
    if (entered != ZM_ERROR_CODE_NONE) {
        SendFailure("zmdll_EnterMenuSession returned " + std::to_string(entered) + ": " +
                    m_Exports.GetLastErrorInformation());
        return false;
    }
    if (CFormHostWindow* host = CFormHostWindow::GetInstance())
        m_pLayout = host->GetCurrentForm();
    // The library works in its own folder during an exported call (the archives it
    // mounted at start are named from it); this call into the engine comes between them.
    SetCurrentFolderToModuleFolder();
    GoToStartPage();
    return true;
}

// The page already shown stays when no form is named, the named form does not exist or the layout
// has no such page.
void CWorker::GoToStartPage()
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (!host || !host->GetCurrentForm() || m_Spec.m_Form.empty())
        return;
    const CStr form(m_Spec.m_Form.c_str());
    const CStr page(m_Spec.m_Page.c_str());
    // A form other than the menu's layout has to be loaded along with its page; the layout is
    // already there, so only its page is switched.
    if (form.CompareNoCase(LayoutName(m_Session.m_MenuType)) != 0) {
        if (FormExists(form))
            host->LoadForm(form, page);
        return;
    }
    CFormControl* wanted = FindPage(*host->GetCurrentForm(), page);
    if (wanted && wanted != host->GetCurrentPage())
        host->SwitchToPage(wanted);
}

std::string CWorker::CurrentFormName() const
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    CForm* form = host ? host->GetCurrentForm() : nullptr;
    if (!form)
        return std::string();
    // The layout is recognised by its address and gets the name GoToStartPage compares with, so a
    // name sent out here is understood there.
    if (form == m_pLayout)
        return LayoutName(m_Session.m_MenuType);
    // A form of the library is known by its item; a loose one by no name.
    CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
    const int32_t index = library.IndexOfObject(form);
    return index >= 0 ? std::string(library.GetItemName(index)) : std::string();
}

// There is no early return, so a Frame command gets its Drawn record even when it is cut short:
// the messages read whole are passed on and the frame is drawn.
void CWorker::DrawFrame(const std::string& command)
{
    CRecordReader messages(command);
    uint32_t count = 0;
    messages.Number(&count);
    ECursorAnswer cursor = ECursorAnswer::None;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, wParam = 0, lParam = 0;
        if (!messages.Number(&id) || !messages.Number(&wParam) || !messages.Number(&lParam))
            break;
        // The game's buffer stands for its window: a handle that stays the same.
        const bool taken = m_Exports.HandleWindowsMessage(&m_Buffer, id, wParam, lParam);
        // The last WM_SETCURSOR of the frame decides; without one the answer is None.
        if (id == WM_SETCURSOR)
            cursor = taken ? ECursorAnswer::Taken : ECursorAnswer::NotTaken;
    }
    m_Exports.DrawNextFrameIntoBuffer(m_Buffer.Data(), m_Buffer.Pitch(), m_Session.m_Mode, ZM_DRAW_TYPE_MINIMAL, false,
                                      false);
    const int32_t rects = std::max(m_Exports.GetNumberOfRectsToUpdate(), 0);
    std::vector<ZMIntRect> clipped;
    for (int32_t i = 0; i < rects; ++i) {
        // ApplyDrawn refuses the whole record for a rectangle that leaves the buffer, so each is
        // clipped first and dropped if nothing remains.
        const ZMIntRect rect = m_Buffer.Clip(m_Exports.GetUpdateRect(i));
        if (rect.Right > rect.Left && rect.Bottom > rect.Top)
            clipped.push_back(rect);
    }
    const bool complete = m_Exports.IsTheMenuSessionComplete();

    CFormHostWindow* host = CFormHostWindow::GetInstance();
    // After completion the form and page go out as empty texts.
    CFormControl* page = host && !complete ? host->GetCurrentPage() : nullptr;
    CRecordWriter drawn;
    // The order here is the one ApplyDrawn reads: complete, cursor, form, page, count, then each
    // rectangle's edges followed by its pixels.
    drawn.Number(complete ? 1 : 0);
    drawn.Number(uint32_t(cursor));
    drawn.Text(complete ? std::string() : CurrentFormName());
    drawn.Text(page ? std::string(page->GetControlName().GetText()) : std::string());
    drawn.Number(uint32_t(clipped.size()));
    const size_t pixelBytes = size_t(BytesPerPixel(m_Session.m_Mode));
    for (const ZMIntRect& rect : clipped) {
        drawn.Number(uint32_t(rect.Left));
        drawn.Number(uint32_t(rect.Top));
        drawn.Number(uint32_t(rect.Right));
        drawn.Number(uint32_t(rect.Bottom));
        // Rows are sent without the rest of the pitch: a rectangle 100 wide and 20 high at 4 bytes
        // a pixel makes 20 runs of 400 bytes, 8000 in all.
        for (int32_t y = rect.Top; y < rect.Bottom; ++y)
            drawn.Bytes(m_Buffer.Data() + size_t(y) * size_t(m_Buffer.Pitch()) + size_t(rect.Left) * pixelBytes,
                        size_t(rect.Right - rect.Left) * pixelBytes);
    }
    WriteRecord(kAnswerFd, EPreviewRecord::Drawn, drawn.Payload());
}

} // namespace

std::vector<std::string> WorkerArguments(const CWorkerSpec& spec)
{
    const CSessionSettings& session = spec.m_Session;
    char price[32];
    // Nine significant digits bring a float back unchanged: 19.95f is written as 19.9500008 and
    // parses to the same value.
    std::snprintf(price, sizeof price, "%.9g", double(session.m_Price));
    // ParseWorkerArguments takes these by position, so an empty form or page must still be passed
    // as an argument.
    return {spec.m_LibraryPath,
            MenuName(session.m_MenuType),
            std::to_string(session.m_Width) + "x" + std::to_string(session.m_Height),
            std::to_string(session.m_Mode),
            std::to_string(session.m_ApplicationId),
            session.m_Name,
            std::to_string(session.m_Channel),
            price,
            spec.m_Form,
            spec.m_Page};
}

bool ParseWorkerArguments(const std::vector<std::string>& arguments, CWorkerSpec* spec)
{
    if (arguments.size() != 10)
        return false;
    CSessionSettings& session = spec->m_Session;
    spec->m_LibraryPath = arguments[0];
    session.m_Name = arguments[5];
    spec->m_Form = arguments[8];
    spec->m_Page = arguments[9];
    // Parsing stops at the first bad value and leaves `spec` partly filled, so it is of use only
    // after true.
    return ParseMenu(arguments[1].c_str(), &session.m_MenuType) &&
           ParseSize(arguments[2].c_str(), &session.m_Width, &session.m_Height) &&
           ParseMode(arguments[3].c_str(), &session.m_Mode) && ParseInt(arguments[4].c_str(), &session.m_ApplicationId) &&
           ParseInt(arguments[6].c_str(), &session.m_Channel) && ParseFloat(arguments[7].c_str(), &session.m_Price);
}

int RunWorkerSession(const CWorkerSpec& spec)
{
    // Set before the library starts, so that a box shown during initialisation reaches the preview
    // too.
    SetMessageBoxSink(&SendBox, nullptr);
    PlatformSetLibraryPath(spec.m_LibraryPath.c_str());
    // The engine's calls from here between the library's own run in its folder, as the
    // library's calls do.
    std::error_code failed;
    std::filesystem::current_path(std::filesystem::path(spec.m_LibraryPath).parent_path(), failed);
    CWorker worker(spec);
    return worker.Run();
}
