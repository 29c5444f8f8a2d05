#include "host/Preview.h"

#include "host/BitmapText.h"
#include "host/ContentCheck.h"
#include "host/FolderMirror.h"
#include "host/FolderWatch.h"
#include "host/GameFolder.h"
#include "host/HostBuffer.h"
#include "host/HostOptions.h"
#include "host/HostWindow.h"
#include "host/PngFile.h"
#include "host/WindowsMessages.h"
#include "host/WorkerProcess.h"
#include "platform/RegistryStore.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

using CClock = std::chrono::steady_clock;

constexpr auto kFramePeriod = std::chrono::microseconds(16667);
// A worker that starts no session, or draws no frame, for this long is taken as hung.
constexpr auto kLongestAnswer = std::chrono::seconds(60);

constexpr uint32_t kBackground = 0x1C1C24;
constexpr uint32_t kErrorColour = 0xFF7A70;
constexpr uint32_t kWarningColour = 0xFFD166;
constexpr uint32_t kTextColour = 0xE8E8E8;
constexpr uint32_t kQuietColour = 0x9A9AAA;
constexpr uint32_t kNoticeColour = 0x8CC8FF;

volatile sig_atomic_t g_StopAsked = 0;

void AskToStop(int) { g_StopAsked = 1; }

void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = &AskToStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the wait for events ends, and the preview cleans up.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // A worker that ended under a write is seen through its descriptor.
    ::signal(SIGPIPE, SIG_IGN);
}

// The private folder's path while it exists, for its removal at exit: the X library
// ends the process with exit() when the display goes away under the window.
std::string& PrivateFolderAtExit()
{
    static std::string path;
    return path;
}

void RemovePrivateFolderAtExit()
{
    std::error_code failed;
    if (!PrivateFolderAtExit().empty())
        fs::remove_all(PrivateFolderAtExit(), failed);
}

// A folder of the preview's own below $TMPDIR (or /tmp), removed with its contents.
class CPrivateFolder
{
public:
    CPrivateFolder() = default;
    ~CPrivateFolder()
    {
        RemovePrivateFolderAtExit();
        PrivateFolderAtExit().clear();
    }
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    bool Make(std::string* error)
    {
        std::string pattern = TemporaryFolderBase() + "/zm-preview-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            *error = "cannot make a temporary folder in " + fs::path(pattern).parent_path().string();
            return false;
        }
        m_Path = pattern;
        PrivateFolderAtExit() = m_Path;
        std::atexit(&RemovePrivateFolderAtExit);
        return true;
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

enum class EScreen
{
    Menu,   // the session's frames
    Error,  // a content error, until the next change
    Ended,  // the session returned to the game, until the next change or input
};

// A notice: its heading and its lines.
struct CNotice
{
    std::string m_Heading;
    std::vector<std::string> m_Lines;
};

class CPreview
{
public:
    CPreview(const CPreviewOptions& options, const std::string& program)
        : m_Options(options), m_Program(program),
          m_Buffer(options.m_Session.m_Mode, options.m_Session.m_Width, options.m_Session.m_Height),
          m_NoticeBuffer(ZM_BUFFER_MODE_32_BIT, options.m_Session.m_Width, options.m_Session.m_Height)
    {
    }

    EPreviewResult Run();

private:
    bool IsHeadless() const { return !m_Options.m_Png.empty(); }
    bool SetUp();
    // Stops what runs, brings the copy up to date and starts the check and the session.
    void Reload(const CFolderMirror::CPlan& plan, std::optional<CClock::time_point> change);
    void OnChange(CClock::time_point first);
    bool CanAskForFrame() const;
    // The window's messages while no session takes them: its close, and in the ended
    // screen a click or key that starts the session again.
    void TakeWindowMessages();
    void PollCheck();
    void PollWorker();
    void OnDrawn(const CWorkerEvent& event);
    void OnWorkerEnded(const CWorkerEvent& event);
    void AskForFrame(CClock::time_point now);
    int WaitMilliseconds(CClock::time_point now) const;
    void WaitForEvents(CClock::time_point now);

