#include "config/log_redaction.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(LogRedactionTest, SecretLikeKeysAreRecognisedInAnyCase) {
  for (const char* key : {"secret", "Secret", "clientSecret", "password", "apiToken", "API_KEY",
                          "Authorization", "credentials"}) {
    EXPECT_TRUE(IsSecretConfigKey(key)) << key;
  }
  for (const char* key : {"deviceId", "baseUrl", "toolkitUrl", "config", "updateFile"}) {
    EXPECT_FALSE(IsSecretConfigKey(key)) << key;
  }
}

TEST(LogRedactionTest, ValuesOfSecretKeysAreMaskedUnlessEmpty) {
  EXPECT_EQ(RedactConfigValue("secret", "abc"), kRedactedValue);
  EXPECT_EQ(RedactConfigValue("secret", ""), "");
  EXPECT_EQ(RedactConfigValue("deviceId", "abc"), "abc");
}

TEST(LogRedactionTest, AddressUserInformationIsMasked) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {
      {"user:pw@proxy.example:3128", "********@proxy.example:3128"},
      {"http://user:pw@proxy.example:3128/", "http://********@proxy.example:3128/"},
      {"https://exam.example/path@x?q=a@b#c@d", "https://exam.example/path@x?q=a@b#c@d"},
      {"proxy.example:3128", "proxy.example:3128"},
      {"[::1]:8080", "[::1]:8080"},
      {"@proxy", "@proxy"},
      {"https://token@exam.example/", "https://********@exam.example/"},
      {"student@school.example", "student@school.example"},
      // Browsers read the authority of a web address after any slashes and backslashes.
      {"https:/user:pw@exam.example/x", "https:/********@exam.example/x"},
      {"https:\\\\user:pw@exam.example\\x", "https:\\\\********@exam.example\\x"},
      {"HTTPS:user:pw@exam.example", "HTTPS:********@exam.example"},
      {"wss://token@exam.example/socket", "wss://********@exam.example/socket"},
      {"custom://user:pw@host/x", "custom://********@host/x"},
      {"//student:pw@exam.example/", "//********@exam.example/"},
      {"/app/student@x", "/app/student@x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactAddress(c.value, {}), c.expected) << c.value;
    EXPECT_EQ(RedactConfigValue("httpsProxy", c.value), c.expected) << c.value;
  }
}

