#pragma once

#include "forms/FormAction.h"
#include "forms/FormControl.h"
#include "forms/WebTransferWindow.h"
#include "runtime/files/FileBuf.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CWebDownloadStatusWindow;

// Downloads Source URL into Destination File Path while its page is shown, showing
// the status line in a static control and running an action per whole percent
// received and one when the transfer has ended. The destination is a name below the
// data root; the body is written to a temporary file that becomes the destination
// only when the whole transfer succeeded.
class CFormWebDownloadURLControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormWebDownloadURLControl);

public:
    CFormWebDownloadURLControl();
    ~CFormWebDownloadURLControl() override;

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    // Ends a running download of this control before its window goes.
    void DestroyControlWindow() override;
    // Source URL, then Destination File Path, then the children.
    void ReplaceText(const CStr& name, const CStr& value) override;

    // False without a live window, else the window's Start.
    bool StartDownload();
    int32_t OnStatusChanged();
    CWebDownloadStatusWindow* GetWindow() const { return m_pWindow; }

    CStr m_SourceUrl;
    CStr m_DestinationFilePath;
    CStr m_StatusControlName;
    CFormActionPtr m_pSucceededAction;
    CFormActionPtr m_pFailedAction;
    CFormActionPtr m_pProgressTickAction;

private:
    CWebDownloadStatusWindow* m_pWindow = nullptr;
};

// The download control's window: starts the GET into its output file and follows it
// from its tick.
class CWebDownloadStatusWindow : public CWebTransferWindow
{
public:
    explicit CWebDownloadStatusWindow(CJWindow* parent);
    ~CWebDownloadStatusWindow() override;

    void SetProgressCallback(CCallback* callback) { Replace(m_pProgressCallback, callback); }

    // False, with nothing started, for a destination that is not a safe name below
    // the data root or does not open, and while this window's own transfer runs.
    // Otherwise true, whatever the service answers: a GET it refuses ends as a
    // failure on the next tick.
    bool Start(const CStr& url, const CStr& path);
    CStr GetStatusText() const { return m_StatusText; }
    float GetLastPercent() const { return m_LastPercent; }
    bool IsFinished() const { return m_Finished; }

    // While the transfer runs: the progress callback once per whole percent gained
    // (at most 100 per transfer), the status line and its callback. On the first tick
    // after its end: the file kept or dropped and one result callback.
    void Tick(float seconds) override;
    // The transfer ended, the partial file dropped, no further callback.
    void Abandon() override;

private:
    void Finish(bool succeeded);

    CCallback* m_pProgressCallback = nullptr;
    CFileBuf m_OutputFile;
    bool m_Finished = true;
    // The service did not take the GET (another transfer was running).
    bool m_Refused = false;
    CStr m_StatusText;
    float m_LastPercent = 0.0f;
};

// Starts the download of the control named "Name Of Form Web Download URL Control".
class CFormActionInitiateWebDownloadURL : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionInitiateWebDownloadURL);

public:
    CFormActionInitiateWebDownloadURL();
    ~CFormActionInitiateWebDownloadURL() override;

    bool Execute() override;

    CStr m_ControlName;
};

// Asks the web transfer service to dial a connection; always succeeds.
class CFormActionAutoDialWeb : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionAutoDialWeb);

public:
    CFormActionAutoDialWeb();
    ~CFormActionAutoDialWeb() override;

    bool Execute() override;
};

// The percentage of a transfer: 0 when the length is unknown (0 or below), else the
// bytes received over the length, at most 100.
float TransferPercent(int32_t received, int32_t contentLength);
