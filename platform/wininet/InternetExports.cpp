// The module's exported entry points: C linkage, never a C++ exception across
// the boundary, and the calling thread's last error set by every call.

#include "platform/InternetApi.h"
#include "platform/wininet/InternetService.h"
#include "platform/wininet/NetworkState.h"
#include "platform/wininet/UrlEscaping.h"

#include <cstring>
#include <new>
#include <string>
#include <type_traits>

using namespace InternetApi;

// Gives outside callers a flat C surface over the service singleton, which does the work on
// handles. A typical call enters through Guarded, which runs a small lambda that forwards the
// arguments to the service and turns a bool answer into 1 or 0. URL canonicalising and the
// connectivity query need no handle, so they bypass the service and set the last error themselves.
// The macro gives each function an unmangled name and default visibility, so it stays exported
// even when the build hides symbols by default.
#define ZM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Result comes first so that callers can name it while Call is deduced; a bare nullptr would not
// deduce to HINTERNET. The call runs before Guarded returns, which is why the lambdas may capture
// the entry point's parameters by reference.
template <typename Result, typename Call>
Result Guarded(Result failure, Call&& call)
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        // Both handlers record an error and then fall out to the shared return below, so the
        // caller sees the failure value together with a reason.
        SetLastInternetError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        SetLastInternetError(ERROR_INTERNET_INTERNAL_ERROR);
    }
    return failure;
}

// Called inside the guarded lambdas, so an exception out of GetInstance also ends as an error
// code.
CInternetService& Service()
{
    return CInternetService::GetInstance();
}

// Returns int32_t rather than bool so that lambdas mixing this with a plain "return 0" deduce a
// single return type.
int32_t AsBool(bool value)
{
    return value ? 1 : 0;
}

} // namespace

ZM_EXPORT HINTERNET InternetOpenA(const char* agent, uint32_t accessType, const char* proxy,
                                  const char* proxyBypass, uint32_t flags)
{
    return Guarded<HINTERNET>(nullptr, [&] { return Service().OpenSession(agent, accessType, proxy, proxyBypass, flags); });
}

ZM_EXPORT HINTERNET InternetOpenUrlA(HINTERNET session, const char* url, const char* headers,
                                     uint32_t headersLength, uint32_t flags, uintptr_t context)
{
    return Guarded<HINTERNET>(nullptr, [&] { return Service().OpenUrl(session, url, headers, headersLength, flags, context); });
}

ZM_EXPORT int32_t InternetReadFile(HINTERNET file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead)
{
    return Guarded<int32_t>(0, [&] { return AsBool(Service().ReadFile(file, buffer, bytesToRead, bytesRead)); });
}

// The flags and context are ignored, so a read behaves exactly as it does through
// InternetReadFile.
ZM_EXPORT int32_t InternetReadFileExA(HINTERNET file, INTERNET_BUFFERSA* buffersOut, uint32_t /*flags*/,
                                      uintptr_t /*context*/)
{
    return Guarded<int32_t>(0, [&] {
        if (!buffersOut) {
            SetLastInternetError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // dwBufferLength is the capacity on entry and the byte count on return, so the capacity is
        // taken before the service gets a pointer to the same field.
        const uint32_t room = buffersOut->dwBufferLength;
        return AsBool(Service().ReadFile(file, buffersOut->lpvBuffer, room, &buffersOut->dwBufferLength));
    });
}

ZM_EXPORT int32_t InternetCloseHandle(HINTERNET handle)
{
    return Guarded<int32_t>(0, [&] { return AsBool(Service().CloseHandle(handle)); });
}

ZM_EXPORT HINTERNET InternetConnectA(HINTERNET session, const char* serverName, uint16_t serverPort,
                                     const char* userName, const char* password, uint32_t service,
                                     uint32_t flags, uintptr_t context)
{
    return Guarded<HINTERNET>(nullptr, [&] {
        return Service().Connect(session, serverName, serverPort, userName, password, service, flags, context);
    });
}

// The version argument is ignored and has no effect on the request.
ZM_EXPORT HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* objectName,
                                     const char* /*version*/, const char* referrer,
                                     const char* const* acceptTypes, uint32_t flags, uintptr_t context)
{
    return Guarded<HINTERNET>(nullptr, [&] {
        return Service().OpenRequest(connection, verb, objectName, referrer, acceptTypes, flags, context);
    });
}

ZM_EXPORT int32_t HttpSendRequestA(HINTERNET request, const char* headers, uint32_t headersLength,
                                   const void* optional, uint32_t optionalLength)
{
    return Guarded<int32_t>(0, [&] {
        return AsBool(Service().SendRequest(request, headers, headersLength, optional, optionalLength));
    });
}

