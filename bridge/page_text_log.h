// How texts that come from the page appear in log lines: a text that is not JSON is never written
// out (only its size), so a malformed or hostile text cannot put its content into the log.
#pragma once

#include <string>

namespace client {

// A configuration or security text: its redacted document when it parses, else its size only.
std::string ConfigTextForLog(const std::string& text);

// A "mode" or "processList" payload: the text itself when it parses, else its size only.
std::string PayloadForLog(const std::string& text);

}  // namespace client
