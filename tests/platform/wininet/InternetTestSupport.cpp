/*
 * Loads the module under test through dlopen, runs a local HTTP and HTTPS server for it, and gives
 * tests a client that drives its asynchronous calls. Before the first test, a global test
 * environment loads the module and starts the server. From then on calls go through the function
 * pointers of one shared table. The module answers through a status callback, which files a record
 * in the log named by the call's context value. Client methods issue a call, sleep until that log
 * holds one more completion, and then read the outcome from its records. Counts must therefore be
 * taken before a call is issued.
 */
#include "tests/platform/wininet/InternetTestSupport.h"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace InternetTest {

namespace {

// Shared by all logs, so records from different logs can be put in one order.
std::atomic<uint64_t> g_NextSequence{1};

// Looks up one entry point and casts it to the type of the target field. A missing required name
// ends the process; a missing optional one leaves the pointer null, so tests must check it before
// calling.
template <typename T>
void Bind(void* library, const char* name, T& target, bool required)
{
    target = reinterpret_cast<T>(dlsym(library, name));
    if (!target && required) {
        std::fprintf(stderr, "%s: missing entry point %s\n", ModulePath(), name);
        std::abort();
    }
}

CModule LoadModule()
{
    CModule module;
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a test, and
    // RTLD_LOCAL keeps the module's names out of global symbol lookup.
    module.pLibrary = dlopen(ModulePath(), RTLD_NOW | RTLD_LOCAL);
    if (!module.pLibrary) {
        std::fprintf(stderr, "cannot load %s: %s\n", ModulePath(), dlerror());
        std::abort();
    }
    void* library = module.pLibrary;
    Bind(library, "InternetOpenA", module.InternetOpenA, true);
    Bind(library, "InternetOpenUrlA", module.InternetOpenUrlA, true);
    Bind(library, "InternetReadFile", module.InternetReadFile, true);
    Bind(library, "InternetCloseHandle", module.InternetCloseHandle, true);
    Bind(library, "InternetConnectA", module.InternetConnectA, true);
    Bind(library, "HttpOpenRequestA", module.HttpOpenRequestA, true);
    Bind(library, "HttpSendRequestA", module.HttpSendRequestA, true);
    Bind(library, "InternetCanonicalizeUrlA", module.InternetCanonicalizeUrlA, true);
    Bind(library, "InternetSetStatusCallback", module.InternetSetStatusCallback, true);
    Bind(library, "InternetReadFileExA", module.InternetReadFileExA, false);
    Bind(library, "InternetGetConnectedState", module.InternetGetConnectedState, false);
    Bind(library, "InternetAutodial", module.InternetAutodial, false);
    Bind(library, "InternetQueryOptionA", module.InternetQueryOptionA, false);
    Bind(library, "HttpQueryInfoA", module.HttpQueryInfoA, false);
    Bind(library, kInternetGetLastErrorName, module.InternetGetLastError, true);
    return module;
}

// Starts the server once per process and keeps proxies of the environment
// away from the loopback address.
class CServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        // Built before the module's first use, so that it outlives the
        // module's exit-time shutdown.
        CStatusLog::Unattributed();
        Module();
        CTestServer::Get().Start();
    }
    void TearDown() override { CTestServer::Get().Stop(); }
};

// Exists for its initializer, which registers the environment during static initialization, before
// the tests run. The framework takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new CServerEnvironment);

} // namespace

const char* ModulePath()
{
    return ZM_INTERNET_MODULE_PATH;
}

// The first call loads the module, and later calls return the same table. Initialization of a
// local static is thread-safe, so concurrent first calls still load it once.
const CModule& Module()
{
    static const CModule module = LoadModule();
    return module;
}

