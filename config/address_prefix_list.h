// A list of address prefixes and the test whether an address falls under one of them.
//
// Addresses and prefixes are parsed with Boost.URL and normalised (scheme and host in lower case,
// percent-encoding and dot segments normalised, default port dropped, user information and
// fragment ignored). A prefix matches an address when scheme, host and port are equal and the
// prefix's path (with its query, when it has one) is a case-insensitive prefix of the address's.
// A prefix without a scheme ("exam.example/app") matches http and https. The entry "blob:" admits a
// blob: address whose inner origin is the origin of another entry. Empty entries are never kept.
#pragma once

#include <functional>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// An address cut into the parts that matching compares, all in lower case.
struct NormalizedAddress {
  std::string scheme;  // empty for a prefix written without scheme
  std::string host;    // percent-encoding normalised
  std::string port;    // empty for the scheme's default port
  std::string path;    // "/" for an empty path under an authority; with "?query" if any
};

// Parses an address (or, with allow_schemeless, a prefix that may lack a scheme). Nothing for text
// that is not an address.
std::optional<NormalizedAddress> NormalizeAddress(std::string_view text, bool allow_schemeless);

struct AddressView;

class AddressPrefixList {
 public:
  AddressPrefixList() = default;
  // `entries` are kept as given (empty ones dropped); `own_entries` records which of them the
  // caller supplied before any were added by the system.
  explicit AddressPrefixList(const std::vector<std::string>& entries,
                             std::vector<std::string> own_entries = {});

  const std::vector<std::string>& entries() const { return entries_; }
  const std::vector<std::string>& own_entries() const { return own_entries_; }
  bool empty() const { return entries_.empty(); }

  // True when an entry matches the address. An empty list matches nothing.
  bool Matches(std::string_view address) const;

 private:
  struct HostHash {
    using is_transparent = void;
    size_t operator()(std::string_view host) const { return std::hash<std::string_view>{}(host); }
  };

  // With `origin_only`, scheme, host and port decide.
  bool MatchesView(const AddressView& address, bool origin_only) const;

  std::vector<std::string> entries_;
  std::vector<std::string> own_entries_;
  // The prefixes of one host, by path, so that a check looks up each distinct path length once
  // instead of walking every prefix.
  struct HostPrefixes {
    std::vector<size_t> all;
    std::vector<size_t> path_lengths;  // distinct, ascending
    std::unordered_map<std::string, std::vector<size_t>, HostHash, std::equal_to<>> by_path;
  };

  std::vector<NormalizedAddress> prefixes_;
  std::unordered_map<std::string, HostPrefixes, HostHash, std::equal_to<>> by_host_;
  bool admits_blob_ = false;
};
