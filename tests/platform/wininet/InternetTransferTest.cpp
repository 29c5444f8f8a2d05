#include "tests/platform/wininet/InternetTestSupport.h"

using namespace InternetTest;

TEST(InternetTransfer, DownloadsLargeBodyInKilobytePieces)
{
    constexpr size_t kSize = 4 * 1024 * 1024;
    CAsyncClient client;
    INTERNET_ASYNC_RESULT completion{};
    HINTERNET request = client.OpenUrl(CTestServer::Get().Url("/bytes?n=" + std::to_string(kSize)), 0x84000100, completion);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(completion.dwResult, reinterpret_cast<uintptr_t>(request));
    EXPECT_EQ(completion.dwError, 0u);
    EXPECT_EQ(QueryContentLength(request), static_cast<int64_t>(kSize));
    const CReadOutcome outcome = client.ReadAll(request);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.error, 0u);
    EXPECT_FALSE(outcome.countMismatch);
    ASSERT_EQ(outcome.body.size(), kSize);
    EXPECT_TRUE(outcome.body == Pattern(0, kSize));
    client.Close();
    EXPECT_EQ(client.Log().CountOf(INTERNET_STATUS_REQUEST_COMPLETE), 1u + outcome.pendingReads);
}
