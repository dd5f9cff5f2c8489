/*
 * Tests the value containers (lists, dictionaries, variant values and binary blobs), process
 * messages and the shared-memory message builder. SampleList builds one list holding one entry of
 * each value type, with a nested dictionary and list. Several tests read that list back by index.
 * Together the tests pin down copy rules: setting a child into a container stores a copy, getters
 * hand out the stored child itself, and Copy is deep.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_shared_process_message_builder.h"
#include "platform/cef/cef_values.h"

namespace {

// Index i holds the i-th type of the first test's types array. The bytes include an embedded NUL,
// so the blob is sizeof = 3 bytes.
CefRefPtr<CefListValue> SampleList() {
  const char bytes[] = {'a', '\0', 'b'};
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetString("name", "Prüfung");
  dict->SetDouble("ratio", 0.5);
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  inner->SetInt(0, 7);
  dict->SetList("inner", inner);

  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetNull(0);
  list->SetBool(1, true);
  list->SetInt(2, -42);
  list->SetDouble(3, 2.25);
  list->SetString(4, "text");
  list->SetBinary(5, CefBinaryValue::Create(bytes, sizeof(bytes)));
  list->SetDictionary(6, dict);
  return list;
}

TEST(CefValuesTest, ListHoldsEveryTypeAndCopiesDeeply) {
  CefRefPtr<CefListValue> list = SampleList();
  ASSERT_EQ(list->GetSize(), 7u);
  const CefValueType types[] = {VTYPE_NULL,   VTYPE_BOOL,   VTYPE_INT,       VTYPE_DOUBLE,
                                VTYPE_STRING, VTYPE_BINARY, VTYPE_DICTIONARY};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(list->GetType(i), types[i]) << i;
  // One past the end reports VTYPE_INVALID rather than failing.
  EXPECT_EQ(list->GetType(7), VTYPE_INVALID);
  EXPECT_TRUE(list->GetBool(1));
  EXPECT_EQ(list->GetInt(2), -42);
  EXPECT_DOUBLE_EQ(list->GetDouble(3), 2.25);
  // GetDouble converts an int entry: -42 reads as -42.0.
  EXPECT_DOUBLE_EQ(list->GetDouble(2), -42.0);
  EXPECT_EQ(list->GetString(4).ToString(), "text");
  EXPECT_EQ(list->GetDictionary(6)->GetString("name").ToString(), "Prüfung");
  EXPECT_EQ(list->GetDictionary(6)->GetList("inner")->GetInt(0), 7);

  CefRefPtr<CefListValue> copy = list->Copy();
  EXPECT_TRUE(copy->IsEqual(list));
  // IsEqual compares contents, IsSame compares identity.
  EXPECT_FALSE(copy->IsSame(list));
  // Writes into the copy's nested list only; the original keeps 7, proving the copy reached the
  // innermost level.
  copy->GetDictionary(6)->GetList("inner")->SetInt(0, 8);
  EXPECT_EQ(list->GetDictionary(6)->GetList("inner")->GetInt(0), 7);
  EXPECT_FALSE(copy->IsEqual(list));
}

// A getter of the wrong type, or an index out of range, yields 0, an empty string, false or a null
// reference.
TEST(CefValuesTest, WrongTypeGettersGiveEmptyValues) {
  CefRefPtr<CefListValue> list = SampleList();
  EXPECT_EQ(list->GetInt(4), 0);
  EXPECT_EQ(list->GetString(2).ToString(), "");
  EXPECT_FALSE(list->GetBool(2));
  EXPECT_FALSE(list->GetList(6));
  EXPECT_FALSE(list->GetDictionary(99));
  EXPECT_FALSE(list->Remove(99));
}

TEST(CefValuesTest, SetSizeGrowsWithNullsAndShrinks) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  // Growing pads with nulls: indexes 0 and 1 become VTYPE_NULL.
  list->SetSize(2);
  EXPECT_EQ(list->GetType(1), VTYPE_NULL);
  // Setting past the end grows the list to index + 1 = 5 entries.
  list->SetString(4, "x");
  EXPECT_EQ(list->GetSize(), 5u);
  list->SetSize(1);
  EXPECT_EQ(list->GetSize(), 1u);
  // Shrinking to 1 drops index 4 with everything else beyond index 0.
  EXPECT_EQ(list->GetType(4), VTYPE_INVALID);
}

TEST(CefValuesTest, ContainersStoreCopiesAndHandOutTheirChildren) {
  CefRefPtr<CefListValue> child = CefListValue::Create();
  child->SetInt(0, 1);
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetList("child", child);
  child->SetInt(0, 2);  // the dictionary holds its own copy
  EXPECT_EQ(dict->GetList("child")->GetInt(0), 1);
  dict->GetList("child")->SetInt(0, 3);  // the stored child itself
  EXPECT_EQ(dict->GetList("child")->GetInt(0), 3);

  // A list set into itself is copied, not linked into a cycle.
  child->SetList(1, child);
  // The copy is taken before insertion, so the inner list holds only the int at 0 (size 1), not a
  // link back to child.
  EXPECT_EQ(child->GetList(1)->GetSize(), 1u);
}

TEST(CefValuesTest, DictionaryKeysAndRemoval) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetInt("b", 1);
  dict->SetBool("a", false);
  dict->SetDictionary("empty", CefDictionaryValue::Create());
  CefDictionaryValue::KeyList keys;
  dict->GetKeys(keys);
  ASSERT_EQ(keys.size(), 3u);
  // Keys come back sorted: "a" is first though "b" was set first.
  EXPECT_EQ(keys[0].ToString(), "a");
  // exclude_empty_children drops the empty dictionary, so 3 keys become 2.
  EXPECT_EQ(dict->Copy(/*exclude_empty_children=*/true)->GetSize(), 2u);
  EXPECT_TRUE(dict->Remove("a"));
  EXPECT_FALSE(dict->HasKey("a"));
  EXPECT_EQ(dict->GetType("a"), VTYPE_INVALID);
}

