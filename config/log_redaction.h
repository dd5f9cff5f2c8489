// Keeps secrets out of log lines: addresses, configuration values and whole configuration texts are
// passed through these helpers before they are logged. Stored values are never changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

// True for "secret" and other keys whose values are credentials (password, token, ...), in any case.
bool IsSecretConfigKey(std::string_view key);

// Remembers a text that no log line may show: the store calls it with every value it sets for a
// secret-like key (the loader's "secret", the Authorization header's credentials). The built-in
// header credentials are always known. The most recent 32 texts are kept, process-wide.
void RememberLogSecret(std::string_view secret);
// Back to the built-in header credentials alone. Tests only.
void ForgetLogSecretsForTesting();

// An address as a log line may show it, given the secret texts to hide:
// - the user information of its authority is masked ("http://user@proxy:8080/" and
//   "user:pw@proxy:8080" keep only "proxy:8080" visible). For the web schemes the authority starts
//   after any run of slashes and backslashes, as browsers read it ("https:/user:pw@host" and
//   "https:\\user:pw@host" have user information too), and so it does in a scheme-relative
//   address ("//user:pw@host"). An e-mail address ("student@school.example") is no address with
//   user information and stays readable;
// - every occurrence of a secret of at least four characters is masked, written as it is or
//   percent-encoded in any mix ("%53%33cr3t" for "S3cr3t"; "+" stands for a blank too).
// Each masked run becomes kRedactedValue.
std::string RedactAddress(std::string_view address, const std::vector<std::string>& secrets);

// The one form in which log lines write an address (or any text that may hold one): RedactAddress
// with every remembered secret.
std::string AddressForLog(std::string_view address);

// The value as it may appear in a log line: masked whole when the key is secret-like and the value
// is not empty, else as AddressForLog writes it.
std::string RedactConfigValue(std::string_view key, std::string_view value);

// A parsed configuration document as one line of JSON: every non-empty value of a secret-like
// member masked whole, at any depth, and every string as AddressForLog writes it, with the
// document's own secret values hidden wherever else they appear.
// Comments are not part of the document, so nothing in them can reach the line.
std::string RedactJsonDocument(const Json::Value& document);

// A configuration text for a log line. A text that parses (the reader's default settings) is
// logged as its document (RedactJsonDocument), so what is logged is what the store reads. A text
// that does not parse is kept as far as it goes, with comments blanked, the value of every
// secret-like member masked and every string as AddressForLog writes it (with those values hidden).
std::string RedactConfigText(std::string_view text);

// What a masked value is replaced with.
inline constexpr std::string_view kRedactedValue = "********";
