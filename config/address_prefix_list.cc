/*
 * Builds the indexed prefix list and answers Matches. The constructor parses every entry and
 * records the unusable ones. It files each usable prefix's index into buckets keyed by its own
 * host, the parent host whose subdomains it covers, or its scheme. Matches parses the address once
 * and visits only the buckets that its host, its parent hosts or its scheme reach. prefixes_ and
 * the buckets are filled in the constructor and only read afterwards.
 */
#include "config/address_prefix_list.h"

#include <algorithm>
#include <utility>

void AddressPrefixList::Bucket::Add(size_t index, const std::string& path) {
  all.push_back(index);
  by_path[path].push_back(index);
  // path_lengths stays sorted and distinct, so Admits can stop at the first length that is longer
  // than the address's path.
  auto length = std::lower_bound(path_lengths.begin(), path_lengths.end(), path.size());
  if (length == path_lengths.end() || *length != path.size()) {
    path_lengths.insert(length, path.size());
  }
}

bool AddressPrefixList::Bucket::Admits(const BrowserAddress& address,
                                       const std::vector<AddressPrefix>& prefixes,
                                       bool origin_only) const {
  // For a blob's inner origin the paths are ignored, so every prefix in the bucket is tried.
  if (origin_only) {
    return std::any_of(all.begin(), all.end(),
                       [&](size_t index) { return prefixes[index].AdmitsOrigin(address); });
  }
  const std::string_view path = address.as_sent;
  // Each length selects the address's path prefix of that size. Example: an address "/app/x" with
  // prefixes "/" and "/app" looks up "/" and "/app" only.
  for (size_t length : path_lengths) {
    if (length > path.size()) break;
    auto same_path = by_path.find(path.substr(0, length));
    if (same_path == by_path.end()) continue;
    for (size_t index : same_path->second) {
      // Admits still checks scheme, port and the decoded path; the lookup only narrows the search
      // by the path as sent.
      if (prefixes[index].Admits(address)) return true;
    }
  }
  return false;
}

AddressPrefixList::AddressPrefixList(std::vector<std::string> entries,
                                     std::vector<std::string> own_entries)
    : entries_(std::move(entries)), own_entries_(std::move(own_entries)) {
  for (const std::string& entry : entries_) {
    std::optional<AddressPrefix> prefix = ParseAddressPrefix(entry);
    if (!prefix) {
      unusable_entries_.push_back(entry);
      continue;
    }
    // The index is the position the prefix takes at the push_back below; blob entries skip that
    // push and take no index.
    const size_t index = prefixes_.size();
    switch (prefix->kind) {
      case AddressPrefix::Kind::kBlob:
        admits_blob_ = true;
        continue;
      case AddressPrefix::Kind::kScheme:
        schemes_[prefix->scheme].Add(index, prefix->as_sent);
        break;
      case AddressPrefix::Kind::kOrigin:
        own_hosts_[prefix->host].Add(index, prefix->as_sent);
        break;
      case AddressPrefix::Kind::kHostAndSubdomains:
        own_hosts_[prefix->host].Add(index, prefix->as_sent);
        // IP hosts have no subdomains, so they are filed under their own host only.
        if (!prefix->ip_host) parent_hosts_[prefix->host].Add(index, prefix->as_sent);
        break;
      case AddressPrefix::Kind::kSubdomains:
        parent_hosts_[prefix->host].Add(index, prefix->as_sent);
        break;
    }
    prefixes_.push_back(std::move(*prefix));
  }
}

bool AddressPrefixList::Matches(std::string_view address) const {
  // A list without entries admits nothing here; IsUrlAllowed tests empty() before it calls
  // Matches.
  if (entries_.empty()) return false;
  std::optional<BrowserAddress> parsed = ParseBrowserAddress(address);
  if (!parsed) return false;
  if (parsed->has_authority) return AdmitsHierarchical(*parsed, /*origin_only=*/false);
  if (parsed->scheme == "blob") {
    // The origin of a blob is that of the address inside it, read as it stands: in
    // "blob:https://evil.example/../exam.example/x" it is https://evil.example.
    if (!admits_blob_) return false;
    std::optional<BrowserAddress> inner = ParseBrowserAddress(parsed->as_sent);
    return inner && inner->has_authority && AdmitsHierarchical(*inner, /*origin_only=*/true);
  }
  auto bucket = schemes_.find(parsed->scheme);
  return bucket != schemes_.end() && bucket->second.Admits(*parsed, prefixes_, false);
}

bool AddressPrefixList::AdmitsHierarchical(const BrowserAddress& address, bool origin_only) const {
  const std::string_view host = address.host;
  if (auto own = own_hosts_.find(host);
      own != own_hosts_.end() && own->second.Admits(address, prefixes_, origin_only)) {
    return true;
  }
  if (address.ip_host || parent_hosts_.empty()) return false;
  // Each dot starts a parent: for "a.b.exam.example" the lookups are "b.exam.example",
  // "exam.example" and "example".
  for (size_t dot = host.find('.'); dot != std::string_view::npos; dot = host.find('.', dot + 1)) {
    auto parent = parent_hosts_.find(host.substr(dot + 1));
    if (parent != parent_hosts_.end() && parent->second.Admits(address, prefixes_, origin_only)) {
      return true;
    }
  }
  return false;
}
