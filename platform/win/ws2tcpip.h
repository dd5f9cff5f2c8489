// Addresses as text.
#pragma once

#include <cstddef>

#include "platform/win/ws2def.h"

// Writes the IPv4 (IN_ADDR) or IPv6 (IN6_ADDR) address as text, IPv6 in its shortest form. Null,
// with WSAEAFNOSUPPORT or ERROR_INVALID_PARAMETER (buffer too small) as last error, on failure.
PCSTR inet_ntop(INT family, const void* address, PSTR buffer, std::size_t buffer_size);

constexpr DWORD WSAEAFNOSUPPORT = 10047;
