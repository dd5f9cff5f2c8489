#include "config/log_redaction.h"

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
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskAddressUserInfo(c.value), c.expected) << c.value;
    EXPECT_EQ(RedactConfigValue("httpsProxy", c.value), c.expected) << c.value;
  }
}

TEST(LogRedactionTest, ConfigurationTextsKeepEverythingButSecretValues) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"secret":"abc","deviceId":"d1"})", R"({"secret":"********","deviceId":"d1"})"},
      {"{\n  \"secret\" : \"abc\",\n  \"x\": 1\n}", "{\n  \"secret\" : \"********\",\n  \"x\": 1\n}"},
      {R"({"config":{"password":"p","baseUrl":"https://e/"}})",
       R"({"config":{"password":"********","baseUrl":"https://e/"}})"},
      {R"({"secr\u0065t":"abc"})", R"({"secr\u0065t":"********"})"},
      {R"({"secret" /* c */ : "abc"})", R"({"secret" /* c */ : "********"})"},
      {R"({"secret":12345})", R"({"secret":********})"},
      {R"({"secret":""})", R"({"secret":""})"},
      {R"({"secret":"a\"b","n":"secret"})", R"({"secret":"********","n":"secret"})"},
      {R"({"note":"the secret is out"})", R"({"note":"the secret is out"})"},
      {R"(["secret","abc"])", R"(["secret","abc"])"},
      // Malformed texts are masked as far as they go.
      {R"({"secret":"abc)", R"({"secret":"********")"},
      {R"({"secret":)", R"({"secret":)"},
      {R"({"secret)", R"({"secret)"},
      {"not json at all", "not json at all"},
      // Credentials in addresses.
      {R"({"httpsProxy":"user:pw@proxy.example:3128"})", R"({"httpsProxy":"********@proxy.example:3128"})"},
      {R"({"baseUrl":"https://u:p@exam.example/a@b"})", R"({"baseUrl":"https://********@exam.example/a@b"})"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactConfigText(c.text), c.expected) << c.text;
}

}  // namespace
