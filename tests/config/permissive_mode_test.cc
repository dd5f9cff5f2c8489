#include "config/permissive_mode.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

namespace {

TEST(PermissiveModeTest, ProcessStartsInPermissiveMode) {
  EXPECT_TRUE(ReadFlag(PermissiveModeFlag()));
}

// One flag for the process: a "mode" event handed the flag by one part of the program is what
// every other reader sees.
TEST(PermissiveModeTest, EveryReaderSeesTheModeThePageSet) {
  PermissiveMode* const set_by_page = PermissiveModeFlag();
  ASSERT_NE(set_by_page, nullptr);
  ParseModeMessage(set_by_page, R"({"permissive": false})");
  EXPECT_FALSE(ReadFlag(PermissiveModeFlag()));
  ParseModeMessage(set_by_page, R"({"permissive": true})");
  EXPECT_TRUE(ReadFlag(PermissiveModeFlag()));
}

TEST(PermissiveModeTest, ModePayloadsSetTheFlag) {
  const struct {
    const char* payload;
    bool start;
    bool expected;
  } cases[] = {
      {R"({"permissive": false})", true, false},
      {R"({"permissive": true})", false, true},
      {"{}", true, false},
      {R"({"permissive": null})", true, false},
      {R"({"permissive": 1, "other": "x"})", false, true},
      {R"({"permissive": 0})", true, false},
      {"", true, true},
      {"", false, false},
  };
  for (const auto& c : cases) {
    PermissiveMode flag{c.start};
    ParseModeMessage(&flag, c.payload);
    EXPECT_EQ(ReadFlag(&flag), c.expected) << c.payload;
  }
}

TEST(PermissiveModeTest, MalformedPayloadsThrowAndLeaveTheFlag) {
  // Nesting beyond the reader's limit makes the reader throw its own exception.
  const std::string too_deep = "{\"permissive\": " + std::string(1200, '[');
  for (const std::string& payload : {std::string("{not json"), std::string("{\"permissive\": }"),
                                     std::string(1200, '['), too_deep}) {
    PermissiveMode flag{false};
    try {
      ParseModeMessage(&flag, payload);
      ADD_FAILURE() << "no exception for " << payload.substr(0, 20);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("JSON parse error: ", 0), 0u) << e.what();
      EXPECT_GT(std::string(e.what()).size(), std::string("JSON parse error: ").size());
    }
    EXPECT_FALSE(ReadFlag(&flag));
  }
  // Valid JSON whose "permissive" is no boolean, or whose root is no object.
  for (const char* payload : {R"({"permissive": "yes"})", "[true]", "42"}) {
    PermissiveMode flag{true};
    EXPECT_THROW(ParseModeMessage(&flag, payload), Json::LogicError) << payload;
    EXPECT_TRUE(ReadFlag(&flag));
  }
}

}  // namespace
