/*
 * Answers page loads without a network. A data: address is decoded in place. Any other address is
 * looked up first among exact pages registered with SetSiteResponse or SetSitePage, then among
 * folder prefixes registered with ServeSiteFolder, whose files are read from disk. Both tables
 * live in one process-wide map behind a mutex, so setup and fetches may run on different threads,
 * and ClearSiteMap empties both tables. A fragment is cut off both when a page is registered and
 * when it is looked up, so "a#x" and "a" share one entry.
 */
#include "platform/cef/sim/site_map.h"

#include <boost/filesystem.hpp>

#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/cef/cef_logging.h"

namespace fs = boost::filesystem;

namespace cef_sim {

namespace {

struct SiteMap {
  std::mutex mutex;
  std::map<std::string, SiteResponse> pages;
  std::vector<std::pair<std::string, std::string>> folders;  // prefix, folder
};

SiteMap& Map() {
  // Allocated once and never deleted, so the map is still usable from code that runs during static
  // destruction at exit.
  static auto* map = new SiteMap;
  return *map;
}

// Without a '#', find gives npos and substr keeps the whole address.
std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

std::string ToLowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Percent-decodes; a "%" not followed by two hex digits stays as it is (as browsers do).
std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two characters after it; near the end of the text it is copied unchanged. For
    // example, "a%20b" becomes "a b", while "a%2" and "%zz" stay as they are.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Accepts both the standard and the URL-safe alphabets and skips whitespace. '=' may only end the
// text. Each character adds 6 bits, and a byte is emitted whenever 8 or more are pending. For
// "QQ==", the second 'Q' brings the count to 12 bits, one byte is emitted, and the 4 bits left
// over are dropped.
std::optional<std::string> Base64Decode(const std::string& text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  size_t padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0) return std::nullopt;  // data after the padding
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+' || c == '-') value = 62;
    else if (c == '/' || c == '_') value = 63;
    else return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // A leftover of 6 bits means a lone character in the last group, as in "QUJDR", where the fifth
  // character adds 6 bits after three whole bytes; it is rejected like more than two '='.
  if (padding > 2 || bits >= 6) return std::nullopt;
  return out;
}

std::optional<std::string> ReadFile(const fs::path& path) {
  boost::system::error_code ec;
  // Missing paths, directories and lookup errors all give nullopt, which the caller turns into a
  // 404.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path.string(), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string MimeTypeOf(const fs::path& path) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html"},       {".htm", "text/html"},        {".js", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"}, {".png", "image/png"},
      {".ico", "image/x-icon"},     {".svg", "image/svg+xml"},    {".txt", "text/plain"}};
  // The extension is matched case-insensitively, so ".HTML" is text/html; any other extension is
  // served as application/octet-stream.
  auto it = kTypes.find(ToLowerAscii(path.extension().string()));
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace

void SetSiteResponse(const std::string& url, const SiteResponse& response) {
  std::lock_guard<std::mutex> lock(Map().mutex);
  Map().pages[WithoutFragment(url)] = response;
}

void SetSitePage(const std::string& url, const std::string& html) {
  SiteResponse response;
  response.body = html;
  SetSiteResponse(url, response);
}

void ServeSiteFolder(const std::string& url_prefix, const std::string& folder) {
  std::lock_guard<std::mutex> lock(Map().mutex);
  Map().folders.emplace_back(url_prefix, folder);
}

void ClearSiteMap() {
  std::lock_guard<std::mutex> lock(Map().mutex);
  Map().pages.clear();
  Map().folders.clear();
}

// For "data:Text/HTML;charset=x;base64,PGI+", the header is "Text/HTML;charset=x" once ";base64"
// is cut, and the MIME type is "text/html". A missing comma makes the address invalid.
std::optional<DataUrl> DecodeDataUrl(const std::string& url) {
  if (ToLowerAscii(url.substr(0, 5)) != "data:") return std::nullopt;
  const size_t comma = url.find(',', 5);
  if (comma == std::string::npos) return std::nullopt;
  std::string header = url.substr(5, comma - 5);
  std::string payload = WithoutFragment(url.substr(comma + 1));
  bool base64 = false;
  const std::string lower = ToLowerAscii(header);
  if (lower.size() >= 7 && lower.compare(lower.size() - 7, 7, ";base64") == 0) {
    base64 = true;
    header.resize(header.size() - 7);
  }
  DataUrl result;
  result.mime_type = ToLowerAscii(header.substr(0, header.find(';')));
  // "data:,hi" has an empty header and is served as text/plain.
  if (result.mime_type.empty()) result.mime_type = "text/plain";
  // Percent escapes are decoded before base64, so escaped base64 characters in the payload still
  // count.
  std::string decoded = PercentDecode(payload);
  if (base64) {
    std::optional<std::string> bytes = Base64Decode(decoded);
    if (!bytes) return std::nullopt;
    decoded = std::move(*bytes);
  }
  result.content = std::move(decoded);
  return result;
}

SiteResponse FetchSite(const std::string& url) {
  SiteResponse response;
  if (ToLowerAscii(url.substr(0, 5)) == "data:") {
    std::optional<DataUrl> data = DecodeDataUrl(url);
    if (!data) {
      response.error = ERR_INVALID_URL;
      return response;
    }
    response.mime_type = data->mime_type;
    response.body = std::move(data->content);
    return response;
  }
  const std::string key = WithoutFragment(url);
  std::vector<std::pair<std::string, std::string>> folders;
  {
    std::lock_guard<std::mutex> lock(Map().mutex);
    auto it = Map().pages.find(key);
    // An exact page wins over every folder and is returned exactly as it was registered.
    if (it != Map().pages.end()) return it->second;
    // The folders are copied so that the disk reads below run without holding the lock.
    folders = Map().folders;
  }
  // Prefixes are tried in the order they were registered, and the first one that matches answers,
  // even with a 404.
  for (const auto& [prefix, folder] : folders) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = key.substr(prefix.size());
    // The query is dropped so that "/app/?v=2" reads "app/index.html".
    rest = rest.substr(0, rest.find('?'));
    // A folder's address answers with its index page, as web servers do.
    if (rest.empty() || rest.back() == '/') rest += "index.html";
    // Any address with ".." answers 404 without reading the disk.
    if (rest.find("..") != std::string::npos) {
      response.status = 404;
      return response;
    }
    const fs::path path = fs::path(folder) / PercentDecode(rest);
    std::optional<std::string> body = ReadFile(path);
    if (!body) {
      response.status = 404;
      response.body.clear();
      return response;
    }
    response.mime_type = MimeTypeOf(path);
    response.body = std::move(*body);
    return response;
  }
  // An address that matches no page, prefix or data: scheme fails as if its host did not exist.
  response.error = ERR_NAME_NOT_RESOLVED;
  return response;
}

