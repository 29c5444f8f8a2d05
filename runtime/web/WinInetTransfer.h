#pragma once

#include "platform/InternetApi.h"
#include "runtime/web/WebTransfer.h"

#include <cstdint>

struct CWebStatusRecord;

// The HTTP module's entry points as the service binds them. The first nine are
// required; the rest may be missing (null).
struct CInternetEntryPoints
{
    InternetApi::InternetOpenAFn InternetOpenA = nullptr;
    InternetApi::InternetOpenUrlAFn InternetOpenUrlA = nullptr;
    InternetApi::InternetReadFileFn InternetReadFile = nullptr;
    InternetApi::InternetCloseHandleFn InternetCloseHandle = nullptr;
    InternetApi::InternetConnectAFn InternetConnectA = nullptr;
    InternetApi::HttpOpenRequestAFn HttpOpenRequestA = nullptr;
    InternetApi::HttpSendRequestAFn HttpSendRequestA = nullptr;
    InternetApi::InternetCanonicalizeUrlAFn InternetCanonicalizeUrlA = nullptr;
    InternetApi::InternetSetStatusCallbackFn InternetSetStatusCallback = nullptr;
    // The calling thread's last error; required, as every failure is read through it.
    InternetApi::InternetGetLastErrorFn InternetGetLastError = nullptr;
    InternetApi::InternetReadFileExAFn InternetReadFileExA = nullptr;
    InternetApi::InternetGetConnectedStateFn InternetGetConnectedState = nullptr;
    InternetApi::InternetAutodialFn InternetAutodial = nullptr;
    InternetApi::InternetQueryOptionAFn InternetQueryOptionA = nullptr;
    InternetApi::HttpQueryInfoAFn HttpQueryInfoA = nullptr;
};

// Finds an entry point by its exported name; null when it is missing.
using InternetSymbolLookup = void* (*)(void* source, const char* name);

// The web transfer service over the HTTP module (the WinINet entry points of
// platform/InternetApi.h), bound by name at run time so that the engine loads
// without it.
//
// Asynchronous transfers: the module's worker thread only appends status records to
// the status queue; everything else runs in Step on the host's thread, which drains
// the queue, advances the state machine as far as completed calls allow and writes
// the body to the output in pieces of at most kPieceSize bytes. A transfer succeeds
// only when every call completed without error, at least one byte arrived, the last
// read reported the end and the body has the announced length.
class CWinInetTransfer : public CWebTransfer
{
public:
    static constexpr uint32_t kPieceSize = 1024;
    // Bounds the work of one Poll by the platform clock, so a frame never waits long
    // on a fast download: pieces are read until one pends, the body ends or this much
    // time has passed since the poll began (one piece at least). Time rather than a
    // count of pieces lets a fast machine move what it can (bench/WebTransfer.cpp).
    static constexpr int64_t kPollBudgetNanoseconds = 2'000'000;

    // The call sequence of a transfer: a GET begins at kOpenUrl, a POST at kConnect.
    enum ETransferState : int32_t
    {
        kOpenUrl = 0,
        kConnect = 1,
        kOpenRequest = 2,
        kSendRequest = 3,
        kQueryKeyBits = 4,
        kQueryCertificate = 5,
        kReadBody = 6,
    };

    // Loads the module from the engine's own folder, else as the system loader finds it.
    CWinInetTransfer();
    // Binds the entry points that lookup finds in source; a null lookup leaves the
    // service unavailable.
    CWinInetTransfer(InternetSymbolLookup lookup, void* source);
    // An active transfer is ended first: its handles are closed, so no callback and
    // no write into its buffer can follow.
    ~CWinInetTransfer() override;

    bool IsAvailable() const override { return m_Available; }
    bool GetConnectedState(bool& connected, CStr* description) override;
    bool NeedsDialUp() override;
    bool AutoDial() override;

    bool Get(const CStr& url, CFileBuf& output, bool direct, CWebSecurityInfo* security) override;
    bool Post(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body, CFileBuf& output,
              CWebSecurityInfo* security) override;

    bool StartGet(const CStr& url, CFileBuf& output, bool direct, CWebSecurityInfo* security) override;
    bool StartPost(const CStr& server, int32_t port, bool secure, const CStr& path, const CStr& body,
                   CFileBuf& output, CWebSecurityInfo* security) override;
    bool Poll() override;
    void GetStatusText(CStr& text) override;
    // Ends the active transfer as failed; it is not restarted.
    void Cancel() override;
    bool Succeeded() const override { return m_Succeeded; }