// The loader's address carries the device's secret in its path; other addresses may carry it (or
// the header's credentials) anywhere, escaped as a browser writes them.
TEST(LogRedactionTest, SecretsAreMaskedWhereverAnAddressHoldsThem) {
  const std::vector<std::string> secrets = {"S3cr3t-device-key", "Tm90QVJlYWxVc2VyOlBhc3M=",
                                            "two words", "ab%41cd"};
  const struct {
    const char* address;
    const char* expected;
  } cases[] = {
      {"https://www.orvelcorvane.com/loader//dev7/S3cr3t-device-key",
       "https://www.orvelcorvane.com/loader//dev7/********"},
      {"https://www.orvelcorvane.com/loader//dev7/S3cr3t-device-key#q2",
       "https://www.orvelcorvane.com/loader//dev7/********#q2"},
      {"https://e.example/?k=%53%33cr3t%2ddevice%2Dkey&x=1", "https://e.example/?k=********&x=1"},
      {"https://e.example/?auth=Tm90QVJlYWxVc2VyOlBhc3M%3D", "https://e.example/?auth=********"},
      {"https://e.example/?q=two+words&r=two%20words", "https://e.example/?q=********&r=********"},
      // A secret that looks like an escape is found as written and as decoded.
      {"https://e.example/ab%41cd/ab%2541cd", "https://e.example/********/********"},
      // Next to user information, both masked as one run.
      {"https://u:S3cr3t-device-key@e.example/", "https://********@e.example/"},
      {"https://e.example/S3cr3t-device-keyS3cr3t-device-key", "https://e.example/********"},
      // Near misses stay.
      {"https://e.example/S3cr3t-device-ke", "https://e.example/S3cr3t-device-ke"},
      {"https://e.example/s3cr3t-device-key", "https://e.example/s3cr3t-device-key"},
      {"https://e.example/%S3cr3t-device-key%", "https://e.example/%********%"},
      {"%", "%"},
      {"%4", "%4"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactAddress(c.address, secrets), c.expected) << c.address;
  // Too short to be searched for: only masked as the value of its own member.
  EXPECT_EQ(RedactAddress("https://e.example/abc", {"", "abc"}), "https://e.example/abc");
}

TEST(LogRedactionTest, AddressesForTheLogHideTheRememberedSecretsAndTheBuiltInCredentials) {
  ForgetLogSecretsForTesting();
  const std::string address = "https://e.example/dev7/S3cr3t-device-key?a=Tm90QVJlYWxVc2VyOlBhc3M=";
  EXPECT_EQ(AddressForLog(address), "https://e.example/dev7/S3cr3t-device-key?a=********");
  RememberLogSecret("S3cr3t-device-key");
  RememberLogSecret("");
  EXPECT_EQ(AddressForLog(address), "https://e.example/dev7/********?a=********");
  EXPECT_EQ(RedactConfigValue("startupUrl", address), "https://e.example/dev7/********?a=********");
  // A bounded memory: the oldest secrets go first, the built-in credentials never.
  for (int i = 0; i < 40; ++i) RememberLogSecret("filler-" + std::to_string(i));
  EXPECT_EQ(AddressForLog(address), "https://e.example/dev7/S3cr3t-device-key?a=********");
  EXPECT_EQ(AddressForLog("/filler-39/filler-9/filler-8"), "/********/********/filler-8");
  ForgetLogSecretsForTesting();
}

// A text's own secret values are hidden wherever else they appear in it, parsed or not.
TEST(LogRedactionTest, ATextsOwnSecretsAreHiddenInItsOtherValues) {
  ForgetLogSecretsForTesting();
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"secret":"k3y9","startupUrl":"https://e.example/d/k3y9"})",
       R"({"secret":"********","startupUrl":"https://e.example/d/********"})"},
      {R"({"config":{"token":["t0k9"]},"u":"https://e.example/?t=t0k9"})",
       R"({"config":{"token":"********"},"u":"https://e.example/?t=********"})"},
      {R"({"secret":"k3y9","startupUrl":"https://e.example/d/k3y9",)",
       R"({"secret":"********","startupUrl":"https://e.example/d/********",)"},
      {R"({"u":"https://e.example/d/k3y9", "secret":"k\u0033y9",)",
       R"({"u":"https://e.example/d/********", "secret":"********",)"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactConfigText(c.text), c.expected) << c.text;
}

// A text that parses is logged as the document the store reads, so comments, white space and
// trailing text cannot hide a member from the masking.
TEST(LogRedactionTest, ParsedTextsAreLoggedAsTheirMaskedDocument) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"secret":"abc","deviceId":"d1"})", R"({"deviceId":"d1","secret":"********"})"},
      {"{\n  \"secret\" : \"abc\",\n  \"x\": 1\n}", R"({"secret":"********","x":1})"},
      {R"({"config":{"password":"p","baseUrl":"https://e/"}})",
       R"({"config":{"baseUrl":"https://e/","password":"********"}})"},
      {R"({"secr\u0065t":"abc"})", R"({"secret":"********"})"},
      {R"({"secret":12345})", R"({"secret":"********"})"},
      {R"({"secret":["abc"],"token":{"a":"b"}})", R"({"secret":"********","token":"********"})"},
      {R"({"secret":"","apiKey":null})", R"({"apiKey":null,"secret":""})"},
      {R"({"secret":"a\"b","n":"secret"})", R"({"n":"secret","secret":"********"})"},
      {R"({"note":"the secret is out"})", R"({"note":"the secret is out"})"},
      {R"(["secret","abc"])", R"(["secret","abc"])"},
      // Comments that a text scanner could take for string quotes.
      {R"({/* " */ "secret": "hunter2", "config": {}})", R"({"config":{},"secret":"********"})"},
      {"{// \"\r\"secret\": \"hunter2\"}", R"({"secret":"********"})"},
      {R"({"a": "/*", "secret": "hunter2", "b": "*/"})",
       R"({"a":"/*","b":"*/","secret":"********"})"},
      // The reader keeps comments beside values; none reaches the line.
      {"{/* hunter2 */ \"a\": 1, \"b\": [true // hunter2\n], \"c\": \"x\" /* hunter2 */}",
       R"({"a":1,"b":[true],"c":"x"})"},
      {"{// \"\r\"secret,{x\":null}", R"({"secret,{x":null})"},
      // The reader stops after the first value; what follows is not logged.
      {R"({"a":1} "secret": "hunter2")", R"({"a":1})"},
      // The last of two equal names is the one the store reads.
      {R"({"secret":"x","secret":"hunter2"})", R"({"secret":"********"})"},
      // Credentials in addresses.
      {R"({"httpsProxy":"user:pw@proxy.example:3128"})",
       R"({"httpsProxy":"********@proxy.example:3128"})"},
      {R"({"ValidURLPrefix":["https://u:p@exam.example/a@b"]})",
       R"({"ValidURLPrefix":["https://********@exam.example/a@b"]})"},
      {R"({"name":"\u0418\u0432\u0430\u043d"})",
       "{\"name\":\"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactConfigText(c.text), c.expected) << c.text;
}

TEST(LogRedactionTest, MalformedTextsAreMaskedAsFarAsTheyGo) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"secret":"abc)", R"({"secret":"********")"},
      {R"({"secret":)", R"({"secret":)"},
      {R"({"secret)", R"({"secret)"},
      {R"({"secret" /* c */ : 123, )", R"({"secret"   : ********, )"},
      // The reader takes no comment between a name and its colon.
      {R"({"secret" /* c */ : "abc"})", R"({"secret"   : "********"})"},
      {"not json at all", "not json at all"},
      // Comments are blanked, as the reader skips them, and a quote inside one opens no string.
      {R"({/* " */ "secret": "hunter2",)", R"({  "secret": "********",)"},
      {"{// \"\r\"secret\": \"hunter2\",", "{ \r\"secret\": \"********\","},
      {"{\"a\": 1 // \"secret\": \"hunter2\"", "{\"a\": 1  "},
      {R"({"secret": "hunter2" /* unclosed)", R"({"secret": "********"  )"},
      {R"({"x": "/*", "secret": "hunter2", "y")", R"({"x": "/*", "secret": "********", "y")"},
      {R"({"httpsProxy":"user:pw@proxy.example:3128",)",
       R"({"httpsProxy":"********@proxy.example:3128",)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactConfigText(c.text), c.expected) << c.text;
  // Nested deeper than the reader allows: the reader throws, the text is kept.
  const std::string too_deep(1200, '[');
  EXPECT_EQ(RedactConfigText(too_deep), too_deep);
}

}  // namespace
