/*
 * Keeps the cross-origin whitelist as one process-wide list under a mutex. Add and remove first
 * turn their arguments into an entry: the source becomes its canonical origin, and the target
 * protocol and domain are lower-cased. Sources that differ only in path therefore give equal
 * entries. IsCrossOriginWhitelisted normalises the source the same way, then compares the target's
 * parsed scheme and host with each entry.
 */
#include "platform/cef/cef_origin_whitelist.h"

#include <algorithm>
#include <mutex>

#include "platform/cef/cef_parser.h"
#include "platform/cef/sim/origin_whitelist_sim.h"

namespace {

std::mutex g_mutex;
std::vector<cef_sim::CrossOriginEntry> g_entries;

std::string Lower(std::string s) {
  // This lower-cases byte by byte; the cast to unsigned char keeps tolower defined for bytes above
  // 127.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The canonical origin of an address without the trailing "/"; empty when it has none.
std::string OriginOf(const std::string& url) {
  CefURLParts parts;
  if (!CefParseURL(url, parts) || parts.origin.empty()) return std::string();
  std::string origin = parts.origin.ToString();
  origin.pop_back();
  return origin;
}

bool MakeEntry(const CefString& source_origin, const CefString& target_protocol,
               const CefString& target_domain, bool allow_target_subdomains,
               cef_sim::CrossOriginEntry& entry) {
  entry.source_origin = OriginOf(source_origin.ToString());
  entry.target_protocol = Lower(target_protocol.ToString());
  entry.target_domain = Lower(target_domain.ToString());
  entry.allow_target_subdomains = allow_target_subdomains;
  // An entry needs a source origin and a target protocol; an empty target domain is allowed.
  return !entry.source_origin.empty() && !entry.target_protocol.empty();
}

}  // namespace

bool CefAddCrossOriginWhitelistEntry(const CefString& source_origin,
                                     const CefString& target_protocol,
                                     const CefString& target_domain,
                                     bool allow_target_subdomains) {
  cef_sim::CrossOriginEntry entry;
  if (!MakeEntry(source_origin, target_protocol, target_domain, allow_target_subdomains, entry))
    return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  // An equal entry is refused, so each entry is listed once and one removal takes it away.
  if (std::find(g_entries.begin(), g_entries.end(), entry) != g_entries.end()) return false;
  g_entries.push_back(entry);
  return true;
}

bool CefRemoveCrossOriginWhitelistEntry(const CefString& source_origin,
                                        const CefString& target_protocol,
                                        const CefString& target_domain,
                                        bool allow_target_subdomains) {
  cef_sim::CrossOriginEntry entry;
  if (!MakeEntry(source_origin, target_protocol, target_domain, allow_target_subdomains, entry))
    return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = std::find(g_entries.begin(), g_entries.end(), entry);
  if (it == g_entries.end()) return false;
  g_entries.erase(it);
  return true;
}

bool CefClearCrossOriginWhitelist() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_entries.clear();
  return true;
}

namespace cef_sim {

std::vector<CrossOriginEntry> CrossOriginWhitelist() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_entries;
}

bool IsCrossOriginWhitelisted(const std::string& source_origin, const std::string& target_url) {
  const std::string source = OriginOf(source_origin);
  CefURLParts target;
  if (source.empty() || !CefParseURL(target_url, target)) return false;
  const std::string scheme = target.scheme.ToString();
  const std::string host = target.host.ToString();
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& e : g_entries) {
    // Scheme and host are compared exactly against the lower-cased entry fields.
    if (e.source_origin != source || e.target_protocol != scheme) continue;
    if (e.target_domain.empty()) {
      // An empty domain matches no host unless subdomains are allowed; then it matches every host
      // of the protocol.
      if (e.allow_target_subdomains) return true;  // every host of the protocol
      continue;
    }
    if (host == e.target_domain) return true;
    // A subdomain matches only at a label boundary: for domain "site.test", "a.site.test" passes
    // but "xsite.test" fails the '.' check.
    if (e.allow_target_subdomains && host.size() > e.target_domain.size() &&
        host.compare(host.size() - e.target_domain.size(), e.target_domain.size(),
                     e.target_domain) == 0 &&
        host[host.size() - e.target_domain.size() - 1] == '.')
      return true;
  }
  return false;
}

}  // namespace cef_sim
