/*
 * Converts between plain HTML and the CF_HTML clipboard text. HtmlToCFHtml computes every byte
 * offset up front from fixed lengths, because the header that holds them has a fixed width. It
 * then writes the header, an optional SourceURL line, the markers and the fragment. The reader
 * finds the fragment through the comment markers when an <html tag comes before them, and falls
 * back to the header's StartFragment and EndFragment numbers otherwise. CFHtmlToHtml then cuts the
 * fragment out after checking those offsets against the text's size.
 */
#include "hosting/osr/osr_cf_html.h"

#include <algorithm>
#include <cstdio>

namespace client {

namespace {

constexpr char kHeaderFormat[] =
    "Version:0.9\r\nStartHTML:%010u\r\nEndHTML:%010u\r\nStartFragment:%010u\r\nEndFragment:%010u\r\n";
constexpr char kSourceUrl[] = "SourceURL:";
constexpr char kStartHtml[] = "<html>\r\n<body>\r\n<!--StartFragment-->";
constexpr char kEndHtml[] = "<!--EndFragment-->\r\n</body>\r\n</html>";
// The header with its four numbers written out: each "%010u" (5 characters) becomes 10 digits.
constexpr size_t kHeaderLength = sizeof(kHeaderFormat) - 1 + 4 * (10 - 5);

// The decimal number right after the first `label`, if there is one.
std::optional<size_t> NumberAfter(const std::string& text, const char* label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  size_t pos = at + std::char_traits<char>::length(label);
  size_t value = 0;
  bool digits = false;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + static_cast<size_t>(text[pos] - '0');
    digits = true;
    ++pos;
    // Stops once the number is larger than this text, so a long run of digits cannot overflow
    // size_t; the partial value is then past the text and fails the size checks in CFHtmlToHtml.
    if (value > text.size() * 10 + 10) break;  // far past any offset of this text
  }
  if (!digits) return std::nullopt;
  return value;
}

}  // namespace

std::string HtmlToCFHtml(const std::string& html, const std::string& base_url) {
  if (html.empty()) return std::string();
  // Worked example without a base URL: the header is 105 bytes, so StartHTML = 105. The 36-byte
  // start markup gives StartFragment = 141. An 8-byte fragment gives EndFragment = 149, and the
  // 36-byte end markup gives EndHTML = 185.
  size_t start_html = kHeaderLength;
  // The SourceURL line adds its 10-byte label, the address and its CRLF: 28 bytes for a 16-byte
  // address.
  if (!base_url.empty()) start_html += sizeof(kSourceUrl) - 1 + base_url.size() + 2;
  const size_t start_fragment = start_html + sizeof(kStartHtml) - 1;
  const size_t end_fragment = start_fragment + html.size();
  const size_t end_html = end_fragment + sizeof(kEndHtml) - 1;

  char header[kHeaderLength + 1];
  // %010u writes at least ten digits, and an unsigned value fits in ten, so the header comes out
  // exactly kHeaderLength long.
  std::snprintf(header, sizeof(header), kHeaderFormat, static_cast<unsigned>(start_html),
                static_cast<unsigned>(end_html), static_cast<unsigned>(start_fragment),
                static_cast<unsigned>(end_fragment));
  std::string result = header;
  if (!base_url.empty()) result += std::string(kSourceUrl) + base_url + "\r\n";
  result += kStartHtml;
  result += html;
  result += kEndHtml;
  return result;
}

void CFHtmlExtractMetadata(const std::string& cf_html, std::string* base_url,
                           std::optional<size_t>* html_start,
                           std::optional<size_t>* fragment_start,
                           std::optional<size_t>* fragment_end) {
  if (base_url) {
    const size_t line = cf_html.find(kSourceUrl);
    if (line != std::string::npos) {
      const size_t begin = line + sizeof(kSourceUrl) - 1;
      // Without a line feed after the label, base_url is left as it was.
      const size_t end = cf_html.find('\n', begin);
      if (end != std::string::npos) *base_url = cf_html.substr(begin, end - begin);
    }
  }

  const size_t html = cf_html.find("<html");
  if (html_start) *html_start = html == std::string::npos ? std::nullopt : std::optional(html);

  // The marker counts only when it comes after an <html tag. Without the tag or without the
  // marker, the offsets come from the header numbers instead.
  const size_t marker =
      html == std::string::npos ? std::string::npos : cf_html.find("<!--StartFragment", html);
  if (marker == std::string::npos) {
    *fragment_start = NumberAfter(cf_html, "StartFragment:");
    *fragment_end = NumberAfter(cf_html, "EndFragment:");
    return;
  }
  // The fragment starts right after the '>' that closes the start marker, which for text written
  // by HtmlToCFHtml is the first byte of the HTML.
  const size_t close = cf_html.find('>', marker);
  *fragment_start = close == std::string::npos ? std::nullopt : std::optional(close + 1);
  // The last end marker is used, and the fragment ends at the last '<' at or before it, which is
  // the marker's own '<'.
  const size_t end_marker = cf_html.rfind("<!--EndFragment");
  if (end_marker == std::string::npos) {
    *fragment_end = std::nullopt;
  } else {
    *fragment_end = cf_html.rfind('<', end_marker);
  }
}

void CFHtmlToHtml(const std::string& cf_html, std::string* html, std::string* base_url) {
  std::optional<size_t> fragment_start, fragment_end;
  // The HTML start is not needed here, so null is passed for it.
  CFHtmlExtractMetadata(cf_html, base_url, nullptr, &fragment_start, &fragment_end);
  if (!html || !fragment_start || !fragment_end) return;
  // Header offsets can point anywhere. A start at or past the end of the text gives no HTML, and
  // an end past the text is cut back to its size.
  if (*fragment_start >= cf_html.size()) return;
  const size_t end = std::min(*fragment_end, cf_html.size());
  // An end at or before the start, as with swapped header numbers, leaves html unchanged.
  if (end <= *fragment_start) return;
  *html = cf_html.substr(*fragment_start, end - *fragment_start);
}

}  // namespace client