    void AppendFormField(CStr& formText, const CStr& name, const CStr& value) override;
    bool HasReadFileEx() const override { return m_HasReadFileEx; }
    int32_t GetContentLength() const override { return m_ContentLength; }
    int32_t GetBytesReceived() const override { return m_BytesReceived; }
    CStr Unescape(const CStr& text) override;

    // Where a transfer stands between its calls. Opening lasts only inside the step
    // that starts a transfer; every other phase but Idle is an active transfer.
    enum class ETransferPhase : uint8_t
    {
        Idle,      // no transfer; Succeeded tells how the last one ended
        Opening,   // recorded; the session is opened next
        Calling,   // the current state's call is to be made
        Waiting,   // the current state's call pends until its completion arrives
        Completed, // the pending call completed; its state takes the result next
        Failed,    // the pending call completed with an error
    };

    bool IsActive() const { return m_Phase != ETransferPhase::Idle; }
    ETransferState GetTransferState() const { return m_State; }
    const CInternetEntryPoints& GetEntryPoints() const { return m_Api; }
    uint32_t GetUrlOpenFlags() const { return m_UrlOpenFlags; }

private:
    struct CReadRecord;
    enum class ECallResult : uint8_t { Completed, Pending, Failed };
    // What moves a transfer from one phase to the next.
    enum class EPhaseEvent : uint8_t { Start, SessionOpened, CallPends, CallCompleted, CallFailed, ResultTaken, End };
    // How far the states ran in one step.
    enum class ERunResult : uint8_t { Pending, Yielded, Succeeded, Failed };

    // The phase that event leads to from phase; every transition is here.
    static ETransferPhase NextPhase(ETransferPhase phase, EPhaseEvent event);
    void Advance(EPhaseEvent event) { m_Phase = NextPhase(m_Phase, event); }

    void Bind(InternetSymbolLookup lookup, void* source);
    void RecordGet(const CStr& url);
    void BeginTransfer(bool restart);
    void Step(bool abort);
    bool OpenSession();
    void DrainStatusQueue();
    void ApplyStatus(const CWebStatusRecord& record);
    void ApplyCompletion(const CWebStatusRecord& record);
    // Runs the states until a call pends, the transfer ends or the poll that began
    // at stepStart (platform clock) has used its budget.
    ERunResult RunStates(int64_t stepStart);
    ECallResult IssueCall();
    // The outcome of a call that answers true or false.
    ECallResult CallOutcome(bool done) const;
    // The outcome of a call that opens a handle into slot, now or at its completion.
    ECallResult HandleOutcome(InternetApi::HINTERNET handle, InternetApi::HINTERNET& slot);
    // Closes the transfer's handles and records its outcome; a failed transfer that
    // may restart and was redirected starts again at the redirect address.
    void FinishTransfer(bool succeeded, bool mayRestart);
    void CloseHandles();
    bool RewindOutput();
    void ResetSecurityInfo(CWebSecurityInfo* security) const;
    void ReadSecurityInfo(InternetApi::HINTERNET request, CWebSecurityInfo* security) const;
    bool ReadBodyBlocking(InternetApi::HINTERNET request, CFileBuf& output) const;
    bool HasAnnouncedLength(InternetApi::HINTERNET request, int32_t received) const;
    bool QueryContentLength(InternetApi::HINTERNET request, int32_t& length) const;
    uint32_t LastError() const;

    CInternetEntryPoints m_Api;
    bool m_Available = false;
    bool m_HasReadFileEx = false;
    bool m_AsyncMode = true;
    uint32_t m_UrlOpenFlags = 0;

    ETransferPhase m_Phase = ETransferPhase::Idle;
    ETransferState m_State = kOpenUrl;
    CStr m_Url;
    CStr m_Server;
    CStr m_Path;
    int32_t m_Port = 0;
    bool m_Secure = false;
    CStr m_Body;

    InternetApi::HINTERNET m_hSession = nullptr;
    InternetApi::HINTERNET m_hConnection = nullptr;
    InternetApi::HINTERNET m_hRequest = nullptr;
    InternetApi::HINTERNET* m_pPendingSlot = nullptr;
    CReadRecord* m_pReadRecord = nullptr;

    uint32_t m_KeyBits = 0;
    InternetApi::INTERNET_CERTIFICATE_INFO m_Certificate = {};
    CStr m_StatusText;
    CFileBuf* m_pOutput = nullptr;
    CWebSecurityInfo* m_pSecurity = nullptr;
    // The outcome of the last transfer that ended; false while one runs.
    bool m_Succeeded = false;
    int32_t m_ContentLength = -1;
    int32_t m_BytesReceived = 0;

    // Where the first attempt began writing, so a restart can cut the output back.
    int32_t m_OutputStart = 0;
    // The transfer is the restart of a failed redirected one and is not restarted again.
    bool m_IsRestart = false;
};
