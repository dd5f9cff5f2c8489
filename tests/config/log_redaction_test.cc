#include "config/log_redaction.h"

#include <string>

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
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskAddressUserInfo(c.value), c.expected) << c.value;
    EXPECT_EQ(RedactConfigValue("httpsProxy", c.value), c.expected) << c.value;
  }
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
