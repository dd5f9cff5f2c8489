#include "config/address_prefix_list.h"

#include <algorithm>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

// A parsed address as views into its text, or into `normalized` when it needed normalisation.
// Scheme and host may still be in mixed case; comparisons ignore case.
struct AddressView {
  bool valid = false;
  bool schemeless = false;
  std::string_view scheme;
  std::string_view host;
  std::string_view port;
  std::string_view path;  // path and "?query", contiguous in the text
  bool has_authority = false;
  boost::urls::url normalized;
};

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view lower_b) {
  if (a.size() != lower_b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != lower_b[i]) return false;
  }
  return true;
}

bool IsDefaultPort(std::string_view scheme, std::string_view port) {
  if (port.empty()) return true;
  if (EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "ws")) return port == "80";
  if (EqualsIgnoreCase(scheme, "https") || EqualsIgnoreCase(scheme, "wss")) return port == "443";
  if (EqualsIgnoreCase(scheme, "ftp")) return port == "21";
  return false;
}

bool HasSchemeOnlyForm(std::string_view text) {
  // "blob:", "data:text/html,..." and the like: a scheme and no "//" authority. "host:8080/x" is a
  // host with a port, not a scheme.
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = text[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  std::string_view rest = text.substr(colon + 1);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  bool looks_like_port = digits > 0 && (digits == rest.size() || rest[digits] == '/');
  return !looks_like_port;
}

bool NeedsNormalization(const boost::urls::url_view_base& url) {
  std::string_view path = url.encoded_path();
  std::string_view query = url.encoded_query();
  std::string_view host = url.encoded_host();
  return path.find('%') != std::string_view::npos || path.find("/.") != std::string_view::npos ||
         path.starts_with(".") || query.find('%') != std::string_view::npos ||
         host.find('%') != std::string_view::npos;
}

void Cut(const boost::urls::url_view_base& url, AddressView& out) {
  if (!out.schemeless) out.scheme = url.scheme();
  out.has_authority = url.has_authority();
  if (out.has_authority) {
    out.host = url.encoded_host();
    out.port = url.port();
    if (IsDefaultPort(out.schemeless ? std::string_view("http") : out.scheme, out.port) ||
        (out.schemeless && out.port == "443")) {
      out.port = {};
    }
  }
  std::string_view path = url.encoded_path();
  if (url.has_query()) {
    std::string_view query = url.encoded_query();
    path = std::string_view(path.data(), static_cast<size_t>(query.data() + query.size() - path.data()));
  }
  out.path = path;
  out.valid = !out.has_authority || !out.host.empty();
}

// Parses `text` into `out` (views stay valid while `text` and `out` live).
void ParseAddress(std::string_view text, bool allow_schemeless, std::string& scratch,
                  AddressView& out) {
  if (text.empty()) return;
  boost::system::result<boost::urls::url_view> parsed;
  if (text.find("://") != std::string_view::npos || HasSchemeOnlyForm(text)) {
    parsed = boost::urls::parse_uri(text);
  } else if (allow_schemeless) {
    out.schemeless = true;
    scratch = "http://";
    scratch.append(text);
    parsed = boost::urls::parse_uri(scratch);
  } else {
    return;
  }
  if (!parsed) return;
  // Full normalisation only where it can change something; most addresses need none.
  if (NeedsNormalization(*parsed)) {
    out.normalized = *parsed;
    out.normalized.normalize();
    Cut(out.normalized, out);
  } else {
    Cut(*parsed, out);
  }
}

// The path to compare: "/" for an empty path under an authority.
std::string_view ComparablePath(const AddressView& address, std::string& scratch) {
  if (!address.has_authority || (!address.path.empty() && address.path[0] != '?')) {
    return address.path;
  }
  scratch = "/";
  scratch.append(address.path);
  return scratch;
}

}  // namespace

