// The machine's network adapters with their addresses (win_sim::SetNetworkAdapters).
#pragma once

#include "platform/win/iptypes.h"
#include "platform/win/windef.h"

constexpr ULONG GAA_FLAG_INCLUDE_PREFIX = 0x0010;

// Lays the adapters of `family` (AF_UNSPEC: both) out in `adapter_addresses`, a buffer of *size
// bytes. Returns ERROR_SUCCESS; ERROR_BUFFER_OVERFLOW with the size needed in *size; ERROR_NO_DATA
// when there is no adapter; ERROR_INVALID_PARAMETER for a null size.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved,
                           PIP_ADAPTER_ADDRESSES adapter_addresses, PULONG size);
