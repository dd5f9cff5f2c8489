#include "config/log_redaction.h"

#include <array>
#include <cctype>

namespace {

constexpr std::array<std::string_view, 10> kSecretWords = {
    "secret",  "password",   "passwd",      "token",       "credential",
    "apikey",  "api_key",    "privatekey",  "private_key", "authorization"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Skips white space and comments (the JSON reader accepts both) from `pos`.
size_t SkipFiller(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    if (IsSpace(text[pos])) {
      ++pos;
    } else if (text.compare(pos, 2, "//") == 0) {
      size_t end = text.find('\n', pos);
      pos = end == std::string_view::npos ? text.size() : end + 1;
    } else if (text.compare(pos, 2, "/*") == 0) {
      size_t end = text.find("*/", pos + 2);
      pos = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
  return pos;
}

// Reads the string token that starts with the quote at `pos`. Returns the position after its closing
// quote (or the end of the text) and fills `decoded` with its ASCII content, escapes resolved, so
// that "secr\u0065t" is recognised too.
size_t ReadString(std::string_view text, size_t pos, std::string& decoded) {
  decoded.clear();
  ++pos;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '"') return pos + 1;
    if (c != '\\') {
      decoded += c;
      ++pos;
      continue;
    }
    if (pos + 1 >= text.size()) return text.size();
    char e = text[pos + 1];
    if (e == 'u' && pos + 5 < text.size()) {
      int code = 0;
      bool valid = true;
      for (size_t i = pos + 2; i < pos + 6; ++i) {
        int digit = HexDigit(text[i]);
        valid = valid && digit >= 0;
        code = code * 16 + (digit < 0 ? 0 : digit);
      }
      decoded += valid && code < 0x80 ? static_cast<char>(code) : '?';
      pos += 6;
    } else {
      decoded += e;
      pos += 2;
    }
  }
  return text.size();
}

// End of a bare value (number, true, false, null, or garbage) starting at `pos`.
size_t ReadBareValue(std::string_view text, size_t pos) {
  while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != ',' && text[pos] != '}' &&
         text[pos] != ']' && text[pos] != '/') {
    ++pos;
  }
  return pos;
}

}  // namespace

bool IsSecretConfigKey(std::string_view key) {
  std::string lower;
  lower.reserve(key.size());
  for (char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view word : kSecretWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string MaskAddressUserInfo(std::string_view value) {
  size_t start = 0;
  if (size_t scheme_end = value.find("://"); scheme_end != std::string_view::npos) {
    bool is_scheme = scheme_end > 0;
    for (size_t i = 0; i < scheme_end; ++i) {
      char c = value[i];
      is_scheme = is_scheme && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' ||
                                c == '-' || c == '.');
    }
    if (is_scheme) start = scheme_end + 3;
  }
  size_t end = value.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = value.size();
  size_t at = value.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos || at == 0) return std::string(value);
  // Without a scheme only "user:password@host" is taken for credentials, so that an e-mail address
  // stays readable.
  if (start == 0 && value.substr(0, at).find(':') == std::string_view::npos) {
    return std::string(value);
  }
  std::string masked(value.substr(0, start));
  masked += kRedactedValue;
  masked += value.substr(start + at);
  return masked;
}

std::string RedactConfigValue(std::string_view key, std::string_view value) {
  if (value.empty()) return std::string(value);
  if (IsSecretConfigKey(key)) return std::string(kRedactedValue);
  return MaskAddressUserInfo(value);
}

std::string RedactConfigText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string token;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '"') {
      out += text[pos++];
      continue;
    }
    size_t end = ReadString(text, pos, token);
    const bool closed = end - pos >= 2 && text[end - 1] == '"';
    out += '"';
    out += MaskAddressUserInfo(text.substr(pos + 1, end - pos - 1 - (closed ? 1 : 0)));
    if (closed) out += '"';
    pos = end;
    if (!IsSecretConfigKey(token)) continue;
    size_t colon = SkipFiller(text, pos);
    if (colon >= text.size() || text[colon] != ':') continue;
    size_t value = SkipFiller(text, colon + 1);
    out.append(text.substr(pos, value - pos));
    pos = value;
    if (value >= text.size() || text[value] == '{' || text[value] == '[') continue;
    if (text[value] == '"') {
      end = ReadString(text, value, token);
      if (token.empty() && end - value == 2) {
        out += "\"\"";
      } else {
        out += '"';
        out += kRedactedValue;
        out += '"';
      }
    } else {
      end = ReadBareValue(text, value);
      if (end > value) out += kRedactedValue;
    }
    pos = end;
  }
  return out;
}
