// Handle semantics: exports, notification order, the one-completion rule,
// closing, bad handles, per-thread last errors and header queries.

#include "tests/platform/wininet/InternetTestSupport.h"

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <thread>

using namespace InternetTest;

namespace {

// Asks for a fresh transfer each time, so that the requests really reach the test server.
constexpr uint32_t kUrlFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;

// Names of the symbols a shared library defines for others to bind.
std::set<std::string> ExportedNames(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    Elf64_Ehdr header;
    // A file that is too short, or not 64-bit ELF, gives an empty set, which then fails the
    // comparison in the test.
    if (image.size() < sizeof header)
        return names;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    // Headers are copied out with memcpy because a byte vector promises no alignment for them.
    // Section i starts at e_shoff + i * e_shentsize.
    auto section = [&](size_t i) {
        Elf64_Shdr s;
        std::memcpy(&s, image.data() + header.e_shoff + i * header.e_shentsize, sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        // For a dynamic symbol table, sh_link is the index of the section with its names.
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + symbols.sh_offset + at, sizeof symbol);
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            // Skips what the library imports, its local symbols, those not visible by default and
            // those without a name.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT || symbol.st_name == 0)
                continue;
            // st_name is an offset into the string section, where each name ends with a zero byte.
            names.insert(std::string(image.data() + strings.sh_offset + symbol.st_name));
        }
    }
    return names;
}

// Searches from the newest record back and returns null if the status never came. The pointer
// leads into the caller's vector, so it is good only as long as that vector.
const CStatusRecord* FindLast(const std::vector<CStatusRecord>& records, uint32_t status)
{
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->status == status)
            return &*it;
    return nullptr;
}

// Starts at from and includes the completion itself. Stopping there leaves out the completions of
// later body reads, whose number depends on timing. Without a completion all the remaining codes
// are returned.
std::vector<uint32_t> CodesUpToFirstCompletion(const std::vector<CStatusRecord>& records, size_t from = 0)
{
    std::vector<uint32_t> codes;
    for (size_t i = from; i < records.size(); ++i) {
        codes.push_back(records[i].status);
        if (records[i].status == INTERNET_STATUS_REQUEST_COMPLETE)
            break;
    }
    return codes;
}

} // namespace

TEST(InternetModule, ExportsExactlyTheEntryPoints)
{
    const CModule& m = Module();
    EXPECT_NE(m.InternetReadFileExA, nullptr);
    EXPECT_NE(m.InternetGetConnectedState, nullptr);
    EXPECT_NE(m.InternetQueryOptionA, nullptr);
    EXPECT_NE(m.HttpQueryInfoA, nullptr);
    // The entry is optional to the module loader: a missing export shows up as a null pointer.
    EXPECT_EQ(m.InternetAutodial, nullptr) << "without autodial the callers never offer to dial";
    const std::set<std::string> expected = {
        "InternetOpenA",        "InternetOpenUrlA",         "InternetReadFile",          "InternetReadFileExA",
        "InternetCloseHandle",  "InternetConnectA",         "HttpOpenRequestA",          "HttpSendRequestA",
        "InternetCanonicalizeUrlA", "InternetSetStatusCallback", "InternetGetConnectedState", "InternetQueryOptionA",
        "HttpQueryInfoA",       "InternetGetLastError"};
    // Comparing whole sets catches an internal symbol that became visible as well as an entry
    // point that went missing.
    EXPECT_EQ(ExportedNames(ModulePath()), expected);
}

// One kind of request made twice, with the status codes expected up to and including its first
// completion.
struct COrderCase {
    bool post;
    std::vector<uint32_t> first;  // a new connection
    std::vector<uint32_t> second; // the same connection again
};

void PrintTo(const COrderCase& c, std::ostream* out)
{
    *out << (c.post ? "post" : "get");
}

class NotificationOrder : public ::testing::TestWithParam<COrderCase> {};

