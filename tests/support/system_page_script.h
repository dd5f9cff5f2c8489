// A system page's own script, run on V8 as the page would run it: a document that keeps its
// listeners, and a page bridge whose quit counts its arguments.
#pragma once

#include <string>

#include "tests/platform/cef/v8/v8_test_support.h"

namespace orvel_test {

class SystemPageScriptTest : public v8_test::V8Test {
 protected:
  // The whole page, as the browser shows it.
  virtual std::string Page() const = 0;

  void SetUp() override {
    page_ = NewContext("data:text/html;base64,");
    ASSERT_TRUE(page_);
    ASSERT_EQ(Run(page_, kPageWorld), "0");
    const std::string script = ScriptOf(Page());
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(Run(page_, script).rfind("threw", 0), std::string::npos);
  }

  // Clicks the element `id`; the arguments of each quit so far, e.g. "[0]".
  std::string Click(const std::string& id) {
    return Run(page_, "listeners.click({target: {id: '" + id + "'}}); quitCalls");
  }

  CefRefPtr<CefV8Context> page_;

 private:
  static constexpr char kPageWorld[] = R"JS(
if (typeof window === 'undefined') { this.window = this; }
var listeners = {};
var quitCalls = [];
this.document = {addEventListener: function (type, listener) { listeners[type] = listener; }};
this.ORVEL_native = {quit: function () { quitCalls.push(arguments.length); }};
0;
)JS";

  static std::string ScriptOf(const std::string& page) {
    const size_t start = page.find("<script>");
    const size_t end = page.find("</script>");
    if (start == std::string::npos || end == std::string::npos) return std::string();
    return page.substr(start + 8, end - start - 8);
  }
};

}  // namespace orvel_test
