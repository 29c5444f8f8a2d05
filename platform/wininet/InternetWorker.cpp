/*
 * Runs the background thread that takes queued commands, drives the transport and hands its
 * reports to the application's callbacks. The transport's reports arrive in the On... methods;
 * those for the response, the body and the end change the handle's transfer under m_Mutex, and
 * what the application should hear is appended to m_Events. DeliverEvents empties that list
 * without a lock, so m_Events belongs to the worker thread. Stopping and shutting down are
 * serialised by m_LifeMutex, which is taken before m_Mutex.
 */
#include "platform/wininet/InternetService.h"

#include "platform/wininet/InternetRecords.h"

#include <algorithm>
#include <cstring>

using namespace InternetApi;

// The worker thread: it starts and stops with the sessions, runs the queued
// commands and the transfers, fills pending reads and delivers the status
// callbacks with the mutex released.

bool CInternetService::EnsureWorker()
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_WorkerRunning)
            return true;
        if (!m_Transport.Open())
            return false;
        // The flag is still set after an earlier stop; left so, the new thread would leave
        // RunWorker after its first pass.
        m_QuitWorker = false;
        m_WorkerRunning = true;
    }
    try {
        // Assigning to a std::thread that is still joinable calls std::terminate, so an earlier
        // worker is joined first. m_Mutex is free by now because RunWorker needs it to reach its
        // end.
        if (m_Worker.joinable())
            m_Worker.join();
        m_Worker = std::thread([this] { RunWorker(); });
    } catch (...) {
        // Creating a thread can throw. Undoing both steps lets a later call start again from a
        // closed transport.
        std::lock_guard lock(m_Mutex);
        m_Transport.Close();
        m_WorkerRunning = false;
        return false;
    }
    return true;
}

// Ends the worker once no session is counted and the handle table is empty. It joins the thread,
// so it must not be called on the worker itself.
void CInternetService::StopWorkerIfIdle()
{
    std::lock_guard life(m_LifeMutex);
    {
        std::lock_guard lock(m_Mutex);
        if (!m_WorkerRunning || m_SessionCount > 0 || !m_Handles.empty())
            return;
        m_QuitWorker = true;
        m_Transport.Wakeup();
    }
    // m_Mutex is released here because the worker locks it on each pass, while m_LifeMutex stays
    // held so that Shutdown cannot join the same thread meanwhile. The transport is closed only
    // after the join, when nothing runs on it.
    m_Worker.join();
    std::lock_guard lock(m_Mutex);
    m_Transport.Close();
    m_WorkerRunning = false;
}

// Ends the service for good: m_ShutDown is not set back here, and a second call returns at once.
void CInternetService::Shutdown()
{
    std::lock_guard life(m_LifeMutex);
    bool running = false;
    {
        std::lock_guard lock(m_Mutex);
        if (m_ShutDown)
            return;
        m_ShutDown = true;
        // A closing handle makes OnResponse and OnBody drop what still arrives. Clearing
        // m_ReadPending keeps CompletePendingReadLocked from writing into a caller's buffer after
        // shutdown has begun.
        for (auto& [id, handle] : m_Handles) {
            handle->m_Closing = true;
            if (handle->m_pTransfer)
                handle->m_pTransfer->m_ReadPending = false;
        }
        m_QuitWorker = true;
        running = m_WorkerRunning;
        m_Transport.Wakeup();
        m_Changed.notify_all();
    }
    if (running && IsOnInternetWorker()) {
        // The process is ending inside a callback: the worker cannot join itself.
        m_Worker.detach();
        return;
    }
    if (m_Worker.joinable())
        m_Worker.join();
    std::lock_guard lock(m_Mutex);
    m_Transport.Close();
    m_WorkerRunning = false;
    m_Handles.clear();
    m_SessionCount = 0;
    m_Commands.clear();
    // The commands just cleared may include closes. Counting every queued close as done releases a
    // thread that waits for one of them.
    m_ClosesDone = m_ClosesQueued;
    m_Changed.notify_all();
}