// Makes the same request twice, keeps the log position at the start of each round, and then
// compares the codes of both rounds. Only the first round's records are checked in detail, since
// only that round goes through resolving and connecting.
TEST_P(NotificationOrder, FollowsTheRequest)
{
    const COrderCase& c = GetParam();
    CAsyncClient client;
    HINTERNET handles[2] = {};
    size_t starts[2] = {};
    for (int round = 0; round < 2; ++round) {
        starts[round] = client.Log().Records().size();
        INTERNET_ASYNC_RESULT completion{};
        handles[round] = c.post ? client.Post("/echo", "a=1", completion) : client.OpenUrl(CTestServer::Get().Url("/bytes?n=10"), kUrlFlags, completion);
        ASSERT_NE(handles[round], nullptr);
        EXPECT_EQ(completion.dwError, 0u);
        // Opening a URL completes with the new handle as its result. A sent request already has
        // its handle and completes with plain 1.
        EXPECT_EQ(completion.dwResult, c.post ? 1u : reinterpret_cast<uintptr_t>(handles[round]));
        // The body is read to its end so that the connection is free for the second round to use
        // again.
        EXPECT_TRUE(client.ReadAll(handles[round]).ended);
    }
    const std::vector<CStatusRecord> records = client.Log().Records();
    EXPECT_EQ(CodesUpToFirstCompletion(records, starts[0]), c.first);
    EXPECT_EQ(CodesUpToFirstCompletion(records, starts[1]), c.second);

    for (size_t i = starts[0]; i < starts[1]; ++i) {
        const CStatusRecord& record = records[i];
        // Even the notices about resolving and connecting carry the request's handle.
        EXPECT_EQ(record.handle, handles[0]);
        switch (record.status) {
        case INTERNET_STATUS_RESOLVING_NAME:
        case INTERNET_STATUS_NAME_RESOLVED:
        case INTERNET_STATUS_CONNECTING_TO_SERVER:
        case INTERNET_STATUS_CONNECTED_TO_SERVER:
            EXPECT_EQ(record.text, "127.0.0.1");
            EXPECT_EQ(record.length, record.text.size() + 1) << "a text's length counts its terminator";
            break;
        case INTERNET_STATUS_REQUEST_SENT:
        case INTERNET_STATUS_RESPONSE_RECEIVED:
            // These notices carry a 32-bit count of bytes, so the length is 4 whatever the count
            // is. A request or response with its headers surely takes more than 20 bytes.
            EXPECT_EQ(record.length, 4u);
            EXPECT_GT(record.count, 20u);
            break;
        case INTERNET_STATUS_HANDLE_CREATED:
            // The handle being announced travels in the result. The case then falls through
            // because both notices carry the same structure.
            EXPECT_EQ(record.result.dwResult, reinterpret_cast<uintptr_t>(handles[0]));
            [[fallthrough]];
        case INTERNET_STATUS_REQUEST_COMPLETE:
            EXPECT_EQ(record.length, sizeof(INTERNET_ASYNC_RESULT));
            break;
        default:
            break;
        }
    }
    // The log is read right after the call, without waiting, so the closing notice has to come
    // before InternetCloseHandle returns.
    Module().InternetCloseHandle(handles[0]);
    const std::vector<CStatusRecord> after = client.Log().Records();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().status, INTERNET_STATUS_HANDLE_CLOSING);
    EXPECT_EQ(after.back().closing, handles[0]);
}

// The second list is the first without 10, 11, 20 and 21, because the open connection is used
// again. Code 60 comes only when a URL is opened.
INSTANTIATE_TEST_SUITE_P(
    Requests, NotificationOrder,
    ::testing::Values(COrderCase{false, {60, 10, 11, 20, 21, 30, 31, 40, 41, 100}, {60, 30, 31, 40, 41, 100}},
                      COrderCase{true, {10, 11, 20, 21, 30, 31, 40, 41, 100}, {30, 31, 40, 41, 100}}));

TEST(InternetHandles, EveryPendingReadCompletesOnceAfterItsCountIsWritten)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    // The server holds back all but the first 1000 bytes for 150 ms, so at least one read has to
    // wait.
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/trickle?n=5000&first=1000&delay=150"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_TRUE(outcome.ended);
    EXPECT_GE(outcome.pendingReads, 1);
    EXPECT_FALSE(outcome.countMismatch);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both bodies.
    EXPECT_TRUE(outcome.body == Pattern(0, 5000));
    client.Close();
    // The 1 is the completion of the open itself. Reads that finish at once must not notify, or
    // the count would be higher. The client is closed first so that no more can arrive.
    EXPECT_EQ(client.Log().CountOf(INTERNET_STATUS_REQUEST_COMPLETE), 1u + outcome.pendingReads);
}

TEST(InternetHandles, ReadFileExFillsItsBufferRecord)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/trickle?n=3000&first=1000&delay=100"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    std::string body;
    char buffer[1024];
    for (;;) {
        INTERNET_BUFFERSA record{};
        // dwBufferLength is the room going in and the number of bytes read coming out, so the
        // record is filled in anew for each read.
        record.dwStructSize = sizeof record;
        record.lpvBuffer = buffer;
        record.dwBufferLength = sizeof buffer;
        // Counted before the call, because the completion can arrive on another thread before the
        // call even returns.
        const size_t completed = client.Log().CountOf(INTERNET_STATUS_REQUEST_COMPLETE);
        if (!Module().InternetReadFileExA(request, &record, 0, client.Log().Context())) {
            ASSERT_EQ(Module().InternetGetLastError(), ERROR_IO_PENDING);
            // While the read is pending, the module still writes to record and buffer, so the loop
            // must not go on or leave this scope until the completion has come.
            ASSERT_TRUE(client.Log().WaitForCount(INTERNET_STATUS_REQUEST_COMPLETE, completed + 1));
        }
        ASSERT_LE(record.dwBufferLength, sizeof buffer);
        // No bytes after a finished read means the end of the body.
        if (record.dwBufferLength == 0)
            break;
        body.append(buffer, record.dwBufferLength);
    }
    EXPECT_TRUE(body == Pattern(0, 3000));
}

