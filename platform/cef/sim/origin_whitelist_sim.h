// Reading the simulated engine's cross-origin whitelist.
#pragma once

#include <string>
#include <vector>

namespace cef_sim {

struct CrossOriginEntry {
  std::string source_origin;  // canonical origin: scheme "://" host [":" port]
  std::string target_protocol;
  std::string target_domain;
  bool allow_target_subdomains;

  friend bool operator==(const CrossOriginEntry&, const CrossOriginEntry&) = default;
};

// The entries in the order they were added.
std::vector<CrossOriginEntry> CrossOriginWhitelist();

// True when a page of `source_origin` may reach `target_url` through the whitelist (same-origin
// access is not the whitelist's business and is not reported here).
bool IsCrossOriginWhitelisted(const std::string& source_origin, const std::string& target_url);

}  // namespace cef_sim