// Deterministic body byte for a position, repeating every 65521 bytes. The shifted term changes
// the sequence every 512 bytes: index 0 gives 0, while index 512 gives (3584 + 1) & 0xFF = 1. Data
// displaced by a whole 256- or 512-byte block therefore shows up as a mismatch.
uint8_t PatternByte(size_t index)
{
    const size_t j = index % 65521;
    return static_cast<uint8_t>((j * 7 + (j >> 9)) & 0xFF);
}

// Bytes depend on absolute position, so Pattern(1000, 24) equals the last 24 bytes of Pattern(0,
// 1024), and a partial read can be checked without building the whole body.
std::string Pattern(size_t offset, size_t count)
{
    std::string text(count, '\0');
    for (size_t i = 0; i < count; ++i)
        text[i] = static_cast<char>(PatternByte(offset + i));
    return text;
}

CTestServer& CTestServer::Get()
{
    static CTestServer server;
    return server;
}

// Must run before any URL is built, because the ports come from the line the server process
// reports. Anything short of three integers aborts the run.
void CTestServer::Start()
{
    const std::string line =
        m_Process.Start({ZM_PYTHON, ZM_HTTP_TEST_SERVER, ZM_TEST_CERTIFICATE, ZM_TEST_CERTIFICATE_KEY}, 20);
    if (std::sscanf(line.c_str(), "%d %d %d", &m_HttpPort, &m_HttpsPort, &m_Https128Port) != 3) {
        std::fprintf(stderr, "the test server did not report its ports\n");
        std::abort();
    }
}

void CTestServer::Stop()
{
    m_Process.Stop();
}

// The path is appended as it stands, so it must begin with a slash.
std::string CTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_HttpPort) + path;
}

std::string CTestServer::SecureUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_HttpsPort) + path;
}

std::string CTestServer::Secure128Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_Https128Port) + path;
}