TEST(InternetHandles, CloseDuringPendingReadStopsCallbacksAndWrites)
{
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    // The rest of the body arrives 300 ms after the first 1000 bytes.
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/trickle?n=20000&first=1000&delay=300"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    // Takes exactly the bytes already sent, so the next read finds nothing and has to pend.
    ASSERT_EQ(client.ReadAll(request, 1000).body.size(), 1000u);

    auto buffer = std::make_unique<char[]>(1024);
    // A known filling makes any byte written later stand out.
    std::memset(buffer.get(), 0xCD, 1024);
    uint32_t count = 0x12345678;
    ASSERT_FALSE(Module().InternetReadFile(request, buffer.get(), 1024, &count));
    ASSERT_EQ(Module().InternetGetLastError(), ERROR_IO_PENDING);
    // The pending call itself may set the count, so the value is saved after it; only changes from
    // here on are wrong.
    const uint32_t countWhenPending = count;
    const size_t completions = client.Log().CountOf(INTERNET_STATUS_REQUEST_COMPLETE);

    EXPECT_TRUE(Module().InternetCloseHandle(request));
    const std::vector<CStatusRecord> atClose = client.Log().Records();
    // From here on the log counts each further notification as late.
    client.Log().ForbidMore();
    ASSERT_FALSE(atClose.empty());
    EXPECT_EQ(atClose.back().status, INTERNET_STATUS_HANDLE_CLOSING) << "closing is announced before the call returns";

    // Twice the server's delay of 300 ms, so the rest of the body has had time to arrive and would
    // have been delivered to a read that was still alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(client.Log().LateNotifications(), 0);
    EXPECT_EQ(client.Log().CountOf(INTERNET_STATUS_REQUEST_COMPLETE), completions);
    EXPECT_EQ(count, countWhenPending);
    EXPECT_TRUE(std::all_of(buffer.get(), buffer.get() + 1024, [](char c) { return static_cast<unsigned char>(c) == 0xCD; }))
        << "the buffer of a cancelled read was written";
}

TEST(InternetHandles, ClosingTheSessionClosesItsChildrenFirst)
{
    const CModule& m = Module();
    auto client = std::make_unique<CAsyncClient>();
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET url = client->OpenUrl(CTestServer::Get().Url("/empty"), kUrlFlags, completion);
    ASSERT_NE(url, nullptr);
    // Nothing needs to listen on port 80: the connection and request are only created and never
    // sent.
    HINTERNET connection = m.InternetConnectA(client->Session(), "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0,
                                              client->Log().Context());
    HINTERNET request = m.HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, client->Log().Context());
    ASSERT_NE(request, nullptr);
    HINTERNET session = client->Session();
    // The session was opened without a context, so its notices go to a log shared by the program.
    // The test therefore looks at what was added and not at the total.
    const size_t unattributedBefore = CStatusLog::Unattributed().Records().size();
    client->Close();

    // Zero stands for "no closing notice seen". The connection needs no check of its own, since
    // its number must be above that of the request, which is not zero.
    uint64_t childSequences[3] = {};
    for (const CStatusRecord& record : client->Log().Records()) {
        if (record.status != INTERNET_STATUS_HANDLE_CLOSING)
            continue;
        if (record.closing == url)
            childSequences[0] = record.sequence;
        if (record.closing == request)
            childSequences[1] = record.sequence;
        if (record.closing == connection)
            childSequences[2] = record.sequence;
    }
    EXPECT_NE(childSequences[0], 0u);
    EXPECT_NE(childSequences[1], 0u);
    EXPECT_LT(childSequences[1], childSequences[2]) << "a request closes before its connection";
    const std::vector<CStatusRecord> unattributed = CStatusLog::Unattributed().Records();
    ASSERT_EQ(unattributed.size(), unattributedBefore + 1);
    EXPECT_EQ(unattributed.back().closing, session);
    // Sequence numbers run across both logs, which is what makes the session's notice comparable
    // with those of its children.
    EXPECT_GT(unattributed.back().sequence, childSequences[2]);

    uint32_t count = 0;
    char buffer[8];
    // Closing the session ends its children's handles too: each must now act like a handle that
    // was closed directly.
    EXPECT_FALSE(m.InternetReadFile(url, buffer, sizeof buffer, &count));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(m.InternetCloseHandle(request));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INVALID_HANDLE);
}

