#include "config/log_redaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>

#include <json/writer.h>

#include "config/json_text_parse.h"
#include "config/orvel_configuration.h"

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

// --- Remembered secrets ---

constexpr size_t kMaxRememberedSecrets = 32;
// Shorter secrets are masked as values of their own member only: searched for in other text, one
// or two characters would mask half of every line.
constexpr size_t kMinSearchedSecretLength = 4;

using SecretList = std::vector<std::string>;

// Replaced whole under the lock and read outside it: log lines of every thread read it.
struct SecretRegistry {
  std::mutex lock;
  std::shared_ptr<const SecretList> secrets = BuiltIn();

  static std::shared_ptr<const SecretList> BuiltIn() {
    return std::make_shared<const SecretList>(SecretList{kDefaultAuthorizedHeaderCredentials});
  }
};

SecretRegistry& Registry() {
  static SecretRegistry* registry = new SecretRegistry;  // used by log lines at exit as well
  return *registry;
}

std::shared_ptr<const SecretList> RememberedSecrets() {
  SecretRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  return registry.secrets;
}

// --- Addresses ---

struct Range {
  size_t begin;
  size_t end;
};

// The user information of the address's authority (without its "@"), or nothing.
std::optional<Range> UserInfoRange(std::string_view value) {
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
  if (start == 0 && value.size() >= 2 && (value[0] == '/' || value[0] == '\\') &&
      (value[1] == '/' || value[1] == '\\')) {
    // Scheme-relative: the authority follows the slashes, as in a web address.
    web = true;
    while (start < value.size() && (value[start] == '/' || value[start] == '\\')) ++start;
  }
  size_t end = value.find_first_of(web ? "/\\?#" : "/?#", start);
  if (end == std::string_view::npos) end = value.size();
  const size_t at = value.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  // Without a scheme only "user:password@host" is taken for credentials, so that an e-mail address
  // stays readable.
  if (start == 0 && value.substr(0, at).find(':') == std::string_view::npos) return std::nullopt;
  return Range{start, start + at};
}

// One character of an address as a browser reads it: a "%XX" escape decoded, anything else as it
// is. `plus` marks an unescaped "+", which a form's query uses for a blank.
struct Unit {
  char c;
  size_t begin;
  size_t end;
  bool plus;
};

std::vector<Unit> DecodedUnits(std::string_view text) {
  std::vector<Unit> units;
  units.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      units.push_back({static_cast<char>(high * 16 + low), i, i + 3, false});
      i += 3;
    } else {
      units.push_back({text[i], i, i + 1, text[i] == '+'});
      ++i;
    }
  }
  return units;
}

void Mark(std::vector<bool>& masked, size_t begin, size_t end) {
  std::fill(masked.begin() + static_cast<std::ptrdiff_t>(begin),
            masked.begin() + static_cast<std::ptrdiff_t>(end), true);
}

// Marks every occurrence of `secret`, as written and as decoded.
void MarkSecret(std::string_view text, const std::vector<Unit>& units, std::string_view secret,
                std::vector<bool>& masked) {
  for (size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1))
    Mark(masked, at, at + secret.size());
  for (size_t first = 0; first + secret.size() <= units.size(); ++first) {
    size_t matched = 0;
    while (matched < secret.size()) {
      const Unit& unit = units[first + matched];
      const char wanted = secret[matched];
      if (unit.c != wanted && !(wanted == ' ' && unit.plus)) break;
      ++matched;
    }
    if (matched == secret.size()) Mark(masked, units[first].begin, units[first + matched - 1].end);
  }
}

std::string RedactAddressWithSecrets(std::string_view address, const SecretList& secrets) {
  std::vector<bool> masked(address.size(), false);
  if (const std::optional<Range> user_info = UserInfoRange(address))
    Mark(masked, user_info->begin, user_info->end);
  std::vector<Unit> units;
  for (const std::string& secret : secrets) {
    // Decoding only shortens: a secret longer than the address cannot be in it.
    if (secret.size() < kMinSearchedSecretLength || secret.size() > address.size()) continue;
    if (units.empty()) units = DecodedUnits(address);
    MarkSecret(address, units, secret, masked);
  }
  if (std::find(masked.begin(), masked.end(), true) == masked.end()) return std::string(address);
  std::string out;
  out.reserve(address.size());
  for (size_t i = 0; i < address.size();) {
    if (!masked[i]) {
      out += address[i++];
      continue;
    }
    out += kRedactedValue;
    while (i < address.size() && masked[i]) ++i;
  }
  return out;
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

// The texts of a secret-like member's value, at any depth, that could appear elsewhere.
void CollectSecretTexts(const Json::Value& value, SecretList& out) {
  if (value.isArray() || value.isObject()) {
    for (const Json::Value& element : value) CollectSecretTexts(element, out);
  } else if (value.isString() || value.isNumeric()) {
    const std::string text = value.asString();
    if (!text.empty()) out.push_back(text);
  }
}

void CollectDocumentSecrets(const Json::Value& value, SecretList& out) {
  if (value.isArray()) {
    for (const Json::Value& element : value) CollectDocumentSecrets(element, out);
  } else if (value.isObject()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (IsSecretConfigKey(it.name())) {
        CollectSecretTexts(*it, out);
      } else {
        CollectDocumentSecrets(*it, out);
      }
    }
  }
}

