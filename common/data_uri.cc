/*
 * Builds a base64 "data:" address for generated page content.
 */
#include "common/data_uri.h"

#include "platform/cef/cef_parser.h"

namespace client {

std::string GetDataUri(const std::string& data, const std::string& mime_type) {
  const CefString base64 = CefBase64Encode(data.data(), data.size());
  // Empty data gives just the prefix, e.g. "data:text/html;base64,".
  const std::string encoded =
      base64.empty() ? std::string() : CefURIEncode(base64, false).ToString();
  return "data:" + mime_type + ";base64," + encoded;
}

}  // namespace client