// Closing at any moment of a transfer, with or without a read pending: no
// notification and no write may follow the close. The logs and buffers are
// freed right after the close, so AddressSanitizer sees a late one.
TEST(InternetHandles, ClosingAtAnyMomentEndsAllActivity)
{
    const CModule& m = Module();
    for (int round = 0; round < 40; ++round) {
        auto log = std::make_unique<CStatusLog>();
        HINTERNET session = m.InternetOpenA("agent", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC);
        ASSERT_NE(session, nullptr);
        m.InternetSetStatusCallback(session, &CStatusLog::Callback);
        // An asynchronous open returns null even when all goes well; the handle comes later with
        // the HANDLE_CREATED notice.
        EXPECT_EQ(m.InternetOpenUrlA(session, CTestServer::Get().Url("/bytes?n=400000").c_str(), nullptr, 0, kUrlFlags,
                                     log->Context()),
                  nullptr);
        // The wait grows from 0 to 7.8 ms over the rounds, which moves the close through the
        // stages of connecting and receiving.
        std::this_thread::sleep_for(std::chrono::microseconds(round * 200));
        auto buffer = std::make_unique<char[]>(1024);
        auto count = std::make_unique<uint32_t>(0);
        // Only odd rounds read, and only if the handle has been announced by now. Even rounds
        // close without a read pending.
        if (round % 2 && log->CountOf(INTERNET_STATUS_HANDLE_CREATED) == 1) {
            // The creation notice is the first one of an opened URL, so the first record holds the
            // handle.
            const auto handle = reinterpret_cast<HINTERNET>(log->Records().front().result.dwResult);
            // Reads until a call has to wait or the body ends. In the first case the read is still
            // pending when the session closes.
            while (m.InternetReadFile(handle, buffer.get(), 1024, count.get()) && *count != 0) {
            }
        }
        EXPECT_TRUE(m.InternetCloseHandle(session));
        log->ForbidMore();
        EXPECT_EQ(log->LateNotifications(), 0) << "round " << round;
    }
}

// The state of a test whose callback closes the handle it is called for. The members are atomic
// because the callback runs on the module's thread while the test polls them, and -1 in
// closeResult means that no close has been tried yet.
struct CCloseInCallback {
    const CModule* pModule = nullptr;
    std::atomic<bool> closed{false};
    std::atomic<int> closeResult{-1};
    std::atomic<int> closingNotices{0};
    std::atomic<int> afterClose{0};

    static void Callback(HINTERNET handle, uintptr_t context, uint32_t status, void*, uint32_t)
    {
        // The session has no context, so its own closing notice arrives with zero and must not be
        // used as a pointer.
        if (!context)
            return;
        auto& self = *reinterpret_cast<CCloseInCallback*>(context);
        // This notice can arrive while the close below is still running inside the callback. It is
        // handled first so that it does not count as activity after the close.
        if (status == INTERNET_STATUS_HANDLE_CLOSING) {
            self.closingNotices.fetch_add(1);
            return;
        }
        // Tested before closed is set, so the completion that triggers the close is not counted.
        if (self.closed.load())
            self.afterClose.fetch_add(1);
        // exchange returns the old value, so only the first completion closes the handle.
        if (status == INTERNET_STATUS_REQUEST_COMPLETE && !self.closed.exchange(true))
            self.closeResult.store(self.pModule->InternetCloseHandle(handle));
    }
};

