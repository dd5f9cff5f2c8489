// A list of address prefixes (see address_prefix.h for the forms an entry may take) and the test
// whether an address falls under one of them.
//
// The prefixes are indexed by host, and within a host by the text of their path, so that a check
// costs a few lookups per label of the address's host and per distinct path length, however many
// prefixes the list holds.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/address_prefix.h"
#include "config/browser_address.h"

class AddressPrefixList {
 public:
  AddressPrefixList() = default;
  // `entries` are kept as given, the empty ones and those that are no prefix included;
  // `own_entries` records which of them the caller supplied before any were added by the system.
  explicit AddressPrefixList(std::vector<std::string> entries,
                             std::vector<std::string> own_entries = {});

  const std::vector<std::string>& entries() const { return entries_; }
  const std::vector<std::string>& own_entries() const { return own_entries_; }
  // The entries that are no prefix (empty ones included), in order. They match nothing.
  const std::vector<std::string>& unusable_entries() const { return unusable_entries_; }
  // True when no entry was given; a list of unusable entries is not empty.
  bool empty() const { return entries_.empty(); }

  // True when an entry admits the address. An empty list admits nothing.
  bool Matches(std::string_view address) const;

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  template <typename Value>
  using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

  // The prefixes filed under one host (or one scheme), by the text of their path.
  struct Bucket {
    void Add(size_t index, const std::string& path);
    bool Admits(const BrowserAddress& address, const std::vector<AddressPrefix>& prefixes,
                bool origin_only) const;

    std::vector<size_t> all;
    std::vector<size_t> path_lengths;  // distinct, ascending
    TextMap<std::vector<size_t>> by_path;
  };

  // With `origin_only`, scheme, host and port decide (the inner address of a blob).
  bool AdmitsHierarchical(const BrowserAddress& address, bool origin_only) const;

  std::vector<std::string> entries_;
  std::vector<std::string> own_entries_;
  std::vector<std::string> unusable_entries_;
  std::vector<AddressPrefix> prefixes_;
  TextMap<Bucket> own_hosts_;     // prefixes that admit their own host
  TextMap<Bucket> parent_hosts_;  // prefixes that admit the subdomains of their host
  TextMap<Bucket> schemes_;       // prefixes of addresses without authority, by scheme
  bool admits_blob_ = false;
};
