// The records of network adapters and their addresses, as GetAdaptersAddresses lays them out in
// the caller's buffer. Only the leading members the system reads are declared.
#pragma once

#include "platform/win/windef.h"
#include "platform/win/ws2def.h"

enum IF_OPER_STATUS {
  IfOperStatusUp = 1,
  IfOperStatusDown = 2,
  IfOperStatusTesting = 3,
  IfOperStatusUnknown = 4,
  IfOperStatusDormant = 5,
  IfOperStatusNotPresent = 6,
  IfOperStatusLowerLayerDown = 7,
};

using IFTYPE = ULONG;
constexpr IFTYPE IF_TYPE_ETHERNET_CSMACD = 6;
constexpr IFTYPE IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr IFTYPE IF_TYPE_IEEE80211 = 71;

enum IP_DAD_STATE {
  IpDadStateInvalid = 0,
  IpDadStateTentative = 1,
  IpDadStateDuplicate = 2,
  IpDadStateDeprecated = 3,
  IpDadStatePreferred = 4,
};

enum IP_PREFIX_ORIGIN { IpPrefixOriginOther = 0, IpPrefixOriginManual = 1, IpPrefixOriginDhcp = 3 };
enum IP_SUFFIX_ORIGIN { IpSuffixOriginOther = 0, IpSuffixOriginManual = 1, IpSuffixOriginDhcp = 3 };

// Addresses of one adapter form a list through Next, which is null at the last record.
struct IP_ADAPTER_UNICAST_ADDRESS {
  ULONG Length;
  DWORD Flags;
  IP_ADAPTER_UNICAST_ADDRESS* Next;
  SOCKET_ADDRESS Address;
  IP_PREFIX_ORIGIN PrefixOrigin;
  IP_SUFFIX_ORIGIN SuffixOrigin;
  IP_DAD_STATE DadState;
};
using PIP_ADAPTER_UNICAST_ADDRESS = IP_ADAPTER_UNICAST_ADDRESS*;

// Adapters form a singly linked list through Next; the strings and the address lists are pointed
// to rather than held, so read them only while the buffer that GetAdaptersAddresses filled is
// still alive.
struct IP_ADAPTER_ADDRESSES {
  ULONG Length;
  DWORD IfIndex;
  IP_ADAPTER_ADDRESSES* Next;
  PCHAR AdapterName;
  PIP_ADAPTER_UNICAST_ADDRESS FirstUnicastAddress;
  void* FirstAnycastAddress;
  void* FirstMulticastAddress;
  void* FirstDnsServerAddress;
  PWCHAR DnsSuffix;
  PWCHAR Description;
  PWCHAR FriendlyName;
  // Only the first PhysicalAddressLength bytes are the hardware address, e.g. 6 for an Ethernet
  // address; the rest are unused.
  BYTE PhysicalAddress[8];
  ULONG PhysicalAddressLength;
  ULONG Flags;
  DWORD Mtu;
  IFTYPE IfType;
  // Only IfOperStatusUp means the adapter can pass packets; the others are reasons it cannot.
  IF_OPER_STATUS OperStatus;
};
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;