std::optional<NormalizedAddress> NormalizeAddress(std::string_view text, bool allow_schemeless) {
  std::string scratch;
  AddressView view;
  ParseAddress(text, allow_schemeless, scratch, view);
  if (!view.valid) return std::nullopt;
  std::string path_scratch;
  return NormalizedAddress{LowerCopy(view.scheme), LowerCopy(view.host), std::string(view.port),
                           LowerCopy(ComparablePath(view, path_scratch))};
}

AddressPrefixList::AddressPrefixList(const std::vector<std::string>& entries,
                                     std::vector<std::string> own_entries)
    : own_entries_(std::move(own_entries)) {
  for (const std::string& entry : entries) {
    if (entry.empty()) continue;
    entries_.push_back(entry);
    std::optional<NormalizedAddress> prefix = NormalizeAddress(entry, /*allow_schemeless=*/true);
    if (!prefix) continue;
    if (prefix->scheme == "blob" && prefix->host.empty() && prefix->path.empty()) {
      admits_blob_ = true;
      continue;
    }
    HostPrefixes& host = by_host_[prefix->host];
    host.all.push_back(prefixes_.size());
    host.by_path[prefix->path].push_back(prefixes_.size());
    auto length = std::lower_bound(host.path_lengths.begin(), host.path_lengths.end(),
                                   prefix->path.size());
    if (length == host.path_lengths.end() || *length != prefix->path.size()) {
      host.path_lengths.insert(length, prefix->path.size());
    }
    prefixes_.push_back(std::move(*prefix));
  }
}

bool AddressPrefixList::Matches(std::string_view address) const {
  if (entries_.empty()) return false;
  std::string scratch;
  AddressView view;
  ParseAddress(address, /*allow_schemeless=*/false, scratch, view);
  if (!view.valid) return false;
  if (admits_blob_ && EqualsIgnoreCase(view.scheme, "blob") && !view.has_authority) {
    std::string inner_scratch;
    AddressView inner;
    ParseAddress(view.path, false, inner_scratch, inner);
    return inner.valid && inner.has_authority && MatchesView(inner, /*origin_only=*/true);
  }
  return MatchesView(view, /*origin_only=*/false);
}

bool AddressPrefixList::MatchesView(const AddressView& address, bool origin_only) const {
  char host_buffer[256];
  std::string long_host;
  std::string_view host;
  if (address.host.size() <= sizeof(host_buffer)) {
    for (size_t i = 0; i < address.host.size(); ++i) host_buffer[i] = Lower(address.host[i]);
    host = std::string_view(host_buffer, address.host.size());
  } else {
    long_host = LowerCopy(address.host);
    host = long_host;
  }
  auto bucket = by_host_.find(host);
  if (bucket == by_host_.end()) return false;

  // Lower-case scheme and path once; each prefix then costs plain comparisons.
  const std::string scheme = LowerCopy(address.scheme);
  const bool web_scheme = scheme == "http" || scheme == "https";
  std::string path;
  if (!origin_only) {
    std::string path_scratch;
    path = LowerCopy(ComparablePath(address, path_scratch));
  }
  auto same_origin = [&](size_t index) {
    const NormalizedAddress& prefix = prefixes_[index];
    const bool scheme_ok = prefix.scheme.empty() ? web_scheme : prefix.scheme == scheme;
    return scheme_ok && prefix.port == address.port;
  };
  const HostPrefixes& host_prefixes = bucket->second;
  if (origin_only) {
    return std::any_of(host_prefixes.all.begin(), host_prefixes.all.end(), same_origin);
  }
  for (size_t length : host_prefixes.path_lengths) {
    if (length > path.size()) break;
    auto same_path = host_prefixes.by_path.find(std::string_view(path).substr(0, length));
    if (same_path == host_prefixes.by_path.end()) continue;
    if (std::any_of(same_path->second.begin(), same_path->second.end(), same_origin)) return true;
  }
  return false;
}