// A null value removes the variable for the lifetime of the object.
CScopedEnvironment::CScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
{
    for (const auto& [name, value] : values) {
        const char* old = std::getenv(name);
        // The old value is copied before the change, since setenv may invalidate the pointer from
        // getenv. The flag separates a variable that was unset from one that was set to an empty
        // string, so the destructor can restore either state.
        m_Saved.push_back({name, {old != nullptr, old ? old : ""}});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

CScopedEnvironment::~CScopedEnvironment()
{
    for (const auto& [name, old] : m_Saved) {
        if (old.first)
            setenv(name.c_str(), old.second.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

CStatusLog& CStatusLog::Unattributed()
{
    static CStatusLog log;
    return log;
}

// The context is the address of a log, which must outlive every notification carrying it; zero
// selects the shared fallback log. The meaning of the information pointer depends on the status,
// so each group of codes is decoded into its own field, and other codes only record that
// information was present.
void CStatusLog::Callback(HINTERNET handle, uintptr_t context, uint32_t status, void* information, uint32_t length)
{
    CStatusLog& log = context ? *reinterpret_cast<CStatusLog*>(context) : Unattributed();
    CStatusRecord record;
    record.sequence = g_NextSequence.fetch_add(1);
    record.handle = handle;
    record.status = status;
    record.length = length;
    record.hasInfo = information != nullptr;
    if (information) {
        switch (status) {
        case INTERNET_STATUS_RESOLVING_NAME:
        case INTERNET_STATUS_NAME_RESOLVED:
        case INTERNET_STATUS_CONNECTING_TO_SERVER:
        case INTERNET_STATUS_CONNECTED_TO_SERVER:
        case INTERNET_STATUS_REDIRECT:
            // Bounded by length, so the text is read correctly whether or not a terminator is
            // counted in it.
            record.text.assign(static_cast<const char*>(information), strnlen(static_cast<const char*>(information), length));
            break;
        case INTERNET_STATUS_REQUEST_SENT:
        case INTERNET_STATUS_RESPONSE_RECEIVED:
            // A payload that is too short leaves the field at its default. Copying bytes avoids
            // assuming that the pointer is aligned.
            if (length >= sizeof record.count)
                std::memcpy(&record.count, information, sizeof record.count);
            break;
        case INTERNET_STATUS_HANDLE_CREATED:
        case INTERNET_STATUS_REQUEST_COMPLETE:
            if (length >= sizeof record.result)
                std::memcpy(&record.result, information, sizeof record.result);
            break;
        case INTERNET_STATUS_HANDLE_CLOSING:
            if (length >= sizeof record.closing)
                std::memcpy(&record.closing, information, sizeof record.closing);
            break;
        default:
            break;
        }
    }
    // Counted before the lock is taken, and the record is still stored afterwards, so a late
    // notification can be inspected as well as counted.
    if (log.m_Forbidden.load())
        log.m_Late.fetch_add(1);
    std::lock_guard lock(log.m_Mutex);
    // The hook runs with the mutex held and before the record is published. A waiter woken by this
    // record therefore sees whatever the hook wrote, but the hook itself must not call the log's
    // locking methods.
    if (log.m_Hook)
        log.m_Hook(record);
    log.m_Records.push_back(record);
    log.m_Changed.notify_all();
}

std::vector<CStatusRecord> CStatusLog::Records() const
{
    std::lock_guard lock(m_Mutex);
    return m_Records;
}

std::vector<uint32_t> CStatusLog::Codes() const
{
    std::lock_guard lock(m_Mutex);
    std::vector<uint32_t> codes;
    for (const CStatusRecord& record : m_Records)
        codes.push_back(record.status);
    return codes;
}

size_t CStatusLog::CountOf(uint32_t status) const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<size_t>(std::count_if(m_Records.begin(), m_Records.end(),
                                             [&](const CStatusRecord& record) { return record.status == status; }));
}

// The count is a total since the log was created, not a number of new records. A caller expecting
// one more takes CountOf first and waits for that value plus one. Returns false if the timeout
// passes first.
bool CStatusLog::WaitForCount(uint32_t status, size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [&] {
        return static_cast<size_t>(std::count_if(m_Records.begin(), m_Records.end(),
                                                 [&](const CStatusRecord& record) { return record.status == status; })) >= count;
    });
}

// Takes the same mutex as the callback, so once this returns the previous hook is no longer
// running and the objects it captured may go away.
void CStatusLog::OnNotification(std::function<void(const CStatusRecord&)> hook)
{
    std::lock_guard lock(m_Mutex);
    m_Hook = std::move(hook);
}

CAsyncClient::CAsyncClient(uint32_t sessionFlags, const char* agent)
{
    const CModule& m = Module();
    m_Session = m.InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, sessionFlags);
    EXPECT_NE(m_Session, nullptr);
    EXPECT_EQ(m.InternetSetStatusCallback(m_Session, &CStatusLog::Callback), nullptr);
}

// Closing comes first because it sets the point after which notifications count as late.
CAsyncClient::~CAsyncClient()
{
    Close();
    EXPECT_EQ(m_Log.LateNotifications(), 0) << "notifications after the session was closed";
}

// Returns the handle announced by the created notification rather than the one in the completion,
// so an open that fails after creating its handle still returns it, with the error in completion.
HINTERNET CAsyncClient::OpenUrl(const std::string& url, uint32_t flags, INTERNET_ASYNC_RESULT& completion)
{
    const CModule& m = Module();
    // Both counts are read before the call, because the completion may arrive on another thread
    // before InternetOpenUrlA returns.
    const size_t created = m_Log.CountOf(INTERNET_STATUS_HANDLE_CREATED);
    const size_t completed = m_Log.CountOf(INTERNET_STATUS_REQUEST_COMPLETE);
    EXPECT_EQ(m.InternetOpenUrlA(m_Session, url.c_str(), nullptr, 0, flags, m_Log.Context()), nullptr);
    EXPECT_EQ(m.InternetGetLastError(), ERROR_IO_PENDING);
    completion = INTERNET_ASYNC_RESULT{};
    if (!m_Log.WaitForCount(INTERNET_STATUS_REQUEST_COMPLETE, completed + 1)) {
        ADD_FAILURE() << "no completion for " << url;
        return nullptr;
    }
    HINTERNET handle = nullptr;
    // The log also holds records of earlier requests, so the loop runs to the end and keeps the
    // last match of each kind.
    for (const CStatusRecord& record : m_Log.Records()) {
        if (record.status == INTERNET_STATUS_HANDLE_CREATED)
            handle = reinterpret_cast<HINTERNET>(record.result.dwResult);
        if (record.status == INTERNET_STATUS_REQUEST_COMPLETE)
            completion = record.result;
    }
    EXPECT_EQ(m_Log.CountOf(INTERNET_STATUS_HANDLE_CREATED), created + 1);
    return handle;
}

HINTERNET CAsyncClient::Post(const std::string& path, const std::string& body, INTERNET_ASYNC_RESULT& completion,
                             const char* headers)
{
    const CModule& m = Module();
    // Made on the first post and reused until Close, so later posts share one connection handle.
    if (!m_Connection) {
        m_Connection = m.InternetConnectA(m_Session, "127.0.0.1", static_cast<uint16_t>(CTestServer::Get().Port()),
                                          nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, m_Log.Context());
        EXPECT_NE(m_Connection, nullptr);
    }
    const char* accept[] = {"*/*", nullptr};
    HINTERNET request = m.HttpOpenRequestA(m_Connection, "POST", path.c_str(), nullptr, nullptr, accept, 0, m_Log.Context());
    EXPECT_NE(request, nullptr);
    // Read after the request handle is opened, so the wait below concerns the send alone.
    const size_t completed = m_Log.CountOf(INTERNET_STATUS_REQUEST_COMPLETE);
    EXPECT_FALSE(m.HttpSendRequestA(request, headers, headers ? static_cast<uint32_t>(std::strlen(headers)) : 0,
                                    body.data(), static_cast<uint32_t>(body.size())));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_IO_PENDING);
    completion = INTERNET_ASYNC_RESULT{};
    if (!m_Log.WaitForCount(INTERNET_STATUS_REQUEST_COMPLETE, completed + 1)) {
        ADD_FAILURE() << "no completion for the post to " << path;
        return request;
    }
    for (const CStatusRecord& record : m_Log.Records())
        if (record.status == INTERNET_STATUS_REQUEST_COMPLETE)
            completion = record.result;
    return request;
}

// Reads in steps of up to 1024 bytes until the end, an error or the limit. The limit is tested
// only between reads, so the body can overshoot it: with maxBytes 1500, two full reads return 2048
// bytes.
CReadOutcome CAsyncClient::ReadAll(HINTERNET request, size_t maxBytes)
{
    const CModule& m = Module();
    CReadOutcome outcome;
    char buffer[1025];
    uint32_t count = 0;
    // The count as the callback saw it: the module must have written it first.
    uint32_t countAtCompletion = 0;
    std::atomic<bool> pending{false};
    // Captures locals by reference, so it has to be removed before this method returns; every exit
    // from the loop is a break for that reason.
    m_Log.OnNotification([&](const CStatusRecord& record) {
        if (record.status == INTERNET_STATUS_REQUEST_COMPLETE && record.handle == request && pending.load())
            countAtCompletion = count;
    });
    while (outcome.body.size() < maxBytes) {
        // Far above the 1024 limit, so a successful read that never writes its count is caught by
        // the range check.
        count = 0xDEADBEEF;
        const size_t completed = m_Log.CountOf(INTERNET_STATUS_REQUEST_COMPLETE);
        // Raised before the call because the completion can arrive before InternetReadFile
        // returns.
        pending.store(true);
        if (m.InternetReadFile(request, buffer, 1024, &count)) {
            pending.store(false);
            ++outcome.syncReads;
            if (m_Log.CountOf(INTERNET_STATUS_REQUEST_COMPLETE) != completed)
                ADD_FAILURE() << "a completion after a read that answered at once";
            if (count > 1024) {
                ADD_FAILURE() << "count " << count;
                break;
            }
            // A successful read of zero bytes marks the end of the body. Stopping at maxBytes does
            // not set this flag.
            if (count == 0) {
                outcome.ended = true;
                break;
            }
            outcome.body.append(buffer, count);
            continue;
        }
        const uint32_t error = m.InternetGetLastError();
        if (error != ERROR_IO_PENDING) {
            pending.store(false);
            outcome.error = error;
            break;
        }
        ++outcome.pendingReads;
        const bool completedInTime = m_Log.WaitForCount(INTERNET_STATUS_REQUEST_COMPLETE, completed + 1);
        pending.store(false);
        if (!completedInTime) {
            ADD_FAILURE() << "a pending read never completed";
            outcome.error = ERROR_INTERNET_TIMEOUT;
            break;
        }
        CStatusRecord completion;
        for (const CStatusRecord& record : m_Log.Records())
            if (record.status == INTERNET_STATUS_REQUEST_COMPLETE)
                completion = record;
        // The hook's copy was taken during the callback. A difference means the count was written
        // only after the completion was announced.
        if (countAtCompletion != count)
            outcome.countMismatch = true;
        // A zero result means that the read failed and the reason is in dwError. This is tested
        // before the zero count, which would otherwise pass for a normal end.
        if (completion.result.dwResult == 0) {
            EXPECT_EQ(count, 0u) << "a failed read reported bytes";
            outcome.error = completion.result.dwError;
            EXPECT_NE(outcome.error, 0u) << "a failed read without a reason";
            break;
        }
        if (count == 0) {
            outcome.ended = true;
            break;
        }
        if (count > 1024) {
            ADD_FAILURE() << "count " << count;
            break;
        }
        outcome.body.append(buffer, count);
    }
    m_Log.OnNotification(nullptr);
    return outcome;
}

// Does nothing when called again, so a test may close early and leave the destructor to check for
// late notifications.
void CAsyncClient::Close()
{
    if (!m_Session)
        return;
    EXPECT_TRUE(Module().InternetCloseHandle(m_Session));
    // Set after the close call returns, so closing notifications sent during it are still allowed.
    m_Log.ForbidMore();
    m_Session = nullptr;
    // Only forgotten, because closing the session also closes the handles beneath it.
    m_Connection = nullptr;
}

// Asks for the size first and then for the text. Negative results tell the failures apart: -1 for
// a first error other than a short buffer, -2 for a first query that succeeded, -3 for a failed
// second query and -4 for text that is not a number.
int64_t QueryContentLength(HINTERNET request, uint32_t* firstError)
{
    const CModule& m = Module();
    uint32_t length = 0;
    if (m.HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, nullptr, &length, nullptr)) {
        ADD_FAILURE() << "a query without a buffer succeeded";
        return -2;
    }
    const uint32_t error = m.InternetGetLastError();
    if (firstError)
        *firstError = error;
    if (error != ERROR_INSUFFICIENT_BUFFER)
        return -1;
    std::string text(length + 1, '\0');
    uint32_t size = length + 1;
    if (!m.HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text.data(), &size, nullptr)) {
        ADD_FAILURE() << "the second query failed with " << m.InternetGetLastError();
        return -3;
    }
    // The first query counts the terminator and the second does not. For "1234" the first reports
    // 5, the buffer holds 6, and the second sets size to 4.
    EXPECT_EQ(size + 1, length) << "the reported room includes the terminator";
    // from_chars leaves the value untouched when it finds no number, so -4 survives.
    int64_t value = -4;
    std::from_chars(text.data(), text.data() + size, value);
    return value;
}

} // namespace InternetTest
