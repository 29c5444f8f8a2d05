/*
 * Queues internet status notifications, which arrive through a callback, until other code collects
 * them. The callback passes each one to Append, which copies the information it keeps into a
 * zeroed record and links it at the tail of a list. TakeAll detaches the whole list under the
 * lock, and its caller then owns the records and gives them back through ReleaseRecords. The
 * latest redirect address and a redirect count live in the queue itself, so they outlast the
 * records.
 */
#include "runtime/web/WebStatusQueue.h"

#include "runtime/strings/Str.h"

#include <cstdlib>
#include <cstring>

using namespace InternetApi;

namespace {

// Decides how Append treats the information: Dropped makes no record, Nothing records the status
// without copying data, Text copies a string, Redirect also updates the queue's redirect state,
// and Value copies raw bytes.
enum class EKept : uint8_t { Dropped, Nothing, Text, Redirect, Value };

EKept KeptInformation(uint32_t status)
{
    switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME:
    case INTERNET_STATUS_NAME_RESOLVED:
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
        return EKept::Text;
    case INTERNET_STATUS_REDIRECT:
        return EKept::Redirect;
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RESPONSE_RECEIVED:
    case INTERNET_STATUS_HANDLE_CREATED:
    case INTERNET_STATUS_HANDLE_CLOSING:
    case INTERNET_STATUS_REQUEST_COMPLETE:
        return EKept::Value;
    case INTERNET_STATUS_SENDING_REQUEST:
    case INTERNET_STATUS_RECEIVING_RESPONSE:
    case INTERNET_STATUS_CTL_RESPONSE_RECEIVED:
    case INTERNET_STATUS_PREFETCH:
    case INTERNET_STATUS_CLOSING_CONNECTION:
    case INTERNET_STATUS_CONNECTION_CLOSED:
    case INTERNET_STATUS_INTERMEDIATE_RESPONSE:
    case INTERNET_STATUS_STATE_CHANGE:
        return EKept::Nothing;
    // A status not listed above never reaches the queue, so a new one must be added here to be
    // seen.
    default:
        return EKept::Dropped;
    }
}

// A text of the module, cut at its terminator, at the reported length and at limit.
unsigned CopyText(char* target, const void* information, uint32_t length, unsigned limit)
{
    const unsigned room = length < limit ? length : limit;
    // The search for the terminator stops at room, so text that is not terminated within its
    // length is not overrun. The target needs limit + 1 bytes.
    const unsigned count = unsigned(strnlen(static_cast<const char*>(information), room));
    std::memcpy(target, information, count);
    target[count] = '\0';
    return count;
}

// Builds the queue during static initialization instead of at the first notification.
[[maybe_unused]] CWebStatusQueue& g_QueueAtLoad = CWebStatusQueue::GetInstance();

} // namespace

uint32_t CWebStatusRecord::GetFirstValue() const
{
    // Append's records start zeroed, so one without information gives 0.
    uint32_t value = 0;
    std::memcpy(&value, m_Information, sizeof value);
    return value;
}

uintptr_t CWebStatusRecord::GetResult() const
{
    // Meaningful only for a status whose information is an INTERNET_ASYNC_RESULT, such as a
    // completed request.
    INTERNET_ASYNC_RESULT result;
    std::memcpy(&result, m_Information, sizeof result);
    return result.dwResult;
}

uint32_t CWebStatusRecord::GetError() const
{
    INTERNET_ASYNC_RESULT result;
    std::memcpy(&result, m_Information, sizeof result);
    return result.dwError;
}

CWebStatusQueue& CWebStatusQueue::GetInstance()
{
    static CWebStatusQueue queue;
    return queue;
}

CWebStatusQueue::CWebStatusQueue() = default;

// Frees whatever was not taken, without locking, so no notification may still be running.
CWebStatusQueue::~CWebStatusQueue() { ReleaseRecords(m_pHead); }

