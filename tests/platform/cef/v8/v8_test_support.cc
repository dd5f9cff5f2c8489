/*
 * Implements the helpers the script tests share. Describe turns a value into a short tagged text.
 * RecordingHandler stores each native call as such texts and answers from responses set per native
 * name. The V8Test fixture makes contexts and runs scripts through the simulator. A global
 * environment shuts the engine down once after all tests, while each test's TearDown only resets
 * it.
 */
#include "tests/platform/cef/v8/v8_test_support.h"

#include <cmath>
#include <sstream>

namespace v8_test {
namespace {

// V8 is disposed once, after the last test.
class V8Environment : public ::testing::Environment {
 public:
  // kEnvironment's initialiser registers the environment during static initialisation, and gtest
  // then calls this after the last test.
  void TearDown() override { cef_sim::ShutdownV8(); }
};

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new V8Environment);

}  // namespace

std::string Describe(CefRefPtr<CefV8Value> value) {
  if (!value) return "none";
  if (!value->IsValid()) return "invalid";
  if (value->IsUndefined()) return "undefined";
  if (value->IsNull()) return "null";
  if (value->IsBool()) return value->GetBoolValue() ? "bool:true" : "bool:false";
  // The number kinds nest (int within uint within double): the narrowest one is shown.
  if (value->IsInt()) return "int:" + std::to_string(value->GetIntValue());
  // Only a value that failed IsInt gets here: 0 stops above as int:0, while 3e9 lands here as
  // uint:3000000000.
  if (value->IsUInt()) return "uint:" + std::to_string(value->GetUIntValue());
  if (value->IsDouble()) {
    std::ostringstream out;
    double d = value->GetDoubleValue();
    if (std::isnan(d)) {
      out << "nan";
    } else if (d == 0 && std::signbit(d)) {
      // d == 0 holds for both zeros, so signbit is what picks out the negative one.
      out << "-0";
    } else {
      // Seventeen significant digits keep distinct doubles distinct, and short values such as 7.5
      // still print as 7.5.
      out.precision(17);
      out << d;
    }
    return "double:" + out.str();
  }
  if (value->IsString()) return "string:'" + value->GetStringValue().ToString() + "'";
  if (value->IsDate()) return "date";
  // Arrays and functions also answer IsObject, so both are tested before it. A symbol answers none
  // of the tests and ends as other.
  if (value->IsArray()) {
    std::string text = "array[";
    for (int i = 0; i < value->GetArrayLength(); ++i) {
      if (i) text += ",";
      // Elements are described recursively, so nested arrays read like array[bool:true,null].
      text += Describe(value->GetValue(i));
    }
    return text + "]";
  }
  if (value->IsFunction()) return "function";
  if (value->IsObject()) return "object";
  return "other";
}

std::string NativeCall::Text() const {
  std::string text = name + "(";
  // Arguments are joined by commas with no spaces, as in probeCall(int:1,double:2.5).
  for (size_t i = 0; i < arguments.size(); ++i) text += (i ? "," : "") + arguments[i];
  return text + ")";
}

void RecordingHandler::SetResponse(const std::string& name, Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  responses_[name] = std::move(response);
}

std::vector<NativeCall> RecordingHandler::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<std::string> RecordingHandler::CallTexts() const {
  std::vector<std::string> texts;
  for (const NativeCall& call : calls()) texts.push_back(call.Text());
  return texts;
}

void RecordingHandler::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

bool RecordingHandler::Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                               CefString& exception) {
  // Arguments are described before the lock is taken. The call is recorded before any hook runs,
  // so a hook already sees its own call in calls().
  NativeCall call{name.ToString(), {}, object};
  for (const auto& argument : arguments) call.arguments.push_back(Describe(argument));
  Response response;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    auto it = responses_.find(call.name);
    // An unknown name keeps the default Response: handled, a null retval and no exception. The
    // response is copied so the hook and the answer can use it after the lock is released. This
    // also lets a hook whose script calls a native re-enter Execute without holding mutex_.
    if (it != responses_.end()) response = it->second;
  }
  if (response.hook) response.hook(arguments);
  retval = response.retval;
  exception = response.exception;
  return response.handled;
}

CefRefPtr<CefV8Context> V8Test::NewContext(const std::string& url) {
  cef_sim::V8ContextSetup setup;
  setup.url = url;
  CefRefPtr<CefV8Context> context = cef_sim::CreateV8Context(setup);
  EXPECT_TRUE(context) << "no context for " << url;
  return context;
}

std::string V8Test::Run(CefRefPtr<CefV8Context> context, const std::string& code) {
  cef_sim::V8ScriptResult result = cef_sim::RunV8Script(context, code);
  return result.ok ? result.value : "threw: " + result.exception;
}

}  // namespace v8_test