void CInternetService::RunWorker()
{
    // Marks the thread so that IsOnInternetWorker can tell Shutdown not to join it from inside a
    // callback.
    MarkInternetWorker();
    for (;;) {
        std::vector<CCommand> commands;
        bool quit = false;
        {
            std::lock_guard lock(m_Mutex);
            // The swap takes the whole queue under one short lock. The quit flag is read under the
            // same lock, so commands queued before the flag was set are still processed.
            commands.swap(m_Commands);
            quit = m_QuitWorker;
        }
        for (CCommand& command : commands)
            ProcessCommand(command);
        if (quit)
            break;
        try {
            m_Transport.Perform();
            DeliverEvents();
        } catch (...) {
            m_Events.clear(); // out of memory: the notifications are lost, the transfers go on
        }
        m_Transport.Wait(1000);
    }
    // The pass that sees the quit flag skips DeliverEvents, so events raised by its commands are
    // discarded.
    m_Events.clear();
}

void CInternetService::ProcessCommand(CCommand& command)
{
    try {
        switch (command.m_Type) {
        case CCommand::EType::Start: {
            bool announce = false;
            {
                // The handle may have been closed since the command was queued, so commands carry
                // an id and the handle is looked up afresh.
                std::lock_guard lock(m_Mutex);
                CHandle* handle = FindLocked(command.m_Id);
                if (!handle || handle->m_Closing || !handle->m_pTransfer)
                    return;
                announce = handle->m_Kind == EHandleKind::Url && handle->m_pTransfer->m_Async;
            }
            // Queued ahead of Start, so that the application learns the handle before any event of
            // its transfer.
            if (announce) {
                CEvent created;
                created.m_Id = command.m_Id;
                created.m_Status = INTERNET_STATUS_HANDLE_CREATED;
                created.m_Info = CEvent::EInfo::Result;
                created.m_Result.dwResult = reinterpret_cast<uintptr_t>(HandleOf(command.m_Id));
                m_Events.push_back(std::move(created));
            }
            // A start that is refused takes the same path as a transfer that fails later, so a
            // pending open is completed with the error.
            if (const uint32_t error = m_Transport.Start(command.m_Request))
                OnDone(command.m_Id, error);
            break;
        }
        case CCommand::EType::Resume: {
            {
                std::lock_guard lock(m_Mutex);
                CHandle* handle = FindLocked(command.m_Id);
                if (!handle || handle->m_Closing || !handle->m_pTransfer)
                    return;
                // Both flags are cleared before Resume; clearing them afterwards could wipe out a
                // new pause that OnBody sets in between.
                handle->m_pTransfer->m_Paused = false;
                handle->m_pTransfer->m_ResumeAsked = false;
            }
            m_Transport.Resume(command.m_Id);
            break;
        }
        case CCommand::EType::Close:
            CloseOnWorker(command.m_Ids);
            break;
        }
    } catch (...) {
        // Out of memory: the command is dropped; a started transfer fails and a
        // closer is still released below.
        if (command.m_Type == CCommand::EType::Start) {
            try {
                OnDone(command.m_Id, ERROR_NOT_ENOUGH_MEMORY);
            } catch (...) {
            }
        }
    }
    // Reached after the catch as well, so a close that threw still counts as done. The maximum
    // keeps the counter from moving backwards.
    if (command.m_Type == CCommand::EType::Close) {
        std::lock_guard lock(m_Mutex);
        m_ClosesDone = std::max(m_ClosesDone, command.m_Sequence);
        m_Changed.notify_all();
    }
}

void CInternetService::CloseOnWorker(const std::vector<uint64_t>& ids)
{
    for (uint64_t id : ids) {
        // The transfer leaves the transport before its handle is erased, and before the
        // application hears that the handle is closing.
        m_Transport.Remove(id);
        INTERNET_STATUS_CALLBACK callback = nullptr;
        uintptr_t context = 0;
        {
            std::lock_guard lock(m_Mutex);
            CHandle* handle = FindLocked(id);
            if (!handle)
                continue;
            // After shutdown the handle is still erased, but its callback is no longer called.
            if (!m_ShutDown) {
                callback = handle->m_Callback;
                context = handle->m_Context;
            }
        }
        if (callback) {
            HINTERNET value = HandleOf(id);
            callback(value, context, INTERNET_STATUS_HANDLE_CLOSING, &value, sizeof value);
        }
        std::lock_guard lock(m_Mutex);
        // The mutex was free during the callback, so the earlier pointer may be stale and the
        // handle is looked up again. Only sessions lower the count that StopWorkerIfIdle tests.
        if (CHandle* handle = FindLocked(id)) {
            if (handle->m_Kind == EHandleKind::Session)
                --m_SessionCount;
            m_Handles.erase(id);
        }
    }
    std::lock_guard lock(m_Mutex);
    m_Changed.notify_all();
}

