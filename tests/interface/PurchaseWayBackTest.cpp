// Every page of the sample purchase menu can be left for the game: the probe plays the
// sample purchase script through the exports up to the page, then presses Escape or
// "Back to the Game" there. The layout posts its order to a local server of the test
// (a loose copy of the layout aimed at that server's port), which decides the page
// after the sending page: none (the post stalls), a 500 (post failed) or the sample
// host's order server (thank you).
#include "host/MessageScript.h"
#include "host/OrderServer.h"
#include "tests/interface/InterfaceTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Name, e-mail address and card number are typed by this frame, and no button is held.
constexpr int kOrderFormFilledFrame = 19;
// The frame whose release of "Buy now" sends the order in the sample purchase script.
constexpr int kOrderSentFrame = 57;
// The warning about the address without its "@" is shown from this frame on.
constexpr int kWarningShownFrame = 34;

const char kSampleOrderPort[] = "Port Number=47120";

enum class EOrderReply { None, Stall, ServerError, Accept };

// A listener on a free port of 127.0.0.1. Stall never accepts: the post waits; with
// ServerError a thread answers each request with a 500.
class CLocalListener
{
public:
    explicit CLocalListener(bool answerServerError)
    {
        m_Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_TRUE(m_Socket >= 0 && bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    listen(m_Socket, 4) == 0 &&
                    getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &size) == 0);
        m_Port = ntohs(address.sin_port);
        if (answerServerError)
            m_Thread = std::thread([this] { AnswerServerErrors(); });
    }
    ~CLocalListener()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        close(m_Socket);
    }
    CLocalListener(const CLocalListener&) = delete;
    CLocalListener& operator=(const CLocalListener&) = delete;

    uint16_t Port() const { return m_Port; }
    // The connections that came so far, those never accepted included.
    int Connections()
    {
        if (!m_Thread.joinable()) {
            for (pollfd entry{m_Socket, POLLIN, 0}; poll(&entry, 1, 0) == 1; entry.revents = 0) {
                const int connection = accept4(m_Socket, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0)
                    break;
                close(connection);
                ++m_Connections;
            }
        }
        return m_Connections;
    }