TEST(InternetHandles, CallbackMayCloseItsOwnHandle)
{
    const CModule& m = Module();
    CCloseInCallback state;
    state.pModule = &m;
    HINTERNET session = m.InternetOpenA("agent", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    m.InternetSetStatusCallback(session, &CCloseInCallback::Callback);
    EXPECT_EQ(m.InternetOpenUrlA(session, CTestServer::Get().Url("/bytes?n=100000").c_str(), nullptr, 0, kUrlFlags,
                                 reinterpret_cast<uintptr_t>(&state)),
              nullptr);
    // Waits at most 10 seconds, so a close that never returns fails the test at the check below.
    for (int i = 0; i < 2000 && state.closeResult.load() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(state.closeResult.load(), 1);
    EXPECT_EQ(state.closingNotices.load(), 1);
    // Leaves time for the rest of the transfer to show itself if the close did not stop it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(state.afterClose.load(), 0);
    // state is on the stack and its address is the context, so the session has to be closed before
    // the function returns.
    EXPECT_TRUE(m.InternetCloseHandle(session));
}

// None is for calls that take a handle of any kind, where a wrong kind cannot be made up.
enum class EWrongKind { None, Session, Connection };

// One module call reduced to whether it succeeded, so that each can be run against the same set of
// bad handles. nullError differs only where null has a meaning of its own.
struct CCallCase {
    const char* name;
    EWrongKind wrongKind; // a live handle of a kind the call does not take
    std::function<bool(HINTERNET)> call;
    uint32_t nullError = ERROR_INVALID_HANDLE;
};

TEST(InternetHandles, BadHandlesFailWithoutCrashing)
{
    const CModule& m = Module();
    HINTERNET session = m.InternetOpenA("agent", 0, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    HINTERNET connection = m.InternetConnectA(session, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    // Gives a value that was a real handle once. No handle is opened after it is closed, so the
    // value cannot belong to a live one again.
    HINTERNET closed = m.InternetConnectA(session, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_TRUE(m.InternetCloseHandle(closed));

    char buffer[64] = {};
    // Shared by the calls below, and the query calls use it as their buffer size, so those set it
    // again first.
    uint32_t size = sizeof buffer;
    const CCallCase calls[] = {
        {"InternetReadFile", EWrongKind::Session, [&](HINTERNET h) { return m.InternetReadFile(h, buffer, 16, &size) != 0; }},
        {"InternetReadFileExA", EWrongKind::Session,
         [&](HINTERNET h) {
             INTERNET_BUFFERSA record{};
             record.lpvBuffer = buffer;
             record.dwBufferLength = 16;
             return m.InternetReadFileExA(h, &record, 0, 0) != 0;
         }},
        {"InternetOpenUrlA", EWrongKind::Connection,
         [&](HINTERNET h) { return m.InternetOpenUrlA(h, "http://127.0.0.1:1/", nullptr, 0, 0, 0) != nullptr; }},
        {"InternetConnectA", EWrongKind::Connection,
         [&](HINTERNET h) { return m.InternetConnectA(h, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0) != nullptr; }},
        {"HttpOpenRequestA", EWrongKind::Session,
         [&](HINTERNET h) { return m.HttpOpenRequestA(h, "GET", "/", nullptr, nullptr, nullptr, 0, 0) != nullptr; }},
        {"HttpSendRequestA", EWrongKind::Session, [&](HINTERNET h) { return m.HttpSendRequestA(h, nullptr, 0, nullptr, 0) != 0; }},
        {"HttpQueryInfoA", EWrongKind::Session,
         [&](HINTERNET h) {
             size = sizeof buffer;
             return m.HttpQueryInfoA(h, HTTP_QUERY_STATUS_CODE, buffer, &size, nullptr) != 0;
         }},
        {"InternetQueryOptionA", EWrongKind::Connection,
         [&](HINTERNET h) {
             size = sizeof buffer;
             return m.InternetQueryOptionA(h, INTERNET_OPTION_URL, buffer, &size) != 0;
         },
         ERROR_INTERNET_INVALID_OPTION}, // null asks for a process-wide option
        {"InternetSetStatusCallback", EWrongKind::None,
         [&](HINTERNET h) { return m.InternetSetStatusCallback(h, nullptr) != INTERNET_INVALID_STATUS_CALLBACK; }},
        {"InternetCloseHandle", EWrongKind::None, [&](HINTERNET h) { return m.InternetCloseHandle(h) != 0; }},
    };
    // Covers values that look like a proper address and ones that do not. The module has to
    // recognise a handle without reading the memory it would point to, or one of these would
    // crash.
    const std::pair<const char*, HINTERNET> badHandles[] = {
        {"null", nullptr},
        {"made up", reinterpret_cast<HINTERNET>(static_cast<uintptr_t>(0x7770))},
        {"misaligned", reinterpret_cast<HINTERNET>(static_cast<uintptr_t>(0x13))},
        {"all ones", reinterpret_cast<HINTERNET>(~static_cast<uintptr_t>(0))},
        {"closed", closed},
    };
    for (const CCallCase& c : calls) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, handle] : badHandles) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(c.call(handle));
            // A live handle of the wrong kind, tried below, must give a different error from a
            // value that is no handle at all.
            EXPECT_EQ(m.InternetGetLastError(), handle ? ERROR_INVALID_HANDLE : c.nullError);
        }
        if (c.wrongKind != EWrongKind::None) {
            EXPECT_FALSE(c.call(c.wrongKind == EWrongKind::Session ? session : connection));
            EXPECT_EQ(m.InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        }
    }
    EXPECT_TRUE(m.InternetCloseHandle(session));
}

// A call that must fail, with the error it has to leave. It gets a session and a request that was
// never sent; cases about opening requests capture the connection instead.
struct CStateCase {
    const char* name;
    uint32_t error;
    std::function<bool(const CModule&, HINTERNET session, HINTERNET request)> call;
};

TEST(InternetHandles, CallsInTheWrongStateOrWithBadArgumentsFail)
{
    const CModule& m = Module();
    HINTERNET session = m.InternetOpenA("agent", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    // The test server's real port is used because a request on this connection is sent further
    // down.
    HINTERNET connection = m.InternetConnectA(session, "127.0.0.1", static_cast<uint16_t>(CTestServer::Get().Port()), nullptr,
                                              nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET unsent = m.HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(unsent, nullptr);
    char buffer[16];
    uint32_t size = sizeof buffer;
    const CStateCase cases[] = {
        {"read before send", ERROR_INTERNET_INCORRECT_HANDLE_STATE,
         [&](const CModule& mod, HINTERNET, HINTERNET r) { return mod.InternetReadFile(r, buffer, 16, &size) != 0; }},
        {"query before send", ERROR_INTERNET_INCORRECT_HANDLE_STATE,
         [&](const CModule& mod, HINTERNET, HINTERNET r) { return mod.HttpQueryInfoA(r, HTTP_QUERY_STATUS_CODE, buffer, &size, nullptr) != 0; }},
        {"read without a count", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET, HINTERNET r) { return mod.InternetReadFile(r, buffer, 16, nullptr) != 0; }},
        {"read of no bytes", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET, HINTERNET r) { return mod.InternetReadFile(r, buffer, 0, &size) != 0; }},
        {"header line without a colon", ERROR_HTTP_INVALID_HEADER,
         [&](const CModule& mod, HINTERNET, HINTERNET r) { return mod.HttpSendRequestA(r, "Broken header", 0xFFFFFFFF, nullptr, 0) != 0; }},
        {"header line with a break inside", ERROR_HTTP_INVALID_HEADER,
         [&](const CModule& mod, HINTERNET, HINTERNET r) { return mod.HttpSendRequestA(r, "X-A: 1\r\nX-B: 2\rX-C: 3", 0xFFFFFFFF, nullptr, 0) != 0; }},
        {"body length without a body", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET, HINTERNET r) { return mod.HttpSendRequestA(r, nullptr, 0, nullptr, 5) != 0; }},
        {"service other than HTTP", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET s, HINTERNET) { return mod.InternetConnectA(s, "127.0.0.1", 21, nullptr, nullptr, 1, 0, 0) != nullptr; }},
        {"empty server name", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET s, HINTERNET) { return mod.InternetConnectA(s, "", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0) != nullptr; }},
        {"verb with a blank", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET, HINTERNET) {
             return mod.HttpOpenRequestA(connection, "GE T", "/", nullptr, nullptr, nullptr, 0, 0) != nullptr;
         }},
        {"referrer with a line break", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET, HINTERNET) {
             return mod.HttpOpenRequestA(connection, "GET", "/", nullptr, "http://a/\r\nX: y", nullptr, 0, 0) != nullptr;
         }},
        {"unknown access type", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET, HINTERNET) { return mod.InternetOpenA("agent", 2, nullptr, nullptr, 0) != nullptr; }},
        {"proxy access without a proxy", ERROR_INVALID_PARAMETER,
         [&](const CModule& mod, HINTERNET, HINTERNET) { return mod.InternetOpenA("agent", INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, 0) != nullptr; }},
        {"unknown option", ERROR_INTERNET_INVALID_OPTION,
         [&](const CModule& mod, HINTERNET s, HINTERNET) { return mod.InternetQueryOptionA(s, 9999, buffer, &size) != 0; }},
    };
    for (const CStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share size and can change it, so each starts with the full buffer.
        size = sizeof buffer;
        EXPECT_FALSE(c.call(m, session, unsent));
        EXPECT_EQ(m.InternetGetLastError(), c.error);
    }

    // A second send, and a second read while one pends.
    HINTERNET request = m.HttpOpenRequestA(connection, "GET", "/stall?n=100&after=0", nullptr, nullptr, nullptr, 0, 0);
    EXPECT_FALSE(m.HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_IO_PENDING);
    // The first send is still under way. The handle has left the state that allows a send, so this
    // is an error of state and not a pending one.
    EXPECT_FALSE(m.HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // The pending read owns buffer and count until the session is closed at the end, which is why
    // the second read is given size and not count.
    uint32_t count = 0;
    EXPECT_FALSE(m.InternetReadFile(request, buffer, sizeof buffer, &count));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_IO_PENDING);
    // Only one read may pend on a request, and this refusal has an error of its own.
    EXPECT_FALSE(m.InternetReadFile(request, buffer, sizeof buffer, &size));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INTERNET_REQUEST_PENDING);
    // Closes the connection and both requests as well, and with them the pending read, before the
    // locals it writes to go away.
    EXPECT_TRUE(m.InternetCloseHandle(session));
}

