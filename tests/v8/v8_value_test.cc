#include <gtest/gtest.h>

#include "tests/v8/v8_test_support.h"

namespace v8_test {
namespace {

using V8ValueTest = V8Test;

CefRefPtr<CefV8Value> Eval(CefRefPtr<CefV8Context> context, const std::string& code) {
  CefRefPtr<CefV8Value> value;
  CefRefPtr<CefV8Exception> exception;
  EXPECT_TRUE(context->Eval(code, "", 0, value, exception)) << code;
  return value;
}

struct KindCase {
  const char* script;
  const char* described;
};

TEST_F(V8ValueTest, KindsAreTheEnginesAndExclusive) {
  const KindCase cases[] = {
      {"undefined", "undefined"},
      {"null", "null"},
      {"false", "bool:false"},
      {"0", "int:0"},
      {"-2147483648", "int:-2147483648"},
      {"2147483647", "int:2147483647"},
      {"2147483648", "double:2147483648"},
      {"3e9", "double:3000000000"},
      {"7.5", "double:7.5"},
      {"-0", "double:-0"},
      {"NaN", "double:nan"},
      {"'Prüfung ✓'", "string:'Prüfung ✓'"},
      {"''", "string:''"},
      {"new String('boxed')", "object"},
      {"new Number(1)", "object"},
      {"new Date(0)", "object"},
      {"({length: 1, 0: 'x'})", "object"},
      {"(function named() {})", "function"},
      {"[1, 'a', [true, null], {}, 2.5]", "array[int:1,string:'a',array[bool:true,null],object,double:2.5]"},
      {"[]", "array[]"},
      {"Symbol('s')", "other"},
  };
  CefRefPtr<CefV8Context> context = NewContext();
  for (const KindCase& c : cases) {
    CefRefPtr<CefV8Value> value = Eval(context, c.script);
    EXPECT_EQ(Describe(value), c.described) << c.script;
    int kinds = value->IsUndefined() + value->IsNull() + value->IsBool() + value->IsInt() +
                value->IsDouble() + value->IsString() + value->IsObject();
    EXPECT_EQ(kinds, std::string(c.described) == "other" ? 0 : 1) << c.script;
  }
}

TEST_F(V8ValueTest, GettersOfAnotherKindGiveEmptyValues) {
  CefRefPtr<CefV8Context> context = NewContext();
  CefRefPtr<CefV8Value> number = Eval(context, "7.5");
  EXPECT_EQ(number->GetIntValue(), 0);
  EXPECT_EQ(number->GetStringValue().ToString(), "");
  EXPECT_FALSE(number->GetBoolValue());
  EXPECT_EQ(Eval(context, "12")->GetDoubleValue(), 12.0);
  EXPECT_EQ(Eval(context, "'12'")->GetIntValue(), 0);
  EXPECT_FALSE(Eval(context, "'true'")->GetBoolValue());
  EXPECT_EQ(Eval(context, "({length: 3})")->GetArrayLength(), 0);
}

TEST_F(V8ValueTest, MissingKeysAndIndexesGiveUndefined) {
  CefRefPtr<CefV8Context> context = NewContext();
  CefRefPtr<CefV8Value> object = Eval(context, "({a: {b: 'deep'}, list: [1]})");
  EXPECT_EQ(Describe(object->GetValue("a")->GetValue("b")), "string:'deep'");
  EXPECT_EQ(Describe(object->GetValue("missing")), "undefined");
  CefRefPtr<CefV8Value> list = object->GetValue("list");
  EXPECT_EQ(list->GetArrayLength(), 1);
  EXPECT_EQ(Describe(list->GetValue(0)), "int:1");
  EXPECT_EQ(Describe(list->GetValue(1)), "undefined");
  EXPECT_EQ(Describe(list->GetValue(-1)), "undefined");
  // Values that are not objects have no members.
  EXPECT_FALSE(Eval(context, "'text'")->GetValue("length"));
  EXPECT_FALSE(Eval(context, "null")->GetValue(0));
  EXPECT_FALSE(CefV8Value::CreateInt(1)->GetValue("x"));
}

TEST_F(V8ValueTest, AThrowingGetterGivesUndefinedAndLeavesNoException) {
  CefRefPtr<CefV8Context> context = NewContext();
  CefRefPtr<CefV8Value> object =
      Eval(context, "({get bad() { throw new Error('no'); }, good: 1})");
  EXPECT_EQ(Describe(object->GetValue("bad")), "undefined");
  EXPECT_EQ(Describe(object->GetValue("good")), "int:1");
  EXPECT_EQ(Run(context, "'still fine'"), "\"still fine\"");
}

TEST_F(V8ValueTest, CreatedValuesHaveTheirKinds) {
  EXPECT_EQ(Describe(CefV8Value::CreateUndefined()), "undefined");
  EXPECT_EQ(Describe(CefV8Value::CreateNull()), "null");
  EXPECT_EQ(Describe(CefV8Value::CreateBool(true)), "bool:true");
  EXPECT_EQ(Describe(CefV8Value::CreateInt(-3)), "int:-3");
  EXPECT_EQ(Describe(CefV8Value::CreateDouble(0.25)), "double:0.25");
  EXPECT_EQ(Describe(CefV8Value::CreateString("Grüße")), "string:'Grüße'");
}

TEST_F(V8ValueTest, ValuesOfAReleasedContextAreInvalid) {
  CefRefPtr<CefV8Context> context = NewContext();
  CefRefPtr<CefV8Value> object = Eval(context, "({a: 1})");
  CefRefPtr<CefV8Value> text = Eval(context, "'kept'");
  cef_sim::ReleaseV8Context(context);
  EXPECT_FALSE(object->IsValid());
  EXPECT_FALSE(object->GetValue("a"));
  EXPECT_FALSE(text->IsValid());
  EXPECT_TRUE(CefV8Value::CreateInt(1)->IsValid());
}

}  // namespace
}  // namespace v8_test