private:
    void AnswerServerErrors()
    {
        while (!m_Stop) {
            pollfd entry{m_Socket, POLLIN, 0};
            if (poll(&entry, 1, 50) != 1)
                continue;
            const int connection = accept4(m_Socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            ++m_Connections;
            // The request's head, then the answer; the body need not be read.
            std::string request;
            char buffer[4096];
            for (pollfd wait{connection, POLLIN, 0}; request.find("\r\n\r\n") == std::string::npos &&
                                                     poll(&wait, 1, 2000) == 1;) {
                const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            const char answer[] = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            if (send(connection, answer, sizeof answer - 1, MSG_NOSIGNAL) < 0) {
                // The page shows the failure all the same.
            }
            close(connection);
        }
    }

    int m_Socket = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Connections{0};
    std::thread m_Thread;
};

// Probe commands for one frame: its messages, then the frame drawn.
void AddFrame(std::vector<std::string>& commands, std::span<const CScriptMessage> messages, bool first = false)
{
    for (const CScriptMessage& m : messages)
        commands.insert(commands.end(), {"message", std::to_string(m.m_Message.m_Message),
                                         std::to_string(m.m_Message.m_WParam), std::to_string(m.m_Message.m_LParam)});
    commands.insert(commands.end(), {"frame", "4", first ? "0" : "1"});
}

// The player's ways back, each as its press and its release a frame apart, then a
// frame for the session to end in. Escape comes as Windows sends it: the key, its
// character (27), then its release.
struct CWayBack
{
    std::vector<std::string> m_Press;
    std::vector<std::string> m_Release;
};

CWayBack Escape()
{
    return {{"message", "256", "27", "0x00010001", "message", "258", "27", "0x00010001"},
            {"message", "257", "27", "0xC0010001"}};
}

CWayBack Click(int x, int y) { return {PressAt(x, y), ReleaseAt(x, y)}; }

// "Back to the Game" at the bottom right of the order, sending and post-failed pages,
// under the message on the thank-you page.
CWayBack BackButton() { return Click(884, 726); }
CWayBack ThankYouBackButton() { return Click(512, 390); }

void AddWayBack(std::vector<std::string>& commands, const CWayBack& way)
{
    commands.push_back("complete");
    commands.insert(commands.end(), way.m_Press.begin(), way.m_Press.end());
    commands.insert(commands.end(), {"frame", "4", "1"});
    commands.insert(commands.end(), way.m_Release.begin(), way.m_Release.end());
    commands.insert(commands.end(), {"frame", "4", "1", "frame", "4", "1", "complete"});
}

struct CPageCase
{
    const char* m_pName;
    EOrderReply m_Reply;
    // The script is played up to this frame; then the reply has time to come.
    int m_ScriptFrames;
    // The page shows a button in the middle: the post-failed and thank-you pages.
    bool m_MiddleButton;
    std::vector<CWayBack> m_Ways;
    // The "complete=" lines: before and after each way.
    std::vector<std::string> m_Completes;
};

class PurchaseWayBack : public ::testing::TestWithParam<CPageCase>
{
protected:
    PurchaseWayBack() { m_Install.AddSampleData(); }

    // The sample layout, posting to the port.
    void AimLayoutAt(uint16_t port) const
    {
        std::string layout =
            ZmReadFile(std::string(ZM_SOURCE_DIR) + "/sample/archives/Molvix/Resources/ZMPurchasingLayout.guiform.txt");
        const size_t at = layout.find(kSampleOrderPort);
        ASSERT_NE(at, std::string::npos);
        layout.replace(at, sizeof kSampleOrderPort - 1, "Port Number=" + std::to_string(port));
        m_Install.WriteFile("game/Molvix/ZMPurchasingLayout.guiform.txt", layout);
    }

    CProcessRun Play(const CPageCase& c) const
    {
        CMessageScript script;
        std::string error;
        EXPECT_TRUE(script.Load(std::string(ZM_SOURCE_DIR) + "/sample/scripts/purchase.txt", &error)) << error;
        std::vector<std::string> commands = {"init", "1001", "Bubble Harbour", "7", "19.95", "0", "6",
                                             "enter", "0", "1024", "768", "buffer", "1024", "768", "4096"};
        for (int frame = 1; frame <= c.m_ScriptFrames; ++frame) {
            AddFrame(commands, script.MessagesOfFrame(frame), frame == 1);
            // The same point of the order page's "Back to the Game": a button's face.
            if (frame == 1)
                commands.insert(commands.end(), {"rgb", "4", "802", "726"});
        }
        if (c.m_ScriptFrames >= kOrderSentFrame) {
            // The reply is read a piece a frame.
            for (int frame = 0; frame < 10; ++frame)
                commands.insert(commands.end(), {"sleep", "100", "frame", "4", "1"});
        }
        // A point of the middle button ("Try again", or the thank-you page's "Back to
        // the Game"), where the page has one.
        commands.insert(commands.end(), {"rgb", "4", "430", "400"});
        for (const CWayBack& way : c.m_Ways)
            AddWayBack(commands, way);
        commands.push_back("shutdown");
        return m_Install.RunProbe(commands);
    }

    CTestInstall m_Install;
};

TEST_P(PurchaseWayBack, EndsTheSessionOrClosesTheModalPage)
{
    const CPageCase& c = GetParam();
    m_Install.AddHttpModule();
    CLocalListener listener(c.m_Reply == EOrderReply::ServerError);
    COrderServer orderServer;
    if (c.m_Reply == EOrderReply::Accept) {
        std::string error;
        ASSERT_TRUE(orderServer.Start(0, &error)) << error;
        AimLayoutAt(orderServer.GetPort());
    } else {
        AimLayoutAt(listener.Port());
    }
    CProcessRun run;
    {
        // Without the test locales: under LOCPATH the C library keeps a block once the
        // HTTP module is loaded, a leak of its own that the sanitizer reports.
        const CTestEnvironmentVariable noLocales("LOCPATH", nullptr);
        run = Play(c);
    }
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_NE(run.m_Output.find("enter=0\n"), std::string::npos) << run.m_Output;
    const std::vector<std::string> completes = LinesStartingWith(run.m_Output, "complete=");
    const std::vector<std::string> pixels = LinesStartingWith(run.m_Output, "rgb=");
    EXPECT_EQ(completes, c.m_Completes);
    ASSERT_EQ(pixels.size(), 2u) << run.m_Output;
    EXPECT_EQ(pixels[1] == pixels[0], c.m_MiddleButton) << "the middle " << pixels[1] << ", a button " << pixels[0];
    // The page was the one the reply leads to: the order went out, once, and the page
    // after the sending page has its middle button.
    const int orders = c.m_Reply == EOrderReply::Accept ? orderServer.GetOrderCount() : listener.Connections();
    EXPECT_EQ(orders, c.m_Reply == EOrderReply::None ? 0 : 1);
}

const std::vector<std::string> kEnds = {"complete=0", "complete=1"};

INSTANTIATE_TEST_SUITE_P(
    EveryPage, PurchaseWayBack,
    ::testing::Values(CPageCase{"OrderPageEscape", EOrderReply::None, kOrderFormFilledFrame, false, {Escape()}, kEnds},
                      CPageCase{"OrderPageButton", EOrderReply::None, kOrderFormFilledFrame, false, {BackButton()}, kEnds},
                      // Escape on the warning closes it and leaves the order page, whose
                      // next Escape ends the session.
                      CPageCase{"WarningEscapeClosesIt",
                                EOrderReply::None,
                                kWarningShownFrame + 2,
                                false,
                                {Escape(), Escape()},
                                {"complete=0", "complete=0", "complete=0", "complete=1"}},
                      CPageCase{"SendingPageEscape", EOrderReply::Stall, kOrderSentFrame, false, {Escape()}, kEnds},
                      CPageCase{"SendingPageButton", EOrderReply::Stall, kOrderSentFrame, false, {BackButton()}, kEnds},
                      CPageCase{"PostFailedEscape", EOrderReply::ServerError, kOrderSentFrame, true, {Escape()}, kEnds},
                      CPageCase{"PostFailedButton", EOrderReply::ServerError, kOrderSentFrame, true, {BackButton()}, kEnds},
                      CPageCase{"ThankYouEscape", EOrderReply::Accept, kOrderSentFrame, true, {Escape()}, kEnds},
                      CPageCase{"ThankYouButton", EOrderReply::Accept, kOrderSentFrame, true, {ThankYouBackButton()}, kEnds}),
    [](const ::testing::TestParamInfo<CPageCase>& info) { return std::string(info.param.m_pName); });

} // namespace