    // A content error: printed, shown in the window, and the session stopped.
    void ShowError(const CNotice& notice);
    void ShowNotice(EScreen screen, const CNotice& notice);
    void DrawNotice(EScreen screen, const CNotice& notice);
    bool WritePng();
    // The text with the private copy's paths named as the game folder's files.
    std::string InGameFolder(std::string text) const;

    const CPreviewOptions& m_Options;
    std::string m_Program;
    std::string m_GameFolder; // canonical
    CPrivateFolder m_Private;
    std::unique_ptr<CFolderMirror> m_pMirror;
    CFolderWatch m_Watch;
    std::unique_ptr<CHostWindow> m_pWindow;
    CHostBuffer m_Buffer;
    CHostBuffer m_NoticeBuffer;
    CContentCheck m_Check;
    CContentCheck::EResult m_CheckResult = CContentCheck::EResult::Unchecked;
    CWorkerProcess m_Worker;

    EScreen m_Screen = EScreen::Menu;
    bool m_Ready = false;          // the worker's session has started
    bool m_FramePending = false;   // a frame was asked for and has not come
    bool m_Idle = true;            // no frame is to be asked for until the next start
    int32_t m_FramesDrawn = 0;     // since the worker started
    std::optional<CNotice> m_WorkerError; // held until the check has spoken
    std::vector<CNotice> m_Boxes;  // the boxes of the running worker
    std::string m_Form;
    std::string m_Page;
    CClock::time_point m_NextFrame;
    CClock::time_point m_AskedAt;
    std::optional<CClock::time_point> m_Change; // the change that started this session
    std::optional<EPreviewResult> m_Result;
};

EPreviewResult CPreview::Run()
{
    CatchStopSignals();
    if (!SetUp())
        return EPreviewResult::Failed;
    CFolderMirror::CPlan plan;
    std::string error;
    if (!m_pMirror->Plan(&plan, &error)) {
        std::fprintf(stderr, "zm-preview: %s\n", error.c_str());
        return EPreviewResult::Failed;
    }
    Reload(plan, std::nullopt);
    while (!m_Result && !g_StopAsked) {
        TakeWindowMessages();
        m_Watch.Read();
        if (m_Watch.IsDue(CClock::now()))
            OnChange(m_Watch.Take());
        PollCheck();
        PollWorker();
        if (m_Result)
            break;
        AskForFrame(CClock::now());
        if (m_Result)
            break;
        WaitForEvents(CClock::now());
    }
    m_Worker.Stop();
    m_Check.Stop();
    // Stopped by a signal: a watch ends so; a single picture was not made.
    if (!m_Result && IsHeadless() && !m_Options.m_Watch)
        return EPreviewResult::Failed;
    return m_Result.value_or(EPreviewResult::Done);
}

bool CPreview::SetUp()
{
    std::string error;
    std::error_code failed;
    m_GameFolder = fs::canonical(m_Options.m_GameFolder, failed).string();
    if (failed || !fs::is_directory(m_GameFolder, failed)) {
        std::fprintf(stderr, "zm-preview: %s is not a folder\n", m_Options.m_GameFolder.c_str());
        return false;
    }
    if (!m_Private.Make(&error)) {
        std::fprintf(stderr, "zm-preview: %s\n", error.c_str());
        return false;
    }
    // The session's registry, and the shared install folder it names, are the
    // preview's own: the user's registry and the machine's shared folder stay as
    // they are. The check and the worker inherit the variable.
    const std::string registry = m_Private.Path() + "/registry";
    const std::string programFiles = m_Private.Path() + "/ProgramFiles";
    const std::string copy = m_Private.Path() + "/game";
    fs::create_directories(programFiles, failed);
    fs::create_directories(copy, failed);
    setenv("ZELMORANTMOLVIX_REGISTRY_DIR", registry.c_str(), 1);
    // So are the temporary folders: a check stopped while it runs leaves its copy here.
    const std::string scratch = m_Private.Path() + "/tmp";
    fs::create_directories(scratch, failed);
    setenv("TMPDIR", scratch.c_str(), 1);
    m_Check.SetScratchFolder(scratch);
    if (!CRegistryStore::WriteString(ERegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                     "ProgramFilesDir", programFiles.c_str())) {
        std::fprintf(stderr, "zm-preview: cannot write the private registry in %s\n", registry.c_str());
        return false;
    }
    m_pMirror = std::make_unique<CFolderMirror>(m_GameFolder, copy);
    if (!m_Watch.Start(m_GameFolder, &error)) {
        std::fprintf(stderr, "zm-preview: %s\n", error.c_str());
        return false;
    }
    if (!IsHeadless()) {
        const std::string title = std::string("zm-preview: ") + MenuName(m_Options.m_Session.m_MenuType) + " menu of " +
                                  fs::path(m_GameFolder).filename().string();
        m_pWindow = CHostWindow::Open(m_Options.m_Session.m_Width, m_Options.m_Session.m_Height, title, &error);
        if (!m_pWindow) {
            std::fprintf(stderr, "zm-preview: no window: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

void CPreview::Reload(const CFolderMirror::CPlan& plan, std::optional<CClock::time_point> change)
{
    m_Worker.Stop();
    m_Check.Stop();
    m_pMirror->Apply(plan);
    m_Change = change;
    m_Ready = m_FramePending = false;
    m_Idle = false;
    m_FramesDrawn = 0;
    m_WorkerError.reset();
    m_Boxes.clear();
    m_CheckResult = CContentCheck::EResult::Unchecked;
    const std::string zmPack = (fs::path(m_Program).parent_path() / "zm-pack").string();
    if (m_Check.Start(zmPack, m_GameFolder))
        m_CheckResult = CContentCheck::EResult::Running;

    CWorkerSpec spec;
    spec.m_LibraryPath = GameLibraryPath(m_Private.Path() + "/game");
    spec.m_Session = m_Options.m_Session;
    spec.m_Form = m_Form;
    spec.m_Page = m_Page;
    std::string error;
    m_AskedAt = CClock::now();
    if (!m_Worker.Start(m_Program, spec, &error)) {
        std::fprintf(stderr, "zm-preview: %s\n", error.c_str());
        m_Result = EPreviewResult::Failed;
    }
}

void CPreview::OnChange(CClock::time_point first)
{
    CFolderMirror::CPlan plan;
    std::string error;
    if (!m_pMirror->Plan(&plan, &error)) {
        ShowError({"The game folder cannot be read", {error}});
        return;
    }
    // Nothing the session reads changed (a file written again as it was, a folder made).
    if (plan.IsEmpty())
        return;
    Reload(plan, first);
}

bool CPreview::CanAskForFrame() const
{
    return !m_Idle && m_Ready && !m_FramePending && m_CheckResult != CContentCheck::EResult::Running &&
           m_Worker.IsRunning();
}

void CPreview::TakeWindowMessages()
{
    // A running session takes the window's messages with each frame, once a frame,
    // as a game hands them over.
    if (!m_pWindow || (m_Screen == EScreen::Menu && !m_Idle && m_Ready))
        return;
    std::vector<CHostMessage> messages;
    m_pWindow->TakeMessages(messages);
    for (const CHostMessage& message : messages) {
        // Closing the window ends the preview, whatever it shows.
        if (message.m_Message == WM_CLOSE) {
            m_Result = EPreviewResult::Done;
            return;
        }
        if (m_Screen == EScreen::Ended &&
            (message.m_Message == WM_LBUTTONDOWN || message.m_Message == WM_KEYDOWN)) {
            CFolderMirror::CPlan plan;
            std::string error;
            if (m_pMirror->Plan(&plan, &error))
                Reload(plan, std::nullopt);
            else
                ShowError({"The game folder cannot be read", {error}});
            return;
        }
    }
    if (m_Screen != EScreen::Menu)
        m_pWindow->Show(m_NoticeBuffer, {});
}

void CPreview::PollCheck()
{
    if (m_CheckResult != CContentCheck::EResult::Running)
        return;
    m_CheckResult = m_Check.Poll();
    switch (m_CheckResult) {
    case CContentCheck::EResult::Running:
        return;
    case CContentCheck::EResult::Errors: {
        const int errors = m_Check.CountErrors();
        ShowError({"zm-pack check found " + std::to_string(errors) + (errors == 1 ? " error" : " errors"),
                   m_Check.ReportLines()});
        return;
    }
    case CContentCheck::EResult::Clean:
        for (const std::string& line : m_Check.ReportLines())
            std::fprintf(stderr, "%s\n", line.c_str());
        break;
    case CContentCheck::EResult::Unchecked:
        break;
    }
    // The session's own report, held while the check ran, is the error then.
    if (m_WorkerError) {
        const CNotice notice = *m_WorkerError;
        ShowError(notice);
    }
}

void CPreview::PollWorker()
{
    CWorkerEvent event;
    while (!m_Result && m_Worker.NextEvent(m_Buffer, &event)) {
        switch (event.m_Kind) {
        case CWorkerEvent::EKind::Ready:
            m_Ready = true;
            break;
        case CWorkerEvent::EKind::Failed:
            m_Boxes.push_back({"The session did not start", {InGameFolder(event.m_Text)}});
            break;
        case CWorkerEvent::EKind::Box:
            m_Boxes.push_back({event.m_Title, {InGameFolder(event.m_Text)}});
            break;
        case CWorkerEvent::EKind::Drawn:
            OnDrawn(event);
            break;
        case CWorkerEvent::EKind::Ended:
            OnWorkerEnded(event);
            break;
        }
    }
    if (m_Worker.IsRunning() && !m_Idle && (m_FramePending || !m_Ready) &&
        CClock::now() - m_AskedAt > kLongestAnswer) {
        m_Worker.Stop();
        ShowError({"The session stopped answering",
                   {"It drew no frame for " + std::to_string(kLongestAnswer.count()) + " seconds."}});
    }
}

void CPreview::OnDrawn(const CWorkerEvent& event)
{
    m_FramePending = false;
    ++m_FramesDrawn;
    // Boxes the session went on after were not fatal: they are only told.
    for (const CNotice& box : m_Boxes)
        std::fprintf(stderr, "zm-preview: the menu showed a message box: [%s] %s\n", box.m_Heading.c_str(),
                     box.m_Lines.front().c_str());
    m_Boxes.clear();
    if (!event.m_Complete) {
        m_Form = event.m_Form;
        m_Page = event.m_Page;
    }
    if (m_pWindow) {
        if (event.m_Cursor != ECursorAnswer::None)
            m_pWindow->ShowSystemPointer(event.m_Cursor == ECursorAnswer::NotTaken);
        m_pWindow->Show(m_Buffer, event.m_Rects);
        if (m_FramesDrawn == 1) {
            m_Screen = EScreen::Menu;
            std::printf("Shown: %s menu, page \"%s\"", MenuName(m_Options.m_Session.m_MenuType), m_Page.c_str());
            if (m_Change)
                std::printf(", %.2f s after the change",
                            std::chrono::duration<double>(CClock::now() - *m_Change).count());
            std::printf("\n");
            std::fflush(stdout);
        }
        if (event.m_Complete) {
            m_Worker.Stop();
            m_Idle = true;
            ShowNotice(EScreen::Ended, {"The menu returned to the game",
                                        {"It starts again at the next change below " + m_GameFolder +
                                         ", or now at a click or a key."}});
        }
        return;
    }
    if (m_FramesDrawn < m_Options.m_Frames && !event.m_Complete)
        return;
    m_Worker.Stop();
    m_Idle = true;
    if (!WritePng()) {
        m_Result = EPreviewResult::Failed;
        return;
    }
    if (!m_Options.m_Watch)
        m_Result = EPreviewResult::Done;
}

void CPreview::OnWorkerEnded(const CWorkerEvent& event)
{
    m_Ready = m_FramePending = false;
    m_Idle = true;
    CNotice notice;
    if (!m_Boxes.empty()) {
        // A fatal report's box is the last the session showed.
        notice = m_Boxes.back();
    } else {
        notice.m_Heading = "The session ended unexpectedly";
        notice.m_Lines.push_back("Its worker ended with " + DescribeWaitStatus(event.m_Status) + ".");
        if (!event.m_Text.empty())
            notice.m_Lines.push_back(event.m_Text);
    }
    if (m_CheckResult == CContentCheck::EResult::Running)
        m_WorkerError = notice;
    else
        ShowError(notice);
}

void CPreview::AskForFrame(CClock::time_point now)
{
    if (!CanAskForFrame() || (m_pWindow && now < m_NextFrame))
        return;
    std::vector<CHostMessage> messages;
    if (m_pWindow)
        m_pWindow->TakeMessages(messages);
    for (const CHostMessage& message : messages) {
        if (message.m_Message == WM_CLOSE) {
            m_Result = EPreviewResult::Done;
            return;
        }
    }
    if (!m_Worker.SendFrame(messages))
        return; // its end comes as an event
    m_FramePending = true;
    m_AskedAt = now;
    m_NextFrame = std::max(now, m_NextFrame) + kFramePeriod;
}

int CPreview::WaitMilliseconds(CClock::time_point now) const
{
    CClock::duration wait = CClock::duration::max();
    if (m_Watch.IsPending())
        wait = m_Watch.TimeUntilDue(now);
    // A window is served every frame; the check and a worker's deadline are looked at
    // now and then.
    if (m_pWindow)
        wait = std::min<CClock::duration>(wait, m_NextFrame > now ? m_NextFrame - now : CClock::duration::zero());
    if (m_pWindow || m_CheckResult == CContentCheck::EResult::Running || m_Worker.IsRunning())
        wait = std::min<CClock::duration>(wait, std::chrono::milliseconds(m_pWindow ? 16 : 250));
    if (wait == CClock::duration::max())
        return -1;
    return int(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

void CPreview::WaitForEvents(CClock::time_point now)
{
    std::vector<pollfd> fds;
    for (const int fd : {m_Watch.Fd(), m_Worker.AnswerFd(), m_Check.OutputFd()}) {
        if (fd >= 0)
            fds.push_back({fd, POLLIN, 0});
    }
    poll(fds.data(), nfds_t(fds.size()), WaitMilliseconds(now));
}

void CPreview::ShowError(const CNotice& notice)
{
    m_Worker.Stop();
    m_Check.Stop();
    m_CheckResult = CContentCheck::EResult::Unchecked;
    m_Ready = m_FramePending = false;
    m_Idle = true;
    m_WorkerError.reset();
    std::printf("Content error: %s\n", notice.m_Heading.c_str());
    for (const std::string& text : notice.m_Lines) {
        for (const std::string& line : WrapText(text, std::string::npos))
            std::printf("  %s\n", line.c_str());
    }
    std::fflush(stdout);
    ShowNotice(EScreen::Error, notice);
    if (IsHeadless() && !m_Options.m_Watch)
        m_Result = EPreviewResult::ContentError;
}

void CPreview::ShowNotice(EScreen screen, const CNotice& notice)
{
    m_Screen = screen;
    if (!m_pWindow)
        return;
    DrawNotice(screen, notice);
    m_pWindow->ShowSystemPointer(true);
    m_pWindow->Show(m_NoticeBuffer, std::vector<ZMIntRect>{{0, 0, m_Options.m_Session.m_Width, m_Options.m_Session.m_Height}});
}

void CPreview::DrawNotice(EScreen screen, const CNotice& notice)
{
    const int32_t width = m_Options.m_Session.m_Width;
    const int32_t height = m_Options.m_Session.m_Height;
    const int32_t scale = std::max(1, std::min(width / 400, height / 300));
    const int32_t cellWidth = kTextCellWidth * scale;
    const int32_t cellHeight = kTextCellHeight * scale;
    const int32_t margin = 2 * cellWidth;
    const size_t columns = size_t(std::max(1, (width - 2 * margin) / cellWidth));
    const int32_t rows = std::max(1, (height - 2 * margin) / cellHeight);
    FillBufferRect(m_NoticeBuffer, 0, 0, width, height, kBackground);

    std::vector<std::pair<std::string, uint32_t>> lines;
    const uint32_t headingColour = screen == EScreen::Error ? kErrorColour : kNoticeColour;
    for (const std::string& line : WrapText(notice.m_Heading, columns))
        lines.emplace_back(line, headingColour);
    lines.emplace_back("", kTextColour);
    for (const std::string& text : notice.m_Lines) {
        const uint32_t colour = text.find(": error: ") != std::string::npos     ? kErrorColour
                                : text.find(": warning: ") != std::string::npos ? kWarningColour
                                                                                 : kTextColour;
        for (const std::string& line : WrapText(text, columns))
            lines.emplace_back(line, colour);
    }
    std::vector<std::pair<std::string, uint32_t>> footer;
    if (screen == EScreen::Error) {
        footer.emplace_back("", kQuietColour);
        for (const std::string& line : WrapText("Waiting for a change below " + m_GameFolder + ".", columns))
            footer.emplace_back(line, kQuietColour);
    }
    const size_t room = size_t(std::max<int32_t>(rows - int32_t(footer.size()), 1));
    if (lines.size() > room) {
        const size_t hidden = lines.size() - room + 1;
        lines.resize(room - 1);
        lines.emplace_back("... and " + std::to_string(hidden) + " more lines (all on standard output)",
                           kQuietColour);
    }
    lines.insert(lines.end(), footer.begin(), footer.end());
    int32_t y = margin;
    for (const auto& [line, colour] : lines) {
        DrawBitmapText(m_NoticeBuffer, margin, y, line, scale, colour);
        y += cellHeight;
    }
}

std::string CPreview::InGameFolder(std::string text) const
{
    const std::string copy = m_Private.Path() + "/game";
    for (size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at + m_GameFolder.size()))
        text.replace(at, copy.size(), m_GameFolder);
    return text;
}

bool CPreview::WritePng()
{
    // Written beside the file and renamed over it: a reader never meets half a picture.
    const fs::path target(m_Options.m_Png);
    std::string name = target.filename().string();
    name.insert(0, 1, '.');
    name.append(".").append(std::to_string(getpid())).append(".tmp");
    const fs::path temporary = target.parent_path() / name;
    std::string error;
    std::error_code failed;
    if (!WriteBufferPng(temporary.string(), m_Buffer, &error, true)) {
        fs::remove(temporary, failed);
        std::fprintf(stderr, "zm-preview: cannot write %s: %s\n", m_Options.m_Png.c_str(), error.c_str());
        return false;
    }
    fs::rename(temporary, target, failed);
    if (failed) {
        const std::string reason = failed.message();
        fs::remove(temporary, failed);
        std::fprintf(stderr, "zm-preview: cannot write %s: %s\n", m_Options.m_Png.c_str(), reason.c_str());
        return false;
    }
    std::printf("Written: %s\n", m_Options.m_Png.c_str());
    std::fflush(stdout);
    return true;
}

} // namespace

EPreviewResult RunPreview(const CPreviewOptions& options, const std::string& program)
{
    CPreview preview(options, program);
    return preview.Run();
}
