// The simulated machine's network adapters, laid out in the caller's buffer as Windows does, and
// addresses as text.
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win/errhandlingapi.h"
#include "platform/win/iphlpapi.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/winerror.h"
#include "platform/win/ws2tcpip.h"

namespace {

// Serves GetAdaptersAddresses and inet_ntop from a test-settable list of adapters, each with a
// name, type, status and address strings. GetAdaptersAddresses works on a snapshot in two passes.
// The first parses and filters addresses by family and adds up the 8-byte-aligned size of every
// structure, name and socket address. The second writes the same items, in the same order and with
// the same alignment, into the caller's buffer and links them by Next pointers that point within
// it. Callers learn the size from ERROR_BUFFER_OVERFLOW and call again.
std::vector<win_sim::NetworkAdapter> DefaultAdapters() {
  return {
      {"Loopback Pseudo-Interface 1", IF_TYPE_SOFTWARE_LOOPBACK, IfOperStatusUp,
       {{"127.0.0.1"}, {"::1"}}},
      {"Ethernet", IF_TYPE_ETHERNET_CSMACD, IfOperStatusUp,
       {{"fe80::1c2d:3e4f:5a6b:7c8d"}, {"10.20.30.40"}}},
  };
}

std::mutex g_mutex;
std::vector<win_sim::NetworkAdapter> g_adapters = DefaultAdapters();

// One address as the buffer holds it.
struct Parsed {
  // Holds 4 bytes for IPv4 or 16 for IPv6.
  unsigned char bytes[16];
  bool is_ipv6;
  int dad_state;
};

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
size_t Align(size_t offset) { return (offset + 7) & ~size_t{7}; }

}  // namespace

ULONG GetAdaptersAddresses(ULONG family, ULONG, PVOID, PIP_ADAPTER_ADDRESSES adapter_addresses,
                           PULONG size) {
  // The snapshot keeps both passes on the same list even if SetNetworkAdapters runs meanwhile.
  std::vector<win_sim::NetworkAdapter> adapters;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    adapters = g_adapters;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  if (std::optional<DWORD> error = win_sim::internal::InjectedFailure("GetAdaptersAddresses")) {
    return *error;
  }
  if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6) {
    return ERROR_INVALID_PARAMETER;
  }
  // An empty list reports ERROR_NO_DATA before any size is returned.
  if (adapters.empty()) return ERROR_NO_DATA;

  // The addresses of the asked family, and the bytes the whole layout takes.
  std::vector<std::vector<Parsed>> parsed(adapters.size());
  size_t needed = 0;
  for (size_t i = 0; i < adapters.size(); ++i) {
    // Each adapter adds an aligned header and its name with its NUL; "Ethernet" takes 9 bytes,
    // rounded to 16.
    needed = Align(needed + sizeof(IP_ADAPTER_ADDRESSES));
    needed = Align(needed + adapters[i].name.size() + 1);
    for (const win_sim::UnicastAddress& address : adapters[i].addresses) {
      Parsed p{};
      p.dad_state = address.dad_state;
      // Text that does not parse is dropped silently: it is neither counted nor written.
      if (!win_sim::internal::ParseHostAddress(address.text, p.bytes, &p.is_ipv6)) continue;
      if (family == AF_INET && p.is_ipv6) continue;
      if (family == AF_INET6 && !p.is_ipv6) continue;
      parsed[i].push_back(p);
      needed = Align(needed + sizeof(IP_ADAPTER_UNICAST_ADDRESS));
      needed = Align(needed + (p.is_ipv6 ? sizeof(SOCKADDR_IN6) : sizeof(SOCKADDR_IN)));
    }
  }
  // A null buffer always gets the size back, so a first call with null learns the bytes it needs.
  if (!adapter_addresses || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }

  char* base = reinterpret_cast<char*>(adapter_addresses);
  // Zeroing makes every field left unwritten zero, including the last adapter's and the last
  // address's Next.
  std::memset(base, 0, needed);
  size_t offset = 0;
  // Hands out the current offset and advances with the same alignment as the sizing pass; the
  // writes below must request exactly the sizes counted above, in the same order, or they would
  // run past needed.
  auto take = [&](size_t bytes) {
    char* at = base + offset;
    offset = Align(offset + bytes);
    return at;
  };
  IP_ADAPTER_ADDRESSES* previous = nullptr;
  for (size_t i = 0; i < adapters.size(); ++i) {
    auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(take(sizeof(IP_ADAPTER_ADDRESSES)));
    if (previous) previous->Next = adapter;
    previous = adapter;
    adapter->Length = sizeof(IP_ADAPTER_ADDRESSES);
    // Indexes are 1-based positions in the list.
    adapter->IfIndex = static_cast<DWORD>(i + 1);
    adapter->AdapterName = take(adapters[i].name.size() + 1);
    std::memcpy(adapter->AdapterName, adapters[i].name.c_str(), adapters[i].name.size() + 1);
    adapter->IfType = adapters[i].if_type;
    adapter->OperStatus = static_cast<IF_OPER_STATUS>(adapters[i].oper_status);
    adapter->Mtu = 1500;
    IP_ADAPTER_UNICAST_ADDRESS* previous_address = nullptr;
    for (const Parsed& p : parsed[i]) {
      auto* address = reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS*>(
          take(sizeof(IP_ADAPTER_UNICAST_ADDRESS)));
      if (previous_address) {
        previous_address->Next = address;
      } else {
        adapter->FirstUnicastAddress = address;
      }
      previous_address = address;
      address->Length = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
      address->DadState = static_cast<IP_DAD_STATE>(p.dad_state);
      if (p.is_ipv6) {
        auto* socket = reinterpret_cast<SOCKADDR_IN6*>(take(sizeof(SOCKADDR_IN6)));
        socket->sin6_family = AF_INET6;
        std::memcpy(socket->sin6_addr.u.Byte, p.bytes, 16);
        // The socket address lives in the caller's buffer, so it stays valid only as long as that
        // buffer does.
        address->Address = {reinterpret_cast<LPSOCKADDR>(socket), sizeof(SOCKADDR_IN6)};
      } else {
        auto* socket = reinterpret_cast<SOCKADDR_IN*>(take(sizeof(SOCKADDR_IN)));
        socket->sin_family = AF_INET;
        std::memcpy(socket->sin_addr.S_un.S_b, p.bytes, 4);
        address->Address = {reinterpret_cast<LPSOCKADDR>(socket), sizeof(SOCKADDR_IN)};
      }
    }
  }
  return ERROR_SUCCESS;
}

// The address is read as 4 or 16 bytes according to family.
PCSTR inet_ntop(INT family, const void* address, PSTR buffer, std::size_t buffer_size) {
  if (family != AF_INET && family != AF_INET6) {
    SetLastError(WSAEAFNOSUPPORT);
    return nullptr;
  }
  if (!address || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string text = win_sim::internal::FormatHostAddress(
      static_cast<const unsigned char*>(address), family == AF_INET6);
  if (text.empty() || text.size() + 1 > buffer_size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

namespace win_sim {

// An empty list makes GetAdaptersAddresses return ERROR_NO_DATA.
void SetNetworkAdapters(const std::vector<NetworkAdapter>& adapters) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_adapters = adapters;
}

namespace internal {
void ResetNetworkAdapters() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_adapters = DefaultAdapters();
}
}  // namespace internal

}  // namespace win_sim