TEST(CefValuesTest, ValueVariantAndBinaryData) {
  CefRefPtr<CefValue> value = CefValue::Create();
  EXPECT_EQ(value->GetType(), VTYPE_NULL);
  value->SetBool(false);
  EXPECT_EQ(value->GetType(), VTYPE_BOOL);
  value->SetList(SampleList());
  EXPECT_EQ(value->GetList()->GetSize(), 7u);
  EXPECT_TRUE(value->IsEqual(value->Copy()));

  const unsigned char bytes[] = {1, 2, 3, 4, 5};
  CefRefPtr<CefBinaryValue> binary = CefBinaryValue::Create(bytes, sizeof(bytes));
  EXPECT_EQ(binary->GetSize(), 5u);
  unsigned char out[8] = {};
  // Copies min(buffer 8, size 5 - offset 3) = 2 bytes, starting at the fourth byte.
  EXPECT_EQ(binary->GetData(out, sizeof(out), 3), 2u);
  EXPECT_EQ(out[0], 4);
  // An offset equal to the size copies nothing.
  EXPECT_EQ(binary->GetData(out, sizeof(out), 5), 0u);
  EXPECT_EQ(std::memcmp(binary->GetRawData(), bytes, 5), 0);
  // Null data with a nonzero size gives no blob.
  EXPECT_FALSE(CefBinaryValue::Create(nullptr, 4));
}

TEST(CefProcessMessageTest, CarriesNameAndArguments) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("AddLogAppender");
  EXPECT_TRUE(message->IsValid());
  EXPECT_EQ(message->GetName().ToString(), "AddLogAppender");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetSize(2);
  args->SetString(0, "INFO");
  args->SetString(1, "line");
  // Copy duplicates the argument list, so later edits to args do not reach the copy.
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  args->SetString(1, "changed");
  EXPECT_EQ(copy->GetArgumentList()->GetString(1).ToString(), "line");
  EXPECT_EQ(copy->GetName().ToString(), "AddLogAppender");
}

TEST(CefSharedProcessMessageBuilderTest, BuildsAMessageCarryingMemory) {
  // A zero-byte region is refused.
  EXPECT_FALSE(CefSharedProcessMessageBuilder::Create("empty", 0));
  CefRefPtr<CefSharedProcessMessageBuilder> builder =
      CefSharedProcessMessageBuilder::Create("testSendSMRProcessMessage", 24);
  ASSERT_TRUE(builder && builder->IsValid());
  ASSERT_EQ(builder->Size(), 24u);
  auto* memory = static_cast<unsigned char*>(builder->Memory());
  // The fresh region starts zero-filled.
  EXPECT_EQ(memory[23], 0);  // zero-filled
  memory[0] = 7;
  // Build hands the memory to the message and invalidates the builder, so a second Build returns
  // null.
  CefRefPtr<CefProcessMessage> message = builder->Build();
  EXPECT_FALSE(builder->IsValid());
  EXPECT_FALSE(builder->Build());
  ASSERT_TRUE(message && message->IsValid());
  EXPECT_EQ(message->GetName().ToString(), "testSendSMRProcessMessage");
  // A shared-memory message carries no argument list, and a plain message carries no region.
  EXPECT_FALSE(message->GetArgumentList());
  CefRefPtr<CefSharedMemoryRegion> region = message->GetSharedMemoryRegion();
  ASSERT_TRUE(region);
  EXPECT_EQ(region->Size(), 24u);
  EXPECT_EQ(static_cast<const unsigned char*>(region->Memory())[0], 7);
  EXPECT_FALSE(CefProcessMessage::Create("list")->GetSharedMemoryRegion());
}

}  // namespace
