/*
 * Plays the part of WinINet for tests, answering from a script of attempts and reads instead of a
 * network. Lookup hands out static entry points by name, and these forward to the one live fake,
 * which logs calls and tracks open handles as plain numbers. A call scripted as pending queues its
 * notifications and fails with ERROR_IO_PENDING; nothing reaches the callback until DeliverOne or
 * DeliverAll is called, on the calling thread. m_Mutex guards the fake's state, while
 * g_DeliveryMutex is taken before it wherever both are needed.
 */
#include "tests/runtime/web/FakeInternet.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace WebFake {

namespace {

// The entry points have plain C signatures with no object argument, so they find their fake here.
CFakeInternet* g_pCurrent = nullptr;
// In nanoseconds: 1000 seconds. The cast makes the product 64 bits wide, as it would overflow an
// int.
constexpr int64_t kClockStart = int64_t(1000) * 1000000000;
// Kept per thread, as Windows does, so a call on one thread cannot overwrite the error another is
// about to read.
thread_local uint32_t t_LastError = ERROR_SUCCESS;
// Held while a notification is delivered; closing a handle waits for it, as the
// module's close waits for a running callback.
std::mutex g_DeliveryMutex;

void Fail(uint32_t error)
{
    t_LastError = error;
}

// Returns 0, the FALSE of the WinINet functions, so a caller can record the error and return in
// one statement.
int32_t FailBool(uint32_t error)
{
    t_LastError = error;
    return 0;
}

// Digits are lower case without a 0x prefix, so handle 0x3010 is logged as "3010"; expected log
// lines depend on this form.
std::string Hex(uintptr_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

// Notifications carry their information as raw bytes, so the record is copied whole, with the
// layout the callback will read back.
std::vector<uint8_t> ResultBytes(uintptr_t result, uint32_t error)
{
    INTERNET_ASYNC_RESULT record{};
    record.dwResult = result;
    record.dwError = error;
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

uintptr_t Value(HINTERNET handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

} // namespace

CNote Bare(uint32_t status)
{
    CNote note;
    note.m_Status = status;
    return note;
}

// The text is stored without its terminator; QueueNotes appends it, so the delivered length is one
// more than the text's.
CNote Text(uint32_t status, const std::string& text)
{
    CNote note;
    note.m_Status = status;
    note.m_Info = CNote::EInfo::Text;
    note.m_Text = text;
    return note;
}

CNote Value(uint32_t status, uint32_t value)
{
    CNote note;
    note.m_Status = status;
    note.m_Info = CNote::EInfo::Value;
    note.m_Value = value;
    return note;
}

// The handle is not known while the script is written; QueueNotes fills it in when the request is
// opened.
CNote Created()
{
    CNote note;
    note.m_Status = INTERNET_STATUS_HANDLE_CREATED;
    note.m_Info = CNote::EInfo::Handle;
    return note;
}

// With error 0 the completion reports success, and its result value comes from the call that
// queues the note. Any other error is delivered with a result of 0.
CNote Complete(uint32_t error)
{
    CNote note;
    note.m_Status = INTERNET_STATUS_REQUEST_COMPLETE;
    note.m_Info = CNote::EInfo::Result;
    note.m_Error = error;
    return note;
}

CRead SyncBytes(const std::string& bytes) { return CRead{ECall::Sync, bytes, 0}; }
// A read that succeeds with zero bytes is how InternetReadFile marks the end of the data.
CRead SyncEnd() { return CRead{ECall::Sync, "", 0}; }
CRead PendingBytes(const std::string& bytes) { return CRead{ECall::Pending, bytes, 0}; }
CRead PendingEnd() { return CRead{ECall::Pending, "", 0}; }
// The call itself only reports that it is pending; the error arrives later in the completion.
// FailRead, in contrast, fails at once.
CRead PendingError(uint32_t error) { return CRead{ECall::Pending, "", error}; }
CRead FailRead(uint32_t error) { return CRead{ECall::Fail, "", error}; }

// Registers this object for the entry points and freezes the clock, so time advances only when it
// is pinned again, as ReadFile does.
CFakeInternet::CFakeInternet(CScript script) : m_Script(std::move(script))
{
    EXPECT_EQ(g_pCurrent, nullptr) << "one fake at a time";
    g_pCurrent = this;
    PinPlatformClock(kClockStart);
}

// After this no entry point may be called, since Current would dereference null.
CFakeInternet::~CFakeInternet()
{
    UnpinPlatformClock();
    g_pCurrent = nullptr;
}

CFakeInternet& CFakeInternet::Current() { return *g_pCurrent; }

// The source is the fake itself, passed as an untyped pointer. Names listed in m_Missing are
// refused before the table is searched, so a test can hide a function that exists here; unknown
// names also give null.
void* CFakeInternet::Lookup(void* source, const char* name)
{
    static const std::map<std::string, void*> entries = {
        {"InternetOpenA", reinterpret_cast<void*>(&OpenA)},
        {"InternetOpenUrlA", reinterpret_cast<void*>(&OpenUrlA)},
        {"InternetReadFile", reinterpret_cast<void*>(&ReadFile)},
        {"InternetReadFileExA", reinterpret_cast<void*>(&ReadFileExA)},
        {"InternetCloseHandle", reinterpret_cast<void*>(&CloseHandle)},
        {"InternetConnectA", reinterpret_cast<void*>(&ConnectA)},
        {"HttpOpenRequestA", reinterpret_cast<void*>(&OpenRequestA)},
        {"HttpSendRequestA", reinterpret_cast<void*>(&SendRequestA)},
        {"InternetCanonicalizeUrlA", reinterpret_cast<void*>(&CanonicalizeUrlA)},
        {"InternetSetStatusCallback", reinterpret_cast<void*>(&SetStatusCallback)},
        {"InternetGetConnectedState", reinterpret_cast<void*>(&GetConnectedState)},
        {"InternetAutodial", reinterpret_cast<void*>(&Autodial)},
        {"InternetQueryOptionA", reinterpret_cast<void*>(&QueryOptionA)},
        {"HttpQueryInfoA", reinterpret_cast<void*>(&QueryInfoA)},
        {kInternetGetLastErrorName, reinterpret_cast<void*>(&GetLastError)},
    };
    auto* fake = static_cast<CFakeInternet*>(source);
    if (fake->m_Script.m_Missing.count(name))
        return nullptr;
    const auto found = entries.find(name);
    return found == entries.end() ? nullptr : found->second;
}

void CFakeInternet::Log(const std::string& line) { m_Calls.push_back(line); }

// The caller holds m_Mutex.
bool CFakeInternet::IsOpen(HINTERNET handle) { return m_Open.count(Value(handle)) != 0; }

// Gives each attempt its own handle, 0x3000 for attempt 0 and 0x3010 for attempt 1, so a late
// notification for an earlier request is not taken for the current one.
HINTERNET CFakeInternet::RequestHandle(int attempt) const
{
    return reinterpret_cast<HINTERNET>(uintptr_t(0x3000 + 0x10 * attempt));
}

// Null means that no scripted attempt matches the index. Opening or sending then fails with
// ERROR_INTERNET_CANNOT_CONNECT, and reading sees the end of the data.
CAttempt* CFakeInternet::CurrentAttempt()
{
    if (m_Attempt < 0 || size_t(m_Attempt) >= m_Script.m_Attempts.size())
        return nullptr;
    return &m_Script.m_Attempts[size_t(m_Attempt)];
}

// The caller holds m_Mutex. The completion argument is the result a successful Complete note
// reports: the request handle after InternetOpenUrlA, 1 after HttpSendRequestA.
void CFakeInternet::QueueNotes(HINTERNET handle, const std::vector<CNote>& notes, uintptr_t completion)
{
    for (const CNote& note : notes) {
        CDelivery delivery;
        delivery.m_Handle = handle;
        delivery.m_Status = note.m_Status;
        switch (note.m_Info) {
        case CNote::EInfo::None:
            // The callback then gets a null pointer and length 0.
            delivery.m_WithInformation = false;
            break;
        case CNote::EInfo::Text:
            delivery.m_Information.assign(note.m_Text.begin(), note.m_Text.end());
            delivery.m_Information.push_back(0);
            break;
        case CNote::EInfo::Value:
            delivery.m_Information.resize(sizeof note.m_Value);
            std::memcpy(delivery.m_Information.data(), &note.m_Value, sizeof note.m_Value);
            break;
        case CNote::EInfo::Handle:
            delivery.m_Information = ResultBytes(Value(handle), 0);
            break;
        case CNote::EInfo::Result:
            delivery.m_Information = note.m_Error ? ResultBytes(0, note.m_Error) : ResultBytes(completion, 0);
            break;
        }
        m_Queue.push_back(std::move(delivery));
    }
}

// Delivers the oldest notification that still has a receiver, and returns false only once the
// queue is empty. The delivery lock stays held while the callback runs, so a callback must not
// call InternetCloseHandle or InternetSetStatusCallback on this thread: both take the same
// non-recursive mutex.
bool CFakeInternet::DeliverOne()
{
    std::lock_guard delivering(g_DeliveryMutex);
    CDelivery delivery;
    INTERNET_STATUS_CALLBACK callback = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        for (;;) {
            if (m_Queue.empty())
                return false;
            delivery = std::move(m_Queue.front());
            m_Queue.erase(m_Queue.begin());
            // A notification whose handle has closed, or that has no callback to go to, is dropped
            // and the next one is tried.
            if (IsOpen(delivery.m_Handle) && m_Callback)
                break;
        }
        // The bytes and the count land in the reader's memory before the callback runs, so the
        // callback already sees them. Clearing the pending fields first also lets it start the
        // next read. A failed read carries no bytes and sets the count to 0.
        if (delivery.m_FillsRead && m_pPendingBuffer) {
            std::memcpy(m_pPendingBuffer, delivery.m_ReadBytes.data(), delivery.m_ReadBytes.size());
            *m_pPendingCount = uint32_t(delivery.m_ReadBytes.size());
            m_pPendingBuffer = nullptr;
            m_pPendingCount = nullptr;
            m_PendingReadHandle = nullptr;
        }
        callback = m_Callback;
    }
    // m_Mutex is released by now, because the callback may call entry points that lock it. The
    // context argument is 0 whatever the opening call passed.
    callback(delivery.m_Handle, 0, delivery.m_Status,
             delivery.m_WithInformation ? delivery.m_Information.data() : nullptr,
             uint32_t(delivery.m_Information.size()));
    return true;
}

// Also delivers what the callbacks queue while it runs, such as the completion of a follow-up
// read.
void CFakeInternet::DeliverAll()
{
    while (DeliverOne()) {
    }
}

// Passes the bytes on exactly as given, so a test can send information of an unexpected size or
// content. The notification belongs to the session handle and is dropped if that is closed before
// delivery.
void CFakeInternet::QueueRaw(uint32_t status, const std::vector<uint8_t>& information, bool withInformation)
{
    std::lock_guard lock(m_Mutex);
    CDelivery delivery;
    delivery.m_Handle = kSession;
    delivery.m_Status = status;
    delivery.m_Information = information;
    delivery.m_WithInformation = withInformation;
    m_Queue.push_back(std::move(delivery));
}

// Includes notifications that DeliverOne will drop because their handle has closed.
size_t CFakeInternet::QueuedCount()
{
    std::lock_guard lock(m_Mutex);
    return m_Queue.size();
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<std::string> CFakeInternet::Calls()
{
    std::lock_guard lock(m_Mutex);
    return m_Calls;
}

// Matches the start of a log line, so "InternetOpen" counts both InternetOpenA and
// InternetOpenUrlA, while "InternetOpenA(" counts just the first.
int CFakeInternet::CountCalls(const std::string& prefix)
{
    std::lock_guard lock(m_Mutex);
    int count = 0;
    for (const std::string& call : m_Calls)
        count += call.compare(0, prefix.size(), prefix) == 0;
    return count;
}

int CFakeInternet::OpenHandles()
{
    std::lock_guard lock(m_Mutex);
    return int(m_Open.size());
}

std::string CFakeInternet::LastAgent()
{
    std::lock_guard lock(m_Mutex);
    return m_Agent;
}

HINTERNET CFakeInternet::OpenA(const char* agent, uint32_t access, const char* proxy, const char* bypass,
                               uint32_t flags)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    fake.Log("InternetOpenA(" + std::string(agent ? agent : "(null)") + ", " + std::to_string(access) + ", " +
             (proxy ? proxy : "(null)") + ", " + (bypass ? bypass : "(null)") + ", flags " + Hex(flags) + ")");
    // Stored before the scripted failure is checked, so LastAgent also reports the agent of a
    // session that failed to open.
    fake.m_Agent = agent ? agent : "";
    if (fake.m_Script.m_SessionFails) {
        Fail(ERROR_INTERNET_INTERNAL_ERROR);
        return nullptr;
    }
    fake.m_Open.insert(Value(kSession));
    t_LastError = ERROR_SUCCESS;
    return kSession;
}

// Opens and sends in one step, so the outcome of the attempt is applied here. A closed session is
// refused before the counter moves and uses up no attempt; a scripted failure does use one.
HINTERNET CFakeInternet::OpenUrlA(HINTERNET session, const char* url, const char* /*headers*/,
                                  uint32_t headersLength, uint32_t flags, uintptr_t context)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    fake.Log("InternetOpenUrlA(" + std::string(url) + ", headers " + std::to_string(headersLength) + ", flags " +
             Hex(flags) + (context ? ", context" : ", no context") + ")");
    if (!fake.IsOpen(session)) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++fake.m_Attempt;
    // Reads are numbered within an attempt, so a new attempt starts at its own first read.
    fake.m_NextRead = 0;
    CAttempt* attempt = fake.CurrentAttempt();
    if (!attempt) {
        Fail(ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }
    const HINTERNET request = fake.RequestHandle(fake.m_Attempt);
    switch (attempt->m_Open) {
    case ECall::Sync:
        fake.m_Open.insert(Value(request));
        t_LastError = ERROR_SUCCESS;
        return request;
    case ECall::Fail:
        Fail(attempt->m_OpenError);
        return nullptr;
    case ECall::Pending:
        // The handle counts as open although the caller gets null, because DeliverOne drops notes
        // for handles that are not open. The caller learns the handle from a Created or Complete
        // note.
        fake.m_Open.insert(Value(request));
        fake.QueueNotes(request, attempt->m_OpenNotes, Value(request));
        Fail(ERROR_IO_PENDING);
        return nullptr;
    }
    return nullptr;
}

// Consumes one scripted read. The caller holds m_Mutex. One read at most can be pending, since
// there is a single place to remember its buffer.
int32_t CFakeInternet::NextRead(HINTERNET file, void* buffer, uint32_t size, uint32_t* count)
{
    if (!IsOpen(file))
        return FailBool(ERROR_INVALID_HANDLE);
    if (m_pPendingBuffer)
        return FailBool(ERROR_INTERNET_REQUEST_PENDING);
    *count = 0;
    CAttempt* attempt = CurrentAttempt();
    // Once the attempt's reads are used up, further reads report the end of the data.
    const CRead read = attempt && m_NextRead < attempt->m_Reads.size() ? attempt->m_Reads[m_NextRead++] : SyncEnd();
    // A scripted chunk larger than the buffer is an error in the test; copying it would write past
    // the buffer's end.
    if (read.m_Bytes.size() > size) {
        ADD_FAILURE() << "a read of " << read.m_Bytes.size() << " bytes into " << size;
        return 0;
    }
    switch (read.m_Call) {
    case ECall::Sync:
        std::memcpy(buffer, read.m_Bytes.data(), read.m_Bytes.size());
        *count = uint32_t(read.m_Bytes.size());
        t_LastError = ERROR_SUCCESS;
        return 1;
    case ECall::Fail:
        Fail(read.m_Error);
        return 0;
    case ECall::Pending: {
        // Only the pointers are kept, so the buffer and the count must stay valid until the
        // completion is delivered or the handle is closed. Until then the count remains 0.
        m_pPendingBuffer = buffer;
        m_pPendingCount = count;
        m_PendingReadHandle = file;
        CDelivery delivery;
        delivery.m_Handle = file;
        delivery.m_Status = INTERNET_STATUS_REQUEST_COMPLETE;
        // The result 1 stands for success, and the byte count travels through the count pointer
        // instead.
        delivery.m_Information = read.m_Error ? ResultBytes(0, read.m_Error) : ResultBytes(1, 0);
        delivery.m_FillsRead = true;
        delivery.m_ReadBytes = read.m_Bytes;
        m_Queue.push_back(std::move(delivery));
        Fail(ERROR_IO_PENDING);
        return 0;
    }
    }
    return 0;
}

int32_t CFakeInternet::ReadFile(HINTERNET file, void* buffer, uint32_t size, uint32_t* count)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    fake.Log("InternetReadFile(" + std::to_string(size) + ")");
    // The scripted duration passes before the read is answered, so a failing or pending read takes
    // time too. With 2000000000 set, two reads move the clock from 1000 s to 1004 s.
    if (fake.m_Script.m_ReadNanoseconds)
        PinPlatformClock(PlatformClockNanoseconds() + fake.m_Script.m_ReadNanoseconds);
    return fake.NextRead(file, buffer, size, count);
}

// Exists so that Lookup can find the name; calling it fails the test.
int32_t CFakeInternet::ReadFileExA(HINTERNET, INTERNET_BUFFERSA*, uint32_t, uintptr_t)
{
    ADD_FAILURE() << "InternetReadFileExA is only tested for";
    return 0;
}

// Taking the delivery lock first makes the close wait for a callback running on another thread, so
// no notification for this handle arrives after it returns. The call is logged even when the
// handle is not open.
int32_t CFakeInternet::CloseHandle(HINTERNET handle)
{
    CFakeInternet& fake = Current();
    std::lock_guard delivering(g_DeliveryMutex);
    std::lock_guard lock(fake.m_Mutex);
    fake.Log("InternetCloseHandle(" + Hex(Value(handle)) + ")");
    if (!fake.IsOpen(handle))
        return FailBool(ERROR_INVALID_HANDLE);
    // Closing the session or the connection also ends a read pending on a request beneath it.
    const bool closesRead = fake.m_PendingReadHandle && (handle == fake.m_PendingReadHandle || handle == kSession ||
                                                         handle == kConnection);
    // The marker makes visible a reader that still uses the buffer after closing. It is 16 bytes
    // long whatever size was asked for, so the buffer must hold at least that many.
    if (closesRead) {
        // A read may still land while its handle closes; after that, never.
        std::memset(fake.m_pPendingBuffer, 0xEE, 16);
        *fake.m_pPendingCount = 0;
        fake.m_pPendingBuffer = nullptr;
        fake.m_pPendingCount = nullptr;
        fake.m_PendingReadHandle = nullptr;
    }
    // Closing the session closes all the handles under it. Closing the connection removes only
    // itself, so its requests still count as open until closed.
    if (handle == kSession)
        fake.m_Open.clear();
    else
        fake.m_Open.erase(Value(handle));
    t_LastError = ERROR_SUCCESS;
    return 1;
}

// Hands out the same handle each time, so connecting twice adds nothing to the open set. It uses
// up no attempt.
HINTERNET CFakeInternet::ConnectA(HINTERNET session, const char* server, uint16_t port, const char* user,
                                  const char* password, uint32_t service, uint32_t flags, uintptr_t context)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    fake.Log("InternetConnectA(" + std::string(server) + ", " + std::to_string(port) + ", " +
             (user ? user : "(null)") + ", " + (password ? password : "(null)") + ", service " +
             std::to_string(service) + ", flags " + Hex(flags) + (context ? ", context" : ", no context") + ")");
    if (!fake.IsOpen(session)) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    fake.m_Open.insert(Value(kConnection));
    t_LastError = ERROR_SUCCESS;
    return kConnection;
}

