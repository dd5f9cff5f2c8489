// A page with the page script registered, recording natives and a small fake testing web
// application that records the page events it receives.
#pragma once

#include <string>

#include "bridge/app_code.h"
#include "common/page_bridge.h"
#include "tests/platform/cef/v8/v8_test_support.h"

namespace orvel_test {

// The testing web application's receiver: every emit is recorded with all its arguments
// (undefined as "<undefined>"), every register with its handler.
constexpr char kFakeTestingApp[] = R"JS(
var ORVEL = {eventBridge: {receiver: {
  events: [],
  handlers: [],
  emit: function () {
    var entry = [];
    for (var i = 0; i < arguments.length; i++)
      entry.push(arguments[i] === undefined ? '<undefined>' : arguments[i]);
    this.events.push(entry);
  },
  register: function (handler) { this.handlers.push(handler); }
}}};
)JS";

class PageTest : public v8_test::V8Test {
 protected:
  void SetUp() override {
    natives_ = new v8_test::RecordingHandler;
    ASSERT_TRUE(CefRegisterExtension(client::PageBridge::kExtensionName,
                                     std::string(client::app_code, client::app_code_size),
                                     natives_));
    page_ = NewContext();
    ASSERT_TRUE(page_);
  }

  using V8Test::Run;

  void LoadTestingApp() { ASSERT_EQ(Run(page_, kFakeTestingApp), "undefined"); }
  std::string Run(const std::string& code) { return V8Test::Run(page_, code); }
  // The page events received so far, as JSON.
  std::string Events() { return Run("ORVEL.eventBridge.receiver.events"); }

  CefRefPtr<v8_test::RecordingHandler> natives_;
  CefRefPtr<CefV8Context> page_;
};

}  // namespace orvel_test
