#include "client/request_policy.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include <boost/algorithm/string/predicate.hpp>

#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"

namespace client {

namespace {

// A page is checked when it loads, right after the system made it: the most recent few are
// enough, and a page polling through an outage makes a new one (tens of kilobytes) per failure.
// Kept whole: a digest would let a page forge an address that matches it.
constexpr size_t kRememberedSystemPages = 16;

std::mutex g_system_pages_mutex;
// Oldest first; guarded by `g_system_pages_mutex`.
std::deque<std::string>& SystemPages() {
  static std::deque<std::string> pages;
  return pages;
}

}  // namespace

bool AddAuthorizationHeader(CefRefPtr<CefRequest> request) {
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  for (const auto& [name, value] : headers) {
    if (boost::algorithm::iequals(name.ToString(), "Authorization")) return false;
  }
  std::string credentials = OrvelConfiguration::Instance().GetString(kAuthorizedHeaderCredentialsKey);
  if (credentials.empty()) credentials = kDefaultAuthorizedHeaderCredentials;
  headers.emplace("Authorization", "Basic " + credentials);
  request->SetHeaderMap(headers);
  return true;
}

void LoadNetworkErrorAddress(CefRefPtr<CefFrame> frame) {
  OrvelConfiguration& config = OrvelConfiguration::Instance();
  if (config.GetString("baseUrl").empty()) {
    LOG(ERROR) << "No baseUrl configured: the network-error address is not loaded";
    return;
  }
  const std::string error_url = config.GetNetworkErrorUrl(kClientBadUrlReason);
  if (!config.IsUrlAllowed(error_url)) {
    LOG(ERROR) << "The network-error address is not allowed itself: not loaded";
    return;
  }
  if (!frame) {
    LOG(ERROR) << "Refused request without a frame: cancelled, nothing loaded";
    return;
  }
  frame->LoadURL(error_url);
}

void RememberSystemPage(const std::string& url) {
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  std::deque<std::string>& pages = SystemPages();
  const auto known = std::find(pages.begin(), pages.end(), url);
  if (known != pages.end()) pages.erase(known);
  pages.push_back(url);
  if (pages.size() > kRememberedSystemPages) pages.pop_front();
}

bool IsSystemPage(const std::string& url) {
  if (url.rfind("data:", 0) != 0) return false;
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  const std::deque<std::string>& pages = SystemPages();
  return std::find(pages.begin(), pages.end(), url) != pages.end();
}

bool IsAddressAllowed(const std::string& url) {
  return IsSystemPage(url) || OrvelConfiguration::Instance().IsUrlAllowed(url);
}

}  // namespace client
