/*
 * Checks how script values read from C++. It covers which kind tests answer true for each engine
 * value and how Describe shows it, and how the integer getters read the same 32 bits. It also
 * checks what getters of the wrong kind and missing members give, and that a throwing getter is
 * absorbed. Finally, values tied to a released context turn invalid while created ones stay valid.
 * Values come from Eval, which returns the result object rather than the JSON text that Run gives.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/platform/cef/v8/v8_test_support.h"

namespace v8_test {
namespace {

using V8ValueTest = V8Test;

// Fails the test, naming the script, when evaluation throws, and the returned value is then null.
CefRefPtr<CefV8Value> Eval(CefRefPtr<CefV8Context> context, const std::string& code) {
  CefRefPtr<CefV8Value> value;
  CefRefPtr<CefV8Exception> exception;
  EXPECT_TRUE(context->Eval(code, "", 0, value, exception)) << code;
  return value;
}

struct KindCase {
  const char* script;
  const char* described;
  const char* kinds;  // every kind test that answers true
};

// The kind tests that answer true, by name.
std::string KindsOf(CefRefPtr<CefV8Value> value) {
  // Every test is asked in a fixed order, so the text lists all the kinds a value has; an array,
  // for example, gives object array.
  const std::pair<const char*, bool> tests[] = {
      {"undefined", value->IsUndefined()}, {"null", value->IsNull()},
      {"bool", value->IsBool()},           {"int", value->IsInt()},
      {"uint", value->IsUInt()},           {"double", value->IsDouble()},
      {"string", value->IsString()},       {"date", value->IsDate()},
      {"object", value->IsObject()},       {"array", value->IsArray()},
      {"function", value->IsFunction()},
  };
  std::string kinds;
  for (const auto& [name, answer] : tests) {
    if (answer) kinds += (kinds.empty() ? "" : " ") + std::string(name);
  }
  return kinds;
}

TEST_F(V8ValueTest, KindsAreTheEngines) {
  // Each row gives the script, Describe's text and KindsOf's list. 2147483648 exceeds int but fits
  // 32 unsigned bits, so it is uint and double, while 4294967296 fits neither and is only a
  // double. Functions and arrays also count as objects, a boxed String or Number is just an
  // object, and a Symbol answers no kind test at all.
  const KindCase cases[] = {
      {"undefined", "undefined", "undefined"},
      {"null", "null", "null"},
      {"false", "bool:false", "bool"},
      // Every number is a double; 32-bit integers are also ints and uints.
      {"0", "int:0", "int uint double"},
      {"-2147483648", "int:-2147483648", "int uint double"},
      {"2147483647", "int:2147483647", "int uint double"},
      {"2147483648", "uint:2147483648", "uint double"},
      {"4294967295", "uint:4294967295", "uint double"},
      {"3e9", "uint:3000000000", "uint double"},
      {"4294967296", "double:4294967296", "double"},
      {"7.5", "double:7.5", "double"},
      {"-0", "double:-0", "double"},
      {"NaN", "double:nan", "double"},
      {"'Prüfung ✓'", "string:'Prüfung ✓'", "string"},
      {"''", "string:''", "string"},
      {"new String('boxed')", "object", "object"},
      {"new Number(1)", "object", "object"},
      // Dates are a kind of their own.
      {"new Date(0)", "date", "date"},
      {"({length: 1, 0: 'x'})", "object", "object"},
      {"(function named() {})", "function", "object function"},
      {"[1, 'a', [true, null], {}, 2.5, 3e9, new Date(0)]",
       "array[int:1,string:'a',array[bool:true,null],object,double:2.5,uint:3000000000,date]",
       "object array"},
      {"[]", "array[]", "object array"},
      {"Symbol('s')", "other", ""},
  };
  CefRefPtr<CefV8Context> context = NewContext();
  for (const KindCase& c : cases) {
    CefRefPtr<CefV8Value> value = Eval(context, c.script);
    EXPECT_EQ(Describe(value), c.described) << c.script;
    EXPECT_EQ(KindsOf(value), c.kinds) << c.script;
  }
}

TEST_F(V8ValueTest, IntegerGettersGiveTheThirtyTwoBitsOfEitherIntegerKind) {
  // GetIntValue and GetUIntValue read the same 32 bits, signed or unsigned: 4294967295 reads as
  // -1, and -1 reads as 4294967295. A value outside both ranges, or with a fraction, gives 0 from
  // both.
  struct Case {
    const char* script;
    int int_value;
    uint32_t uint_value;
    double double_value;
  } cases[] = {
      {"2147483648", -2147483647 - 1, 2147483648u, 2147483648.0},
      {"4294967295", -1, 4294967295u, 4294967295.0},
      {"-1", -1, 4294967295u, -1.0},
      {"4294967296", 0, 0, 4294967296.0},
      {"7.5", 0, 0, 7.5},
  };
  CefRefPtr<CefV8Context> context = NewContext();
  for (const Case& c : cases) {
    CefRefPtr<CefV8Value> value = Eval(context, c.script);
    EXPECT_EQ(value->GetIntValue(), c.int_value) << c.script;
    EXPECT_EQ(value->GetUIntValue(), c.uint_value) << c.script;
    EXPECT_EQ(value->GetDoubleValue(), c.double_value) << c.script;
  }
}

TEST_F(V8ValueTest, ADateHasNoMembersThroughTheValueLayer) {
  CefRefPtr<CefV8Context> context = NewContext();
  // The property set by script exists, yet GetValue on the date gives null, the same as for an
  // index.
  Run(context, "var when = new Date(86400000); when.extra = 1;");
  CefRefPtr<CefV8Value> when = context->GetGlobal()->GetValue("when");
  EXPECT_EQ(Describe(when), "date");
  EXPECT_FALSE(when->GetValue("extra"));
  EXPECT_FALSE(when->GetValue(0));
}

TEST_F(V8ValueTest, GettersOfAnotherKindGiveEmptyValues) {
  CefRefPtr<CefV8Context> context = NewContext();
  CefRefPtr<CefV8Value> number = Eval(context, "7.5");
  // Getters of the wrong kind give zero, empty text or false rather than converting. The int 12
  // still reads as double 12.0, while the string '12' gives 0 as an int.
  EXPECT_EQ(number->GetIntValue(), 0);
  EXPECT_EQ(number->GetStringValue().ToString(), "");
  EXPECT_FALSE(number->GetBoolValue());
  EXPECT_EQ(Eval(context, "12")->GetDoubleValue(), 12.0);
  EXPECT_EQ(Eval(context, "'12'")->GetIntValue(), 0);
  EXPECT_FALSE(Eval(context, "'true'")->GetBoolValue());
  // A length property does not make an object an array, so its array length is 0.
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
  // Out-of-range indexes, a negative one included, give undefined just as missing keys do. A value
  // that is not an object gives null instead.
  EXPECT_EQ(Describe(list->GetValue(1)), "undefined");
  EXPECT_EQ(Describe(list->GetValue(-1)), "undefined");
  // Values that are not objects have no members.
  EXPECT_FALSE(Eval(context, "'text'")->GetValue("length"));
  EXPECT_FALSE(Eval(context, "null")->GetValue(0));
  EXPECT_FALSE(CefV8Value::CreateInt(1)->GetValue("x"));
}

TEST_F(V8ValueTest, AThrowingGetterGivesNullAndLeavesNoException) {
  CefRefPtr<CefV8Context> context = NewContext();
  CefRefPtr<CefV8Value> object =
      Eval(context, "({get bad() { throw new Error('no'); }, good: 1})");
  // The getter's error is swallowed: GetValue gives null, shown as none, and the next script runs
  // normally.
  EXPECT_EQ(Describe(object->GetValue("bad")), "none");
  // The same holds for an accessor defined on the array's element 0.
  CefRefPtr<CefV8Value> list = Eval(context, "Object.defineProperty([0], 0, {get() { throw 1; }})");
  EXPECT_EQ(Describe(list->GetValue(0)), "none");
  EXPECT_EQ(Describe(object->GetValue("good")), "int:1");
  EXPECT_EQ(Run(context, "'still fine'"), "\"still fine\"");
}

TEST_F(V8ValueTest, CreatedValuesHaveTheirKinds) {
  // Created values need no context; this test never makes one.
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
  // Values read from the context lose validity on release, a primitive string included, while a
  // created int is unaffected.
  EXPECT_FALSE(object->IsValid());
  EXPECT_FALSE(object->GetValue("a"));
  EXPECT_FALSE(text->IsValid());
  EXPECT_TRUE(CefV8Value::CreateInt(1)->IsValid());
}

}  // namespace
}  // namespace v8_test