ZM_EXPORT int32_t InternetCanonicalizeUrlA(const char* url, char* buffer, uint32_t* bufferLength, uint32_t flags)
{
    return Guarded<int32_t>(0, [&] {
        // A null buffer is accepted only with a length of 0, which asks for the required size.
        if (!url || !bufferLength || (!buffer && *bufferLength != 0)) {
            SetLastInternetError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const std::string result = CanonicalizeUrlText(url, flags);
        // The needed size includes the terminator, but the length reported on success does not.
        // For a 20-character result, a length of 20 fails and becomes 21, while 21 succeeds and
        // becomes 20. Since at least 1 is always needed, a null buffer with length 0 stops here
        // and never reaches the copy.
        if (*bufferLength < result.size() + 1) {
            *bufferLength = static_cast<uint32_t>(result.size() + 1);
            SetLastInternetError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, result.c_str(), result.size() + 1);
        *bufferLength = static_cast<uint32_t>(result.size());
        SetLastInternetError(ERROR_SUCCESS);
        return 1;
    });
}

// Failure has its own value because null can be a legitimate answer, meaning that no callback was
// set before.
ZM_EXPORT INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback)
{
    return Guarded<INTERNET_STATUS_CALLBACK>(INTERNET_INVALID_STATUS_CALLBACK,
                                             [&] { return Service().SetStatusCallback(handle, callback); });
}

ZM_EXPORT int32_t InternetGetConnectedState(uint32_t* flags, uint32_t /*reserved*/)
{
    return Guarded<int32_t>(0, [&] {
        uint32_t state = 0;
        const bool connected = GetNetworkConnectedState(state);
        if (flags)
            *flags = state;
        // Being offline is an answer, not a failure: the caller gets 0 with ERROR_SUCCESS, which
        // tells it apart from a 0 caused by an exception.
        SetLastInternetError(ERROR_SUCCESS);
        return AsBool(connected);
    });
}

ZM_EXPORT int32_t InternetQueryOptionA(HINTERNET handle, uint32_t option, void* buffer, uint32_t* bufferLength)
{
    return Guarded<int32_t>(0, [&] { return AsBool(Service().QueryOption(handle, option, buffer, bufferLength)); });
}

ZM_EXPORT int32_t HttpQueryInfoA(HINTERNET request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                                 uint32_t* index)
{
    return Guarded<int32_t>(0, [&] { return AsBool(Service().QueryInfo(request, infoLevel, buffer, bufferLength, index)); });
}

// Not wrapped in Guarded, whose handlers would overwrite the very value being read.
ZM_EXPORT uint32_t InternetGetLastError()
{
    return GetLastInternetError();
}

// C linkage leaves parameter types out of the symbol name, so a mismatch would otherwise go
// unnoticed at link or load time. Changing a signature here without its function type in
// InternetApi, even uint32_t to int32_t, stops the build. A new export needs its own line.
static_assert(std::is_same_v<decltype(&InternetOpenA), InternetOpenAFn>);
static_assert(std::is_same_v<decltype(&InternetOpenUrlA), InternetOpenUrlAFn>);
static_assert(std::is_same_v<decltype(&InternetReadFile), InternetReadFileFn>);
static_assert(std::is_same_v<decltype(&InternetReadFileExA), InternetReadFileExAFn>);
static_assert(std::is_same_v<decltype(&InternetCloseHandle), InternetCloseHandleFn>);
static_assert(std::is_same_v<decltype(&InternetConnectA), InternetConnectAFn>);
static_assert(std::is_same_v<decltype(&HttpOpenRequestA), HttpOpenRequestAFn>);
static_assert(std::is_same_v<decltype(&HttpSendRequestA), HttpSendRequestAFn>);
static_assert(std::is_same_v<decltype(&InternetCanonicalizeUrlA), InternetCanonicalizeUrlAFn>);
static_assert(std::is_same_v<decltype(&InternetSetStatusCallback), InternetSetStatusCallbackFn>);
static_assert(std::is_same_v<decltype(&InternetGetConnectedState), InternetGetConnectedStateFn>);
static_assert(std::is_same_v<decltype(&InternetQueryOptionA), InternetQueryOptionAFn>);
static_assert(std::is_same_v<decltype(&HttpQueryInfoA), HttpQueryInfoAFn>);
static_assert(std::is_same_v<decltype(&InternetGetLastError), InternetGetLastErrorFn>);
