// The "HTML Format" clipboard text (CF_HTML): a header of byte offsets, an optional source
// address, and the HTML fragment between comment markers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace client {

// Empty for empty HTML. Both texts are UTF-8.
std::string HtmlToCFHtml(const std::string& html, const std::string& base_url);
// The fragment and the source address; the HTML stays empty without usable fragment offsets.
void CFHtmlToHtml(const std::string& cf_html, std::string* html, std::string* base_url);
// `base_url` may be null (not asked for). Offsets that cannot be found stay unset.
void CFHtmlExtractMetadata(const std::string& cf_html, std::string* base_url,
                           std::optional<size_t>* html_start,
                           std::optional<size_t>* fragment_start,
                           std::optional<size_t>* fragment_end);

}  // namespace client
