// Test support for the script layer: a native handler that records its calls, a readable form of
// script values, and a fixture that gives contexts and cleans up after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cef/cef_v8.h"
#include "platform/cef/sim/v8_sim.h"

namespace v8_test {

// "undefined", "null", "bool:true", "int:5", "uint:3000000000", "double:7.5", "string:'text'",
// "date", "array[a,b]", "function", "object", "other" (symbols), "invalid" or "none" (a null
// reference). Numbers show their narrowest kind.
std::string Describe(CefRefPtr<CefV8Value> value);

struct NativeCall {
  std::string name;
  std::vector<std::string> arguments;  // described
  CefRefPtr<CefV8Value> object;
  // "name(arg,arg)"
  std::string Text() const;
};

class RecordingHandler : public CefV8Handler {
 public:
  struct Response {
    bool handled = true;
    CefRefPtr<CefV8Value> retval;
    std::string exception;
    // Runs during the call, before the answer.
    std::function<void(const CefV8ValueList&)> hook;
  };

  void SetResponse(const std::string& name, Response response);
  std::vector<NativeCall> calls() const;
  // The calls as "name(arg,arg)" texts.
  std::vector<std::string> CallTexts() const;
  void Clear();

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Response> responses_;
  std::vector<NativeCall> calls_;

  IMPLEMENT_REFCOUNTING(RecordingHandler);
};

class V8Test : public ::testing::Test {
 protected:
  void TearDown() override { cef_sim::ResetV8ForTesting(); }

  static CefRefPtr<CefV8Context> NewContext(
      const std::string& url = "https://exam.example.org/test/index.html?id=7#start");
  // The script's result as JSON, or "threw: " and the exception's message.
  static std::string Run(CefRefPtr<CefV8Context> context, const std::string& code);
};

}  // namespace v8_test
