#pragma once

// The records behind the module's handles, shared by the entry points
// (InternetService.cpp) and the worker (InternetWorker.cpp). Every field is
// guarded by the service's mutex.

#include "platform/wininet/InternetService.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Body bytes held per transfer before the connection is paused; large enough
// for any single piece libcurl hands over, so an empty buffer always takes one.
// A reader that polls once a frame takes what arrived since the last frame: at
// 60 frames a second this buffer, not the network, would otherwise cap a
// download (256 KiB gave 18 MB/s on loopback; bench/WebTransfer.cpp).
inline constexpr size_t kBodyBufferLimit = 2 * 1024 * 1024;
inline constexpr size_t kResumeBelow = kBodyBufferLimit / 2;
inline constexpr size_t kCompactAfter = 64 * 1024;
inline constexpr long kDefaultConnectTimeoutSeconds = 30;
inline constexpr long kDefaultStallTimeoutSeconds = 30;
// Long enough for a reply or a download of tens of megabytes over a slow line; a
// reply that drips for ever fails after it.
inline constexpr long kDefaultReplyTimeoutSeconds = 300;

// A handle is its id shifted past the low four bits, so that no valid handle is
// a small number; a value with any of them set is no handle.
inline uint64_t IdOf(InternetApi::HINTERNET handle)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    return (value & 0xF) ? 0 : value >> 4;
}

inline InternetApi::HINTERNET HandleOf(uint64_t id)
{
    return reinterpret_cast<InternetApi::HINTERNET>(static_cast<uintptr_t>(id << 4));
}

// Whether the calling thread is the worker (whose callbacks may call back in).
bool IsOnInternetWorker();
void MarkInternetWorker();

struct CInternetService::CTransferState {
    bool m_Async = true;
    bool m_OpenPending = true; // the open or send call still owes its completion
    bool m_HeadersIn = false;
    bool m_Finished = false;   // no more body will come
    uint32_t m_Error = InternetApi::ERROR_SUCCESS;
    uintptr_t m_CompletionResult = 1; // dwResult of a successful open or send
    CResponseHead m_Head;

    std::string m_Body;
    size_t m_ReadOffset = 0;
    bool m_Paused = false;
    bool m_ResumeAsked = false;

    bool m_ReadPending = false;
    void* m_pReadBuffer = nullptr;
    uint32_t m_ReadSize = 0;
    uint32_t* m_pReadCount = nullptr;

    InternetApi::INTERNET_CERTIFICATE_INFO m_Certificate{};

    size_t Available() const { return m_Body.size() - m_ReadOffset; }

    void Consume(size_t count)
    {
        m_ReadOffset += count;
        if (m_ReadOffset == m_Body.size()) {
            m_Body.clear();
            m_ReadOffset = 0;
        } else if (m_ReadOffset >= kCompactAfter && m_ReadOffset * 2 >= m_Body.size()) {
            m_Body.erase(0, m_ReadOffset);
            m_ReadOffset = 0;
        }
    }
};

struct CInternetService::CHandle {
    uint64_t m_Id = 0;
    EHandleKind m_Kind = EHandleKind::Session;
    uint64_t m_Parent = 0;
    std::vector<uint64_t> m_Children;
    INTERNET_STATUS_CALLBACK m_Callback = nullptr;
    uintptr_t m_Context = 0;
    bool m_Closing = false;

    // A child of the owner: its parent, the owner's status callback and its own context.
    void TakeOwner(const CHandle& owner, uintptr_t context)
    {
        m_Parent = owner.m_Id;
        m_Callback = owner.m_Callback;
        m_Context = context;
    }

    // Session.
    bool m_Async = false;
    bool m_HasAgent = false;
    std::string m_Agent;
    EProxyMode m_ProxyMode = EProxyMode::Environment;
    std::string m_Proxy;
    std::string m_ProxyBypass;
    long m_ConnectTimeoutSeconds = kDefaultConnectTimeoutSeconds;
    long m_StallTimeoutSeconds = kDefaultStallTimeoutSeconds;
    long m_ReplyTimeoutSeconds = kDefaultReplyTimeoutSeconds;
    std::string m_CaFile;

    // Connection.
    std::string m_Server;
    uint16_t m_Port = 0;
    bool m_HasCredentials = false;
    std::string m_UserName;
    std::string m_Password;

    // Request and URL.
    std::string m_Verb;
    std::string m_Path;
    std::string m_Url;
    std::vector<std::string> m_Headers;
    uint32_t m_Flags = 0;
    std::unique_ptr<CTransferState> m_pTransfer;
};

struct CInternetService::CCommand {
    enum class EType : uint8_t { Start, Resume, Close };
    EType m_Type = EType::Start;
    uint64_t m_Id = 0;
    CTransferRequest m_Request;
    std::vector<uint64_t> m_Ids;
    uint64_t m_Sequence = 0;
};

struct CInternetService::CEvent {
    enum class EInfo : uint8_t { None, Text, Count, Result };
    uint64_t m_Id = 0;
    uint32_t m_Status = 0;
    EInfo m_Info = EInfo::None;
    std::string m_Text;
    uint32_t m_Count = 0;
    InternetApi::INTERNET_ASYNC_RESULT m_Result{};
};