std::string NetErrorText(cef_errorcode_t error) {
  static const std::map<int, const char*> kNames = {
      {ERR_FAILED, "ERR_FAILED"},
      {ERR_ABORTED, "ERR_ABORTED"},
      {ERR_FILE_NOT_FOUND, "ERR_FILE_NOT_FOUND"},
      {ERR_TIMED_OUT, "ERR_TIMED_OUT"},
      {ERR_ACCESS_DENIED, "ERR_ACCESS_DENIED"},
      {ERR_BLOCKED_BY_CLIENT, "ERR_BLOCKED_BY_CLIENT"},
      {ERR_CONNECTION_REFUSED, "ERR_CONNECTION_REFUSED"},
      {ERR_CONNECTION_FAILED, "ERR_CONNECTION_FAILED"},
      {ERR_NAME_NOT_RESOLVED, "ERR_NAME_NOT_RESOLVED"},
      {ERR_INTERNET_DISCONNECTED, "ERR_INTERNET_DISCONNECTED"},
      {ERR_CONNECTION_TIMED_OUT, "ERR_CONNECTION_TIMED_OUT"},
      {ERR_CERT_COMMON_NAME_INVALID, "ERR_CERT_COMMON_NAME_INVALID"},
      {ERR_CERT_DATE_INVALID, "ERR_CERT_DATE_INVALID"},
      {ERR_CERT_AUTHORITY_INVALID, "ERR_CERT_AUTHORITY_INVALID"},
      {ERR_INVALID_URL, "ERR_INVALID_URL"},
      {ERR_UNKNOWN_URL_SCHEME, "ERR_UNKNOWN_URL_SCHEME"},
      {ERR_TOO_MANY_REDIRECTS, "ERR_TOO_MANY_REDIRECTS"},
      {ERR_EMPTY_RESPONSE, "ERR_EMPTY_RESPONSE"},
  };
  auto it = kNames.find(error);
  std::ostringstream text;
  text << "net::";
  if (it != kNames.end()) text << it->second;
  else text << "ERR_" << -static_cast<int>(error);
  return text.str();
}

}  // namespace cef_sim
