/*
 * Runs one session worker as a child process and talks to it over two pipes, one for commands and
 * one for answers. Start makes the pipes and the child, SendFrame writes a frame command, and
 * NextEvent, called again and again, turns the answer bytes that have arrived into events, copying
 * drawn pixels into the caller's buffer on the way. Ended is given once; after it m_Running is
 * false and both descriptors are closed. Stop ends the worker without an event.
 */
#include "host/WorkerProcess.h"

#include "host/HostBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How long a worker whose commands ended may take to shut the library down.
constexpr int kShutDownMilliseconds = 500;
// How long a worker that closed its answers may take to end.
constexpr int kEndMilliseconds = 2000;

} // namespace

bool CWorkerProcess::Start(const std::string& program, const CWorkerSpec& spec, std::string* error)
{
    // An earlier worker is ended first, since its descriptors would otherwise be overwritten and
    // lost.
    Stop();
    int commands[2];
    int answers[2];
    // O_CLOEXEC keeps these ends out of other programs started meanwhile; the worker gets its two
    // as kCommandFd and kAnswerFd.
    if (pipe2(commands, O_CLOEXEC) != 0) {
        *error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(answers, O_CLOEXEC) != 0) {
        *error = std::string("no pipe: ") + std::strerror(errno);
        close(commands[0]);
        close(commands[1]);
        return false;
    }
    std::vector<std::string> argv = {program, kWorkerFlag};
    const std::vector<std::string> arguments = WorkerArguments(spec);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const bool started = m_Process.Start(argv, {{kCommandFd, commands[0]}, {kAnswerFd, answers[1]}},
                                         CChildProcess::EOutput::ToErrors, error);
    // The worker's ends are closed here whether it started or not. While this process held the
    // writing end of the answers, their end would never be seen.
    close(commands[0]);
    close(answers[1]);
    if (!started) {
        close(commands[1]);
        close(answers[0]);
        return false;
    }
    m_Commands = commands[1];
    m_Answers = answers[0];
    // Reads must not block, as NextEvent may be called when nothing has come.
    fcntl(m_Answers, F_SETFL, fcntl(m_Answers, F_GETFL) | O_NONBLOCK);
    // The largest record is a whole frame with its rectangle.
    const CSessionSettings& session = spec.m_Session;
    const size_t frameBytes = size_t(HostPitch(session.m_Mode, session.m_Width)) * size_t(session.m_Height);
    // The extra 1 MiB leaves room for texts and rectangle edges: at a pitch of 4096 bytes and 768
    // rows the limit is 3145728 + 1048576 = 4194304 bytes.
    m_Stream = CRecordStream(frameBytes + (1 << 20));
    m_StreamEnded = false;
    m_Running = true;
    return true;
}

bool CWorkerProcess::SendFrame(const std::vector<CHostMessage>& messages)
{
    if (!m_Running || m_Commands < 0)
        return false;
    CRecordWriter frame;
    // The count comes first, then three numbers for each message, in the order DrawFrame reads
    // them. Without messages the payload is the number 0 alone, and a frame is still asked for.
    frame.Number(uint32_t(messages.size()));
    for (const CHostMessage& message : messages) {
        frame.Number(message.m_Message);
        frame.Number(message.m_WParam);
        frame.Number(message.m_LParam);
    }
    return WriteRecord(m_Commands, EPreviewRecord::Frame, frame.Payload());
}

