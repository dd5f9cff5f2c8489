/*
 * Turns the embedded error-page template into a finished page and loads it into a frame as a data
 * address. The page is remembered as a system page along the way, so the address checks admit it.
 */
#include "client/network_error_page.h"

#include <boost/algorithm/string/replace.hpp>

#include "client/client_util.h"
#include "client/request_policy.h"

namespace client {

std::string BuildNetworkErrorPage(const std::string& url, const std::string& error_text) {
  std::string page(NetworkErrorPage, NetworkErrorPage_size);
  boost::algorithm::replace_all(page, "{{errorText}}", EscapeHtml(error_text));
  boost::algorithm::replace_all(page, "{{url}}", EscapeHtml(url));
  return page;
}

void ShowNetworkErrorPage(CefRefPtr<CefFrame> frame, const std::string& url,
                          const std::string& error_text) {
  if (!frame) return;
  const std::string page = GetDataUri(BuildNetworkErrorPage(url, error_text), "text/html");
  // Remembered before LoadURL, so that the address checks, which admit system pages, see it when
  // the frame requests it.
  RememberSystemPage(page);
  frame->LoadURL(page);
}

}  // namespace client
