// The proxy part of the engine switches.
#include <algorithm>
#include <array>
#include <string>

#include "platform/cef/cef_logging.h"
#include "shell/orvel_command_line_win.h"
#include "shell/proxy_address.h"

namespace client {

namespace {

// Configuration keys of the service addresses reached without the proxy.
const std::array<std::string, 2>& BypassKeys() {
  // The order of these keys sets the order of hosts in the bypass list.
  static const std::array<std::string, 2> keys = {"fenwarUrl", "contentCache"};
  return keys;
}

}  // namespace

std::vector<std::string> GetBypassHosts(const ConfigStringLookup& lookup) {
  std::vector<std::string> hosts;
  for (const auto& key : BypassKeys()) {
    // The value is trimmed first, so a value of only whitespace counts as unset and is skipped
    // without a log.
    const std::string value = TrimProxyText(lookup(key));
    if (value.empty())
      continue;
    const auto host = ExtractHost(value);
    if (!host) {
      // The value itself may carry credentials: name the key only.
      LOG(ERROR) << "Ignoring " << key << " for the proxy bypass list: no plain host";
      continue;
    }
    // When both keys name the same host, it appears once. The comparison uses the lower-cased form
    // from ExtractHost.
    if (std::find(hosts.begin(), hosts.end(), *host) == hosts.end())
      hosts.push_back(*host);
  }
  return hosts;
}

void AddProxySwitches(const ConfigStringLookup& lookup, CommandLineSwitches& switches) {
  const std::string proxy = TrimProxyText(lookup("httpsProxy"));
  // An unusable value, whether empty or invalid, leaves the engine with no-proxy-server and no
  // bypass list.
  if (proxy.empty() || !IsValidProxyAddress(proxy)) {
    if (!proxy.empty()) {
      LOG(ERROR) << "Ignoring httpsProxy: not a host with an optional port; using no proxy";
    }
    switches.emplace_back("no-proxy-server", "");
    return;
  }
  // The trimmed text is passed as written, including any scheme and user information.
  switches.emplace_back("proxy-server", proxy);
  const auto hosts = GetBypassHosts(lookup);
  if (hosts.empty())
    return;
  // Hosts are joined with ";", the engine's rule separator. For example, a.example and b.example
  // give "a.example;b.example".
  std::string joined;
  for (const auto& host : hosts) {
    if (!joined.empty())
      joined += ';';
    joined += host;
  }
  switches.emplace_back("proxy-bypass-list", joined);
}

}  // namespace client
