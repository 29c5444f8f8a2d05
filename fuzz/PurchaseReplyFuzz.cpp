// The order server's replies as the purchase menu takes them: the sample purchase
// layout's sending page posts the order, and the input's replies answer that post and
// the reposts that follow, delivered in pieces through a scripted transfer service;
// the menu then goes where the reply leads (thank-you page, order form with the
// server's message, failure page, or a repost after the countdown). Each reply is also
// read alone: what reads is written, read back and written again to the same text.
//
// Input: a flag byte (bits 1-7: which transfers fail, by reply), a byte of the piece
// size, then the replies, each ended by a zero byte.

#include "fuzz/MenuFuzzSupport.h"

#include "forms/PurchaseRequestResponse.h"
#include "tests/objects/ObjectFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace fuzz;

// Small, since the menu's pictures are scaled to it and its tree is drawn.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// Transfers start and stay active until the target ends them; the target writes the
// reply into the output.
class CReplyService : public CStubWebTransfer
{
public:
    bool StartPost(const CStr&, int32_t, bool, const CStr&, const CStr&, CFileBuf& output,
                   CWebSecurityInfo*) override
    {
        if (m_pOutput)
            return false;
        m_pOutput = &output;
        m_Succeeded = false;
        m_Received = 0;
        ++m_Starts;
        return true;
    }
    bool Poll() override { return m_pOutput == nullptr; }
    void Cancel() override { End(false); }
    bool Succeeded() const override { return m_Succeeded; }
    int32_t GetBytesReceived() const override { return m_Received; }

    bool IsActive() const { return m_pOutput != nullptr; }
    void Deliver(const std::string& bytes, size_t piece)
    {
        for (size_t at = 0; at < bytes.size() && m_pOutput; at += piece) {
            const int32_t count = int32_t(std::min(piece, bytes.size() - at));
            m_Received += m_pOutput->Write(bytes.data() + at, count);
        }
    }
    void End(bool succeeded)
    {
        m_pOutput = nullptr;
        m_Succeeded = succeeded;
    }

    int m_Starts = 0;

private:
    CFileBuf* m_pOutput = nullptr;
    bool m_Succeeded = false;
    int32_t m_Received = 0;
};

struct CPurchaseData
{
    CMenuData m_Menu{"purchase"};
    CBlankFont m_Font;
    CReplyService m_Service;

    CPurchaseData()
    {
        CopyLayoutAsLooseForm(m_Menu.Game(), "ZMPurchasingLayout", "Purchase");
        CWebTransferWindow::UseService(&m_Service);
    }
};

// What reads is written, and the writing reads back to the same text.
void CheckReadAlone(const std::string& body)
{
    std::unique_ptr<CPurchaseRequestResponse> reply(CPurchaseRequestResponse::ReadReply(body.data(), uint32_t(body.size())));
    if (!reply)
        return;
    const std::string written = WriteText(*reply);
    std::unique_ptr<CPurchaseRequestResponse> again(
        CPurchaseRequestResponse::ReadReply(written.data(), uint32_t(written.size())));
    if (!again || WriteText(*again) != written)
        std::abort();
}

CPurchaseData& Purchase()
{
    static CPurchaseData purchase;
    return purchase;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPurchaseData& purchase = Purchase();
    purchase.m_Menu.BeginInput();
    const CInFolder inGame(purchase.m_Menu.Game());
    CInput input(data, size);
    const uint8_t failures = input.Byte();
    const size_t piece = 1 + input.Byte() * 16;
    purchase.m_Service.End(false);
    try {
        CFormDriver driver(kWidth, kHeight, &purchase.m_Font);
        if (driver.Load("Purchase", CStr("SendingPage"))) {
            for (int reply = 0; reply < 12 && !input.IsEmpty(); ++reply) {
                const std::string body = input.UpTo('\0');
                CheckReadAlone(body);
                if (purchase.m_Service.IsActive()) {
                    purchase.m_Service.Deliver(body, piece);
                    purchase.m_Service.End(((failures >> (1 + reply % 7)) & 1) == 0);
                }
                driver.Screen().Frame(33);
                // The repost countdown.
                driver.Screen().Frame(3000);
                driver.Screen().Frame(33);
            }
            driver.Screen().Frame(33);
            driver.Screen().Draw();
        }
    } catch (const CFatalReport&) {
    }
    purchase.m_Service.End(false);
    CMenuData::EndInput();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return StartMenuTarget(argc, argv, [] { Purchase(); });
}
