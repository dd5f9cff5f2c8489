// The "HTML Format" text another program drags in. Nothing crashes, and:
// - the HTML found is a part of the text (offsets never reach past it);
// - the text the browser writes for any HTML and address reads back as that HTML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hosting/osr/osr_cf_html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string html, base_url;
  client::CFHtmlToHtml(text, &html, &base_url);
  if (!html.empty() && text.find(html) == std::string::npos) std::abort();

  // Split the input into an HTML fragment and an address without line ends.
  const size_t cut = text.find('\n');
  const std::string fragment = text.substr(0, cut);
  std::string address = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  for (char& c : address) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (fragment.find("<!--EndFragment") != std::string::npos ||
      fragment.find("<!--StartFragment") != std::string::npos ||
      address.find("<html") != std::string::npos) {
    return 0;
  }
  const std::string written = client::HtmlToCFHtml(fragment, address);
  std::string read;
  client::CFHtmlToHtml(written, &read, nullptr);
  if (read != fragment) std::abort();
  return 0;
}