// Every value is built anew, so that no comment the reader attached to the original is carried
// into the line.
Json::Value RedactValue(const Json::Value& value, const SecretList& secrets) {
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
  if (value.isString()) return RedactAddress(value.asString(), secrets);
  if (value.isArray()) {
    Json::Value redacted(Json::arrayValue);
    for (const Json::Value& element : value) redacted.append(RedactValue(element, secrets));
    return redacted;
  }
  if (value.isObject()) {
    Json::Value redacted(Json::objectValue);
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string name = it.name();
      redacted[name] = IsSecretConfigKey(name) && !IsEmptyValue(*it)
                           ? Json::Value(std::string(kRedactedValue))
                           : RedactValue(*it, secrets);
    }
    return redacted;
  }
  return Json::Value();
}

// The best the log can do for a text that does not parse. With `collect`, only gathers the values
// of secret-like members into it and returns nothing.
std::string RedactMalformedText(std::string_view text, const SecretList& secrets,
                                SecretList* collect) {
  std::string out;
  out.reserve(collect ? 0 : text.size());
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
    if (!collect) {
      out += RedactAddress(text.substr(pos + 1, end - pos - 1 - (closed ? 1 : 0)), secrets);
    }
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
        // As written between the quotes, and as the reader would decode it.
        if (collect) {
          const bool value_closed = end - pos >= 2 && text[end - 1] == '"';
          collect->push_back(
              std::string(text.substr(pos + 1, end - pos - 1 - (value_closed ? 1 : 0))));
          collect->push_back(token);
        }
      }
    } else {
      end = ReadBareValue(text, pos);
      if (end > pos) {
        out += kRedactedValue;
        if (collect) collect->push_back(std::string(text.substr(pos, end - pos)));
      }
    }
    pos = end;
  }
  return collect ? std::string() : out;
}

}  // namespace

bool IsSecretConfigKey(std::string_view key) {
  const std::string lower = Lower(key);
  for (std::string_view word : kSecretWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

void RememberLogSecret(std::string_view secret) {
  if (secret.empty()) return;
  SecretRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  const SecretList& known = *registry.secrets;
  if (std::find(known.begin(), known.end(), secret) != known.end()) return;
  SecretList secrets = known;
  secrets.emplace_back(secret);
  // The built-in credentials stay first and are never dropped.
  if (secrets.size() > kMaxRememberedSecrets) secrets.erase(secrets.begin() + 1);
  registry.secrets = std::make_shared<const SecretList>(std::move(secrets));
}

void ForgetLogSecretsForTesting() {
  SecretRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  registry.secrets = SecretRegistry::BuiltIn();
}

std::string RedactAddress(std::string_view address, const std::vector<std::string>& secrets) {
  return RedactAddressWithSecrets(address, secrets);
}

std::string AddressForLog(std::string_view address) {
  return RedactAddress(address, *RememberedSecrets());
}

std::string RedactConfigValue(std::string_view key, std::string_view value) {
  if (value.empty()) return std::string(value);
  if (IsSecretConfigKey(key)) return std::string(kRedactedValue);
  return AddressForLog(value);
}

std::string RedactJsonDocument(const Json::Value& document) {
  SecretList secrets = *RememberedSecrets();
  CollectDocumentSecrets(document, secrets);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["commentStyle"] = "None";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, RedactValue(document, secrets));
}

std::string RedactConfigText(std::string_view text) {
  Json::Value document;
  std::string errors;
  if (ParseJsonText(text, &document, &errors)) return RedactJsonDocument(document);
  SecretList secrets = *RememberedSecrets();
  RedactMalformedText(text, secrets, &secrets);
  return RedactMalformedText(text, secrets, nullptr);
}
