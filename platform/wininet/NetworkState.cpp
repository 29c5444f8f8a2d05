/*
 * Walks the system's interface list once to decide whether there is a connection, and consults the
 * proxy variables only if there is one.
 */
#include "platform/wininet/NetworkState.h"

#include "platform/InternetApi.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <initializer_list>

using namespace InternetApi;

namespace {

bool ProxyConfigured()
{
    // A variable that is set but empty does not count. HTTP_PROXY in capitals is not consulted, as
    // in libcurl.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

bool GetNetworkConnectedState(uint32_t& flags)
{
    flags = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may have no address at all, so the pointer is tested before the family is read.
        if (!entry->ifa_addr || (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6))
            continue;
        const unsigned wanted = IFF_UP | IFF_RUNNING;
        if ((entry->ifa_flags & wanted) == wanted && !(entry->ifa_flags & IFF_LOOPBACK))
            connected = true;
    }
    freeifaddrs(list);
    if (connected)
        flags = INTERNET_CONNECTION_LAN | (ProxyConfigured() ? INTERNET_CONNECTION_PROXY : 0);
    return connected;
}
