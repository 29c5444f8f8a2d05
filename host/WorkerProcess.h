#pragma once

// zm-preview's side of a session worker (WorkerSession.h): the process started with
// its settings, the frames asked of it with the window's messages, and what it answers,
// taken one event at a time. The pixels of a drawn frame's update rectangles go
// straight into the preview's copy of the game's buffer.

#include "host/ChildProcess.h"
#include "host/MessageScript.h"
#include "host/PreviewRecords.h"
#include "host/WorkerSession.h"
#include "interface/ZelmorantMolvix.h"

#include <string>
#include <vector>

class CHostBuffer;

struct CWorkerEvent
{
    enum class EKind
    {
        Ready,  // the session started
        Failed, // the library would not start it: m_Text says why
        Box,    // a message box: m_Title and m_Text
        Drawn,  // a frame: m_Complete, m_Cursor, m_Form, m_Page and m_Rects
        Ended,  // the worker ended: m_Status (a wait status), m_Text when it went wrong
    };

    EKind m_Kind = EKind::Ready;
    std::string m_Title;
    std::string m_Text;
    bool m_Complete = false;
    ECursorAnswer m_Cursor = ECursorAnswer::None;
    std::string m_Form;
    std::string m_Page;
    std::vector<ZMIntRect> m_Rects;
    int m_Status = 0;
};

class CWorkerProcess
{
public:
    CWorkerProcess() = default;
    ~CWorkerProcess() { Stop(); }
    CWorkerProcess(const CWorkerProcess&) = delete;
    CWorkerProcess& operator=(const CWorkerProcess&) = delete;

    // Starts `program` (zm-preview itself) as the worker these settings ask for; false
    // with the reason in `error`.
    bool Start(const std::string& program, const CWorkerSpec& spec, std::string* error);
    // Whether a worker was started and its end has not been taken as an event.
    bool IsRunning() const { return m_Running; }
    // The descriptor to wait on for its answers; -1 when none runs.
    int AnswerFd() const { return m_Running ? m_Answers : -1; }

    // Asks for one frame after these messages; false when the worker is gone.
    bool SendFrame(const std::vector<CHostMessage>& messages);
    // The next thing the worker did, once it has arrived whole; a drawn frame's pixels
    // are copied into `buffer` (of the settings' mode and size) first.
    bool NextEvent(CHostBuffer& buffer, CWorkerEvent* event);
    // Ends the worker: its commands end, and it is killed when it does not end soon.
    void Stop();

private:
    bool ApplyDrawn(const std::string& payload, CHostBuffer& buffer, CWorkerEvent* event);
    void CloseDescriptors();

    CChildProcess m_Process;
    bool m_Running = false;
    int m_Commands = -1;
    int m_Answers = -1;
    CRecordStream m_Stream{0};
    bool m_StreamEnded = false;
};
