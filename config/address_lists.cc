// The store's address decisions: the valid address prefixes with the engine's cross-origin
// whitelist, the authorized-header prefixes, the loader address and the network-error address.
#include <utility>

#include "config/address_prefix.h"
#include "config/browser_address.h"
#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_origin_whitelist.h"
#include "platform/cef/cef_parser.h"
#include "common/text_util.h"

namespace {

// Reports each entry the list could not parse; such entries stay in the list and match nothing.
void LogUnusableEntries(const AddressPrefixList& list) {
  for (const std::string& entry : list.unusable_entries()) {
    LOG(ERROR) << "Address prefix matches nothing, it is no host, address or scheme prefix (or not "
                  "a string): ["
               << AddressForLog(entry) << "]";
  }
}

}  // namespace

// Empty text stays empty, so a missing "toolkitUrl" does not become "/".
std::string EnsureTrailingSlash(const std::string& text) {
  if (text.empty() || text.back() == '/') return text;
  return text + "/";
}

void OrvelConfiguration::SetValidUrlPrefixes(std::vector<std::string> prefixes) {
  // When GetDelegate gives nothing, nothing changes: the previous list and whitelist stay as they
  // were.
  if (!GetDelegate()) return;
  SetValidUrlPrefixesFrom(std::move(prefixes), GetString("baseUrl"), GetString("updateUrl"));
}

void OrvelConfiguration::SetValidUrlPrefixesFrom(std::vector<std::string> page_entries,
                                                 const std::string& base_url,
                                                 const std::string& update_url) {
  LOG(ERROR) << "Setting CORS whitelist";
  // The whitelist is cleared first so that no entry of an earlier list survives; an unusable
  // baseUrl below leaves it empty.
  CefClearCrossOriginWhitelist();

  // Every entry the page gave counts, the empty and unusable ones too: a list of nothing but those
  // admits only the system's own additions, never every address.
  std::vector<std::string> entries = page_entries;
  // The update address and "blob:" are added only to a non-empty page list. An empty page list
  // stays empty, and IsUrlAllowed reads an empty list as admitting every address.
  if (!page_entries.empty()) {
    if (!update_url.empty()) entries.push_back(update_url);
    entries.push_back("blob:");
  }
  // The list is never changed after it is built and is swapped in whole under the lock, so a
  // reader that holds the old pointer keeps a consistent view.
  auto list = std::make_shared<const AddressPrefixList>(std::move(entries), std::move(page_entries));
  LogUnusableEntries(*list);
  {
    std::lock_guard<std::mutex> lock(lock_);
    valid_url_prefixes = list;
  }

  CefURLParts base_parts;
  if (base_url.empty() || !CefParseURL(base_url, base_parts)) {
    LOG(ERROR) << "No cross-origin whitelist: baseUrl [" << AddressForLog(base_url)
               << "] is not a valid address";
    return;
  }
  std::string origin = base_parts.scheme.ToString() + "://" + base_parts.host.ToString();
  if (!base_parts.port.empty()) {
    origin += ':';
    origin += base_parts.port.ToString();
  }

  // With no entries, both web schemes get an entry with an empty target domain and subdomains
  // allowed. This is the counterpart of IsUrlAllowed admitting everything for an empty list.
  if (list->empty()) {
    CefAddCrossOriginWhitelistEntry(origin, "https", "", true);
    CefAddCrossOriginWhitelistEntry(origin, "http", "", true);
    return;
  }
  for (const std::string& entry : list->entries()) {
    if (entry.find(origin) != std::string::npos) continue;  // same origin: no entry needed
    if (!ParseAddressPrefix(entry)) continue;  // matches nothing, so it opens nothing either
    LOG(ERROR) << "Adding whitelist entry for: " << AddressForLog(entry)
               << " size: " << entry.size();
    CefURLParts parts;
    // Entries that CEF does not parse as an address get no whitelist entry, although IsUrlAllowed
    // still honours them.
    if (!CefParseURL(entry, parts)) continue;
    const bool added = CefAddCrossOriginWhitelistEntry(origin, parts.scheme, parts.host, false);
    const std::string target = parts.scheme.ToString() + "//" + parts.host.ToString();
    LOG(ERROR) << "Added whitelist entry for:" << AddressForLog(target) << " to : "
               << AddressForLog(origin) << " : " << (added ? 1 : 0);
  }
}

bool OrvelConfiguration::IsUrlAllowed(const std::string& url) {
  std::shared_ptr<const AddressPrefixList> prefixes;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Only the pointer is copied under the lock; matching runs outside the lock on a list that is
    // never changed.
    prefixes = valid_url_prefixes;
  }
  return prefixes->empty() || prefixes->Matches(url);
}

bool OrvelConfiguration::IsAuthorizedHeaderUrl(const std::string& url) {
  std::shared_ptr<const AddressPrefixList> prefixes;
  {
    std::lock_guard<std::mutex> lock(lock_);
    prefixes = authorized_header_prefixes;
  }
  // Only where the credentials travel encrypted: a prefix without scheme also admits http and ws.
  return IsSecureWebAddress(url) && prefixes->Matches(url);
}

void OrvelConfiguration::SetAuthorizedHeaderPrefixes(std::vector<std::string> prefixes) {
  // The entries are copied so that the list records every one of them as the caller's own; no
  // system entries are added here.
  std::vector<std::string> own = prefixes;
  auto list = std::make_shared<const AddressPrefixList>(std::move(prefixes), std::move(own));
  LogUnusableEntries(*list);
  std::lock_guard<std::mutex> lock(lock_);
  authorized_header_prefixes = std::move(list);
}

std::string OrvelConfiguration::GetLoaderUrl() {
  std::string joined;
  for (const std::string& id : GetOuIds()) {
    if (!joined.empty()) joined += ",";
    joined += id;
  }
  std::string address = EnsureTrailingSlash(GetString("toolkitUrl"));
  if (!joined.empty()) address += "?q=/" + joined;
  const std::string device = GetString("deviceId");
  const std::string secret = GetString("secret");
  LOG(ERROR) << "Loader: " << AddressForLog(address) << " deviceId: " << device
             << " secret: " << RedactConfigValue("secret", secret);
  // Device and secret are appended only when both are set, after the query: ".../?q=/a,b/dev/sec".
  if (!device.empty() && !secret.empty()) address += "/" + device + "/" + secret;
  return address;
}

std::string OrvelConfiguration::GetNetworkErrorUrl(const std::string& reason) {
  // "baseUrl" as written, its own fragment too: the testing application reads its routes there.
  return GetString("baseUrl") + "#network-error/" + reason;
}
