// Socket addresses as the network adapter records carry them.
#pragma once

#include "platform/win/windef.h"
#include "platform/win/winnt.h"

using ADDRESS_FAMILY = USHORT;
// sa_family, sin_family and sin6_family hold one of these values, and that value says whether the
// address is a SOCKADDR_IN or a SOCKADDR_IN6.
constexpr ADDRESS_FAMILY AF_UNSPEC = 0;
constexpr ADDRESS_FAMILY AF_INET = 2;
constexpr ADDRESS_FAMILY AF_INET6 = 23;

struct SOCKADDR {
  ADDRESS_FAMILY sa_family;
  CHAR sa_data[14];
};
using LPSOCKADDR = SOCKADDR*;

struct SOCKET_ADDRESS {
  // Points at the address itself; its family says which larger struct it really is, and
  // iSockaddrLength gives that struct's size in bytes.
  LPSOCKADDR lpSockaddr;
  INT iSockaddrLength;
};

// An IPv4 address in network byte order.
struct IN_ADDR {
  // S_b and S_addr share the same four bytes.
  union {
    BYTE S_b[4];
    ULONG S_addr;
  } S_un;
};

struct SOCKADDR_IN {
  ADDRESS_FAMILY sin_family;
  // The port is in network byte order too.
  USHORT sin_port;
  IN_ADDR sin_addr;
  CHAR sin_zero[8];
};

struct IN6_ADDR {
  union {
    BYTE Byte[16];
    // Word views the same sixteen bytes as eight 16-bit groups.
    USHORT Word[8];
  } u;
};

struct SOCKADDR_IN6 {
  ADDRESS_FAMILY sin6_family;
  USHORT sin6_port;
  ULONG sin6_flowinfo;
  IN6_ADDR sin6_addr;
  ULONG sin6_scope_id;
};