bool CWorkerProcess::NextEvent(CHostBuffer& buffer, CWorkerEvent* event)
{
    if (!m_Running)
        return false;
    if (!m_StreamEnded)
        m_StreamEnded = !m_Stream.Read(m_Answers);
    *event = CWorkerEvent();
    uint32_t type = 0;
    std::string payload;
    // Records already received are given out before the end is reported, so a Failed or Box sent
    // just before the worker ended is not lost.
    if (m_Stream.Next(&type, &payload)) {
        CRecordReader reader(payload);
        switch (EPreviewRecord(type)) {
        case EPreviewRecord::Ready:
            event->m_Kind = CWorkerEvent::EKind::Ready;
            return true;
        case EPreviewRecord::Failed:
            event->m_Kind = CWorkerEvent::EKind::Failed;
            reader.Text(&event->m_Text);
            return true;
        case EPreviewRecord::Box:
            event->m_Kind = CWorkerEvent::EKind::Box;
            reader.Text(&event->m_Title);
            reader.Text(&event->m_Text);
            return true;
        case EPreviewRecord::Drawn:
            if (ApplyDrawn(payload, buffer, event))
                return true;
            break;
        default:
            break;
        }
        // Nothing the worker sends is unknown or damaged unless it is not our worker.
        m_Process.Stop(0);
        CloseDescriptors();
        m_Running = false;
        *event = CWorkerEvent();
        event->m_Kind = CWorkerEvent::EKind::Ended;
        event->m_Status = -1;
        event->m_Text = "the session worker sent a damaged record";
        return true;
    }
    if (!m_StreamEnded && !m_Stream.Broken())
        return false;
    // Everything it sent has been taken: its end is the last event.
    event->m_Kind = CWorkerEvent::EKind::Ended;
    event->m_Status = m_Process.Stop(kEndMilliseconds);
    if (m_Stream.Broken())
        event->m_Text = "the session worker sent a record too long for a frame";
    CloseDescriptors();
    m_Running = false;
    return true;
}

// Rectangles copied before a damaged one stay in the buffer, though NextEvent then reports the
// worker as ended.
bool CWorkerProcess::ApplyDrawn(const std::string& payload, CHostBuffer& buffer, CWorkerEvent* event)
{
    CRecordReader reader(payload);
    event->m_Kind = CWorkerEvent::EKind::Drawn;
    uint32_t complete = 0, cursor = 0, count = 0;
    if (!reader.Number(&complete) || !reader.Number(&cursor) || !reader.Text(&event->m_Form) ||
        !reader.Text(&event->m_Page) || !reader.Number(&count))
        return false;
    event->m_Complete = complete != 0;
    event->m_Cursor = ECursorAnswer(cursor);
    const size_t pixelBytes = size_t(BytesPerPixel(buffer.Mode()));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t edges[4];
        for (uint32_t& edge : edges) {
            if (!reader.Number(&edge))
                return false;
        }
        const ZMIntRect rect = {int32_t(edges[0]), int32_t(edges[1]), int32_t(edges[2]), int32_t(edges[3])};
        // Checked before the pixels are copied, since the edges become an address: in a buffer
        // 1024 wide, a right edge of 1030 is refused. An edge above 2^31-1 turns negative and is
        // refused too; an empty rectangle passes.
        if (rect.Left < 0 || rect.Top < 0 || rect.Right > buffer.Width() || rect.Bottom > buffer.Height() ||
            rect.Left > rect.Right || rect.Top > rect.Bottom)
            return false;
        const size_t rowBytes = size_t(rect.Right - rect.Left) * pixelBytes;
        for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
            const uint8_t* row = nullptr;
            if (!reader.Bytes(rowBytes, &row))
                return false;
            std::memcpy(buffer.Data() + size_t(y) * size_t(buffer.Pitch()) + size_t(rect.Left) * pixelBytes, row,
                        rowBytes);
        }
        event->m_Rects.push_back(rect);
    }
    return true;
}

void CWorkerProcess::Stop()
{
    if (!m_Running)
        return;
    // Its commands end, so it shuts the library down and ends; a frame it is still
    // sending ends it at once.
    CloseDescriptors();
    m_Process.Stop(kShutDownMilliseconds);
    m_Running = false;
}

void CWorkerProcess::CloseDescriptors()
{
    if (m_Commands >= 0)
        close(m_Commands);
    if (m_Answers >= 0)
        close(m_Answers);
    m_Commands = m_Answers = -1;
}
