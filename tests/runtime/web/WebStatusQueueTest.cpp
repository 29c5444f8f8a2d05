/*
 * Exercises a queue of status records: notifications go in by status code, information pointer and
 * length, and come out later as one linked list, oldest first. The tests drain it through a helper
 * that copies the list into a vector and gives the nodes back, so the checks work on plain values.
 * They pin down which codes are queued and how much of the information is kept, the redirect
 * address and count that the queue holds beside its records, and appends from several threads
 * while another thread drains.
 */
#include "runtime/web/WebStatusQueue.h"

#include "runtime/strings/Str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace InternetApi;

std::vector<CWebStatusRecord> TakeCopies(CWebStatusQueue& queue)
{
    // TakeAll hands the list over to the caller, who has to give it back through ReleaseRecords.
    // Copying comes first because the nodes must not be read after that; callers go through the
    // vector and leave m_pNext alone, which belongs to the released list.
    std::vector<CWebStatusRecord> copies;
    CWebStatusRecord* records = queue.TakeAll();
    for (const CWebStatusRecord* record = records; record; record = record->m_pNext)
        copies.push_back(*record);
    CWebStatusQueue::ReleaseRecords(records);
    return copies;
}

TEST(WebStatusQueue, KeepsWhatEachStatusCodeAllows)
{
    const std::string longName(300, 'n');
    // Twenty initialisers for 24 bytes, so the last four are zero. Bytes 17 to 20 are not zero,
    // which lets the HANDLE_CREATED case notice a copy that runs past the 16 bytes it expects.
    const uint8_t value[24] = {0x78, 0x56, 0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const struct
    {
        uint32_t status;
        const void* information;
        uint32_t length;
        bool queued;
        std::string text;      // expected kept text
        unsigned valueBytes;   // expected bytes kept of value
    } cases[] = {
        {INTERNET_STATUS_RESOLVING_NAME, "example.com", 12, true, "example.com", 0},
        {INTERNET_STATUS_NAME_RESOLVED, longName.c_str(), 301, true, std::string(255, 'n'), 0},
        {INTERNET_STATUS_CONNECTING_TO_SERVER, "10.1.2.3 and more", 8, true, "10.1.2.3", 0},
        {INTERNET_STATUS_CONNECTED_TO_SERVER, "no terminator", 5, true, "no te", 0},
        {INTERNET_STATUS_REQUEST_SENT, value, 4, true, "", 4},
        {INTERNET_STATUS_RESPONSE_RECEIVED, value, 2, true, "", 2},
        {INTERNET_STATUS_HANDLE_CREATED, value, 24, true, "", 16},
        {INTERNET_STATUS_HANDLE_CLOSING, value, 8, true, "", 8},
        {INTERNET_STATUS_REQUEST_COMPLETE, value, 16, true, "", 16},
        {INTERNET_STATUS_SENDING_REQUEST, "ignored", 8, true, "", 0},
        {INTERNET_STATUS_RECEIVING_RESPONSE, nullptr, 0, true, "", 0},
        {INTERNET_STATUS_CTL_RESPONSE_RECEIVED, "x", 2, true, "", 0},
        {INTERNET_STATUS_PREFETCH, "x", 2, true, "", 0},
        {INTERNET_STATUS_CLOSING_CONNECTION, "x", 2, true, "", 0},
        {INTERNET_STATUS_CONNECTION_CLOSED, "x", 2, true, "", 0},
        {INTERNET_STATUS_INTERMEDIATE_RESPONSE, "x", 2, true, "", 0},
        {INTERNET_STATUS_STATE_CHANGE, "x", 2, true, "", 0},
        {7, "unknown", 8, false, "", 0},
        {101, value, 16, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        CWebStatusQueue queue;
        queue.Append(c.status, c.information, c.length);
        const auto records = TakeCopies(queue);
        // Codes 7 and 101 are dropped altogether, whereas a known code without usable information
        // still gives a record.
        if (!c.queued) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        const CWebStatusRecord& record = records[0];
        EXPECT_EQ(record.m_Status, c.status);
        EXPECT_EQ(record.m_HasInformation, c.information != nullptr);
        // This is the length as passed in, not the number of bytes kept: 301 for the long name
        // although 255 are stored.
        EXPECT_EQ(record.m_InformationLength, c.length);
        if (!c.text.empty()) {
            EXPECT_EQ(std::string(record.GetText()), c.text);
        }
        // Starting from zeros makes the comparison cover the whole field, so stray bytes behind
        // the kept part fail as well.
        uint8_t expected[sizeof record.m_Information] = {};
        if (c.text.empty())
            std::memcpy(expected, c.information ? value : expected, c.valueBytes);
        else
            std::memcpy(expected, c.text.c_str(), c.text.size());
        EXPECT_EQ(std::memcmp(record.m_Information, expected, sizeof expected), 0) << "nothing more is kept";
    }
}

TEST(WebStatusQueue, ReadsTheResultRecordWithItsFullHandle)
{
    CWebStatusQueue queue;
    // The upper half of the handle is not zero, so a result squeezed through 32 bits would differ.
    // GetFirstValue reads just the first four bytes, which on a little-endian machine are the low
    // half, 0x9ABCDEF0.
    const INTERNET_ASYNC_RESULT result{uintptr_t(0x123456789ABCDEF0ull), 12030};
    queue.Append(INTERNET_STATUS_REQUEST_COMPLETE, &result, sizeof result);
    const auto records = TakeCopies(queue);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].GetResult(), result.dwResult);
    EXPECT_EQ(records[0].GetError(), 12030u);
    EXPECT_EQ(records[0].GetFirstValue(), 0x9ABCDEF0u);
}

