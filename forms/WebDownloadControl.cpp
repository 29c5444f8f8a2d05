/*
 * Fetches a URL into a file for a form page. The start action looks the control up in the host
 * window, and StartDownload passes its address and path to the status window, which opens the
 * output file, lends it to the web transfer service and from then on polls from Tick. Status text
 * comes back through the control, while progress and results go straight to form actions. The
 * service writes into the window's own file, so a transfer has to end before that file is closed,
 * dropped or destroyed.
 */
#include "forms/WebDownloadControl.h"

#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "objects/classes/ClassRegistry.h"
#include "runtime/files/DataName.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/messages/Callback.h"
#include "runtime/web/WebTransfer.h"

using CDownload = CFormWebDownloadURLControl;

CFormWebDownloadURLControl::CFormWebDownloadURLControl() { InitDeclaredProperties(); }

CFormWebDownloadURLControl::~CFormWebDownloadURLControl() { ReleaseDeclaredProperties(); }

void CFormWebDownloadURLControl::DeclareProperties(CPropertyDeclarer<CFormWebDownloadURLControl>& d)
{
    d.String("Source URL",                         &CDownload::m_SourceUrl,           "",      "Address to fetch; takes tokens").Listed();
    d.String("Destination File Path",              &CDownload::m_DestinationFilePath, "",      "File below the data folder that receives the body; takes tokens").Listed();
    d.String("Name Of Status Form Static Control", &CDownload::m_StatusControlName,   "",      "Static control that shows the status line").Listed();
    d.Object("Transfer Succeeded Action",          &CDownload::m_pSucceededAction,    nullptr, "Run once when the transfer ends well").Listed();
    d.Object("Transfer Failed Action",             &CDownload::m_pFailedAction,       nullptr, "Run once when the transfer ends badly").Listed();
    d.Object("Progress Tick Action",               &CDownload::m_pProgressTickAction, nullptr, "Run once per whole percent received").Listed();
}

CJWindow* CFormWebDownloadURLControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    auto* window = new CWebDownloadStatusWindow(themeParent);
    // The callback carries the action's bare address as a number and holds no reference, so the
    // action must stay alive through the control's own member.
    if (m_pSucceededAction)
        window->SetSucceededCallback(new CFunctionCallback(ExecuteFormAction, intptr_t(m_pSucceededAction.Get())));
    if (m_pFailedAction)
        window->SetFailedCallback(new CFunctionCallback(ExecuteFormAction, intptr_t(m_pFailedAction.Get())));
    if (m_pProgressTickAction)
        window->SetProgressCallback(new CFunctionCallback(ExecuteFormAction, intptr_t(m_pProgressTickAction.Get())));
    window->SetStatusCallback(new CMemberCallback<CDownload>(this, &CDownload::OnStatusChanged));
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, 0, 0, kPlacePixels);
    m_pWindow = window;
    return window;
}

void CFormWebDownloadURLControl::DestroyControlWindow() { AbandonWebWindow(m_pWindow); }

void CFormWebDownloadURLControl::ReplaceText(const CStr& name, const CStr& value)
{
    ReplaceTokenInText(m_SourceUrl, name, value);
    ReplaceTokenInText(m_DestinationFilePath, name, value);
    CFormControl::ReplaceText(name, value);
}

bool CFormWebDownloadURLControl::StartDownload()
{
    return m_pWindow && m_pWindow->Start(m_SourceUrl, m_DestinationFilePath);
}

int32_t CFormWebDownloadURLControl::OnStatusChanged()
{
    if (m_pWindow)
        ShowTextInStaticControl(m_StatusControlName, m_pWindow->GetStatusText());
    return 0;
}

float TransferPercent(int32_t received, int32_t contentLength)
{
    // A length of 0 or below is no length: no division by zero, and a body longer
    // than announced stops at 100, so a transfer runs at most 100 progress steps.
    if (contentLength <= 0 || received <= 0)
        return 0.0f;
    // Both counts become float first, so no integer quotient drops the fraction: 50 of 200 gives
    // 25, and 300 of 200 gives 150, which the next line cuts to 100.
    const float percent = float(float(received) / float(contentLength) * 100.0);
    return percent < 100.0f ? percent : 100.0f;
}

CWebDownloadStatusWindow::CWebDownloadStatusWindow(CJWindow* parent) : CWebTransferWindow(parent) {}

CWebDownloadStatusWindow::~CWebDownloadStatusWindow()
{
    // The transfer ends before its output file goes.
    CancelOwnTransfer();
    m_OutputFile.Discard();
    delete m_pProgressCallback;
}

