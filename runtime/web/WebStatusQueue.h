#pragma once

#include "platform/InternetApi.h"
#include "runtime/os/MutexLock.h"

#include <cstdint>

class CStr;

// One status notification of the HTTP module, copied out of the module's worker
// thread as plain bytes.
struct CWebStatusRecord
{
    uint32_t m_Status;
    bool m_HasInformation;
    // Texts end with a terminator; values are the first bytes of the module's record.
    uint8_t m_Information[256];
    // The length the module reported, not the bytes kept.
    uint32_t m_InformationLength;
    CWebStatusRecord* m_pNext;

    const char* GetText() const { return reinterpret_cast<const char*>(m_Information); }
    uint32_t GetFirstValue() const;
    // The INTERNET_ASYNC_RESULT of a handle-created or request-complete record.
    uintptr_t GetResult() const;
    uint32_t GetError() const;
};

// The meeting point of the module's worker thread and the host's thread: a queue of
// status records, the address of the last redirect and the redirect count, all
// under the one web transfer lock. The worker only appends; the host's thread takes
// the records and reads or resets the redirect state. Made while the library loads,
// so it outlives every transfer and every callback of the module.
class CWebStatusQueue
{
public:
    static constexpr unsigned kMaxTextLength = 255;
    static constexpr unsigned kMaxRedirectLength = 1023;
    // WinINet keeps the first 32-bit value; on 64-bit the result record is a
    // pointer-sized value and a 32-bit error.
    static constexpr unsigned kMaxValueBytes = sizeof(InternetApi::INTERNET_ASYNC_RESULT);

    static CWebStatusQueue& GetInstance();

    CWebStatusQueue();
    ~CWebStatusQueue();
    CWebStatusQueue(const CWebStatusQueue&) = delete;
    CWebStatusQueue& operator=(const CWebStatusQueue&) = delete;

    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }

    // Any thread. Keeps what the status code allows; drops codes it does not know.
    void Append(uint32_t status, const void* information, uint32_t length);

    // Host thread. The queued records, oldest first; the caller releases them with
    // ReleaseRecords. lostCompletion (optional) tells whether a request-complete
    // notification could not be kept since the last call.
    CWebStatusRecord* TakeAll(bool* lostCompletion = nullptr);
    static void ReleaseRecords(CWebStatusRecord* records);
    void DiscardAll();
    uint32_t GetCount();

    // Host thread. A new transfer starts with no redirect seen.
    void ResetRedirects();
    int32_t GetRedirectCount();
    // The last redirect address; false (and the string untouched) when none was seen.
    bool CopyRedirectAddress(CStr& address);

private:
    CLockHolder m_Lock;
    CWebStatusRecord* m_pHead = nullptr;
    CWebStatusRecord* m_pTail = nullptr;
    uint32_t m_Count = 0;
    bool m_LostCompletion = false;
    char m_RedirectAddress[kMaxRedirectLength + 1] = {};
    int32_t m_RedirectCount = 0;
};

// The status callback registered on every asynchronous session. It runs on the
// module's worker thread and touches nothing but the status queue.
void WebStatusCallback(InternetApi::HINTERNET handle, uintptr_t context, uint32_t status, void* information,
                       uint32_t length);