TEST(WebStatusQueue, HandsRecordsOverOldestFirstAndEmptiesItself)
{
    CWebStatusQueue queue;
    // 999 is not a known code, so five appends leave four records and 40 follows directly after
    // 31.
    for (uint32_t status : {10u, 30u, 31u, 999u, 40u})
        queue.Append(status, nullptr, 0);
    EXPECT_EQ(queue.GetCount(), 4u);
    const auto records = TakeCopies(queue);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].m_Status, 10u);
    EXPECT_EQ(records[1].m_Status, 30u);
    EXPECT_EQ(records[2].m_Status, 31u);
    EXPECT_EQ(records[3].m_Status, 40u);
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_TRUE(TakeCopies(queue).empty());
}

TEST(WebStatusQueue, KeepsTheLastRedirectAddressAndCountsRedirects)
{
    CWebStatusQueue queue;
    CStr address("untouched");
    // Without a redirect the call answers false and must leave the caller's string as it was.
    EXPECT_FALSE(queue.CopyRedirectAddress(address));
    EXPECT_STREQ(address.GetText(), "untouched");

    const std::string first = "http://first.example/a";
    // 22 characters plus 2000 make 2022, more than either place keeps: the redirect address is cut
    // to 1023 characters, the text in the record to 255.
    const std::string longAddress = "http://second.example/" + std::string(2000, 'x');
    queue.Append(INTERNET_STATUS_REDIRECT, first.c_str(), uint32_t(first.size() + 1));
    queue.Append(INTERNET_STATUS_REDIRECT, longAddress.c_str(), uint32_t(longAddress.size() + 1));
    EXPECT_EQ(queue.GetRedirectCount(), 2);
    ASSERT_TRUE(queue.CopyRedirectAddress(address));
    EXPECT_EQ(std::string(address.GetText()), longAddress.substr(0, 1023));

    const auto records = TakeCopies(queue);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(std::string(records[1].GetText()), longAddress.substr(0, 255));

    queue.ResetRedirects();
    EXPECT_EQ(queue.GetRedirectCount(), 0);
    EXPECT_FALSE(queue.CopyRedirectAddress(address));
}

TEST(WebStatusQueue, TakesRecordsFromOtherThreadsWithoutLosingAny)
{
    CWebStatusQueue queue;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Gives each append its own number from 0 to 7999, e.g. thread 3 with i = 5 sends
                // 6005, so a number seen twice means a repeated record.
                const uint32_t value = uint32_t(t * kPerThread + i);
                queue.Append(INTERNET_STATUS_RESPONSE_RECEIVED, &value, sizeof value);
            }
        });
    std::vector<bool> seen(kThreads * kPerThread, false);
    size_t taken = 0;
    // Drains while the threads are still appending, so taking the list and adding to it overlap.
    // The loop ends once 8000 records have come out.
    while (taken < seen.size()) {
        for (const CWebStatusRecord& record : TakeCopies(queue)) {
            ASSERT_LT(record.GetFirstValue(), seen.size());
            EXPECT_FALSE(seen[record.GetFirstValue()]);
            seen[record.GetFirstValue()] = true;
            ++taken;
        }
    }
    // Joining first means that no append can still be under way when the queue is checked for
    // leftovers.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(TakeCopies(queue).empty());
}

} // namespace
