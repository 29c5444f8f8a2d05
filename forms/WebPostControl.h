#pragma once

#include "forms/FormAction.h"
#include "forms/FormControl.h"
#include "forms/WebTransferWindow.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFileBuf;
class CPurchaseRequestResponse;
class CWebPostStatusWindow;

// Posts the host's form string to Submit To Path on Server Name while its page is
// shown and acts on the server's reply (a CPurchaseRequestResponse): success, a
// rejection with the server's message, or a new post of the form after a pause.
// Posts go over TLS with certificate checks unless the form sets Send Securely to 0.
class CFormWebPostFormControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormWebPostFormControl);

public:
    static constexpr uint32_t kDefaultPort = 0xFFFFFFFFu;

    CFormWebPostFormControl();
    ~CFormWebPostFormControl() override;

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    // Ends a running post of this control and frees its buffers before its window goes.
    void DestroyControlWindow() override;
    // Server Name, then Submit To Path, then the children.
    void ReplaceText(const CStr& name, const CStr& value) override;

    // False without a live window, else the window's Start with the host's form string.
    bool StartPost();
    int32_t OnStatusChanged();
    int32_t OnRepostMessage();
    int32_t OnServerRejected();
    CWebPostStatusWindow* GetWindow() const { return m_pWindow; }

    CStr m_ServerName;
    uint32_t m_PortNumber;
    uint8_t m_SendSecurely;
    CStr m_SubmitToPath;
    CStr m_StatusControlName;
    CStr m_RepostMessageControlName;
    CFormActionPtr m_pSucceededAction;
    CFormActionPtr m_pServerRejectedAction;
    CFormActionPtr m_pPostFailedAction;
    CStr m_RejectDisplayControlName;

private:
    int32_t Repost();

    CWebPostStatusWindow* m_pWindow = nullptr;
    bool m_WarnedInsecure = false;
};

// The post control's window: starts the POST into a capped reply buffer, follows it
// from its tick and handles the reply.
class CWebPostStatusWindow : public CWebTransferWindow
{
public:
    // A reply longer than this fails the post.
    static constexpr int32_t kMaxReplyBytes = 1 << 20;
    // Automatic reposts in a row; the next "AutoRepost Form" answer fails the post.
    static constexpr uint32_t kMaxAutoReposts = 10;
    static constexpr float kRepostDelaySeconds = 5.0f;

    explicit CWebPostStatusWindow(CJWindow* parent);
    ~CWebPostStatusWindow() override;

    void SetRejectedCallback(CCallback* callback) { Replace(m_pRejectedCallback, callback); }
    void SetRepostMessageCallback(CCallback* callback) { Replace(m_pRepostMessageCallback, callback); }
    void SetRepostCallback(CCallback* callback) { Replace(m_pRepostCallback, callback); }

    // A port of kDefaultPort is the scheme's default (443 secure, else 80). The
    // service's answer: false while another transfer runs (the failure is then
    // reported on the next tick) or this window's own post runs.
    bool Start(const CStr& server, uint32_t port, bool secure, const CStr& path, const CStr& body);
    CStr GetStatusText() const { return m_StatusText; }
    CStr GetRepostMessage() const { return m_RepostMessage; }
    CStr GetRejectMessage() const { return m_RejectMessage; }
    bool IsDone() const { return m_Done; }
    float GetCountdown() const { return m_Countdown; }
    uint32_t GetRepostCount() const { return m_RepostCount; }

    void Tick(float seconds) override;
    // The post ended, its buffers freed, no further callback.
    void Abandon() override;

private:
    void HandleReply(CFileBuf& buffer);
    void Fail();
    void ReleaseBuffers();

    CCallback* m_pRejectedCallback = nullptr;
    CCallback* m_pRepostMessageCallback = nullptr;
    CCallback* m_pRepostCallback = nullptr;
    CPurchaseRequestResponse* m_pReply = nullptr;
    float m_Countdown = -1.0f;
    CFileBuf* m_pReplyBuffer = nullptr;
    CStr m_RejectMessage;
    bool m_Done = true;
    bool m_Refused = false;
    // Set while the repost callback runs, so its Start continues the count.
    bool m_Reposting = false;
    uint32_t m_RepostCount = 0;
    CStr m_StatusText;
    CStr m_RepostMessage;
};

// Starts the post of the control named "Name Of Form Web Post Form Control"; true
// once the control is found, whatever the start answered.
class CFormActionInitiateWebPostForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionInitiateWebPostForm);

public:
    CFormActionInitiateWebPostForm();
    ~CFormActionInitiateWebPostForm() override;

    bool Execute() override;

    CStr m_ControlName;
};
