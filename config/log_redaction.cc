#include "config/log_redaction.h"

#include <array>
#include <cctype>

#include <json/writer.h>

#include "config/json_text_parse.h"

namespace {

constexpr std::array<std::string_view, 10> kSecretWords = {
    "secret",  "password",   "passwd",      "token",       "credential",
    "apikey",  "api_key",    "privatekey",  "private_key", "authorization"};

// Schemes whose authority browsers find after any run of slashes and backslashes.
constexpr std::array<std::string_view, 6> kWebSchemes = {"http", "https", "ws", "wss", "ftp",
                                                         "file"};

std::string Lower(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool IsSchemeText(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

bool IsWebScheme(std::string_view scheme) {
  const std::string lower = Lower(scheme);
  for (std::string_view web : kWebSchemes) {
    if (lower == web) return true;
  }
  return false;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsCommentStart(std::string_view text, size_t pos) {
  return text.compare(pos, 2, "//") == 0 || text.compare(pos, 2, "/*") == 0;
}

// The end of the comment that starts at `pos`. As the JSON reader reads them, a line comment ends
// at a line feed or a carriage return, and a block comment that is not closed runs to the end.
size_t SkipComment(std::string_view text, size_t pos) {
  if (text.compare(pos, 2, "//") == 0) {
    const size_t end = text.find_first_of("\r\n", pos + 2);
    return end == std::string_view::npos ? text.size() : end;
  }
  const size_t end = text.find("*/", pos + 2);
  return end == std::string_view::npos ? text.size() : end + 2;
}

// Appends the white space and comments from `pos`, each comment as one blank, and returns the
// position of the first other character.
size_t AppendFiller(std::string_view text, size_t pos, std::string& out) {
  while (pos < text.size()) {
    if (IsSpace(text[pos])) {
      out += text[pos++];
    } else if (IsCommentStart(text, pos)) {
      pos = SkipComment(text, pos);
      out += ' ';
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
         text[pos] != ']' && !IsCommentStart(text, pos)) {
    ++pos;
  }
  return pos;
}

bool IsEmptyValue(const Json::Value& value) {
  return value.isNull() || (value.isString() && value.asString().empty());
}

// Every value is built anew, so that no comment the reader attached to the original is carried
// into the line.
Json::Value RedactValue(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return Json::Value();
    case Json::intValue:
      return Json::Value(value.asLargestInt());
    case Json::uintValue:
      return Json::Value(value.asLargestUInt());
    case Json::realValue:
      return Json::Value(value.asDouble());
    case Json::booleanValue:
      return Json::Value(value.asBool());
    default:
      break;
  }
  if (value.isString()) return MaskAddressUserInfo(value.asString());
  if (value.isArray()) {
    Json::Value redacted(Json::arrayValue);
    for (const Json::Value& element : value) redacted.append(RedactValue(element));
    return redacted;
  }
  if (value.isObject()) {
    Json::Value redacted(Json::objectValue);
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string name = it.name();
      redacted[name] = IsSecretConfigKey(name) && !IsEmptyValue(*it)
                           ? Json::Value(std::string(kRedactedValue))
                           : RedactValue(*it);
    }
    return redacted;
  }
  return Json::Value();
}

// The best the log can do for a text that does not parse.
std::string RedactMalformedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string token;
  size_t pos = 0;
  while (pos < text.size()) {
    if (IsCommentStart(text, pos)) {
      pos = AppendFiller(text, pos, out);
      continue;
    }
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
    pos = AppendFiller(text, pos, out);
    if (pos >= text.size() || text[pos] != ':') continue;
    out += ':';
    pos = AppendFiller(text, pos + 1, out);
    if (pos >= text.size() || text[pos] == '{' || text[pos] == '[') continue;
    if (text[pos] == '"') {
      end = ReadString(text, pos, token);
      if (token.empty() && end - pos == 2) {
        out += "\"\"";
      } else {
        out += '"';
        out += kRedactedValue;
        out += '"';
      }
    } else {
      end = ReadBareValue(text, pos);
      if (end > pos) out += kRedactedValue;
    }
    pos = end;
  }
  return out;
}

}  // namespace

bool IsSecretConfigKey(std::string_view key) {
  const std::string lower = Lower(key);
  for (std::string_view word : kSecretWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string MaskAddressUserInfo(std::string_view value) {
  size_t start = 0;
  bool web = false;
  if (const size_t colon = value.find(':');
      colon != std::string_view::npos && IsSchemeText(value.substr(0, colon))) {
    if (IsWebScheme(value.substr(0, colon))) {
      web = true;
      start = colon + 1;
      while (start < value.size() && (value[start] == '/' || value[start] == '\\')) ++start;
    } else if (value.compare(colon + 1, 2, "//") == 0) {
      start = colon + 3;
    }
  }
  size_t end = value.find_first_of(web ? "/\\?#" : "/?#", start);
  if (end == std::string_view::npos) end = value.size();
  const size_t at = value.substr(start, end - start).rfind('@');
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

std::string RedactJsonDocument(const Json::Value& document) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["commentStyle"] = "None";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, RedactValue(document));
}

std::string RedactConfigText(std::string_view text) {
  Json::Value document;
  std::string errors;
  if (ParseJsonText(text, &document, &errors)) return RedactJsonDocument(document);
  return RedactMalformedText(text);
}