void CInternetService::DeliverEvents()
{
    while (!m_Events.empty()) {
        std::vector<CEvent> events;
        // Working on a swapped-out list keeps the loop valid if m_Events grows during a callback;
        // the outer loop then picks up the additions.
        events.swap(m_Events);
        for (CEvent& event : events) {
            INTERNET_STATUS_CALLBACK callback = nullptr;
            uintptr_t context = 0;
            {
                std::lock_guard lock(m_Mutex);
                if (m_ShutDown)
                    return;
                // Looked up for each event, because an earlier callback may have closed the
                // handle; its remaining events are then skipped. Callback and context are copied,
                // since the handle must not be touched once the lock is gone.
                CHandle* handle = FindLocked(event.m_Id);
                if (!handle || handle->m_Closing || !handle->m_Callback)
                    continue;
                callback = handle->m_Callback;
                context = handle->m_Context;
            }
            const HINTERNET value = HandleOf(event.m_Id);
            switch (event.m_Info) {
            case CEvent::EInfo::None:
                callback(value, context, event.m_Status, nullptr, 0);
                break;
            case CEvent::EInfo::Text:
                // The length includes the terminator: a text of 3 characters is reported as 4.
                callback(value, context, event.m_Status, event.m_Text.data(), static_cast<uint32_t>(event.m_Text.size() + 1));
                break;
            case CEvent::EInfo::Count:
                callback(value, context, event.m_Status, &event.m_Count, sizeof event.m_Count);
                break;
            case CEvent::EInfo::Result:
                callback(value, context, event.m_Status, &event.m_Result, sizeof event.m_Result);
                break;
            }
        }
    }
}

// Appends without taking m_Mutex, so it may run on the worker thread only; the same holds for the
// two variants below.
void CInternetService::OnStatus(uint64_t id, uint32_t status)
{
    CEvent event;
    event.m_Id = id;
    event.m_Status = status;
    m_Events.push_back(std::move(event));
}

void CInternetService::OnStatusText(uint64_t id, uint32_t status, const std::string& text)
{
    CEvent event;
    event.m_Id = id;
    event.m_Status = status;
    event.m_Info = CEvent::EInfo::Text;
    event.m_Text = text;
    m_Events.push_back(std::move(event));
}

void CInternetService::OnStatusCount(uint64_t id, uint32_t status, uint32_t count)
{
    CEvent event;
    event.m_Id = id;
    event.m_Status = status;
    event.m_Info = CEvent::EInfo::Count;
    event.m_Count = count;
    m_Events.push_back(std::move(event));
}

// Queues REQUEST_COMPLETE for the pending read once it has bytes, or once the
// transfer has ended; the caller's buffer and count are written first.
void CInternetService::CompletePendingReadLocked(CHandle& handle)
{
    // The caller holds m_Mutex and has checked that the handle has a transfer.
    CTransferState& transfer = *handle.m_pTransfer;
    if (!transfer.m_ReadPending)
        return;
    CEvent complete;
    complete.m_Id = handle.m_Id;
    complete.m_Status = INTERNET_STATUS_REQUEST_COMPLETE;
    complete.m_Info = CEvent::EInfo::Result;
    // Buffered bytes go before the end of the transfer, so a reader gets the rest of the body
    // before it sees an error. With 100 bytes buffered and a read of 64, this read completes with
    // 64 and the other 36 wait for the next one.
    if (const size_t available = transfer.Available()) {
        const size_t taken = std::min<size_t>(available, transfer.m_ReadSize);
        std::memcpy(transfer.m_pReadBuffer, transfer.m_Body.data() + transfer.m_ReadOffset, taken);
        transfer.Consume(taken);
        *transfer.m_pReadCount = static_cast<uint32_t>(taken);
        complete.m_Result.dwResult = 1;
    } else if (transfer.m_Finished) {
        *transfer.m_pReadCount = 0;
        // Success with a count of 0 tells the reader that the body has ended; a failed transfer
        // gives result 0 and its error.
        complete.m_Result.dwResult = transfer.m_Error == ERROR_SUCCESS ? 1 : 0;
        complete.m_Result.dwError = transfer.m_Error;
    } else {
        return;
    }
    transfer.m_ReadPending = false;
    m_Events.push_back(std::move(complete));
}