bool CWebDownloadStatusWindow::Start(const CStr& url, const CStr& path)
{
    if (OwnsTransfer() || IsAbandoned())
        return false;
    // A narrow copy comes first so that the bytes checked are the very bytes handed to Open.
    CStr name(path);
    name.MakeNarrow();
    // The destination comes from data: only a name below the data root.
    if (!IsSafeDataName(name.GetText(), name.GetLength()))
        return false;
    // Created files are written to a temporary beside the target and replace it on
    // Close; Discard leaves whatever the name held. Open would Close a file still open.
    m_OutputFile.Discard();
    // The file has to be open before the GET that writes to it. A failure here leaves m_Finished
    // untouched, so no result callback follows.
    if (!m_OutputFile.Open(name.GetText(), FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS))
        return false;
    // Cleared even when the service then refuses the GET: the next Tick must still get past its
    // m_Finished test and pass false to Finish, which runs the failed callback.
    m_Finished = false;
    m_LastPercent = 0.0f;
    m_Refused = !Service().StartGet(url, m_OutputFile, true, nullptr);
    if (m_Refused)
        m_OutputFile.Discard();
    TakeTransfer(!m_Refused);
    return true;
}

void CWebDownloadStatusWindow::Tick(float seconds)
{
    if (!m_Finished && !IsAbandoned()) {
        if (!PollOwnTransfer()) {
            CWebTransfer& service = Service();
            const float percent = TransferPercent(service.GetBytesReceived(), service.GetContentLength());
            // Whole parts are subtracted, not the percentages: from 12.7 to 15.2 gives 15 - 12 = 3
            // runs, from 12.1 to 12.9 none. Bytes arriving after the last running poll bring no
            // runs, so a transfer may end with fewer than 100.
            const int32_t steps = int32_t(percent) - int32_t(m_LastPercent);
            m_LastPercent = percent;
            // An action run here may lead to Abandon, hence the test before each run and again
            // before the status line.
            for (int32_t i = 0; i < steps && !IsAbandoned(); ++i)
                Run(m_pProgressCallback);
            if (!IsAbandoned()) {
                service.GetStatusText(m_StatusText);
                CStr figure;
                figure.Format(" %4f", double(percent));
                m_StatusText += figure;
                Run(m_pStatusCallback);
            }
        } else {
            Finish(OwnTransferSucceeded(!m_Refused));
        }
    }
    CJWindow::Tick(seconds);
}

void CWebDownloadStatusWindow::Finish(bool succeeded)
{
    // Both flags are settled before the callback, because its action may call Start again, and
    // what Start sets must not be overwritten afterwards.
    m_Finished = true;
    m_Refused = false;
    // Close puts the file in place before the succeeded callback runs, so its action finds it
    // under its final name; a failing Close turns success into failure.
    if (succeeded)
        succeeded = m_OutputFile.Close();
    else
        m_OutputFile.Discard();
    Run(succeeded ? m_pSucceededCallback : m_pFailedCallback);
}

void CWebDownloadStatusWindow::Abandon()
{
    // The base class goes first, since the service may write into m_OutputFile until the transfer
    // has ended. m_Finished then stops later ticks from reporting.
    CWebTransferWindow::Abandon();
    m_OutputFile.Discard();
    m_Finished = true;
}

CFormActionInitiateWebDownloadURL::CFormActionInitiateWebDownloadURL() { InitDeclaredProperties(); }

CFormActionInitiateWebDownloadURL::~CFormActionInitiateWebDownloadURL() { ReleaseDeclaredProperties(); }

void CFormActionInitiateWebDownloadURL::DeclareProperties(CPropertyDeclarer<CFormActionInitiateWebDownloadURL>& d)
{
    d.String("Name Of Form Web Download URL Control", &CFormActionInitiateWebDownloadURL::m_ControlName, "", "The download control to start").Listed();
}

// True means that the download was taken on, not that a file arrived: even a GET that the service
// refuses gives true here and reports later through the failed action.
bool CFormActionInitiateWebDownloadURL::Execute()
{
    if (m_ControlName.IsEmpty())
        return false;
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    auto* control = host ? host->FindControlOfClass<CFormWebDownloadURLControl>(m_ControlName) : nullptr;
    return control && control->StartDownload();
}

CFormActionAutoDialWeb::CFormActionAutoDialWeb() { InitDeclaredProperties(); }

CFormActionAutoDialWeb::~CFormActionAutoDialWeb() { ReleaseDeclaredProperties(); }

void CFormActionAutoDialWeb::DeclareProperties(CPropertyDeclarer<CFormActionAutoDialWeb>&) {}

bool CFormActionAutoDialWeb::Execute()
{
    // There is no dial-up here: the service answers at once.
    CWebTransferWindow::Service().AutoDial();
    return true;
}

CClassDescriptor* CFormWebDownloadURLControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormWebDownloadURLControl, CFormControl>("CFormWebDownloadURLControl");
}

CClassDescriptor* CFormActionInitiateWebDownloadURL::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionInitiateWebDownloadURL, CFormAction>("CFormActionInitiateWebDownloadURL");
}

CClassDescriptor* CFormActionAutoDialWeb::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionAutoDialWeb, CFormAction>("CFormActionAutoDialWeb");
}

static CClassRegistrar s_DownloadRegistrar(CFormWebDownloadURLControl::GetStaticDescriptor());
static CClassRegistrar s_InitiateDownloadRegistrar(CFormActionInitiateWebDownloadURL::GetStaticDescriptor());
static CClassRegistrar s_AutoDialRegistrar(CFormActionAutoDialWeb::GetStaticDescriptor());