// Starts an attempt but does not apply its outcome; that waits for HttpSendRequestA. With the
// script used up it still returns a handle, and sending then fails.
HINTERNET CFakeInternet::OpenRequestA(HINTERNET connection, const char* verb, const char* path,
                                      const char* version, const char* referrer, const char* const* accept,
                                      uint32_t flags, uintptr_t context)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    std::string types;
    // The accept list ends with a null pointer and may itself be null; its entries are logged with
    // a space between them.
    for (const char* const* type = accept; type && *type; ++type)
        types += std::string(types.empty() ? "" : " ") + *type;
    fake.Log("HttpOpenRequestA(" + std::string(verb) + ", " + path + ", " + (version ? version : "(null)") + ", " +
             (referrer ? referrer : "(null)") + ", [" + types + "], flags " + Hex(flags) +
             (context ? ", context" : ", no context") + ")");
    if (!fake.IsOpen(connection)) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++fake.m_Attempt;
    fake.m_NextRead = 0;
    const HINTERNET request = fake.RequestHandle(fake.m_Attempt);
    fake.m_Open.insert(Value(request));
    t_LastError = ERROR_SUCCESS;
    return request;
}

int32_t CFakeInternet::SendRequestA(HINTERNET request, const char* headers, uint32_t headersLength,
                                    const void* body, uint32_t bodyLength)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    // Headers and body are taken by length, not by terminator, so a body containing zero bytes is
    // logged whole.
    fake.Log("HttpSendRequestA(" + std::string(headers, headersLength) + ", " + std::to_string(headersLength) +
             ", " + std::string(static_cast<const char*>(body), bodyLength) + ")");
    if (!fake.IsOpen(request))
        return FailBool(ERROR_INVALID_HANDLE);
    CAttempt* attempt = fake.CurrentAttempt();
    if (!attempt)
        return FailBool(ERROR_INTERNET_CANNOT_CONNECT);
    switch (attempt->m_Open) {
    case ECall::Sync:
        t_LastError = ERROR_SUCCESS;
        return 1;
    case ECall::Fail:
        Fail(attempt->m_OpenError);
        return 0;
    case ECall::Pending:
        // The caller already has the request handle, so the completion reports just 1 for success.
        fake.QueueNotes(request, attempt->m_OpenNotes, 1);
        Fail(ERROR_IO_PENDING);
        return 0;
    }
    return 0;
}