// Returns false when the body is not wanted: the handle is gone or closing, or the status lies
// outside 200 to 299.
bool CInternetService::OnResponse(uint64_t id, CResponseHead&& head)
{
    std::lock_guard lock(m_Mutex);
    CHandle* handle = FindLocked(id);
    if (!handle || handle->m_Closing || !handle->m_pTransfer)
        return false;
    CTransferState& transfer = *handle->m_pTransfer;
    transfer.m_Head = std::move(head);
    transfer.m_HeadersIn = true;
    const bool success = transfer.m_Head.m_Status >= 200 && transfer.m_Head.m_Status < 300;
    // Finishing here makes OnBody drop an error page's content. A 404, for example, completes an
    // asynchronous open with result 0 and this error.
    if (!success) {
        transfer.m_Error = ERROR_HTTP_UNSUCCESSFUL_STATUS;
        transfer.m_Finished = true;
    }
    // The open ends with the headers, not with the body. Clearing the flag keeps OnDone from
    // completing it a second time.
    if (transfer.m_OpenPending) {
        transfer.m_OpenPending = false;
        if (transfer.m_Async) {
            CEvent complete;
            complete.m_Id = id;
            complete.m_Status = INTERNET_STATUS_REQUEST_COMPLETE;
            complete.m_Info = CEvent::EInfo::Result;
            complete.m_Result.dwResult = success ? transfer.m_CompletionResult : 0;
            complete.m_Result.dwError = transfer.m_Error;
            m_Events.push_back(std::move(complete));
        }
    }
    CompletePendingReadLocked(*handle);
    m_Changed.notify_all();
    return success;
}

bool CInternetService::OnBody(uint64_t id, const char* data, size_t size)
{
    std::lock_guard lock(m_Mutex);
    CHandle* handle = FindLocked(id);
    if (!handle || handle->m_Closing || !handle->m_pTransfer || handle->m_pTransfer->m_Finished)
        return true; // dropped: the handle is going away
    CTransferState& transfer = *handle->m_pTransfer;
    // An empty buffer accepts a block of any size, since one larger than the limit could otherwise
    // never get in. On false nothing has been stored, so the same block has to be offered again
    // after a Resume.
    if (transfer.Available() != 0 && transfer.Available() + size > kBodyBufferLimit) {
        transfer.m_Paused = true;
        return false;
    }
    transfer.m_Body.append(data, size);
    CompletePendingReadLocked(*handle);
    m_Changed.notify_all();
    return true;
}

void CInternetService::OnDone(uint64_t id, uint32_t error)
{
    std::lock_guard lock(m_Mutex);
    CHandle* handle = FindLocked(id);
    if (!handle || !handle->m_pTransfer)
        return;
    CTransferState& transfer = *handle->m_pTransfer;
    transfer.m_Finished = true;
    transfer.m_Paused = false;
    // The first error wins: a status error set by OnResponse is not replaced by what the transport
    // reports when the transfer then stops.
    if (transfer.m_Error == ERROR_SUCCESS)
        transfer.m_Error = error;
    // Still pending means that no response head came, so even an end without an error is turned
    // into a failure.
    if (transfer.m_OpenPending) {
        transfer.m_OpenPending = false;
        if (transfer.m_Error == ERROR_SUCCESS)
            transfer.m_Error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        // A closing handle still gets its final state, which a waiting thread may look at, but no
        // completion event.
        if (transfer.m_Async && !handle->m_Closing) {
            CEvent complete;
            complete.m_Id = id;
            complete.m_Status = INTERNET_STATUS_REQUEST_COMPLETE;
            complete.m_Info = CEvent::EInfo::Result;
            complete.m_Result.dwError = transfer.m_Error;
            m_Events.push_back(std::move(complete));
        }
    }
    CompletePendingReadLocked(*handle);
    m_Changed.notify_all();
}