TEST(InternetHandles, LastErrorBelongsToEachThread)
{
    const CModule& m = Module();
    uint32_t count = 0;
    char buffer[4];
    // Leaves ERROR_INVALID_HANDLE on this thread, which must still be there after the two other
    // threads have run.
    EXPECT_FALSE(m.InternetReadFile(nullptr, buffer, sizeof buffer, &count));
    uint32_t otherError = 1;
    uint32_t freshError = 1;
    std::thread other([&] {
        // "abc" needs four characters with its terminator, so a size of 2 gives the other thread a
        // different error.
        uint32_t size = 2;
        m.InternetCanonicalizeUrlA("abc", buffer, &size, 0);
        otherError = m.InternetGetLastError();
    });
    other.join();
    // Runs after the other thread has failed, so an error kept for the whole process would show up
    // here instead of success.
    std::thread fresh([&] { freshError = m.InternetGetLastError(); });
    fresh.join();
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(otherError, ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(freshError, ERROR_SUCCESS);
}

TEST(InternetHandles, StatusCallbackIsReplacedAndInheritedAtCreation)
{
    const CModule& m = Module();
    // Neither lambda captures anything, so each converts to a plain function pointer that the
    // calls below can hand back for comparison.
    auto first = [](HINTERNET, uintptr_t, uint32_t, void*, uint32_t) {};
    auto second = [](HINTERNET, uintptr_t, uint32_t, void*, uint32_t) {};
    const INTERNET_STATUS_CALLBACK a = first;
    const INTERNET_STATUS_CALLBACK b = second;
    HINTERNET session = m.InternetOpenA("agent", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    // Each call returns the callback it replaces; null here means that a new session has none.
    EXPECT_EQ(m.InternetSetStatusCallback(session, a), nullptr);
    // Made while a is in place, so the connection takes a over. The later changes to the session
    // must not reach it.
    HINTERNET connection = m.InternetConnectA(session, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_EQ(m.InternetSetStatusCallback(session, b), a);
    EXPECT_EQ(m.InternetSetStatusCallback(session, nullptr), b);
    EXPECT_EQ(m.InternetSetStatusCallback(connection, nullptr), a) << "a child keeps the callback it was made with";
    EXPECT_TRUE(m.InternetCloseHandle(session));
}

TEST(InternetHandles, QueryInfoAnswersTheFinalResponse)
{
    const CModule& m = Module();
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/headers"), kUrlFlags, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(QueryContentLength(request), 2);

    auto text = [&](uint32_t level, const char* name = nullptr, uint32_t* index = nullptr) {
        char buffer[512] = {};
        // For a custom header the buffer carries the name in and the value out.
        if (name)
            std::strcpy(buffer, name);
        uint32_t size = sizeof buffer;
        if (!m.HttpQueryInfoA(request, level, buffer, &size, index))
            return "error " + std::to_string(m.InternetGetLastError());
        // After a success the size leaves out the terminator.
        EXPECT_EQ(size, std::strlen(buffer));
        return std::string(buffer, size);
    };
    // Errors come back negated. A 32-bit value is never negative in int64_t, so the two cannot be
    // confused.
    auto number = [&](uint32_t level, const char* name = nullptr) -> int64_t {
        char buffer[64] = {};
        if (name)
            std::strcpy(buffer, name);
        uint32_t size = sizeof buffer;
        if (!m.HttpQueryInfoA(request, level | HTTP_QUERY_FLAG_NUMBER, buffer, &size, nullptr))
            return -static_cast<int64_t>(m.InternetGetLastError());
        EXPECT_EQ(size, 4u);
        uint32_t value = 0;
        std::memcpy(&value, buffer, sizeof value);
        return value;
    };
    EXPECT_EQ(text(HTTP_QUERY_CONTENT_TYPE), "text/plain");
    EXPECT_EQ(text(HTTP_QUERY_STATUS_CODE), "200");
    EXPECT_EQ(text(HTTP_QUERY_STATUS_TEXT), "OK");
    EXPECT_EQ(number(HTTP_QUERY_STATUS_CODE), 200);
    EXPECT_EQ(number(HTTP_QUERY_CUSTOM, "X-Number"), 42);
    // The header is there but does not hold a number, which is told apart from a header that is
    // missing.
    EXPECT_EQ(number(HTTP_QUERY_CUSTOM, "X-Bad-Number"), -static_cast<int64_t>(ERROR_HTTP_INVALID_HEADER));
    EXPECT_EQ(text(HTTP_QUERY_LOCATION), "error " + std::to_string(ERROR_HTTP_HEADER_NOT_FOUND));
    EXPECT_EQ(text(HTTP_QUERY_CUSTOM, "X-Missing"), "error " + std::to_string(ERROR_HTTP_HEADER_NOT_FOUND));
    EXPECT_EQ(text(9999), "error " + std::to_string(ERROR_HTTP_INVALID_QUERY_REQUEST));
    const std::string raw = text(HTTP_QUERY_RAW_HEADERS_CRLF);
    EXPECT_TRUE(raw.starts_with("HTTP/1.1 200 OK\r\n")) << raw;
    // The raw headers include the blank line that ends them.
    EXPECT_TRUE(raw.ends_with("\r\n\r\n")) << raw;
    EXPECT_NE(raw.find("\r\nX-Multi: second\r\n"), std::string::npos) << raw;

    // The index says which header of that name to return and is moved on by each success: 0 gives
    // "first" and becomes 1, then 1 gives "second" and becomes 2. A failed query leaves it at 2.
    uint32_t index = 0;
    EXPECT_EQ(text(HTTP_QUERY_CUSTOM, "x-multi", &index), "first");
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(text(HTTP_QUERY_CUSTOM, "x-multi", &index), "second");
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(text(HTTP_QUERY_CUSTOM, "x-multi", &index), "error " + std::to_string(ERROR_HTTP_HEADER_NOT_FOUND));
    EXPECT_EQ(index, 2u);

    // Room for the text but not its terminator is too little.
    char small[10];
    // "text/plain" has 10 characters, so 11 bytes are needed, and the failed call reports that
    // number.
    uint32_t size = 10;
    EXPECT_FALSE(m.HttpQueryInfoA(request, HTTP_QUERY_CONTENT_TYPE, small, &size, nullptr));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 11u);
    char exact[11];
    size = 11;
    EXPECT_TRUE(m.HttpQueryInfoA(request, HTTP_QUERY_CONTENT_TYPE, exact, &size, nullptr));
    EXPECT_EQ(size, 10u);
    uint32_t status = 0;
    // A number always takes four bytes, so the size reported for too little room is 4 and not the
    // length of "200".
    size = 2;
    EXPECT_FALSE(m.HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 4u);
}

// The query does not block until the headers come: it fails at once with an error about the
// handle's state.
TEST(InternetHandles, QueryInfoWaitsForTheHeaders)
{
    const CModule& m = Module();
    CAsyncClient client;
    EXPECT_EQ(m.InternetOpenUrlA(client.Session(), CTestServer::Get().Url("/stall-headers").c_str(), nullptr, 0, kUrlFlags,
                                 client.Log().Context()),
              nullptr);
    // The open returned null, so the handle can be taken only from this notice.
    ASSERT_TRUE(client.Log().WaitForCount(INTERNET_STATUS_HANDLE_CREATED, 1));
    // The temporary vector lives until the end of this statement, so the handle is copied out of
    // the record here and no pointer to it is kept.
    const auto request = reinterpret_cast<HINTERNET>(FindLast(client.Log().Records(), INTERNET_STATUS_HANDLE_CREATED)->result.dwResult);
    char buffer[32];
    uint32_t size = sizeof buffer;
    EXPECT_FALSE(m.HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, buffer, &size, nullptr));
    EXPECT_EQ(m.InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
}

TEST(InternetHandles, ConnectedStateIsALanOrNothing)
{
    // Starts with bits set, so both outcomes below require the call to write the flags.
    uint32_t flags = 0xFFFF;
    const bool connected = Module().InternetGetConnectedState(&flags, 0) != 0;
    // The machine running the tests may or may not have a network, so either answer is accepted as
    // long as the flags agree with it. The proxy bit depends on the setup and is left out of the
    // comparison.
    if (connected) {
        EXPECT_EQ(flags & ~INTERNET_CONNECTION_PROXY, INTERNET_CONNECTION_LAN);
    } else {
        EXPECT_EQ(flags, 0u);
    }
}

namespace {

size_t ThreadCount()
{
    // The folder has one entry per thread of this process, the calling thread included.
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// A joined thread can stay listed in /proc for a moment after the join returns
// (the kernel reaps it after it wakes the joiner), so the count is waited for.
size_t ThreadCountSettledAt(size_t expected)
{
    size_t count = ThreadCount();
    // Tries for about two seconds at most. The last count is returned even if it is wrong, so the
    // caller's check can show it.
    for (int i = 0; i < 200 && count != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadCount();
    }
    return count;
}

} // namespace

TEST(InternetModule, WorkerRunsOnlyWhileASessionIsOpen)
{
    const CModule& m = Module();
    // A first session starts any helper thread a sanitizer adds to the first thread made;
    // without one the count returns to what it was before.
    const size_t idle = ThreadCount();
    EXPECT_TRUE(m.InternetCloseHandle(m.InternetOpenA("agent", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC)));
    // If a helper thread was added, the count never returns to idle. The wait then runs out and
    // the higher count becomes the base for the checks below.
    const size_t before = ThreadCountSettledAt(idle);
    HINTERNET first = m.InternetOpenA("agent", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    HINTERNET second = m.InternetOpenA("agent", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    // Read without waiting, since the worker has to exist by the time the sessions are open. Two
    // sessions add just one thread.
    EXPECT_EQ(ThreadCount(), before + 1) << "one worker serves every session";
    EXPECT_TRUE(m.InternetCloseHandle(first));
    // Closing one session must not stop the worker while the other still needs it.
    EXPECT_EQ(ThreadCount(), before + 1);
    EXPECT_TRUE(m.InternetCloseHandle(second));
    EXPECT_EQ(ThreadCountSettledAt(before), before) << "the worker is joined when the last session closes";
}

TEST(InternetModuleDeathTest, ExitDuringATransferEndsCleanly)
{
    // Module() is called here, before the death test splits off a child process.
    const CModule& m = Module();
    // The session is opened inside the statement because a forked child has only the thread that
    // forked, so a worker started before would not exist there. The server waits 5 seconds after
    // its first bytes and the child exits after about 100 ms, so the transfer is still open when
    // the exit handlers run. A crash in them would change the exit code.
    EXPECT_EXIT(
        {
            HINTERNET session = m.InternetOpenA("agent", 0, nullptr, nullptr, INTERNET_FLAG_ASYNC);
            m.InternetSetStatusCallback(session, &CStatusLog::Callback);
            m.InternetOpenUrlA(session, CTestServer::Get().Url("/trickle?n=100000&first=1000&delay=5000").c_str(), nullptr, 0,
                               kUrlFlags, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