int32_t CFakeInternet::CanonicalizeUrlA(const char* url, char* buffer, uint32_t* length, uint32_t flags)
{
    std::string result;
    for (size_t i = 0; url[i]; ++i) {
        // The checks run left to right and stop at the terminator: the second digit is looked at
        // only if the first is a hex digit, so "%" or "%4" at the end is copied unchanged without
        // reading past the text.
        if ((flags & ICU_DECODE) && url[i] == '%' && std::isxdigit(uint8_t(url[i + 1])) &&
            std::isxdigit(uint8_t(url[i + 2]))) {
            // "a%20b" becomes "a b". The decoded character is not examined again, so "%2541"
            // becomes "%41".
            result += char(std::stoi(std::string(url + i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            result += url[i];
        }
    }
    // The length has two meanings: on failure the size needed with the terminator, on success the
    // text without it. For "a b" that is 4 and then 3. A null buffer therefore asks for the size.
    if (!buffer || *length < result.size() + 1) {
        *length = uint32_t(result.size() + 1);
        return FailBool(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    *length = uint32_t(result.size());
    t_LastError = ERROR_SUCCESS;
    return 1;
}

// Holding the delivery lock means that once a callback has been removed, it is no longer running
// on another thread. A failure returns the special invalid value, because null is a proper answer
// when no callback was set before.
INTERNET_STATUS_CALLBACK CFakeInternet::SetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback)
{
    CFakeInternet& fake = Current();
    std::lock_guard delivering(g_DeliveryMutex);
    std::lock_guard lock(fake.m_Mutex);
    fake.Log(std::string("InternetSetStatusCallback(") + Hex(Value(handle)) + (callback ? ", callback)" : ", null)"));
    // The scripted refusal affects only setting a callback; removing one still works on an open
    // handle.
    if (!fake.IsOpen(handle) || (callback && fake.m_Script.m_CallbackRefused)) {
        Fail(ERROR_INVALID_HANDLE);
        return INTERNET_INVALID_STATUS_CALLBACK;
    }
    const INTERNET_STATUS_CALLBACK previous = fake.m_Callback;
    if (!callback) {
        ++fake.m_CallbacksRemoved;
        // One callback serves every handle here; it goes with the session's.
        if (handle == kSession)
            fake.m_Callback = nullptr;
    } else {
        fake.m_Callback = callback;
    }
    t_LastError = ERROR_SUCCESS;
    return previous;
}

// Leaves the last error and the call log untouched.
int32_t CFakeInternet::GetConnectedState(uint32_t* flags, uint32_t /*reserved*/)
{
    CFakeInternet& fake = Current();
    *flags = fake.m_Script.m_ConnectionFlags;
    return fake.m_Script.m_Connected ? 1 : 0;
}

int32_t CFakeInternet::Autodial(uint32_t flags, uintptr_t parent)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    fake.Log("InternetAutodial(" + std::to_string(flags) + ", " + std::to_string(parent) + ")");
    return fake.m_Script.m_AutodialAnswer ? 1 : 0;
}

// An option the script does not know ends in ERROR_INTERNET_INVALID_OPERATION, as does a key size
// query with fewer than 4 bytes of room.
int32_t CFakeInternet::QueryOptionA(HINTERNET handle, uint32_t option, void* buffer, uint32_t* length)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    fake.Log("InternetQueryOptionA(" + std::to_string(option) + ", " + std::to_string(*length) + ")");
    if (!fake.IsOpen(handle))
        return FailBool(ERROR_INVALID_HANDLE);
    if (option == INTERNET_OPTION_SECURITY_KEY_BITNESS && fake.m_Script.m_KeyBitsKnown && *length >= 4) {
        std::memcpy(buffer, &fake.m_Script.m_KeyBits, 4);
        *length = 4;
        t_LastError = ERROR_SUCCESS;
        return 1;
    }
    if (option == INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT && fake.m_Script.m_CertificateKnown) {
        // A first call with too little room learns the size of the structure, and a second call
        // can then fetch it.
        if (*length < sizeof(INTERNET_CERTIFICATE_INFO)) {
            *length = sizeof(INTERNET_CERTIFICATE_INFO);
            return FailBool(ERROR_INSUFFICIENT_BUFFER);
        }
        fake.m_Certificate = {};
        // The structure is copied but its strings are not: both pointers lead into the script, so
        // they are usable only while this fake lives.
        fake.m_Certificate.lpszSubjectInfo = fake.m_Script.m_Subject.data();
        fake.m_Certificate.lpszIssuerInfo = fake.m_Script.m_Issuer.data();
        std::memcpy(buffer, &fake.m_Certificate, sizeof fake.m_Certificate);
        *length = sizeof fake.m_Certificate;
        t_LastError = ERROR_SUCCESS;
        return 1;
    }
    return FailBool(ERROR_INTERNET_INVALID_OPERATION);
}

// Answers just the content length, and as text, the way the header carries it. The index is
// ignored.
int32_t CFakeInternet::QueryInfoA(HINTERNET request, uint32_t level, void* buffer, uint32_t* length,
                                  uint32_t* /*index*/)
{
    CFakeInternet& fake = Current();
    std::lock_guard lock(fake.m_Mutex);
    fake.Log("HttpQueryInfoA(" + std::to_string(level) + ")");
    if (!fake.IsOpen(request))
        return FailBool(ERROR_INVALID_HANDLE);
    CAttempt* attempt = fake.CurrentAttempt();
    // An attempt without a scripted content length acts as a response that lacks the header.
    if (level != HTTP_QUERY_CONTENT_LENGTH || !attempt || !attempt->m_ContentLength)
        return FailBool(ERROR_HTTP_HEADER_NOT_FOUND);
    const std::string& text = *attempt->m_ContentLength;
    // Sizes work as in CanonicalizeUrlA: "120" needs 4, and success reports 3.
    if (!buffer || *length < text.size() + 1) {
        *length = uint32_t(text.size() + 1);
        return FailBool(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = uint32_t(text.size());
    t_LastError = ERROR_SUCCESS;
    return 1;
}

// Must be read right after the failing call and on the same thread, since a later successful call
// can reset it to ERROR_SUCCESS.
uint32_t CFakeInternet::GetLastError() { return t_LastError; }

} // namespace WebFake
