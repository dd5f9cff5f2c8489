/*
 * Holds the request checks shared by the clients. It adds Basic credentials from the
 * configuration, steers a refused load to the configured network-error address, and admits
 * remembered system pages ahead of the address lists.
 */
#include "client/request_policy.h"

#include <boost/algorithm/string/predicate.hpp>

#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"

namespace client {

bool AddAuthorizationHeader(CefRefPtr<CefRequest> request) {
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  for (const auto& [name, value] : headers) {
    // An existing Authorization header wins in any letter case; the configured credentials are
    // never added beside it.
    if (boost::algorithm::iequals(name.ToString(), "Authorization")) return false;
  }
  std::string credentials = OrvelConfiguration::Instance().GetString(kAuthorizedHeaderCredentialsKey);
  // An empty configured value falls back to the built-in default credentials.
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

bool IsAddressAllowed(const std::string& url) {
  // System pages are checked first, so a generated data address is admitted even though no address
  // list names it.
  return IsSystemPage(url) || OrvelConfiguration::Instance().IsUrlAllowed(url);
}

}  // namespace client
