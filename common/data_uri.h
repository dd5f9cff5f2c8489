// The address of a page the system generates: every such page is loaded as a "data:" address.
#pragma once

#include <string>

namespace client {

// "data:" + mime_type + ";base64," + the URI-escaped Base64 of `data`.
std::string GetDataUri(const std::string& data, const std::string& mime_type);

}  // namespace client
