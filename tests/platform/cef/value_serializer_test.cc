/*
 * Round-trips a list holding every value type through cef_sim's serializer. It also checks that
 * truncated, extended, edited or too deeply nested input yields null. Sample supplies the list,
 * and the broken-input test also expects the error line in the captured log.
 */
#include <gtest/gtest.h>

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/value_serializer.h"

namespace {

CefRefPtr<CefListValue> Sample() {
  const char bytes[] = {'\0', 'x', '\xff'};
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetNull(0);
  list->SetBool(1, true);
  // This is the lowest int, written this way because the literal 2147483648 does not fit in an
  // int.
  list->SetInt(2, -2147483647 - 1);
  list->SetDouble(3, -0.125);
  // The explicit length 13 covers four letters, the NUL, five more bytes and the three-byte check
  // mark. Building from a plain C string would stop at the NUL.
  list->SetString(4, std::string("zero\0byte ✓", 13));
  list->SetBinary(5, CefBinaryValue::Create(bytes, sizeof(bytes)));
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetList("empty", CefListValue::Create());
  dict->SetInt("n", 3);
  list->SetDictionary(6, dict);
  return list;
}

TEST(ValueSerializerTest, RoundTripsEveryType) {
  CefRefPtr<CefListValue> list = Sample();
  CefRefPtr<CefListValue> back = cef_sim::DeserializeList(cef_sim::SerializeList(list));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsEqual(list));
  // An empty list also survives the trip, with size 0.
  EXPECT_EQ(cef_sim::DeserializeList(cef_sim::SerializeList(CefListValue::Create()))->GetSize(), 0u);
}

TEST(ValueSerializerTest, BrokenBytesGiveNullAndALogLine) {
  cef_sim::ScopedLogCapture capture;
  const std::string good = cef_sim::SerializeList(Sample());
  // Every truncation, one appended byte, and a huge count.
  for (size_t n = 0; n < good.size(); ++n) {
    // Every strict prefix, the empty one included, must fail rather than give a shorter list.
    EXPECT_FALSE(cef_sim::DeserializeList(good.substr(0, n))) << n;
  }
  EXPECT_FALSE(cef_sim::DeserializeList(good + "x"));
  EXPECT_FALSE(cef_sim::DeserializeList(std::string("\xff\xff\xff\x7f", 4)));
  std::string bad_type = cef_sim::SerializeList(Sample());
  bad_type[4] = 42;  // the first value's type
  EXPECT_FALSE(cef_sim::DeserializeList(bad_type));
  EXPECT_TRUE(capture.Contains("Malformed serialized value list", cef_logging::LOGGING_ERROR));
}

TEST(ValueSerializerTest, DeepNestingIsRefused) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  // This builds 100 levels of single-element lists, and the round trip must give null.
  for (int i = 0; i < 100; ++i) {
    CefRefPtr<CefListValue> outer = CefListValue::Create();
    outer->SetList(0, list);
    list = outer;
  }
  cef_sim::ScopedLogCapture capture;
  EXPECT_FALSE(cef_sim::DeserializeList(cef_sim::SerializeList(list)));
}

}  // namespace