void CWebStatusQueue::Append(uint32_t status, const void* information, uint32_t length)
{
    const EKept kept = KeptInformation(status);
    if (kept == EKept::Dropped)
        return;
    // The C heap, not the engine's pool: this runs on the module's thread.
    auto* record = static_cast<CWebStatusRecord*>(std::calloc(1, sizeof(CWebStatusRecord)));

    // The record is allocated before locking to keep the locked section short.
    Lock();
    if (!record) {
        // A completion that cannot be recorded leaves this flag behind, so the next TakeAll can
        // still report it.
        if (status == INTERNET_STATUS_REQUEST_COMPLETE)
            m_LostCompletion = true;
        Unlock();
        return;
    }
    record->m_Status = status;
    record->m_HasInformation = information != nullptr;
    // This is the reported length, which can exceed what is stored; it must not be used as the
    // size of the copy.
    record->m_InformationLength = length;
    // A redirect without information is still queued but neither counted nor remembered.
    if (information) {
        switch (kept) {
        case EKept::Text:
            CopyText(reinterpret_cast<char*>(record->m_Information), information, length, kMaxTextLength);
            break;
        case EKept::Redirect:
            CopyText(reinterpret_cast<char*>(record->m_Information), information, length, kMaxTextLength);
            // The second copy has its own length limit and is replaced by the next redirect.
            CopyText(m_RedirectAddress, information, length, kMaxRedirectLength);
            ++m_RedirectCount;
            break;
        case EKept::Value:
            // Bytes beyond a short value stay zero from calloc.
            std::memcpy(record->m_Information, information, length < kMaxValueBytes ? length : kMaxValueBytes);
            break;
        case EKept::Nothing:
        case EKept::Dropped:
            break;
        }
    }
    // The new record's next pointer is already null from calloc, so it ends the list as it is.
    if (m_pTail)
        m_pTail->m_pNext = record;
    else
        m_pHead = record;
    m_pTail = record;
    ++m_Count;
    Unlock();
}

// Hands over the records oldest first, or null when there are none. Redirect state is left alone.
CWebStatusRecord* CWebStatusQueue::TakeAll(bool* lostCompletion)
{
    Lock();
    CWebStatusRecord* records = m_pHead;
    m_pHead = m_pTail = nullptr;
    m_Count = 0;
    if (lostCompletion)
        *lostCompletion = m_LostCompletion;
    // Cleared even when the caller did not ask for it, so a loss is reported at most once.
    m_LostCompletion = false;
    Unlock();
    return records;
}

// Takes no lock, so the records must already be detached. They are freed without running
// destructors, which requires the record to remain plain data.
void CWebStatusQueue::ReleaseRecords(CWebStatusRecord* records)
{
    while (records) {
        // The link must be read before its record is freed.
        CWebStatusRecord* next = records->m_pNext;
        std::free(records);
        records = next;
    }
}

void CWebStatusQueue::DiscardAll() { ReleaseRecords(TakeAll()); }

uint32_t CWebStatusQueue::GetCount()
{
    Lock();
    const uint32_t count = m_Count;
    Unlock();
    return count;
}

// The old address stays in its buffer, but CopyRedirectAddress ignores it while the count is 0.
void CWebStatusQueue::ResetRedirects()
{
    Lock();
    m_RedirectCount = 0;
    Unlock();
}

int32_t CWebStatusQueue::GetRedirectCount()
{
    Lock();
    const int32_t count = m_RedirectCount;
    Unlock();
    return count;
}

// Without a redirect since the last reset it returns false and leaves address unchanged.
bool CWebStatusQueue::CopyRedirectAddress(CStr& address)
{
    char copy[kMaxRedirectLength + 1];
    Lock();
    const bool seen = m_RedirectCount > 0;
    if (seen)
        std::memcpy(copy, m_RedirectAddress, sizeof copy);
    Unlock();
    // The string is assigned from the local copy after unlocking, so its work does not hold up
    // Append.
    if (seen)
        address.Assign(copy);
    return seen;
}

void WebStatusCallback(HINTERNET /*handle*/, uintptr_t /*context*/, uint32_t status, void* information,
                       uint32_t length)
{
    // Handle and context are ignored, so notifications from different requests share one queue.
    CWebStatusQueue::GetInstance().Append(status, information, length);
}
