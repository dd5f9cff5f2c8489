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
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactConfigText(c.text), c.expected) << c.text;
}

}  // namespace
