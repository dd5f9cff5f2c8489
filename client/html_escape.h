// Text put into a page the system generates: markup characters become entities, so that text
// from a page, an address or a certificate is shown and never runs.
#pragma once

#include <string>

namespace client {

// Replaces & < > " ' by their character references.
std::string EscapeHtml(const std::string& text);

}  // namespace client
