#pragma once

// What InternetGetConnectedState reports: Linux has no dial-up, so a network
// interface other than loopback that is up counts as a LAN connection.

#include <cstdint>

bool GetNetworkConnectedState(uint32_t& flags);
