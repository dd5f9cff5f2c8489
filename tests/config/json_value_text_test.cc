#include "config/json_value_text.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "platform/cef/sim/log_sink.h"

namespace {

TEST(JsonValueToStringTest, ScalarsBecomeTheirTexts) {
  const struct {
    Json::Value value;
    const char* expected;
  } cases[] = {
      {Json::Value(), ""},
      {Json::Value(3), "3"},
      {Json::Value(-3), "-3"},
      {Json::Value(0.5), "0.500000"},
      {Json::Value(2.5), "2.500000"},
      {Json::Value(true), "true"},
      {Json::Value(false), "false"},
      {Json::Value("https://exam.example/"), "https://exam.example/"},
      {Json::Value(Json::UInt(4000000000u)), "4000000000"},
      {Json::Value(std::numeric_limits<Json::Int64>::max()), "9223372036854775807"},
      {Json::Value(std::numeric_limits<Json::Int64>::min()), "-9223372036854775808"},
      {Json::Value(std::numeric_limits<Json::UInt64>::max()), "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonValueToString(c.value), c.expected);
}

TEST(JsonValueToStringTest, ArraysAndObjectsGiveEmptyTextAndAnErrorLine) {
  cef_sim::ScopedLogCapture capture;
  EXPECT_EQ(JsonValueToString(Json::Value(Json::arrayValue)), "");
  EXPECT_EQ(JsonValueToString(Json::Value(Json::objectValue)), "");
  EXPECT_TRUE(capture.Contains("Type is not a valid string: 6", 2));
  EXPECT_TRUE(capture.Contains("Type is not a valid string: 7", 2));
}

TEST(JsonArrayToStringsTest, ConvertsEveryElementInOrder) {
  Json::Value array(Json::arrayValue);
  array.append("a");
  array.append(7);
  array.append(Json::Value(Json::UInt64(1) << 63));
  array.append(Json::Value(Json::arrayValue));
  array.append(true);
  EXPECT_EQ(JsonArrayToStrings(array),
            (std::vector<std::string>{"a", "7", "9223372036854775808", "", "true"}));
  EXPECT_TRUE(JsonArrayToStrings(Json::Value("not an array")).empty());
  EXPECT_TRUE(JsonArrayToStrings(Json::Value(Json::objectValue)).empty());
}

}  // namespace
